// The host's Extend interface, file layer, memory, environment, own option lookups and its
// treatment of the settings it reads at start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/dosfile.h"
#include "host/env.h"
#include "host/extend.h"
#include "host/file/sysops.h"
#include "host/memory.h"
#include "host/options.h"
#include "host/startup.h"
#include "support/fixtures.h"
#include "support/nonregular_files.h"

namespace {

using host::Item;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Parameters count from 1, and number 0 asks for how many there are. The list mixes types so that
// each reader also meets a value it does not fit.
TEST(Extend, ArgumentTypesAndValues) {
  host::Frame f({Item::text("ab"), Item::number(7.9), Item::logical(true), Item::array({}),
                 Item::number(3).by_ref(), Item()});
  EXPECT_EQ(f.parinfo(0), 6);
  EXPECT_EQ(f.parinfo(1), host::kCharacter);
  EXPECT_EQ(f.parinfo(2), host::kNumeric);
  EXPECT_EQ(f.parinfo(3), host::kLogical);
  EXPECT_EQ(f.parinfo(4), host::kArray);
  // By reference is a bit added to the type, so a test for a plain numeric must mask it out and
  // not compare for equality.
  EXPECT_EQ(f.parinfo(5), host::kNumeric | host::kByRef);
  EXPECT_EQ(f.parinfo(6), host::kNil);
  EXPECT_EQ(f.parinfo(7), host::kNil) << "beyond the count";
  EXPECT_STREQ(f.parc(1), "ab");
  EXPECT_EQ(f.parclen(1), 2u);
  EXPECT_STREQ(f.parc(2), "") << "not a string";
  // The fraction is cut off, not rounded: 7.9 gives 7.
  EXPECT_EQ(f.parni(2), 7);
  EXPECT_TRUE(f.parl(3));
  EXPECT_FALSE(f.parl(1));
}

// Elements count from 1, and the target is written only when the index is in range and the
// element's type is in the mask. A caller can therefore preset a default and ignore the result.
TEST(Extend, ElementsAreCopiedOnlyWhenTheTypeFits) {
  Item a = Item::array({Item::text("K"), Item::number(1)});
  Item target = Item::text("untouched");
  EXPECT_EQ(host::element_count(a), 2u);
  EXPECT_FALSE(host::element(a, 2, host::kCharacter, target));
  EXPECT_EQ(target.str(), "untouched");
  EXPECT_TRUE(host::element(a, 1, host::kCharacter, target));
  EXPECT_EQ(target.str(), "K");
  // The mask ~0 accepts any type, so these two refusals come from the index alone: 0 is before the
  // first element and 3 is past the second.
  EXPECT_FALSE(host::element(a, 0, ~0, target));
  EXPECT_FALSE(host::element(a, 3, ~0, target));
  // Calling an unknown function yields NIL and does not stop the program.
  EXPECT_EQ(host::call("NOSUCHFUNC").type_bits(), host::kNil);
}

TEST(Files, DosNamesMatchComponentsWithoutCase) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Data/Sub");
  dir.write("Data/Sub/File.Txt", "x");
  dir.write("exact", "y");
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"exact", "exact"},
      {"DATA\\SUB\\FILE.TXT", "Data/Sub/File.Txt"},
      {"data/sub/file.txt", "Data/Sub/File.Txt"},
      {"Data\\Sub\\File.Txt", "Data/Sub/File.Txt"},
      {"DATA\\NONE.TXT", "DATA/NONE.TXT"},
      {"DATA\\SUB\\FILE.TXT   ", "Data/Sub/File.Txt"},
  };
  // A name that is found comes back in the spelling on disk, without trailing spaces. One that is
  // not found keeps its own spelling throughout, with only the separators turned: "DATA\NONE.TXT"
  // becomes "DATA/NONE.TXT" although "Data" exists.
  for (const auto& c : cases) EXPECT_EQ(host::dos_path(c.name), c.path) << c.name;
  // Only the tail is in DOS form here. The backslashes are ordinary characters to the path class,
  // so the host gets a mix of both separators in one name.
  std::string absolute = (dir.path() / "DATA\\SUB\\FILE.TXT").string();
  EXPECT_EQ(host::dos_path(absolute), (dir.path() / "Data/Sub/File.Txt").string());
  EXPECT_TRUE(host::file_exists("data\\sub\\FILE.TXT"));
  // The name does match "Data", but a directory does not count as a file.
  EXPECT_FALSE(host::file_exists("DATA"));
}

// The matching looks at names through the system-call seam, as the rest of the layer does: a
// directory that cannot be listed there matches nothing.
TEST(Files, DosNameMatchingGoesThroughTheSeam) {
  struct Unlistable : host::SysOps {
    int list_directory(int, std::vector<std::string>&) override {
      ++lists;
      errno = EIO;
      return -1;
    }
    // This forwards to the real call, so that the failed listing is the only thing that can keep
    // the names from matching.
    int stat(const char* path, struct stat* st) override {
      ++stats;
      return SysOps::stat(path, st);
    }
    int lists = 0, stats = 0;
  } ops;
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Data");
  dir.write("Data/File.Txt", "x");
  // The scope comes after the objects it depends on: locals are destroyed in reverse, so ops
  // outlives its installation.
  host::ScopedSysOps scope(&ops);
  EXPECT_EQ(host::dos_path("DATA\\FILE.TXT"), "DATA/FILE.TXT");
  EXPECT_FALSE(host::file_exists("data\\file.txt"));
  // The counts show that both calls really went through the replaced object, which the results
  // above do not prove by themselves.
  EXPECT_GT(ops.lists, 0);
  EXPECT_GT(ops.stats, 0);
}

TEST(Files, HandlesAndTheLastErrorWord) {
  TempDir dir;
  dir.write("A.TXT", "hello");
  EXPECT_EQ(host::fopen("MISSING"), -1);
  EXPECT_NE(host::ferror(), 0);
  int h = host::fopen("a.txt");
  ASSERT_GE(h, 0);
  // A successful open clears the error word that the failed one before it had set.
  EXPECT_EQ(host::ferror(), 0);
  EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0) << "not inherited by child programs";
  // The zeroed buffer is longer than the text, so the four bytes read below are still followed by
  // a terminator for the string comparison.
  char buf[8] = {};
  // The result is the new position from the start of the file. Origin 2 counts from the end, which
  // gives the length 5, and origin 0 counts from the start.
  EXPECT_EQ(host::fseek(h, 0, 2), 5);
  EXPECT_EQ(host::fseek(h, 1, 0), 1);
  // Eight bytes are asked for and four remain after position 1; a short read at the end returns
  // what there is.
  EXPECT_EQ(host::fread(h, buf, 8), 4u);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(host::fwrite(h, "x", 1), 0u) << "opened for reading only";
  EXPECT_NE(host::ferror(), 0);
  EXPECT_TRUE(host::fclose(h));
  EXPECT_EQ(host::read_whole_file("A.TXT").value_or(""), "hello");
  // The second argument caps how many bytes are read, and a longer file is cut, not refused.
  EXPECT_EQ(host::read_whole_file("A.TXT", 2).value_or(""), "he");
}

// A FIFO, a device, a socket or a directory is no file: it opens as a missing file would, at
// once (a FIFO without a writer must not block), and FILE() says it does not exist.
TEST(Files, SpecialFilesArePassedOverAtOnce) {
  TempDir dir;
  alarm(10);  // a blocking open fails the test instead of hanging it
  for (testing_support::NonRegular kind : testing_support::kNonRegulars) {
    std::string name = std::string("SPECIAL") + std::to_string(static_cast<int>(kind));
    ASSERT_TRUE(testing_support::make_nonregular(kind, name)) << describe(kind);
    EXPECT_EQ(host::fopen(name), -1) << describe(kind);
    EXPECT_NE(host::ferror(), 0) << describe(kind);
    // On Linux a FIFO opened for both reading and writing opens at once, so the host has to look
    // at the kind of file and cannot rely on the open failing.
    EXPECT_EQ(host::fopen(name, host::OpenMode::kReadWrite), -1) << describe(kind);
    EXPECT_FALSE(host::file_exists(name)) << describe(kind);
    EXPECT_FALSE(host::read_whole_file(name).has_value()) << describe(kind);
  }
  EXPECT_EQ(host::fopen("/DEV/NULL"), -1) << "a device by its path, matched without case";
  // The link is made before its target exists, which is allowed; it leads somewhere once REAL is
  // written.
  std::filesystem::create_symlink("REAL", "LINK");
  dir.write("REAL", "r");
  EXPECT_TRUE(host::file_exists("LINK")) << "a link to a regular file is that file";
  EXPECT_EQ(host::read_whole_file("link").value_or(""), "r");
  // This cancels the timer, which would otherwise end the process during a later test.
  alarm(0);
}

TEST(Files, DosTimeRoundTrip) {
  TempDir dir;
  dir.write("T", "t");
  int h = host::fopen("T", host::OpenMode::kReadWrite);
  ASSERT_GE(h, 0);
  // The date word packs years since 1980 from bit 9, the month from bit 5 and the day below. The
  // time word packs hours from bit 11, minutes from bit 5 and units of two seconds below, so the
  // 10 means 20 seconds. Any value in this form is a whole even second and can come back exactly.
  host::DosTime when{static_cast<std::uint16_t>((44 << 9) | (6 << 5) | 15),
                     static_cast<std::uint16_t>((13 << 11) | (30 << 5) | 10)};
  ASSERT_TRUE(host::set_file_time(h, when));
  auto back = host::file_time(h);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->date, when.date);
  EXPECT_EQ(back->time, when.time);
  host::fclose(h);
}

TEST(Memory, CountersAndFailureSeam) {
  host::MemCounters before = host::mem_counters();
  host::MemHandle h = host::mem_alloc(16384);
  ASSERT_NE(h, 0u);
  EXPECT_NE(host::mem_lock(h), nullptr);
  void* p = host::para_alloc(3);
  ASSERT_NE(p, nullptr);
  // para_alloc counts in paragraphs of 16 bytes, so 3 of them add 48. The comparison is with the
  // earlier snapshot because other code may already hold memory.
  EXPECT_EQ(host::mem_counters().live_bytes, before.live_bytes + 16384 + 48);
  host::mem_free(h);
  host::para_free(p);
  EXPECT_EQ(host::mem_counters().live_blocks, before.live_blocks);
  // One hook governs both allocators; they report failure differently, as handle 0 and as a null
  // pointer.
  host::set_alloc_failure([](std::size_t) { return true; });
  EXPECT_EQ(host::mem_alloc(10), 0u);
  EXPECT_EQ(host::para_alloc(1), nullptr);
  // The hook is global, so it has to be taken out again or later allocations would keep failing.
  host::set_alloc_failure(nullptr);
  EXPECT_EQ(host::mem_lock(12345), nullptr);
}

// Only the chosen allocation fails, and the hook in force before the scope comes back after it.
TEST(Memory, ScopedFailureOfTheNthAllocation) {
  host::ScopedAllocFailure outer([](std::size_t n) { return n == 7; });
  {
    // The inner hook replaces the outer one and does not add to it. It counts calls: the first
    // succeeds, the second fails, the third succeeds again.
    host::ScopedAllocFailure inner(host::nth_allocation_fails(2));
    void* first = host::para_alloc(1);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(host::para_alloc(1), nullptr);
    void* third = host::para_alloc(1);
    EXPECT_NE(third, nullptr);
    host::para_free(first);
    host::para_free(third);
  }
  // The hook is given the size in bytes, so 7 is refused here and 8 passes below.
  EXPECT_EQ(host::mem_alloc(7), 0u) << "the outer hook is back";
  host::MemHandle h = host::mem_alloc(8);
  EXPECT_NE(h, 0u);
  host::mem_free(h);
}

TEST(Environment, ExactNamesAndEmptyWhenAbsent) {
  // One name is the beginning of the other, so a lookup by prefix would wrongly find a value for
  // the unset one. The value holds a "=" of its own, which must survive: only the first "=" ends
  // the name.
  ScopedEnv a("KM_TEST_VAR", "v=1");
  ScopedEnv b("KM_TEST_VA", std::nullopt);
  EXPECT_EQ(host::env_value("KM_TEST_VAR"), "v=1");
  EXPECT_EQ(host::env_value("km_test_var"), "");
  EXPECT_EQ(host::env_value("KM_TEST_VA"), "");
  EXPECT_EQ(host::env_value(""), "");
}

TEST(HostLookups, ArgumentsFirstThenClipper) {
  // Entries in the variable may be parted by a semicolon or a space, and their keywords match
  // without case, as "swapk" does for SWAPK.
  ScopedEnv clipper("CLIPPER", "F:99;X:5 swapk:300");
  host::reset_for_tests();
  host::set_args({"prog", "//F:10", "F:11", "//INFO"});
  // The "//" argument wins over the 99 in the variable, and "F:11" without the slashes is not
  // taken.
  EXPECT_STREQ(host::option_text("F"), "10");
  EXPECT_STREQ(host::option_text("X"), "5");
  EXPECT_STREQ(host::option_text("SWAPK"), "300");
  // A keyword given without a value is present with empty text and the number 0. An absent one
  // gives -1, which is how the two are told apart.
  EXPECT_STREQ(host::option_text("INFO"), "");
  EXPECT_EQ(host::option_number("INFO"), 0);
  EXPECT_EQ(host::option_number("E"), -1);
}

// The host asks in its own order (F twice, INFO four times) and prints its record in another;
// with nothing set the record holds its defaults.
TEST(HostStartup, AsksInItsOrderAndPrintsTheDefaults) {
  ScopedEnv clipper("CLIPPER", std::nullopt);
  host::reset_for_tests();
  host::set_args({"prog"});
  host::HostRecord r = host::read_settings();
  const std::vector<std::string> asked{
      "F", "INFO", "NOIDLE", "SQUAWK", "XSAFE", "U", "NOALERT", "CGACURS", "BADCACHE", "SWAPTRACE",
      "INFO", "XSEG", "X", "E", "SWAPK", "INFO", "STDERR", "DYNF", "SWAPPATH", "F", "INFO"};
  // Repeated questions are recorded each time, so the list has 21 entries for 17 keywords. Adding,
  // dropping or moving a lookup in read_settings breaks this comparison.
  EXPECT_EQ(r.queries, asked);
  const std::vector<std::pair<std::string, std::string>> printed{
      {"F", "20"},        {"X", "0"},      {"E", "8192"},    {"SWAPK", "0"},   {"DYNF", "2"},
      {"XSEG", "0"},      {"STDERR", "2"}, {"SWAPPATH", "\\"}, {"INFO", "0"},    {"NOIDLE", "0"},
      {"SQUAWK", "0"},    {"XSAFE", "0"},  {"U", "0"},       {"NOALERT", "0"}, {"CGACURS", "0"},
      {"BADCACHE", "0"},  {"SWAPTRACE", "0"}};
  EXPECT_EQ(host::record_fields(r), printed);
  EXPECT_EQ(host::record_fields(host::HostRecord()), printed) << "a fresh record holds the defaults";
}

// Each answer by the host's rule for its keyword, given as a "//" argument.
TEST(HostStartup, TreatsEachAnswerByItsRule) {
  struct Case {
    const char* arg;
    const char* keyword;
    std::string value;
  };
  // Numbers are read as signed 16-bit values and then held to a range: 65000 becomes -536 and is
  // raised to 4 for XSEG, and 9000 is lowered to 8192 for E. SWAPPATH loses its opening quote and
  // ends at the closing quote or at a space. Given with nothing after the colon it is empty, not
  // the default backslash.
  const Case cases[] = {
      {"//F:0", "F", "0"},
      {"//X:5", "X", "5"},
      {"//E:9000", "E", "8192"},
      {"//E:100", "E", "100"},
      {"//XSEG:2", "XSEG", "4"},
      {"//XSEG:65000", "XSEG", "4"},  // a negative number is held to the range too
      {"//DYNF:0", "DYNF", "1"},
      {"//DYNF:9", "DYNF", "8"},
      {"//SWAPK:0", "SWAPK", "256"},
      {"//SWAPK:65535", "SWAPK", "0"},  // reads as -1: absent
      {"//STDERR:0", "STDERR", "1"},
      {"//STDERR:5", "STDERR", "5"},
      {"//BADCACHE", "BADCACHE", "1"},
      {"//SWAPTRACE:7", "SWAPTRACE", "7"},
      {"//NOIDLE:OFF", "NOIDLE", "1"},  // presence only
      {"//INFO", "INFO", "1"},
      {"//SWAPPATH:\"C:\\SW AP", "SWAPPATH", "C:\\SW"},
      {"//SWAPPATH:'A'B", "SWAPPATH", "A"},
      {"//SWAPPATH:", "SWAPPATH", ""},
  };
  ScopedEnv clipper("CLIPPER", std::nullopt);
  host::reset_for_tests();
  for (const Case& c : cases) {
    // Each row replaces the whole argument list, so no answer carries over from the row before.
    host::set_args({"prog", c.arg});
    for (const auto& [keyword, value] : host::record_fields(host::read_settings())) {
      if (keyword == c.keyword) {
        EXPECT_EQ(value, c.value) << c.arg;
      }
    }
  }
  host::set_args({"prog", "//SWAPPATH:" + std::string(70, 'P')});
  // A path longer than 66 characters is cut to that length, not rejected.
  EXPECT_EQ(host::read_settings().swappath, std::string(66, 'P'));
}

}  // namespace
