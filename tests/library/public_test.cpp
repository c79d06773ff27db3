// The typed interface: the kinds of answer it tells apart, and the sources it remembers only when
// asked for them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brander/brand.h"
#include "host/extend.h"
#include "host/state.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using testing_support::dos_lines;
using Kind = kalimor::Value::Kind;

// The tests look at the typed interface from two sides. Those on the fixture start without DIREVA
// and USER, so settings of the machine do not leak in, and query the block in memory, filled
// either by direct stores or by init and the first query after it. Because that block is shared by
// the whole process, tests that resolve anew reset it first. The Brand tests change a copied
// executable instead and read its stored block back from the file.
class Typed : public ::testing::Test {
 protected:
  // Flag and text are kept apart: the flag says that the slot is set, the text what it holds. An
  // empty text with the flag is therefore a value of its own, answered as on.
  void set(int slot, const char* text) {
    km5::set_flag(slot);
    km5::store_text(slot, text, std::strlen(text));
  }
  testing_support::ScopedEnv direva{"DIREVA", std::nullopt};
  testing_support::ScopedEnv user{"USER", std::nullopt};
};

TEST_F(Typed, KindsOfAnswer) {
  testing_support::fresh_start();
  kalimor::value(1);  // resolve, with no sources here
  // These stores follow the first query, so resolving is over and cannot change them.
  km5::set_flag(km5::NOIDLE);
  set(km5::E, "");
  set(km5::X, "ON");
  set(km5::F, "40");
  struct Case {
    kalimor::Value got;
    Kind kind;
    const char* text;
  };
  // INFO is a switch, so unset it answers OFF, where the unset value SWAPK answers NULL. E and X
  // both read ON as strings; only the kind tells them apart.
  const Case cases[] = {
      {kalimor::value("NOIDLE"), Kind::on, "ON"},
      {kalimor::value(4), Kind::on, "ON"},
      {kalimor::value("INFO"), Kind::off, "OFF"},
      {kalimor::value("E"), Kind::on, "ON"},     // set without a value
      {kalimor::value("X"), Kind::text, "ON"},   // a value that reads ON
      {kalimor::value("F"), Kind::text, "40"},
      {kalimor::value("SWAPK"), Kind::null, "NULL"},
      {kalimor::value("noidle"), Kind::null, "NULL"},
      {kalimor::value(std::string_view("F\0X", 3)), Kind::text, "40"},  // a zero byte ends it
      {kalimor::value(0), Kind::null, "NULL"},
      {kalimor::value(29), Kind::null, "NULL"},
      {kalimor::value(24), Kind::text, "DIREVA"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.kind, c.kind) << c.text;
    EXPECT_EQ(c.got.str(), c.text);
  }
  EXPECT_EQ(kalimor::value("X").text, "ON");
  EXPECT_TRUE(kalimor::value("NOIDLE").text.empty());
  EXPECT_EQ(kalimor::name(24), "DIREVA");
  EXPECT_EQ(kalimor::name(25), "");
  EXPECT_EQ(kalimor::name(29), std::nullopt);
}

TEST_F(Typed, InitGivesTheArgumentsToTheFirstQuery) {
  km5::reset_block();
  const char* argv[] = {"prog", "//F:33", nullptr};
  kalimor::init(2, argv);
  EXPECT_EQ(kalimor::value("F").str(), "33");
  EXPECT_EQ(kalimor::source(14).kind, kalimor::Source::Kind::unknown) << "not asked for";
}

// After the resolution init is too late: it says so, and neither its arguments nor a source
// record it asks for take effect, so that no source is named for a run that did not record it.
TEST_F(Typed, InitAfterTheResolutionChangesNothing) {
  km5::reset_block();
  testing_support::ScopedEnv env{"DIREVA", "E:4"};
  const char* first[] = {"prog", "//F:33", nullptr};
  EXPECT_EQ(kalimor::init(2, first), kalimor::InitStatus::ok);
  EXPECT_EQ(kalimor::value("F").str(), "33");
  const char* late[] = {"prog", "//F:44", nullptr};
  EXPECT_EQ(kalimor::init(2, late, {.sources = true}), kalimor::InitStatus::resolved);
  kalimor::remember_sources();
  EXPECT_EQ(kalimor::value("F").str(), "33");
  EXPECT_EQ(kalimor::source(14).str(), "unknown");
  EXPECT_EQ(kalimor::source(13).str(), "unknown") << "E came from DIREVA, not from the block";
}

// Values come back in capitals; path gives the name of the file or folder that exists, matched
// component by component regardless of case, as the library opens its own files.
TEST_F(Typed, PathGivesTheExistingNameOfAValue) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "MyApp" / "tmp");
  dir.write("MyApp/Data.cfg", "");
  const std::string root = dir.path().string();
  struct Case {
    std::string temppath;  // as DIREVA gives it
    std::optional<std::string> want;
  } cases[] = {
      {root + "/myapp/TMP", root + "/MyApp/tmp"},
      {"myapp\\data.CFG", "MyApp/Data.cfg"},  // relative, with DOS separators
      {root + "/MyApp/tmp/", root + "/MyApp/tmp/"},
      {root + "/myapp/new/x", root + "/MyApp/NEW/X"},  // the rest as stored, to be made
      {root + "\\nosuch", root + "/NOSUCH"},
  };
  for (const Case& c : cases) {
    testing_support::ScopedEnv env{"DIREVA", "TEMPPATH:" + c.temppath};
    testing_support::fresh_start();
    EXPECT_EQ(kalimor::path("TEMPPATH"), c.want) << c.temppath;
    EXPECT_EQ(kalimor::path(20), c.want) << c.temppath;
  }
  EXPECT_EQ(kalimor::value("TEMPPATH").str(), host::ascii_upper(root + "\\nosuch"));
  EXPECT_EQ(kalimor::path("LOGFILE"), "USER.LOG");
  EXPECT_EQ(kalimor::path("NOIDLE"), std::nullopt);  // a switch holds no name
  EXPECT_EQ(kalimor::path("F"), std::nullopt);       // not set
  EXPECT_EQ(kalimor::path(29), std::nullopt);
}

// After the resolution the queries may run on several threads at once: each answer is its own
// slot's, switch or text, however the threads interleave.
TEST_F(Typed, QueriesFromSeveralThreadsAfterTheResolution) {
  testing_support::ScopedEnv env{"DIREVA", "NOIDLE;F:40;SWAPPATH:c:\\swap"};
  testing_support::fresh_start();
  const char* argv[] = {"prog", nullptr};
  kalimor::init(1, argv, {.sources = true});
  ASSERT_EQ(kalimor::value("F").str(), "40");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 5000; ++i) {
        const bool ok = (t % 2 ? kalimor::value("NOIDLE").kind == Kind::on
                               : kalimor::value("F") == kalimor::Value{Kind::text, "40"}) &&
                        kalimor::value(2).kind == Kind::off && kalimor::name(14) == "F" &&
                        kalimor::source(14).str() == "env:DIREVA" &&
                        kalimor::path("SWAPPATH") == "C:/SWAP";
        if (!ok) ++wrong;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, 0);
}

// A program that never called init answers from the slots, also after the host's reset put the
// host's own lookups back.
TEST_F(Typed, WithoutInitTheSlotsAnswer) {
  // The variable would rename EVAR to HOST if it were read; DIREVA in the answer shows that it is
  // not.
  testing_support::ScopedEnv clipper{"CLIPPER", "EVAR:HOST"};
  EXPECT_EQ(kalimor::value("EVAR").str(), "DIREVA");
  host::reset_for_tests();
  EXPECT_EQ(kalimor::value("EVAR").str(), "DIREVA");
}

TEST_F(Typed, SourcesWithAndWithoutLines) {
  testing_support::TempDir dir;
  dir.write("USER.LOG", dos_lines({"# users", "DEFAULT C.CFG"}));
  dir.write("C.CFG", dos_lines({"", "F=10", "X=1"}));
  testing_support::ScopedEnv env{"DIREVA", "E:4"};
  using SK = kalimor::Source::Kind;
  for (bool lines : {false, true}) {
    // Without the reset the second round would still answer from the first one's resolved block.
    km5::reset_block();
    const char* argv[] = {"prog", "-m", "//X:2", nullptr};
    kalimor::init(3, argv, {.sources = true, .source_lines = lines});
    EXPECT_EQ(kalimor::source(14), (kalimor::Source{SK::config, "C.CFG", lines ? 2 : 0}));
    EXPECT_EQ(kalimor::source(14).str(), lines ? "cfg:C.CFG:2" : "cfg:C.CFG");
    EXPECT_EQ(kalimor::source(23).str(), lines ? "log:USER.LOG:2" : "log:USER.LOG");
    EXPECT_EQ(kalimor::source(13).str(), "env:DIREVA");
    // The argument's place is kept in both rounds; source_lines governs only the line numbers of
    // files.
    EXPECT_EQ(kalimor::source(15), (kalimor::Source{SK::argument, "", 2}));
    EXPECT_EQ(kalimor::source(15).str(), "arg:2");
    EXPECT_EQ(kalimor::source(17).str(), "branded");
    EXPECT_EQ(kalimor::source(0).kind, SK::unknown);
    EXPECT_EQ(kalimor::value("X").str(), "2");
  }
}

// The result keeps the brander's code, its cause and the pair, counted from 1; nothing is
// written on failure.
TEST(Brand, ResultsCarryCodeCauseAndPair) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, dir.path() / "prog");
  using BC = kalimor::BrandCode;
  struct Case {
    const char* file;
    std::vector<kalimor::Pair> pairs;
    const char* identifier;
    BC code;
    int pair;
  };
  const Case cases[] = {
      {"prog", {{"f", "40"}, {"swappath", "c:\\swap"}}, "DIREVA", BC::ok, 0},
      {"prog", {{"F", "50"}, {"F", "5x"}}, "DIREVA", BC::pair_refused, 2},
      {"prog", {{"F", "50"}}, "direva", BC::wrong_identifier, 0},
      {"missing", {{"F", "50"}}, "DIREVA", BC::cannot_open, 0},
      {"prog", {{"F", "50"}, {"swapath", "x"}}, "DIREVA", BC::pair_refused, 2},
      {"prog", {{"NEWKEY", "x"}}, "DIREVA", BC::pair_refused, 1},
  };
  for (const auto& c : cases) {
    kalimor::BrandResult r = kalimor::brand(c.file, c.pairs, c.identifier);
    EXPECT_EQ(r.code, c.code) << r.cause;
    EXPECT_EQ(r.pair, c.pair);
    EXPECT_EQ(r.cause.empty(), c.code == BC::ok) << r.cause;
    EXPECT_EQ(static_cast<bool>(r), c.code == BC::ok);
  }
  km5brand::StoredBlock block;
  ASSERT_TRUE(km5brand::read_stored("prog", block).ok());
  const std::uint8_t* f = block.body().data() + km5::kSlots[km5::F].cell_at + 1;
  EXPECT_EQ(std::string(f, f + 4), "40  ") << "the failed brands wrote nothing";
}

// A keyword that names neither a slot nor a user keyword of the file is refused, with the name
// it may be a slip of, unless new user keywords are asked for; the host's KM_BRAND adds it.
TEST(Brand, UnknownKeywordsAreRefusedUnlessAskedFor) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, dir.path() / "prog");
  const std::vector<kalimor::Pair> slip{{"SWAPATH", "c:\\swap"}};
  kalimor::BrandResult r = kalimor::brand("prog", slip, "DIREVA");
  EXPECT_EQ(r.code, kalimor::BrandCode::pair_refused);
  EXPECT_NE(r.cause.find("SWAPATH is neither a slot name nor a user keyword of the file "
                         "(nearest: SWAPPATH)"),
            std::string::npos)
      << r.cause;
  r = kalimor::brand("prog", slip, "DIREVA", {.keep_times = false});
  EXPECT_EQ(r.code, kalimor::BrandCode::pair_refused) << "keep_times alone adds nothing";
  ASSERT_TRUE(kalimor::brand("prog", slip, "DIREVA", {.new_keywords = true}));
  // Now a user keyword of the file: a plain brand reaches it.
  const std::vector<kalimor::Pair> again{{"swapath", "d:"}};
  EXPECT_TRUE(kalimor::brand("prog", again, "DIREVA"));
  // KM_BRAND keeps its rule: a new keyword takes the next free entry.
  host::Item pairs =
      host::Item::array({host::Item::array({host::Item::text("COLOR"), host::Item::text("BLUE")})});
  host::Item result =
      host::call("KM_BRAND", {host::Item::text("prog"), pairs, host::Item::text("DIREVA")});
  EXPECT_EQ(result.num(), 0);
  km5brand::StoredBlock block;
  ASSERT_TRUE(km5brand::read_stored("prog", block).ok());
  const std::uint8_t* name = block.body().data() + km5::kSlots[km5::UDK3].name_at;
  EXPECT_EQ(std::string(name, name + 10), "COLOR     ");
}

// Unset takes values out with the same results: all or nothing, the refused keyword's place.
TEST(Brand, UnsetGivesTheShippedCellsBack) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, dir.path() / "prog");
  const std::vector<kalimor::Pair> pairs{{"F", "40"}, {"NEWKEY", "x"}};
  ASSERT_TRUE(kalimor::brand("prog", pairs, "DIREVA", {.new_keywords = true}));
  std::vector<std::string> keys{"f", "NOSUCH"};
  kalimor::BrandResult r = kalimor::unset("prog", keys, "DIREVA");
  EXPECT_EQ(r.code, kalimor::BrandCode::pair_refused);
  EXPECT_EQ(r.pair, 2);
  keys = {"f", "newkey"};
  r = kalimor::unset("prog", keys, "DIREVA");
  ASSERT_TRUE(r) << r.cause;
  km5brand::StoredBlock block;
  ASSERT_TRUE(km5brand::read_stored("prog", block).ok());
  const std::uint8_t* body = block.body().data();
  EXPECT_EQ(body[km5::kSlots[km5::F].cell_at], km5::kNumber) << "no value, no flag";
  EXPECT_EQ(body[km5::kSlots[km5::UDK2].name_at], 0) << "the entry is free";
}

}  // namespace
