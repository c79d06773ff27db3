// km5's conventions for its command line: every usage error says why on one line before the
// usage, and km5 help COMMAND is km5 COMMAND --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/km5.h"

namespace {

using Outcome = testing_support::Captured;
using testing_support::km5;

// Rebuilds the command line as failure text: {"diff", "prog"} gives "km5 diff prog", and an empty
// list just "km5". Nothing is quoted, so it is for reading, not for running again.
std::string joined(const std::vector<std::string>& args) {
  std::string s = "km5";
  for (const auto& a : args) s += " " + a;
  return s;
}

// Runs each bad command line in a fresh directory where "prog" is a real copy of km5, so a case
// that names it cannot fail merely because the file is missing.
TEST(Km5Usage, EveryUsageErrorSaysWhyBeforeTheUsage) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, "prog");
  // The same slip is worded the same by every command.
  const std::string unknown = "unknown option '--bogus'";
  // An empty why leaves the wording free and checks only the form of the message. The duplicate
  // cases spell one keyword in two ways (F and f, SERIAL and serialno), and the message must still
  // name a single keyword.
  const struct {
    std::vector<std::string> args;
    std::string why;  // the first line, when it matters
  } cases[] = {
      {{}, ""},
      {{"nosuch"}, ""},
      {{"help", "nosuch"}, ""},
      {{"help", "show", "brand"}, ""},
      {{"show"}, ""},
      {{"show", "prog", "--bogus"}, "km5: show: " + unknown},
      {{"show", "prog", "--format"}, ""},
      {{"show", "prog", "--format", "xml"}, ""},
      {{"query", "--bogus"}, "km5: query: " + unknown},
      {{"query", "a", "b"}, ""},
      {{"brand"}, ""},
      {{"brand", "prog", "F"}, ""},
      {{"brand", "prog", "--bogus", "F=1"}, "km5: brand: " + unknown},
      {{"brand", "prog", "F=40", "--unset", "f"},
       "km5: brand: two operations on the keyword F ('F=40' and --unset f); give each keyword "
       "once"},
      {{"brand", "prog", "SERIAL=1", "serialno=2"},
       "km5: brand: two operations on the keyword SERIAL ('SERIAL=1' and 'serialno=2'); give each "
       "keyword once"},
      {{"brand", "prog", "-j0", "F=1"}, "km5: brand: --jobs takes a number from 1 to 64, not '0'"},
      {{"check", "--bogus"}, "km5: check: " + unknown},
      {{"diff"}, ""},
      {{"diff", "prog"}, ""},
      {{"diff", "prog", "prog", "prog", "--all"}, "km5: diff: --all takes two files, A and B"},
      {{"diff", "prog", "prog", "--files-from", "-"},
       "km5: diff: give the files as arguments or with --files-from, not both"},
      {{"diff", "--files-from", "-"}, "km5: diff: give the REFERENCE file"},
      {{"brand", "prog", "--from", "prog", "F=1"},
       "km5: brand: --from gives all the pairs; give no KEYWORD=VALUE or --unset with it"},
      {{"diff", "prog", "prog", "--bogus"}, "km5: diff: " + unknown},
  };
  for (const auto& [args, reason] : cases) {
    Outcome r = km5(args);
    EXPECT_EQ(r.status, 64) << joined(args) << "\n" << r.err;
    // For "km5: show: unknown option '--bogus'" end is 35, so the usage must start at 36. Without
    // a line end the test stops here, since npos + 1 would wrap to 0 and the usage check would
    // look at the first line.
    std::size_t end = r.err.find('\n');
    ASSERT_NE(end, std::string::npos) << joined(args);
    const std::string why = r.err.substr(0, end);
    EXPECT_EQ(why.rfind("km5: ", 0), 0u) << joined(args) << ": " << r.err;
    // A colon at the end would announce a reason and give none.
    EXPECT_NE(why.back(), ':') << joined(args) << ": " << r.err;
    if (!reason.empty()) {
      EXPECT_EQ(why, reason) << joined(args);
    }
    // 7 is the length of "usage: ". If nothing follows the first line, compare sees an empty piece
    // and the check fails without throwing.
    EXPECT_EQ(r.err.compare(end + 1, 7, "usage: "), 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(r.out, "") << joined(args);
  }
}

TEST(Km5Usage, HelpCommandIsTheCommandsOwnHelp) {
  testing_support::TempDir dir;
  for (const char* command : {"query", "show", "brand", "check", "diff"}) {
    Outcome help = km5({"help", command}), own = km5({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out, own.out) << command;
    // Equal outputs alone would also pass if both were empty or both the general help; the prefix
    // ties the text to this command.
    EXPECT_EQ(help.out.rfind(std::string("usage: km5 ") + command, 0), 0u) << help.out;
  }
  Outcome general = km5({"help"});
  EXPECT_EQ(general.status, 0);
  EXPECT_NE(general.out.find("km5 help COMMAND"), std::string::npos) << general.out;
}

}  // namespace
