// Preparing a file's text, block-wise, against the byte-by-byte rules it follows: the same bytes
// and the same line starts for many random files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/text.h"
#include "settings/cfgfile.h"

namespace {

// The rules one byte at a time: the model the prepared text must equal.
void prepare_model(char* t, std::size_t n, std::vector<std::size_t>* line_starts) {
  if (line_starts) line_starts->assign(1, 0);
  bool comment = false;
  for (std::size_t i = 0; i < n; ++i) {
    char c = t[i];
    if (c == '\r') {
      t[i] = ' ';
      comment = false;
      if (i + 1 < n) t[++i] = ';';
      if (line_starts) line_starts->push_back(i + 1);
    } else if (comment || c == '#' || c == '\t' || c == 26) {
      comment = comment || c == '#';
      t[i] = ' ';
    } else {
      t[i] = host::ascii_upper(c);
    }
  }
  t[n] = ' ';
  t[n + 1] = ';';
  t[n + 2] = '\0';
}

std::string hex(const std::string& s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) out += std::string{kDigits[c >> 4], kDigits[c & 15], ' '};
  return out;
}

// Bytes that steer the preparation, letters at the edges of "a" to "z", and anything at all.
std::string random_file(std::mt19937& rng, std::size_t size) {
  static const char kSteering[] = "\r\n#\t\x1a" "az`{AZ@[ ;=\0";
  std::string f(size, ' ');
  for (char& c : f) {
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind < 5) {
      c = kSteering[std::uniform_int_distribution<std::size_t>(0, sizeof kSteering - 2)(rng)];
    } else if (kind < 8) {
      c = static_cast<char>(std::uniform_int_distribution<int>('a', 'z')(rng));
    } else {
      c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
    }
  }
  return f;
}

TEST(PrepareTextBlocks, GiveWhatTheByteRulesGive) {
  std::mt19937 rng(6021);
  int failures = 0;
  for (int n = 0; n < 20000 && failures < 5; ++n) {
    std::size_t size = n < 19990 ? std::uniform_int_distribution<std::size_t>(0, 80)(rng)
                                 : km5::kMaxFileSize - static_cast<std::size_t>(n % 3);
    std::string raw = random_file(rng, size);
    std::string fast = raw + "ZZZ", model = raw + "ZZZ";
    std::vector<std::size_t> fast_lines, model_lines;
    km5::prepare_text(fast.data(), size, &fast_lines);
    prepare_model(model.data(), size, &model_lines);
    if (fast != model || fast_lines != model_lines) {
      ADD_FAILURE() << "raw " << hex(raw) << "\nprepared " << hex(fast) << "\nexpected " << hex(model);
      ++failures;
    }
  }
}

TEST(PrepareTextBlocks, WithoutLineStarts) {
  std::mt19937 rng(77);
  for (int n = 0; n < 2000; ++n) {
    std::string raw = random_file(rng, 40);
    std::string fast = raw + "ZZZ", model = raw + "ZZZ";
    km5::prepare_text(fast.data(), raw.size(), nullptr);
    prepare_model(model.data(), raw.size(), nullptr);
    ASSERT_EQ(fast, model) << "raw " << hex(raw);
  }
}

}  // namespace
