// The pair rules as a table: each case applies its pairs to the shipped block and says what one
// cell (or name entry) must hold afterwards.
#include <gtest/gtest.h>

#include "brander/block.h"
#include "brander/pairs.h"
#include "support.h"

namespace {

using namespace brander_test;

// The body is copied out even when a pair fails; it then holds what the pairs before the failure
// wrote, without the finishing step, so the tests below look at it only when code is 0.
struct Result {
  int code;
  std::array<std::uint8_t, km5::kBodySize> body;
};

using Edit = std::vector<std::pair<std::size_t, std::uint8_t>>;

// Applies pairs to the shipped block, after edit changed it (block positions are body offsets).
Result apply(const PairList& pairs, const Edit& edit = {}, bool may_add = true) {
  km5::Image block = shipped_block();
  for (const auto& [pos, byte] : edit) block[km5::kMarkerSize + pos] = byte;
  km5brand::Layout layout;
  EXPECT_TRUE(km5brand::check_block(block, &layout));
  km5brand::Body body(block.data() + km5::kMarkerSize, km5::kBodySize);
  km5brand::PairState state;
  state.may_add_keywords = may_add;
  Result r{0, {}};
  for (const auto& [k, v] : pairs) {
    r.code = km5brand::apply_pair(body, layout, k, v, state).value();
    if (r.code) break;
  }
  if (r.code == 0) km5brand::finish_pairs(body, state);
  std::memcpy(r.body.data(), body.data(), km5::kBodySize);
  return r;
}

// The explicit length keeps zero bytes in the result, so a terminator can be compared like any
// other byte.
std::string at(const Result& r, std::size_t pos, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(r.body.data() + pos), n);
}

// Works on a copy, leaving the stored bytes scrambled in r. Applying scramble_serial to them gives
// the text back, so the one function serves both directions. The cell's kind byte is at 339, its
// 32 characters start at 340.
std::string serial_text(const Result& r) {
  std::uint8_t t[32];
  std::memcpy(t, r.body.data() + 340, 32);
  km5::scramble_serial(t);
  return std::string(reinterpret_cast<char*>(t), 32);
}

// The defaults let a row that expects a failure end after its code.
struct Case {
  const char* what;
  PairList pairs;
  int code;
  std::size_t pos = 0;   // block position to look at (when code is 0)
  std::string bytes{};   // what must stand there
};

// The top bit is the flag and the rest is the kind: 0x83 is kind 3 with the flag set. Keeping
// these as separate strings also stops a hex escape from swallowing a following digit or a letter
// such as A.
const std::string k85 = "\x85", k83 = "\x83";

// A cell is a kind byte, its characters and a zero. User values take 1 + 10 + 1 = 12 bytes, so the
// first new keyword lands at 441 + 12 = 453, behind DIREVA. DIREVA already fills one of the five
// places, which is why K5 fails with -9 while four new names and a repeated K1 fit.
const Case kCases[] = {
    {"switch on in lower case", {{"noidle", "on"}}, 0, 202, "\x82"},
    {"switch O stores OFF", {{"NOIDLE", "ON"}, {"NOIDLE", "o"}}, 0, 202, "\x02"},
    {"switch OF", {{"NOIDLE", "ON"}, {"NOIDLE", "OF"}}, 0, 202, "\x02"},
    {"switch empty", {{"NOIDLE", "ON"}, {"NOIDLE", ""}}, 0, 202, "\x02"},
    {"switch other value", {{"NOIDLE", "yes"}}, -10},
    {"switch ONN", {{"NOIDLE", "ONN"}}, -10},
    {"number", {{"F", "40"}}, 0, 233, k83 + "40  " + '\0'},
    {"number with a letter", {{"F", "4a"}}, -10},
    {"empty number: four spaces", {{"F", ""}}, 0, 233, k83 + "    " + '\0'},
    {"empty SWAPK: five spaces", {{"SWAPK", ""}}, 0, 214, k83 + "     " + '\0'},
    {"number longer than its cell", {{"F", "12345"}}, -10},
    {"SWAPK takes five digits", {{"SWAPK", "12345"}}, 0, 214, k83 + "12345" + '\0'},
    {"EVAR of exactly its capacity", {{"EVAR", "abcdefgh"}}, 0, 251, k85 + "ABCDEFGH" + '\0'},
    {"EVAR one longer", {{"EVAR", "abcdefghi"}}, -10},
    {"path upper-cased and filled", {{"temppath", "c:\\tmp"}}, 0, 305,
     "\x81" "C:\\TMP" + std::string(26, ' ') + '\0'},
    {"path of 32 characters", {{"SWAPPATH", std::string(32, 'x')}}, 0, 271,
     "\x81" + std::string(32, 'X') + '\0'},
    {"value longer than 32", {{"TEMPPATH", std::string(33, 'x')}}, -10},
    {"keyword longer than 10", {{"ABCDEFGHIJK", "1"}}, -10},
    {"empty keyword", {{"", "1"}}, -10},
    {"later pair wins", {{"F", "1"}, {"F", "2"}}, 0, 233, k83 + "2   " + '\0'},
    {"later pairs see earlier ones", {{"NEWKEY", "A"}, {"NEWKEY", "B"}}, 0, 453, "\x88" "B         "},
    {"new user keyword: name", {{"mykey", "x"}}, 0, 155, std::string("MYKEY     ") + '\0'},
    {"new user keyword: value", {{"MYKEY", "x"}}, 0, 453, "\x88X         \0"},
    {"new user keyword OFF is a switch keyword", {{"SW", "OFF"}}, 0, 453, "\x07OFF       \0"},
    {"new user keyword ON", {{"SW", "on"}}, 0, 453, "\x87ON        \0"},
    {"switch keyword set by rule 3", {{"SW", "OFF"}, {"SW", "ONX"}}, 0, 453, "\x87ONX       "},
    {"switch keyword by its ten-character name: only the flag, any length",
     {{"SWKEY", "OFF"}, {"SWKEY     ", "onwards and upwards"}}, 0, 453, "\x87OFF       \0"},
    {"user keyword value cut to 10", {{"DIREVA", "0123456789ABC"}}, 0, 441, "\x88" "0123456789\0"},
    {"ten-character name takes rule 2", {{"DIREVA    ", "0123456789A"}}, -10},
    {"ten-character name, short value", {{"DIREVA    ", "abc"}}, 0, 441, "\x88" "ABC       \0"},
    {"sixth user keyword", {{"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}, {"K5", "5"}}, -9},
    {"existing names are reused", {{"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}, {"K1", "9"}},
     0, 453, "\x88" "9         "},
    {"embedded zero ends a keyword", {{std::string("F\0junk", 6), "7"}}, 0, 233, k83 + "7   "},
};

TEST(Pairs, Rules) {
  for (const Case& c : kCases) {
    Result r = apply(c.pairs);
    EXPECT_EQ(r.code, c.code) << c.what;
    if (c.code == 0 && !c.bytes.empty()) {
      EXPECT_EQ(at(r, c.pos, c.bytes.size()), c.bytes) << c.what;
    }
  }
}

// A cell whose kind byte holds no known kind takes no text: only its flag is set, and a value
// longer than the cell still fails.
TEST(Pairs, UnknownKindsOnlySetTheFlag) {
  const std::size_t stderr_cell = 208;  // six bytes: kind, four characters, zero
  struct Case {
    std::uint8_t kind;
    std::string value;
    // Five characters against a capacity of four: the length rule holds whatever the kind.
    int code;
  } cases[] = {{0x00, "abc", 0}, {0x09, "1234", 0}, {0x7F, "", 0}, {0x00, "12345", -10}};
  for (const auto& c : cases) {
    // The planted Q shows whether text was written: a number cell would have been overwritten,
    // with spaces for an empty value.
    Result r = apply({{"STDERR", c.value}}, {{stderr_cell, c.kind}, {stderr_cell + 1, 'Q'}});
    std::string what = "kind " + std::to_string(c.kind) + " value '" + c.value + "'";
    EXPECT_EQ(r.code, c.code) << what;
    if (c.code == 0) {
      // Kind 0x09 becomes 0x89, and 0x7F becomes 0xFF.
      EXPECT_EQ(at(r, stderr_cell, 6), std::string(1, static_cast<char>(c.kind | 0x80)) + "Q" + std::string(4, '\0'))
          << what;
    }
  }
}

// A hand-made block whose second user-keyword entry is free and whose third holds COLOR: the
// taken entry is found behind the free one, with or without leave to add, and the name is never
// stored a second time.
TEST(Pairs, UserKeywordFoundBehindAFreeEntry) {
  Edit edit;
  const std::string entry = std::string("COLOR     ") + '\0';
  const std::string cell =
      "\x88"
      "RED       ";
  for (std::size_t i = 0; i < entry.size(); ++i) edit.push_back({166 + i, entry[i]});
  for (std::size_t i = 0; i < cell.size(); ++i) edit.push_back({465 + i, cell[i]});
  for (bool may_add : {false, true}) {
    Result r = apply({{"color", "blue"}}, edit, may_add);
    ASSERT_EQ(r.code, 0) << "may add: " << may_add;
    EXPECT_EQ(at(r, 465, 11),
              "\x88"
              "BLUE      ")
        << "may add: " << may_add;
    EXPECT_EQ(at(r, 155, 11), std::string(11, '\0')) << "the free entry stays free";
  }
  // A new name still takes the first free entry.
  Result fresh = apply({{"SIZE", "9"}}, edit);
  ASSERT_EQ(fresh.code, 0);
  EXPECT_EQ(at(fresh, 155, 11), std::string("SIZE      ") + '\0');
  EXPECT_EQ(at(fresh, 465, 11), cell);
}

TEST(Pairs, SerialIsScrambledWithTheSettingsKey) {
  Result r = apply({{"serialno", "ab-12"}});
  ASSERT_EQ(r.code, 0);
  // Kind 6 with the flag set.
  EXPECT_EQ(r.body[339], 0x86);
  EXPECT_EQ(serial_text(r), "AB-12" + std::string(27, ' '));
  EXPECT_NE(at(r, 340, 5), "AB-12") << "stored scrambled";

  // Only a value stored by this call is scrambled, and only once.
  Result twice = apply({{"SERIAL", "x"}, {"SERIAL", "y"}});
  // A second scrambling would undo the first, and serial_text would then not return Y.
  EXPECT_EQ(serial_text(twice), "Y" + std::string(31, ' '));
  Result other = apply({{"F", "1"}});
  EXPECT_EQ(at(other, 340, 32), std::string(32, '\0'));
}

TEST(Pairs, SerialIsUnscrambledByTheSettingsCoreAtStart) {
  Result r = apply({{"SERIAL", "Reg 42"}});
  ASSERT_EQ(r.code, 0);
  // This loads state shared by the whole process, so the check on the code comes first: a failure
  // there returns with nothing to reset.
  km5::load_stored_body(r.body);
  // Must follow the load, since it turns the loaded serial back into plain text.
  km5::restore_serial();
  // EXPECT rather than ASSERT, so that a mismatch still reaches the reset below.
  EXPECT_EQ(std::string(km5::slot_text(km5::SERIAL)), "REG 42" + std::string(26, ' '));
  km5::reset_block();
}

}  // namespace
