// Taking values out: each case brands the shipped block, then unsets, and compares the whole body
// with what a brand of the same result from scratch gives (so "as shipped" means byte for byte);
// and unset on files, where it is all or nothing like a brand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "brander/block.h"
#include "brander/pairs.h"
#include "brander/unset.h"
#include "support.h"

namespace {

using namespace brander_test;

// A step is a pair, or an unset when its value is kUnset.
const std::string kUnset = "\x01unset";

struct Outcome {
  int code = 0;
  km5::Image block{};
};

Outcome run(const PairList& steps, bool may_add = true) {
  Outcome out{0, shipped_block()};
  km5brand::Layout layout;
  EXPECT_TRUE(km5brand::check_block(out.block, &layout));
  km5brand::Body body(out.block.data() + km5::kMarkerSize, km5::kBodySize);
  km5brand::PairState state;
  state.may_add_keywords = may_add;
  for (const auto& [k, v] : steps) {
    km5brand::Result r = v == kUnset ? km5brand::unset_keyword(body, layout, k, state)
                                     : km5brand::apply_pair(body, layout, k, v, state);
    out.code = r.value();
    if (out.code) return out;
  }
  km5brand::finish_pairs(body, state);
  return out;
}

struct Case {
  const char* what;
  PairList steps;
  PairList same_as;  // brands from the shipped block that must give the same body
  int code = 0;
};

const Case kCases[] = {
    {"a number back to no value", {{"F", "40"}, {"f", kUnset}}, {}},
    {"a switch back to OFF", {{"NOIDLE", "ON"}, {"NOIDLE", kUnset}}, {}},
    {"a path", {{"SWAPPATH", "c:\\x"}, {"SWAPPATH", kUnset}}, {}},
    {"EVAR back to its shipped value", {{"EVAR", "OTHER"}, {"EVAR", kUnset}}, {}},
    {"an unset slot stays as shipped", {{"TEMPPATH", kUnset}}, {}},
    {"SERIAL unset in the same call is not scrambled", {{"SERIAL", "abc"}, {"SERIAL", kUnset}}, {}},
    {"SERIAL set again after unset", {{"SERIAL", "abc"}, {"SERIAL", kUnset}, {"SERIAL", "xy"}},
     {{"SERIAL", "xy"}}},
    {"a user keyword freed", {{"SWAPATH", "c:\\x"}, {"swapath", kUnset}}, {}},
    {"a switch user keyword freed: its kind goes too", {{"SW", "OFF"}, {"SW", kUnset}}, {}},
    {"later user keywords move down",
     {{"K1", "1"}, {"K2", "ON"}, {"K3", "3"}, {"K1", kUnset}}, {{"K2", "ON"}, {"K3", "3"}}},
    {"the last one freed", {{"K1", "1"}, {"K2", "2"}, {"K2", kUnset}}, {{"K1", "1"}}},
    {"a freed entry is taken again, once",
     {{"K1", "1"}, {"K2", "2"}, {"K1", kUnset}, {"K2", "9"}, {"K4", "4"}},
     {{"K2", "9"}, {"K4", "4"}}},
    {"all five taken, one freed, a new one fits",
     {{"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}, {"K2", kUnset}, {"K5", "5"}},
     {{"K1", "1"}, {"K3", "3"}, {"K4", "4"}, {"K5", "5"}}},
    {"by its ten-character name", {{"K1", "1"}, {"K1        ", kUnset}}, {}},
    {"a name the block does not hold", {{"NOSUCH", kUnset}}, {}, -10},
    {"the first user keyword is the identifier", {{"DIREVA", kUnset}}, {}, -10},
    {"an empty keyword", {{"", kUnset}}, {}, -10},
};

TEST(Unset, BackToShipped) {
  for (const Case& c : kCases) {
    Outcome got = run(c.steps);
    EXPECT_EQ(got.code, c.code) << c.what;
    if (c.code) continue;
    Outcome want = run(c.same_as);
    EXPECT_TRUE(got.block == want.block) << c.what;
  }
}

// Without leave to add keywords a name that is not in the block is refused, while slots and the
// block's own user keywords are branded as before.
TEST(Unset, NewKeywordsOnlyWhenAsked) {
  struct {
    PairList pairs;
    int code;
  } cases[] = {
      {{{"SWAPATH", "c:\\x"}}, -10},
      {{{"SWAPPATH", "c:\\x"}, {"DIREVA", "x"}, {"serialno", "1"}}, 0},
      {{{"DIREVA    ", "x"}}, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.pairs, false).code, c.code) << c.pairs[0].first;
  }
  // Full blocks say the same, not "user keywords full".
  Outcome full = run({{"K1", "1"}, {"K2", "2"}, {"K3", "3"}, {"K4", "4"}});
  ASSERT_EQ(full.code, 0);
  km5brand::Layout layout;
  ASSERT_TRUE(km5brand::check_block(full.block, &layout));
  km5brand::Body body(full.block.data() + km5::kMarkerSize, km5::kBodySize);
  km5brand::PairState state;
  state.may_add_keywords = false;
  EXPECT_EQ(km5brand::apply_pair(body, layout, "K5", "5", state).code,
            km5brand::Code::kInvalidPair);
}

// Random brands and unsets agree with the rules: the taken user-keyword entries stay in front and
// hold each name once, a brand after any unset finds each keyword where a lookup finds it, and
// taking out every keyword that was used gives the shipped block back.
TEST(Unset, RandomBrandsAndUnsetsKeepTheEntriesInFront) {
  const char* keys[] = {"F", "NOIDLE", "SWAPPATH", "SERIAL", "EVAR", "K1", "K2", "K3", "K4", "K5",
                        "K6", "SW"};
  const char* values[] = {"1", "ON", "OFF", "x", "", "c:\\p"};
  std::srand(19);
  for (int round = 0; round < 2000; ++round) {
    PairList steps, used;
    const int n = 1 + std::rand() % 12;
    for (int i = 0; i < n; ++i) {
      const std::string k = keys[std::rand() % std::size(keys)];
      const bool unset = std::rand() % 3 == 0;
      steps.push_back({k, unset ? kUnset : values[std::rand() % std::size(values)]});
    }
    Outcome got = run(steps);
    std::string trace;
    for (const auto& [k, v] : steps) trace += k + (v == kUnset ? " unset; " : "=" + v + "; ");
    if (got.code == -9) continue;  // a sixth user keyword
    ASSERT_TRUE(got.code == 0 || got.code == -10) << got.code << ": " << trace;
    if (got.code) continue;  // an unset of a name the block did not hold
    const std::uint8_t* body = got.block.data() + km5::kMarkerSize;
    bool free_seen = false;
    std::vector<std::string> names;
    for (int s = km5::UDK1; s <= km5::UDK5; ++s) {
      const std::uint8_t* entry = body + km5::kSlots[static_cast<std::size_t>(s)].name_at;
      const bool free = entry[0] == 0;
      ASSERT_FALSE(!free && free_seen) << "a hole before entry " << s << ": " << trace;
      free_seen = free_seen || free;
      if (free) continue;
      std::string name(reinterpret_cast<const char*>(entry), 10);
      ASSERT_EQ(std::count(names.begin(), names.end(), name), 0) << name << ": " << trace;
      names.push_back(name);
    }
    // Unsetting what the block does not hold is refused, so take out only what it holds.
    PairList clean = steps;
    km5::Image img = got.block;
    km5brand::Layout layout;
    ASSERT_TRUE(km5brand::check_block(img, &layout));
    for (const char* k : keys) {
      if (km5brand::named_slot(km5brand::ConstBody(img.data() + km5::kMarkerSize, km5::kBodySize),
                               layout, k)) {
        clean.push_back({k, kUnset});
      }
    }
    Outcome back = run(clean);
    ASSERT_EQ(back.code, 0) << trace;
    EXPECT_TRUE(back.block == shipped_block()) << trace;
  }
}

class UnsetFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/km5unset.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/prog.exe";
    write_bytes(file_, mz_file(40000, {20000}));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_, file_;
};

TEST_F(UnsetFile, AllOrNothing) {
  ASSERT_EQ(brand(file_, {{"F", "40"}, {"K1", "x"}}), 0);
  const Bytes branded = read_bytes(file_);
  std::vector<std::string> keys{"F", "NOSUCH"};
  km5brand::Result r = km5brand::unset_file(file_, keys, "DIREVA", true);
  EXPECT_EQ(r.code, km5brand::Code::kInvalidPair);
  EXPECT_EQ(r.pair, 2);
  EXPECT_NE(r.cause.find("NOSUCH"), std::string::npos) << r.cause;
  EXPECT_TRUE(read_bytes(file_) == branded);

  keys = {"F", "K1"};
  r = km5brand::unset_file(file_, keys, "DIREVA", true);
  ASSERT_TRUE(r.ok()) << r.cause;
  EXPECT_TRUE(read_bytes(file_) == mz_file(40000, {20000}));
  EXPECT_EQ(dir_entries(dir_), std::vector<std::string>{"prog.exe"}) << "no journal left";
  EXPECT_EQ(km5brand::unset_file(file_, keys, "WRONG", true).code,
            km5brand::Code::kWrongIdentifier);
}

// A dry run reports the block it would write and leaves the file alone; a brand into a new file
// leaves the original alone and gives the copy the original's mode.
TEST_F(UnsetFile, DryRunAndOutput) {
  const Bytes shipped = read_bytes(file_);
  ASSERT_EQ(::chmod(file_.c_str(), 0751), 0);
  std::vector<km5brand::Pair> pairs{{"F", "40"}};
  km5brand::Request request;
  request.file = file_;
  request.pairs = pairs;
  request.stored_identifier = true;
  request.dry_run = true;
  km5brand::Result r = km5brand::brand(request);
  ASSERT_TRUE(r.ok()) << r.cause;
  ASSERT_TRUE(r.after.has_value());
  EXPECT_NE(r.before->bytes, r.after->bytes);
  EXPECT_TRUE(read_bytes(file_) == shipped);

  const std::string copy = dir_ + "/copy.exe";
  request.dry_run = false;
  request.output = copy;
  r = km5brand::brand(request);
  ASSERT_TRUE(r.ok()) << r.cause;
  EXPECT_TRUE(read_bytes(file_) == shipped);
  ASSERT_EQ(brand(file_, {{"F", "40"}}), 0);
  EXPECT_TRUE(read_bytes(copy) == read_bytes(file_));
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(dir_entries(dir_), (std::vector<std::string>{"copy.exe", "prog.exe"}));

  // Onto itself, through another name, is refused; into a folder that is missing fails whole.
  const std::string hard = dir_ + "/hard";
  ASSERT_EQ(::link(file_.c_str(), hard.c_str()), 0);
  request.output = hard;
  EXPECT_EQ(km5brand::brand(request).code, km5brand::Code::kCannotOpen);
  const std::string missing = dir_ + "/no/such";
  request.output = missing;
  EXPECT_EQ(km5brand::brand(request).code, km5brand::Code::kWriteFailed);
  EXPECT_EQ(dir_entries(dir_), (std::vector<std::string>{"copy.exe", "hard", "prog.exe"}));
}

}  // namespace
