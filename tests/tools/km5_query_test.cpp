// km5 query --explain on real files, a chosen environment and a command line: each slot names
// the source that set it last, and the host lines show what the host took.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/km5.h"

namespace {

using testing_support::dos_lines;

// Runs km5 with these arguments and exactly this environment; its standard output.
std::string km5(const std::vector<std::string>& args, std::vector<std::string> env) {
  testing_support::Captured r = testing_support::km5(args, std::move(env));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

TEST(Km5Query, ExplainNamesTheLastSourceOfEachSlot) {
  testing_support::TempDir dir;
  dir.write("USER.LOG", dos_lines({"# users", "BOB=NOPE.CFG", "DEFAULT C.CFG"}));
  dir.write("C.CFG", dos_lines({"# defaults", "", "F=10 # files", "X=1;E=3", "NOIDLE"}));
  dir.write("S.CFG", dos_lines({"XSEG=6", "E=5"}));
  std::string out = km5({"query", "--explain", "--", "//F:30", "//swapk:40000"},
                        {"USER=bob", "DIREVA=CFGFILE:s.cfg;E:4"});
  const char* expected[] = {
      "1\tU\tOFF\tbranded\n",
      "4\tNOIDLE\tON\tcfg:C.CFG:5\n",
      "11\tSWAPK\t40000\targ:2\n",
      "12\tXSEG\t6\tcfg:S.CFG:1\n",
      "13\tE\t4\tenv:DIREVA\n",
      "14\tF\t30\targ:1\n",
      "15\tX\t1\tcfg:C.CFG:4\n",
      "22\tLOGFILE\tUSER.LOG\tbranded\n",
      "23\tCFGFILE\tS.CFG\tenv:DIREVA\n",
      "host\tF\t30\n",
      "host\tSWAPK\t40000\n",
      "host\tNOIDLE\t1\n",
  };
  for (const char* line : expected) EXPECT_NE(out.find(line), std::string::npos) << line << out;

  // The user's file and the DEFAULT entry's file both missing: the log line that chose last.
  dir.write("USER.LOG", dos_lines({"BOB=NOPE.CFG", "DEFAULT GONE.CFG"}));
  out = km5({"query", "--explain"}, {"USER=bob"});
  EXPECT_NE(out.find("\n23\tCFGFILE\tNULL\tlog:USER.LOG:2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n14\tF\tNULL\tbranded\n"), std::string::npos) << out;
}

// The query lines escape control bytes and nothing else: other bytes reach scripts unchanged.
TEST(Km5Query, OnlyControlBytesAreEscaped) {
  testing_support::TempDir dir;
  std::string out = km5({"query"}, {"DIREVA=SWAPPATH:c:\\\xE9t\xC3\xA9\x7F;TEMPPATH:a\tb"});
  EXPECT_NE(out.find("19\tSWAPPATH\tC:\\\xE9T\xC3\xA9\\x7F\n"), std::string::npos) << out;
  EXPECT_NE(out.find("20\tTEMPPATH\tA\\x09B\n"), std::string::npos) << out;
}

}  // namespace

namespace {

// A CR LF pair, a lone CR and a lone LF each end a line of the file, as a reader of it sees them;
// a line end at the end of the file starts no further line.
TEST(Km5Query, ExplainCountsLinesAsTheFileShowsThem) {
  struct {
    const char* bytes;
    const char* expected;
  } const cases[] = {
      {"NOIDLE\r", "4\tNOIDLE\tON\tcfg:C.CFG:1\n"},
      {"NOIDLE", "4\tNOIDLE\tON\tcfg:C.CFG:1\n"},
      {"X=1\r\nNOIDLE\r\n", "4\tNOIDLE\tON\tcfg:C.CFG:2\n"},
      {"X=1\r\n\r\nNOIDLE", "4\tNOIDLE\tON\tcfg:C.CFG:3\n"},
      {"# a\nb\r\nNOIDLE\r\n", "4\tNOIDLE\tON\tcfg:C.CFG:3\n"},
      {"X=1\r\rNOIDLE\r", "4\tNOIDLE\tON\tcfg:C.CFG:3\n"},
      {"X=1\r\r\n;NOIDLE\r\n", "4\tNOIDLE\tON\tcfg:C.CFG:3\n"},
      {"NOIDLE\r;F=2\r\n", "14\tF\t2\tcfg:C.CFG:2\n"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    dir.write("C.CFG", c.bytes);
    dir.write("USER.LOG", dos_lines({"DEFAULT=C.CFG"}));
    std::string out = km5({"query", "--explain"}, {});
    EXPECT_NE(out.find(c.expected), std::string::npos) << testing::PrintToString(c.bytes) << out;
  }
}

}  // namespace
