// Preparing a file's text and finding a reader's lines, block-wise, against the byte-by-byte
// rules they follow: the same bytes and the same line starts for many random files.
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

// The size of the n-th of 20,000 random files: short ones, then the last ten at the largest sizes.
std::size_t random_size(std::mt19937& rng, int n) {
  return n < 19990 ? std::uniform_int_distribution<std::size_t>(0, 80)(rng)
                   : km5::kMaxFileSize - static_cast<std::size_t>(n % 3);
}

TEST(PrepareTextBlocks, GiveWhatTheByteRulesGive) {
  std::mt19937 rng(6021);
  int failures = 0;
  for (int n = 0; n < 20000 && failures < 5; ++n) {
    const std::size_t size = random_size(rng, n);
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

// A reader's lines one byte at a time: a lone LF ends a line; a CR ends one with the byte after it
// (which preparing makes ";"), and that byte, when it is a CR, ends one more (with an LF after it
// as a pair).
std::vector<std::size_t> line_starts_model(const std::string& raw) {
  std::vector<std::size_t> starts;
  const std::size_t n = raw.size();
  for (std::size_t i = 0; i < n;) {
    if (raw[i] == '\n') {
      starts.push_back(++i);
    } else if (raw[i] != '\r') {
      ++i;
    } else if (starts.push_back(i + 2), i + 1 < n && raw[i + 1] == '\r') {
      bool pair = i + 2 < n && raw[i + 2] == '\n';
      starts.push_back(pair ? i + 3 : i + 2);
      i += pair ? 3 : 2;
    } else {
      i += 2;
    }
  }
  while (!starts.empty() && starts.back() >= n) starts.pop_back();
  return starts;
}

// The lines an editor shows: a CR LF pair, a lone CR and a lone LF each end a line, and a line end
// at the end of the file starts no further line.
int editor_lines(const std::string& raw) {
  int ends = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
    ends += raw[i] == '\r' || raw[i] == '\n';
  }
  const bool open_last = !raw.empty() && raw.back() != '\r' && raw.back() != '\n';
  return ends + (open_last ? 1 : 0);
}

TEST(LinesBlocks, CountedAsAnEditorShowsThem) {
  const std::pair<const char*, int> cases[] = {
      {"", 0},        {"A", 1},      {"A\r\n", 1},  {"A\r", 1},  {"A\n", 1},
      {"A\rB", 2},    {"A\rBC", 2},  {"A\r\nB", 2}, {"A\nB", 2}, {"A\r\r", 2},
      {"A\r\r\n", 2}, {"A\r\rB", 3}, {"\r", 1},     {"\n\r", 2}, {"A\n\rB", 3},
  };
  for (const auto& [raw, count] : cases) {
    EXPECT_EQ(km5::Lines(raw).count(), count) << hex(raw);
  }
}

TEST(LinesBlocks, GiveWhatTheByteRulesGive) {
  std::mt19937 rng(1225);
  int failures = 0;
  for (int n = 0; n < 20000 && failures < 5; ++n) {
    const std::size_t size = random_size(rng, n);
    const std::string raw = random_file(rng, size);
    const km5::Lines lines(raw);
    const std::vector<std::size_t> model = line_starts_model(raw);
    const int count = editor_lines(raw);
    if (lines.starts() != model || lines.count() != count) {
      ADD_FAILURE() << "raw " << hex(raw) << "\nlines " << lines.count() << ", expected " << count;
      ++failures;
    }
  }
}

}  // namespace
