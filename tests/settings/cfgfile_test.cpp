// Configuration and user log files: preparing a text, applying its entries, choosing a file for
// the user, and reading files that hold anything at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/memory.h"
#include "settings/cfgfile.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using testing_support::dos_lines;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// The tests climb through three layers: prepare_text rewrites raw bytes in place,
// apply_config_text stores the entries it finds in the result, and read_config_file or a full
// resolution does both on real files. Tests of the lower layers clear first_query, so that
// value_of only reads the slots; the user log tests leave it set, and their first value_of runs
// the whole resolution. The slots are shared, so a case begins with fresh_start, after its files
// and environment are in place where resolution needs them.
struct PrepareCase {
  std::string raw;
  std::string prepared;
};

// Letters become upper case, tabs and other control bytes blanks, and a comment is blanked up to
// its CR. A CR becomes a blank and the byte after it a semicolon, whatever it was: "F\rX=1" loses
// its X. An LF without a CR before it stays. The end adds a blank, a semicolon and a zero byte, so
// 11 raw bytes in the first case become 13 characters.
TEST(PrepareText, TurnsLinesIntoEntries) {
  const PrepareCase cases[] = {
      {"F=20\r\nX=1\r\n", "F=20 ;X=1 ; ;"},
      {"a#b c\r\nd", "A     ;D ;"},
      {"\t\x1a", "   ;"},
      {"F\rX=1", "F ;=1 ;"},
      {"F\r", "F  ;"},
      {"F=1\nX=2", "F=1\nX=2 ;"},
      {"#\r\r\n", "  ;\n ;"},
      {"", " ;"},
  };
  for (const auto& c : cases) {
    // The buffer needs three bytes past the text for the ending. Filled with Z, they would show up
    // in the result if one were left unwritten.
    std::string buffer = c.raw + std::string(3, 'Z');
    km5::prepare_text(buffer.data(), c.raw.size(), nullptr);
    EXPECT_EQ(std::string(buffer.c_str()), c.prepared) << "raw «" << c.raw << "»";
  }
}

// Applies a configuration text to a fresh block and reads one slot back.
std::string after_config(const std::vector<std::string>& lines, const std::string& keyword,
                         bool first = false) {
  testing_support::fresh_start();
  km5::state().first_query = false;
  km5::set_flag(km5::INFO);  // a switch that starts on, to see it turned off
  std::string text = dos_lines(lines);
  std::string buffer = text + "   ";
  km5::prepare_text(buffer.data(), text.size(), nullptr);
  km5::apply_config_text(buffer.c_str(), first, nullptr);
  return km5::value_of(host::Item::text(keyword));
}

struct ApplyCase {
  std::vector<std::string> lines;
  std::string keyword;
  std::string value;
  bool first = false;
};

// The first separator ends the keyword and the next blank the value, so "F = 20" stores just "=".
// Values are cut to their cell, 12345 to 1234 for F. A switch goes on with ON or with no value and
// off with OFF as a whole word; YES leaves it as it was, so NOIDLE stays off and INFO on. The
// first entry for a slot wins, and LOGFILE is taken only from the first file.
TEST(ApplyConfig, StoresByTheFileRules) {
  const ApplyCase cases[] = {
      {{"F=20"}, "F", "20"},
      {{"F:20"}, "F", "20"},
      {{"F 20"}, "F", "20"},
      {{"f=20"}, "F", "20"},
      {{"F = 20"}, "F", "="},
      {{"F=12345"}, "F", "1234"},
      {{"SWAPK=123456"}, "SWAPK", "12345"},
      {{"SWAPPATH=C:\\#TMP"}, "SWAPPATH", "C:\\"},
      {{"swappath=c:\\temp dir"}, "SWAPPATH", "C:\\TEMP"},
      {{"NOIDLE"}, "NOIDLE", "ON"},
      {{"NOIDLE ONWARD"}, "NOIDLE", "ON"},
      {{"NOIDLE=YES"}, "NOIDLE", "OFF"},
      {{"INFO OFF"}, "INFO", "OFF"},
      {{"INFO=OFF;F=3"}, "INFO", "OFF"},
      {{"INFO OFFICE"}, "INFO", "ON"},
      {{"INFO=YES"}, "INFO", "ON"},
      {{"F=1", "F=2"}, "F", "1"},
      {{"F=1;F=2"}, "F", "1"},
      {{"DYNF:4 # dynamic handles"}, "DYNF", "4"},
      {{"E"}, "E", "ON"},
      {{"DIREVA=HELLO12345678"}, "DIREVA", "HELLO12345"},
      {{"LOGFILE=OTHER.LOG"}, "LOGFILE", "OTHER.LOG", true},
      {{"LOGFILE=OTHER.LOG"}, "LOGFILE", "USER.LOG", false},
      {{"USERID=X"}, "USERID", "USER", true},
      {{"CFGFILE=X.CFG"}, "CFGFILE", "NULL", true},
      {{"SERIAL=1"}, "SERIAL", "NULL", true},
      {{}, "F", "NULL"},
  };
  for (const auto& c : cases) {
    std::string lines;
    for (const auto& l : c.lines) lines += "«" + l + "» ";
    EXPECT_EQ(after_config(c.lines, c.keyword, c.first), c.value)
        << lines << "for " << c.keyword << (c.first ? " (first file)" : "");
  }
}

// Kind 5 takes no text from a file: USERID, not set before, is only marked set by the first file.
TEST(ApplyConfig, FirstFileOnlyMarksUseridSet) {
  for (bool first : {true, false}) {
    testing_support::fresh_start();
    km5::state().first_query = false;
    // USERID ships with its flag set and the text USER. With the flag cleared, an answer of USER
    // proves that the file set the flag and did not store its X.
    km5::clear_flag(km5::USERID);
    std::string text = dos_lines({"USERID=X"});
    std::string buffer = text + "   ";
    km5::prepare_text(buffer.data(), text.size(), nullptr);
    km5::apply_config_text(buffer.c_str(), first, nullptr);
    EXPECT_EQ(km5::value_of(host::Item::text("USERID")), first ? "USER" : "NULL")
        << (first ? "first file" : "later file");
  }
}

// The lone LF does not end the entry, so the value of F runs on into the next line and is cut to
// four characters: 1, LF, X and =.
TEST(ApplyConfig, LfAloneMakesOneLongEntry) {
  testing_support::fresh_start();
  km5::state().first_query = false;
  std::string text = "F=1\nX=2\n";
  std::string buffer = text + "   ";
  km5::prepare_text(buffer.data(), text.size(), nullptr);
  km5::apply_config_text(buffer.c_str(), false, nullptr);
  EXPECT_EQ(km5::value_of(host::Item::text("F")), "1\nX=");
  EXPECT_EQ(km5::value_of(host::Item::text("X")), "NULL");
}

// The user log chooses a configuration file; the cases run the whole resolution on real files.
struct LogCase {
  const char* what;
  std::string user;                    // value of USER
  std::vector<std::string> log;        // USER.LOG lines
  std::vector<std::string> files;      // configuration files that exist, each "NAME=F value"
  std::string cfgfile;                 // KM5VALUE("CFGFILE")
  std::string cfgfile_text;            // the CFGFILE text left in the cell
  std::string f;                       // KM5VALUE("F")
};

// The entry for the user is tried first, then DEFAULT when there is no entry, no file name in it
// or no such file. The name is stored in the cell before the file is opened, so with both files
// missing the text still reads DEFAULT.CFG while the query, which goes by the flag, answers NULL.
TEST(UserLog, ChoosesTheConfigurationFile) {
  const std::vector<std::string> log = {"# users", "CLERK=CLERK.CFG", "DEFAULT DEFAULT.CFG"};
  const LogCase cases[] = {
      {"user entry", "  clerk", log, {"CLERK.CFG=30", "DEFAULT.CFG=50"}, "CLERK.CFG", "CLERK.CFG", "30"},
      {"tab before id", "\tclerk", log, {"CLERK.CFG=30"}, "CLERK.CFG", "CLERK.CFG", "30"},
      {"file missing, default used", "clerk", log, {"DEFAULT.CFG=50"}, "DEFAULT.CFG", "DEFAULT.CFG", "50"},
      {"both missing", "clerk", log, {}, "NULL", "DEFAULT.CFG", "NULL"},
      {"no entry, default", "boss", log, {"DEFAULT.CFG=50"}, "DEFAULT.CFG", "DEFAULT.CFG", "50"},
      {"no entry, no default", "boss", {"CLERK=CLERK.CFG"}, {"CLERK.CFG=30"}, "NULL", "", "NULL"},
      {"empty file name", "clerk", {"CLERK=", "DEFAULT=DEFAULT.CFG"}, {"DEFAULT.CFG=50"}, "DEFAULT.CFG", "DEFAULT.CFG", "50"},
      {"no id", "", log, {"DEFAULT.CFG=50"}, "DEFAULT.CFG", "DEFAULT.CFG", "50"},
      {"first line wins", "clerk", {"CLERK A.CFG", "CLERK B.CFG"}, {"A.CFG=1", "B.CFG=2"}, "A.CFG", "A.CFG", "1"},
      {"name matched without case", "clerk", log, {"clerk.cfg=30"}, "CLERK.CFG", "CLERK.CFG", "30"},
      {"long name cut to 32", "clerk", {"CLERK=" + std::string(40, 'N')}, {}, "NULL", std::string(32, 'N'), "NULL"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ScopedEnv user("USER", c.user);
    ScopedEnv evar("DIREVA", std::nullopt);
    dir.write("USER.LOG", dos_lines(c.log));
    for (const auto& f : c.files) {
      auto eq = f.find('=');
      // The first = parts the file's name from the number: CLERK.CFG=30 makes CLERK.CFG with the
      // line F=30.
      dir.write(f.substr(0, eq), dos_lines({"F=" + f.substr(eq + 1)}));
    }
    testing_support::fresh_start();
    // This query must come first, since it starts the resolution; slot_text only reads what the
    // cell holds.
    EXPECT_EQ(km5::value_of(host::Item::text("CFGFILE")), c.cfgfile) << c.what;
    EXPECT_EQ(std::string(km5::slot_text(km5::CFGFILE)), c.cfgfile_text) << c.what;
    EXPECT_EQ(km5::value_of(host::Item::text("F")), c.f) << c.what;
  }
}

// The branded CFGFILE (read in its own step) stays when the log has nothing for the user, and
// gives way to the log's choice even when that file is missing.
TEST(UserLog, BrandedCfgfileStaysWithoutAnEntry) {
  // boss has no entry, so A.CFG stays. clerk is sent to MISSING.CFG with no DEFAULT to fall back
  // on, which clears the flag. F is 5 both times, because A.CFG was already read.
  const std::pair<const char*, const char*> cases[] = {{"boss", "A.CFG"}, {"clerk", "NULL"}};
  for (const auto& [user_value, cfgfile] : cases) {
    TempDir dir;
    ScopedEnv user("USER", user_value);
    ScopedEnv evar("DIREVA", std::nullopt);
    dir.write("USER.LOG", dos_lines({"CLERK=MISSING.CFG"}));
    dir.write("A.CFG", dos_lines({"F=5"}));
    testing_support::fresh_start();
    // Stored after the fresh start and before the first query, the name stands in the block as a
    // branded one would.
    km5::set_flag(km5::CFGFILE);
    km5::store_text(km5::CFGFILE, "A.CFG", 5);
    EXPECT_EQ(km5::value_of(host::Item::text("CFGFILE")), cfgfile) << user_value;
    EXPECT_EQ(km5::value_of(host::Item::text("F")), "5") << user_value;
  }
}

TEST(UserLog, MemoryThatCannotBeHadKeepsTheChosenName) {
  TempDir dir;
  ScopedEnv user("USER", "clerk");
  dir.write("USER.LOG", dos_lines({"CLERK=CLERK.CFG", "DEFAULT=DEFAULT.CFG"}));
  dir.write("CLERK.CFG", dos_lines({"F=30"}));
  dir.write("DEFAULT.CFG", dos_lines({"F=50"}));
  testing_support::fresh_start();
  int calls = 0;
  // Only the second request fails, the one for CLERK.CFG. A third would succeed, so falling back
  // to DEFAULT.CFG would show as F=50.
  host::set_alloc_failure([&](std::size_t) { return ++calls == 2; });  // the log gets memory
  std::string cfg = km5::value_of(host::Item::text("CFGFILE"));
  // The hook refers to the local counter and must be gone before this test ends.
  host::set_alloc_failure(nullptr);
  EXPECT_EQ(cfg, "CLERK.CFG") << "flag stays set, no other entry tried";
  EXPECT_EQ(km5::value_of(host::Item::text("F")), "NULL");
}

// Whatever a file holds, reading stays inside the memory taken and leaves nothing behind.
TEST(ReadFile, AnyContentsStayInBoundsAndAreReleased) {
  // Among these are zero bytes inside the text, files without a line end, a CR as the last byte,
  // whose follower lies in the added ending, and a comment that no CR closes.
  const std::string cases[] = {
      std::string("F=1\0X=2\r\n", 10),
      std::string(1000, '\0'),
      std::string(65504, ' '),
      std::string(65504, 'F'),
      "F",
      std::string("\xff\xfe\x80\r\r\r\n\n#", 9),
      std::string(4096, '\r'),
  };
  for (const auto& bytes : cases) {
    TempDir dir;
    dir.write("A.CFG", bytes);
    testing_support::fresh_start();
    km5::state().first_query = false;
    host::MemCounters before = host::mem_counters();
    EXPECT_EQ(km5::read_config_file("A.CFG", false), km5::PreparedFile::kOpened)
        << "size " << bytes.size();
    EXPECT_EQ(host::mem_counters().live_blocks, before.live_blocks);
  }
}

TEST(ReadFile, RefusesFilesOverTheLimit) {
  TempDir dir;
  // The first line takes 5 bytes, so BIG.CFG is 5 over the limit and EDGE.CFG exactly at it. F
  // stands at the very start, so its NULL shows that a refused file is not applied even in part.
  dir.write("BIG.CFG", "F=7\r\n" + std::string(km5::kMaxFileSize, ' '));
  dir.write("EDGE.CFG", "F=8\r\n" + std::string(km5::kMaxFileSize - 5, ' '));
  testing_support::fresh_start();
  km5::state().first_query = false;
  EXPECT_EQ(km5::read_config_file("BIG.CFG", false), km5::PreparedFile::kNoMemory);
  EXPECT_EQ(km5::value_of(host::Item::text("F")), "NULL");
  EXPECT_EQ(km5::read_config_file("EDGE.CFG", false), km5::PreparedFile::kOpened);
  EXPECT_EQ(km5::value_of(host::Item::text("F")), "8");
}

TEST(ReadFile, NamesFollowDosRules) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "conf");
  dir.write("conf/Sales.cfg", dos_lines({"F=11"}));
  testing_support::fresh_start();
  km5::state().first_query = false;
  // Backslashes, upper case and trailing blanks still find conf/Sales.cfg.
  EXPECT_EQ(km5::read_config_file("CONF\\SALES.CFG   ", false), km5::PreparedFile::kOpened);
  EXPECT_EQ(km5::value_of(host::Item::text("F")), "11");
  EXPECT_EQ(km5::read_config_file("", false), km5::PreparedFile::kNotOpened);
  EXPECT_EQ(km5::read_config_file("conf", false), km5::PreparedFile::kNotOpened)
      << "a directory is not a file";
}

}  // namespace
