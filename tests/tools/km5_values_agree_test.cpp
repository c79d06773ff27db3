// One value for every slot, however it is asked: km5 show (table and JSON), km5 query (tabs and
// JSON), the C++ interface and the C interface agree on every slot of randomly branded blocks,
// and none of them hands out the spaces the brander fills cells with.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "brander/brand.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "kalimor/settings_c.h"
#include "settings/slots.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

std::string km5_out(std::vector<std::string> args) {
  testing_support::Program p;
  p.argv = {KM5_EXE};
  p.argv.insert(p.argv.end(), args.begin(), args.end());
  p.inherit_env = false;
  p.out = "out";
  EXPECT_EQ(testing_support::run_program(p), 0) << args[0];
  return testing_support::read_file("out");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The "value" member of one slot object of km5's JSON, as the bytes it stands for: "NULL" for
// null without hex.
std::string json_value(const std::string& object) {
  std::size_t at = object.find("\"value\": ");
  if (at == std::string::npos) return "(no value)";
  at += 9;
  if (object.compare(at, 4, "null") == 0) {
    std::size_t hex = object.find("\"value_hex\": \"", at);
    if (hex == std::string::npos) return "NULL";
    std::string bytes;
    for (hex += 14; object[hex] != '"'; hex += 2) {
      bytes += static_cast<char>(std::stoi(object.substr(hex, 2), nullptr, 16));
    }
    return bytes;
  }
  std::string text;
  for (++at; object[at] != '"'; ++at) {
    if (object[at] != '\\') {
      text += object[at];
    } else if (object[++at] == 'u') {
      text += static_cast<char>(std::stoi(object.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else {
      text += object[at];  // only \" and \\ occur in these values
    }
  }
  return text;
}

// What every reader must give for a slot, in KM5VALUE's words: ON or OFF for a switch, NULL
// for a slot not set, ON for one set without a value, else the value as km5 show stores it.
std::string expected(const km5brand::StoredBlock& block, int i, const std::string& stored) {
  const std::uint8_t kind = block.body()[block.layout.cell_at[i]];
  if (km5::is_switch_kind(kind & 0x7F)) return kind & km5::kFlag ? "ON" : "OFF";
  return stored.empty() ? "ON" : stored;
}

class Random {
 public:
  explicit Random(unsigned seed) : gen_(seed) {}
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen_); }
  std::string text(const std::string& alphabet, int max) {
    std::string s;
    for (int n = below(max + 1); n > 0; --n) s += alphabet[below(static_cast<int>(alphabet.size()))];
    return s;
  }

 private:
  std::mt19937 gen_;
};

// Random pairs for a brand: switches on or off, numbers, paths with spaces, quotes, backslashes,
// UTF-8 and other bytes, empty values, new user keywords; some slots left as shipped.
std::vector<kalimor::Pair> random_pairs(Random& r) {
  const std::string digits = "0123456789", name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  const std::string any = "abcXYZ019 _-.:\\\"'$`;#=/\xC3\xA9\xE9\xFF";
  std::vector<kalimor::Pair> pairs;
  for (const km5::SlotDef& s : km5::kSlots) {
    if (s.user_keyword || r.below(3) == 0 || s.name == "CFGFILE") continue;
    std::string v;
    switch (s.kind) {
      case km5::kSwitch: v = r.below(2) ? "ON" : "OFF"; break;
      case km5::kNumber: v = r.text(digits, s.chars); break;
      case km5::kEnvName: v = s.name == "EVAR" ? "KMNOVAR" : r.text(name, s.chars); break;
      default: v = r.text(any, s.chars); break;
    }
    if (s.name == "LOGFILE") v = "Z:\\" + v.substr(0, 29);  // no file of that name is read
    pairs.push_back({std::string(s.name), v});
  }
  pairs.push_back({"DIREVA", r.text(any, 10)});
  for (int k = r.below(5); k > 0; --k) {  // new user keywords, named apart from the fixed slots
    pairs.push_back({"K" + std::to_string(k) + r.text(name, 7), r.text(any, 10)});
  }
  return pairs;
}

TEST(ValuesAgree, ShowQueryAndInterfacesAgreeOnEverySlot) {
  const unsigned seed = std::random_device{}();
  Random r(seed);
  for (int round = 0; round < 6; ++round) {
    testing_support::TempDir dir;
    std::filesystem::copy_file(KM5_EXE, "prog");
    std::vector<kalimor::Pair> pairs = random_pairs(r);
    kalimor::BrandResult b = kalimor::brand("prog", pairs, "DIREVA", {.new_keywords = true});
    ASSERT_TRUE(b) << "seed " << seed << ": " << b.cause;
    km5brand::StoredBlock block;
    ASSERT_TRUE(km5brand::read_stored("prog", block).ok());

    std::vector<std::string> table = lines_of(km5_out({"show", "prog"}));
    std::vector<std::string> shown = lines_of(km5_out({"show", "prog", "--json"}));
    std::vector<std::string> tabs = lines_of(km5_out({"query", "prog"}));
    std::vector<std::string> queried = lines_of(km5_out({"query", "prog", "--json"}));
    ASSERT_GE(table.size(), 30u);
    ASSERT_GE(shown.size(), 29u);
    ASSERT_GE(tabs.size(), 28u);
    ASSERT_GE(queried.size(), 29u);

    testing_support::fresh_start();
    km5::load_stored_body(block.body());
    testing_support::ScopedEnv no_evar("KMNOVAR", std::nullopt);
    const char* argv[] = {"prog"};
    kalimor::init(1, argv);

    for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
      const int n = i + 1;
      std::string stored = json_value(shown[n]);
      std::string want = expected(block, i, stored);
      SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                   ", slot " + std::to_string(n) + ", want \"" + want + "\"");
      EXPECT_NE(want.back(), ' ') << "filling left in a value";

      std::string in_table = table[n + 1].size() > 39 ? table[n + 1].substr(39) : "";
      if (want != "ON" && want != "OFF" && want != "NULL") {
        EXPECT_EQ(in_table, "\"" + host::escaped(stored) + "\"") << table[n + 1];
      }
      EXPECT_EQ(tabs[n - 1], std::to_string(n) + "\t" + kalimor::name(n).value_or("") + "\t" +
                                 host::escape_controls(want));
      EXPECT_EQ(json_value(queried[n]), want) << queried[n];
      EXPECT_EQ(kalimor::value(n).str(), want);
      char buf[64];
      std::size_t length = 0;
      kalimor_value_n(n, buf, sizeof buf, &length);
      EXPECT_EQ(std::string(buf, length), want);
    }
  }
}

}  // namespace
