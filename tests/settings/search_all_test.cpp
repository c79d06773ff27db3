// The search for many keywords at once against the plain search for each: the same result, to
// the position, for a table of texts and for many random texts made of the characters that
// steer the search.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "host/text.h"
#include "settings/search.h"
#include "settings/search_all.h"

namespace {

// The text with its control characters visible, for failure messages.
std::string shown(const std::string& s) {
  return host::escape_bytes(s, [](unsigned char c) { return c < 32 || c > 126; });
}

// Every keyword searched in text with both searches; the failures, described.
// (Both modes: outside environment mode, and in it.)
std::vector<std::string> differences(const std::string& text, const std::vector<std::string>& keywords) {
  std::vector<std::string> out;
  for (bool env : {false, true}) {
    std::vector<const char*> list, found(keywords.size());
    for (const std::string& k : keywords) list.push_back(k.c_str());
    km5::search_all(text.c_str(), list.data(), list.size(), found.data(), env);
    for (std::size_t n = 0; n < keywords.size(); ++n) {
      const std::string& k = keywords[n];
      const char* plain = km5::search_settings(text.c_str(), k.c_str(), env);
      const char* fast = found[n];
      if (plain != fast) {
        auto where = [&](const char* p) {
          return p == km5::kEmptyValue ? std::string("empty")
                 : p                    ? std::to_string(p - text.c_str())
                                        : std::string("none");
        };
        out.push_back("«" + shown(k) + "» in «" + shown(text) + "»" + (env ? " (env)" : "") +
                      ": plain " + where(plain) + ", all at once " + where(fast));
      }
    }
  }
  return out;
}

const std::vector<std::string> kSlotLike{"F",       "f",     "X",          "XSEG",    "SWAPK",
                                         "SWAPPATH", "SWAP",  "NOIDLE",     "DEFAULT", "CLERK",
                                         "DIREVA    ", " ",   "F X",        "",        "F\r",
                                         "A\r\nB",  "AB",    "=",          ";",       "//F"};

TEST(SearchAll, TableOfTextsGivesWhatThePlainSearchGives) {
  const std::string blanks513(513, ' ');
  const std::string texts[] = {
      "F:20;X:100", "F:20 X:100", "f:20", "NOIDLE;F:20", "X;XSEG:8", "SWAP:C:\\", "SWAPPATH:C:\\",
      "DIREVA=ABC", "F = 20", "F=20", "F 20", "F\t20", "F20", "//F:20", "  // F:  30", "F",
      "F:1;F:2", "FX:1;F:2", "F:1\r\nX:2", "\r\nF:1", blanks513 + "F:1;X:2",
      std::string(511, ' ') + "F:1", std::string(512, ' ') + "F:1;X:2", ";;F:3", "F;X:2",
      "DEFAULT DEFAULT.CFG ;", "A\r\nB;AB:1", "A\r\nB;X:1", "AB\r\nC;AB:1", "\rF:1", "F:1\r",
      "F:\r\n1", "=5;F:1", ": x", "F:20 ;X=1 ; ;", "CLERK=CLERK.CFG ;DEFAULT=D.CFG ;", "",
      " ", ";", "//", "/F:1;F:2", "F//:1", "F: //1", "F:   ", std::string(600, '/') + ";F:1",
      "X\r\nF;F:1", "Xa\r\nb;F:1", "F\x1a:1", "f\r\n:1;F:2", "\xc6:1;F:2"};
  std::vector<std::string> keywords = kSlotLike;
  keywords.push_back("\xc6");
  for (const std::string& t : texts) {
    for (const std::string& d : differences(t, keywords)) ADD_FAILURE() << d;
  }
}

// Random texts over the characters that decide the search's way, with runs of blanks around
// the 512-step limit and keywords taken from the text itself so that many searches match.
class RandomTexts {
 public:
  explicit RandomTexts(unsigned seed) : rng_(seed) {}

  std::string text() {
    static const char kAlphabet[] = " \t/;=:\r\nFfXxAB1#";
    std::string t;
    int pieces = pick(0, 40);
    for (int i = 0; i < pieces; ++i) {
      int kind = pick(0, 20);
      if (kind == 0) {
        t += std::string(static_cast<std::size_t>(pick(500, 520)), pick(0, 3) ? ' ' : '\t');
      } else if (kind == 1) {
        t += "\r\n";
      } else if (kind < 6) {
        t += kSlotLike[static_cast<std::size_t>(pick(0, static_cast<int>(kSlotLike.size()) - 1))];
      } else {
        t += kAlphabet[pick(0, static_cast<int>(sizeof kAlphabet) - 2)];
      }
    }
    return t;
  }

  std::vector<std::string> keywords(const std::string& text) {
    std::vector<std::string> k = kSlotLike;
    for (int i = 0; i < 6 && !text.empty(); ++i) {
      auto from = static_cast<std::size_t>(pick(0, static_cast<int>(text.size()) - 1));
      auto n = static_cast<std::size_t>(pick(1, 6));
      k.push_back(text.substr(from, n));
    }
    return k;
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::mt19937 rng_;
};

TEST(SearchAll, RandomTextsGiveWhatThePlainSearchGives) {
  RandomTexts random(20240607);
  int failures = 0;
  for (int n = 0; n < 20000 && failures < 10; ++n) {
    std::string t = random.text();
    for (const std::string& d : differences(t, random.keywords(t))) {
      ADD_FAILURE() << d;
      ++failures;
    }
  }
}

// A prepared configuration file: its many entries share chains, and the entries sought lie at
// its end.
TEST(SearchAll, LongPreparedTextGivesWhatThePlainSearchGives) {
  std::string text;
  for (int n = 0; n < 3000; ++n) text += (n % 3 ? "SWAPK" : "F") + std::to_string(n) + "=V ;";
  text += "F=1 ;SWAPK=2 ; ;";
  std::vector<std::string> keywords = kSlotLike;
  keywords.insert(keywords.end(), {"SWAPK2999", "F2998", "F3000", "SWAPK1"});
  for (const std::string& d : differences(text, keywords)) ADD_FAILURE() << d;
}

// More keywords than one pass takes, the same ones repeated among them.
TEST(SearchAll, ManyKeywordsAndRepeatedOnes) {
  std::string text;
  std::vector<std::string> keywords;
  for (int n = 0; n < 150; ++n) {
    text += "K" + std::to_string(n) + "=" + std::to_string(n) + " ;";
    keywords.push_back("K" + std::to_string(n * 7 % 160));
    keywords.push_back("k" + std::to_string(n));
    keywords.push_back(n % 2 ? "F" : "K3");
  }
  for (const std::string& d : differences(text, keywords)) ADD_FAILURE() << d;
}

}  // namespace
