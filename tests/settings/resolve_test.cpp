// The resolution from real files in a temporary directory, the real environment and the program's
// arguments, and the host record it leads to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/memory.h"
#include "host/startup.h"
#include "settings/observer.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using testing_support::dos_lines;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The first call after a fresh start also runs the whole resolution, so the environment, arguments
// and files must be in place before it.
std::string value(const std::string& keyword) { return km5::value_of(host::Item::text(keyword)); }

// One run: DIREVA's value, the arguments after the program name, and what a keyword gives.
struct Case {
  const char* what;
  // nullopt leaves the variable unset, which is not the same as an empty value.
  std::optional<std::string> direva;
  std::vector<std::string> args;
  std::string keyword;
  std::string expected;
};

class Resolution : public ::testing::Test {
 protected:
  void run(const Case& c) {
    // Has to live until value() returns, because DIREVA is read by that first query and not by
    // fresh_start.
    ScopedEnv direva("DIREVA", c.direva);
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing_support::fresh_start(args);
    EXPECT_EQ(value(c.keyword), c.expected) << c.what;
  }
  TempDir dir;
  ScopedEnv user{"USER", std::nullopt};
};

TEST_F(Resolution, EnvironmentAndArguments) {
  // F holds four characters and SWAPK five, so "12345" is cut to "1234" and "123456" to "12345". A
  // switch takes an empty value or ON as on, and other words such as YES leave it as it was. A
  // configuration file that is missing does not stop the entries after it: F:20 still counts.
  const Case cases[] = {
      {"env number", "F:40;SWAPK:2048;NOIDLE", {}, "F", "40"},
      {"env swapk", "F:40;SWAPK:2048;NOIDLE", {}, "SWAPK", "2048"},
      {"env switch before ;", "F:40;SWAPK:2048;NOIDLE", {}, "NOIDLE", "ON"},
      {"argument wins over env", "F:40", {"//F:30"}, "F", "30"},
      {"first argument wins", std::nullopt, {"//F:1", "//F:2"}, "F", "1"},
      {"plain argument ignored", std::nullopt, {"F:1"}, "F", "NULL"},
      {"argument with entries", std::nullopt, {"//F:7;X:9"}, "X", "9"},
      {"switch off", "NOIDLE:OFF", {"//NOIDLE"}, "NOIDLE", "ON"},
      {"OFF; changes nothing", "NOIDLE:OFF;F:20", {}, "NOIDLE", "OFF"},
      {"empty value is on", "NOIDLE;F:20", {}, "NOIDLE", "ON"},
      {"ON then space", "NOIDLE:on x", {}, "NOIDLE", "ON"},
      {"YES changes nothing", "NOIDLE:YES", {}, "NOIDLE", "OFF"},
      {"number cut", "F:12345", {}, "F", "1234"},
      {"swapk cut", "SWAPK:123456", {}, "SWAPK", "12345"},
      {"path upper-cased", "swappath:c:\\tmp", {}, "SWAPPATH", "C:\\TMP"},
      {"spaces copied", "TEMPPATH:c:\\a b;F:1", {}, "TEMPPATH", "C:\\A B"},
      {"user keyword only marked", "DIREVA:XYZ", {}, "DIREVA", "DIREVA"},
      {"evar not changed", "EVAR:OTHER", {"//EVAR:OTHER"}, "EVAR", "DIREVA"},
      {"serial not changed", "SERIAL:123", {"//SERIAL:123"}, "SERIAL", "NULL"},
      {"logfile not changed", "LOGFILE:X.LOG", {}, "LOGFILE", "USER.LOG"},
      {"missing cfg from env", "CFGFILE:SALES.CFG;F:20", {}, "CFGFILE", "NULL"},
      {"value from missing cfg line", "CFGFILE:SALES.CFG;F:20", {}, "F", "20"},
      {"no variable", std::nullopt, {}, "F", "NULL"},
      {"set without value", "F", {}, "F", "ON"},
      {"lower keyword in env", "f:5", {}, "F", "5"},
  };
  for (const auto& c : cases) run(c);
}

TEST_F(Resolution, CfgfileNamedInEnvironmentKeepsItsName) {
  run({"missing", "CFGFILE:sales.cfg;F:20", {}, "CFGFILE", "NULL"});
  // Only the flag is cleared when the file is missing. KM5VALUE then gives "NULL", while the slot
  // still holds the name, in upper case.
  EXPECT_STREQ(km5::slot_text(km5::CFGFILE), "SALES.CFG");
}

TEST_F(Resolution, UnsetUserKeywordNamedInEnvironmentReadsOn) {
  ScopedEnv direva("DIREVA", "COLOUR:RED");
  testing_support::fresh_start();
  // The name has to be in place before value() makes the first query, since the resolution looks
  // for the names the slots have at that moment.
  std::memcpy(const_cast<char*>(km5::slot_name(km5::UDK2)), "COLOUR    ", 10);
  EXPECT_EQ(value("COLOUR"), "ON");
  // A user keyword is only marked as set; RED is not stored.
  EXPECT_STREQ(km5::slot_text(km5::UDK2), "");
}

TEST_F(Resolution, FilesInTheirOrderOfPrecedence) {
  // Each file sets F and one slot of its own; the later source wins F.
  dir.write("A.CFG", dos_lines({"F=1", "X=1", "LOGFILE=OTHER.LOG"}));
  dir.write("OTHER.LOG", dos_lines({"CLERK CLERK.CFG"}));
  // This file is reached through OTHER.LOG, which A.CFG names and which lists CLERK for the user
  // "clerk". Its own LOGFILE line must have no effect.
  dir.write("CLERK.CFG", dos_lines({"F=2", "E=2", "LOGFILE=NONE.LOG"}));
  dir.write("SALES.CFG", dos_lines({"F=3", "DYNF=3", "XSEG=3"}));
  dir.write("B.CFG", dos_lines({"F=5", "XSEG=5", "STDERR=5"}));
  ScopedEnv user("USER", "clerk");
  // STDERR is set here and in B.CFG, so its value shows whether a file named in an argument
  // outranks the variable's own entries.
  ScopedEnv direva("DIREVA", "CFGFILE:SALES.CFG;F:4;STDERR:4");
  host::reset_for_tests();
  // Stands for a name branded into the program: the slot is filled before the first query, which
  // takes A.CFG from it as the first file.
  km5::set_flag(km5::CFGFILE);
  km5::store_text(km5::CFGFILE, "A.CFG", 5);
  host::set_args({"prog", "//CFGFILE:B.CFG", "//F:6"});
  km5::install();
  EXPECT_EQ(value("X"), "1");
  EXPECT_EQ(value("LOGFILE"), "OTHER.LOG") << "only the first file sets LOGFILE";
  EXPECT_EQ(value("E"), "2");
  EXPECT_EQ(value("DYNF"), "3");
  EXPECT_EQ(value("XSEG"), "5") << "the file named on the command line wins over env's file";
  EXPECT_EQ(value("STDERR"), "5") << "the file named on the command line wins over env";
  EXPECT_EQ(value("F"), "6");
  EXPECT_EQ(value("CFGFILE"), "B.CFG") << "names the last file tried";
}

TEST_F(Resolution, BrandedCfgfileThatIsMissingIsCleared) {
  host::reset_for_tests();
  km5::set_flag(km5::CFGFILE);
  // The two blanks at the end are part of the stored text, and the last check shows that a failed
  // open leaves them there.
  km5::store_text(km5::CFGFILE, "GONE.CFG  ", 10);
  host::set_args({"prog"});
  km5::install();
  EXPECT_EQ(value("CFGFILE"), "NULL");
  EXPECT_STREQ(km5::slot_text(km5::CFGFILE), "GONE.CFG  ");
}

TEST_F(Resolution, RunsOnceOnTheFirstQueryWhateverItNames) {
  ScopedEnv direva("DIREVA", "F:40");
  testing_support::fresh_start();
  EXPECT_TRUE(km5::state().first_query);
  // An unknown keyword matches no slot but still sets off the resolution, which fixes F at 40
  // before the variable changes.
  EXPECT_EQ(host::option_number("NOSUCHKEYWORD"), -1);
  EXPECT_FALSE(km5::state().first_query);
  ::setenv("DIREVA", "F:99", 1);
  EXPECT_EQ(host::option_number("F"), 40) << "a second query does not resolve again";
}

TEST_F(Resolution, HostRecordTakesTheSlotsNotClipper) {
  // The values are chosen so that the host changes them on the way into its record: SWAPK 100
  // becomes 256, XSEG 99 becomes 16, DYNF 0 and STDERR 0 become 1. The path loses its opening
  // quote and ends at the blank.
  ScopedEnv direva("DIREVA", "F:40;SWAPK:100;XSEG:99;DYNF:0;STDERR:0;BADCACHE;SWAPPATH:'C:\\SW AP");
  ScopedEnv clipper("CLIPPER", "F:99;INFO;NOIDLE");
  testing_support::fresh_start();
  host::HostRecord r = host::read_settings();
  EXPECT_EQ(r.files, 40);
  EXPECT_EQ(r.swap_kb, 256);
  EXPECT_EQ(r.xseg, 16);
  EXPECT_EQ(r.dynf, 1);
  EXPECT_EQ(r.stderr_handle, 1);
  EXPECT_EQ(r.badcache, 1);
  EXPECT_EQ(r.swaptrace, 0);
  EXPECT_EQ(r.swappath, "C:\\SW");
  EXPECT_FALSE(r.info);
  EXPECT_FALSE(r.noidle);
  // These counts pin how often the host asks for a keyword, so a lookup added to or dropped from
  // read_settings shows up here.
  EXPECT_EQ(std::count(r.queries.begin(), r.queries.end(), "INFO"), 4);
  EXPECT_EQ(std::count(r.queries.begin(), r.queries.end(), "F"), 2);
}

// The swap size reaches the host as a 16-bit word: above 32,767 it is no negative number.
TEST_F(Resolution, HostHoldsSwapkAsAWord) {
  // 40000 is read as 40000 - 65536 = -25536 and must come out as 40000 again, and 64500 is held
  // down to 64000. 65535 reads as -1, the same as not set, so the record keeps the size it was
  // constructed with.
  const std::pair<const char*, int> cases[] = {
      {"SWAPK:100", 256}, {"SWAPK:2048", 2048}, {"SWAPK:40000", 40000},
      {"SWAPK:64500", 64000}, {"SWAPK:65535", host::HostRecord().swap_kb}, {"SWAPK:0", 256},
  };
  for (const auto& [direva_value, expected] : cases) {
    ScopedEnv direva("DIREVA", direva_value);
    testing_support::fresh_start();
    EXPECT_EQ(host::read_settings().swap_kb, expected) << direva_value;
  }
}

// A switch that starts on (branded) is turned off only by a value that is OFF to its end.
TEST_F(Resolution, SwitchTurnedOffFromOutside) {
  struct {
    std::optional<std::string> direva;
    std::vector<std::string> args;
    const char* expected;
  } const cases[] = {
      {"NOIDLE:OFF", {}, "OFF"},       {"noidle:off", {}, "OFF"},
      {"NOIDLE:OFF;F:20", {}, "ON"},   {"NOIDLE:OFF X", {}, "ON"},
      {"NOIDLE:OFFICE", {}, "ON"},     {std::nullopt, {"//NOIDLE:OFF"}, "OFF"},
      {std::nullopt, {"//NOIDLE:Off;F:1"}, "ON"},
  };
  for (const auto& c : cases) {
    ScopedEnv direva("DIREVA", c.direva);
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    host::reset_for_tests();
    // Starting from on is what makes a refused OFF visible; from off, both outcomes would read
    // "OFF".
    km5::set_flag(km5::NOIDLE);
    host::set_args(args);
    km5::install();
    EXPECT_EQ(value("NOIDLE"), c.expected) << c.direva.value_or("") << (c.args.empty() ? "" : c.args[0]);
  }
}

// Memory that cannot be had for a configuration file: it applies nothing and, wherever it was
// named, CFGFILE keeps the name with its flag cleared. For the user log itself nothing happens.
TEST_F(Resolution, MemoryThatCannotBeHadForAFile) {
  struct {
    const char* what;
    bool branded;  // CFGFILE branded as A.CFG
    std::optional<std::string> direva;
    std::vector<std::string> args;
    bool log;  // USER.LOG chooses A.CFG for the user
    // cfgfile is what KM5VALUE answers and cfgfile_text is what the slot still holds. They differ
    // when a name is kept with its flag cleared.
    std::string cfgfile, cfgfile_text, f, x;
  } const cases[] = {
      {"branded", true, std::nullopt, {}, false, "NULL", "A.CFG", "NULL", "NULL"},
      {"named in the variable", false, "CFGFILE:a.cfg;X:3", {}, false, "NULL", "A.CFG", "NULL", "3"},
      {"named in an argument", false, std::nullopt, {"//CFGFILE:a.cfg", "//X:4"}, false, "NULL", "A.CFG", "NULL", "4"},
      {"user log itself", false, std::nullopt, {}, true, "NULL", "", "NULL", "NULL"},
  };
  // The file exists and sets both slots to 9, so a 9 in any case would mean that it was applied
  // after all. The 3 and the 4 come from entries outside it, which still count.
  dir.write("A.CFG", dos_lines({"F=9", "X=9"}));
  for (const auto& c : cases) {
    if (c.log) dir.write("USER.LOG", dos_lines({"CLERK=A.CFG", "DEFAULT=A.CFG"}));
    ScopedEnv user_var("USER", "clerk");
    ScopedEnv direva("DIREVA", c.direva);
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    host::reset_for_tests();
    if (c.branded) {
      km5::set_flag(km5::CFGFILE);
      km5::store_text(km5::CFGFILE, "A.CFG", 5);
    }
    host::set_args(args);
    km5::install();
    // Refuses every block asked of the host, whatever its size. It covers just the first query,
    // the one that reads files, and is taken away before the checks so that it cannot reach the
    // next case.
    host::set_alloc_failure([](std::size_t) { return true; });
    std::string cfgfile = value("CFGFILE");
    host::set_alloc_failure(nullptr);
    EXPECT_EQ(cfgfile, c.cfgfile) << c.what;
    EXPECT_STREQ(km5::slot_text(km5::CFGFILE), c.cfgfile_text.c_str()) << c.what;
    EXPECT_EQ(value("F"), c.f) << c.what;
    EXPECT_EQ(value("X"), c.x) << c.what;
    // Keeps a log written for one case from being found by another; removing a file that is not
    // there does no harm.
    std::filesystem::remove("USER.LOG");
  }
}

TEST_F(Resolution, HostOwnLookupsReadArgumentsThenClipper) {
  ScopedEnv clipper("CLIPPER", "F:99;E:5 INFO");
  // Without km5::install() the host does its own lookups: the argument's 12 wins over CLIPPER's
  // 99. In CLIPPER a blank separates entries, so "E:5 INFO" gives both E and INFO.
  host::reset_for_tests();
  host::set_args({"prog", "//F:12"});
  host::HostRecord r = host::read_settings();
  EXPECT_EQ(r.files, 12);
  EXPECT_EQ(r.ems_kb, 5);
  EXPECT_TRUE(r.info);
}

}  // namespace

namespace {

// The iterator's own open directory is counted too, but in every call alike, so two counts can
// still be compared.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(ResolutionResources, NothingStaysOpenOrTaken) {
  TempDir dir;
  ScopedEnv user("USER", "clerk");
  ScopedEnv direva("DIREVA", "CFGFILE:B.CFG;F:1");
  dir.write("A.CFG", dos_lines({"F=1"}));
  // MISSING.CFG does not exist, so the user clerk ends up with the DEFAULT line's A.CFG.
  dir.write("USER.LOG", dos_lines({"CLERK=MISSING.CFG", "DEFAULT=A.CFG"}));
  dir.write("B.CFG", dos_lines({"X=1"}));
  host::reset_for_tests();
  km5::set_flag(km5::CFGFILE);
  km5::store_text(km5::CFGFILE, "A.CFG", 5);
  host::set_args({"prog", "//CFGFILE:A.CFG"});
  km5::install();
  int fds = open_descriptors();
  // Taken after install and before the first query, so that the difference is what the resolution
  // itself uses.
  host::MemCounters before = host::mem_counters();
  host::read_settings();
  EXPECT_EQ(open_descriptors(), fds);
  EXPECT_EQ(host::mem_counters().live_blocks, before.live_blocks);
  // The five are A.CFG as branded, USER.LOG, A.CFG again by its DEFAULT line, B.CFG from the
  // variable and A.CFG from the argument. MISSING.CFG takes no block.
  EXPECT_EQ(host::mem_counters().allocations, before.allocations + 5) << "one block per file read";
}

}  // namespace

namespace {

// An observer installed for a scope is removed on every way out of it, a throw included.
TEST(ResolutionObserver, ScopeRemovesItOnEveryPath) {
  struct Throws : km5::ResolveObserver {
    // F:40 in the variable sets a slot, so this is certain to be called, and it throws out of the
    // middle of the resolution.
    void slot_set(int, const km5::Source&) override { throw std::runtime_error("observer"); }
  } throws;
  ScopedEnv direva("DIREVA", "F:40");
  testing_support::fresh_start();
  // The observer in place is remembered rather than assumed, because the whole run may already
  // have one installed.
  km5::ResolveObserver* before = &km5::observer();
  try {
    // Declared inside the try block so that unwinding destroys it before the handler runs; the
    // check after the handler then sees the earlier observer again.
    km5::ScopedObserver guard(throws);
    EXPECT_EQ(&km5::observer(), &throws);
    host::option_number("F");
    ADD_FAILURE() << "the observer did not run";
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(&km5::observer(), before);
}

}  // namespace
