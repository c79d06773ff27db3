// The page texts, the file viewers and the edit table, without the screen.
#include <gtest/gtest.h>

#include <cstring>

#include "demo/stuff.h"
#include "demo/texts.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using testing_support::ScopedEnv;
using testing_support::TempDir;

// Gives each test an empty temporary folder and a settings core started without DIREVA or USER, so
// the tests call the text and table builders directly and set up by hand the files or slots they
// need.
class DemoTexts : public ::testing::Test {
 protected:
  // Runs after the members below are constructed, so the core starts with both variables already
  // cleared.
  void SetUp() override { testing_support::fresh_start(); }
  TempDir dir;
  ScopedEnv direva{"DIREVA", std::nullopt};
  ScopedEnv user{"USER", std::nullopt};
};

TEST_F(DemoTexts, HowToPageWithFilesMissing) {
  std::string t = direva::demotext();
  // With no configuration file chosen, the page takes the value NULL for a file name and reports
  // it missing like a real one.
  EXPECT_NE(t.find("contains the file name NULL. The contents of NULL look like this: \r\n\r\n"
                   "NULL is missing!!\r\n"), std::string::npos);
  EXPECT_NE(t.find("If we look at USER.LOG, we'll find the following: \r\n\r\nUSER.LOG is missing!!"),
            std::string::npos);
  EXPECT_NE(t.find("     export USER=CLERK\r\n"), std::string::npos);
  // The sentence is 74 characters long, so this holds only if the text ends right after it,
  // without even a line break.
  EXPECT_EQ(t.rfind("To learn even more about Kalimor, just type ./rundemo at the shell prompt."),
            t.size() - 74);
  // The instructions are this system's: the shell, the brander beside the demo, the form's keys.
  for (const char* part : {"   km5 brand <filename> [KEYWORD=VALUE ", "./km5 brand FILE F=40",
                           "PgDn saves", "Esc or Ctrl-C leaves the form without saving"}) {
    EXPECT_NE(t.find(part), std::string::npos) << part;
  }
  for (const char* dos :
       {"SET USER", "RUNDEMO", "DOS prompt", "does not include the Kalimor brander"})
    EXPECT_EQ(t.find(dos), std::string::npos) << dos;
  EXPECT_EQ(t.find(std::string(14, ' ') + "Kalimor for Clipper 5 Demonstration Program \r\n\r\n"), 0u);
}

TEST_F(DemoTexts, HowToPageQuotesTheFilesInUse) {
  dir.write("USER.LOG", "CLERK=CLERK.CFG\r\n");
  // The closing \x1a is the DOS end-of-file mark; the page must quote the line before it and leave
  // the mark out.
  dir.write("CLERK.CFG", "F=40\r\n\x1a");
  ScopedEnv clerk("USER", "clerk");
  // SetUp started the core while USER was cleared and the folder empty. A second start lets the
  // resolution begin from the files and variable now in place: clerk finds the CLERK entry in
  // USER.LOG, which leads to CLERK.CFG.
  testing_support::fresh_start();
  std::string t = direva::demotext();
  EXPECT_NE(t.find("look like this: \r\n\r\nF=40\r\n\r\n"), std::string::npos) << "end mark dropped";
  EXPECT_NE(t.find("we'll find the following: \r\n\r\nCLERK=CLERK.CFG\r\n\r\n"), std::string::npos);
}

TEST_F(DemoTexts, LogfileWithTrailingSpaces) {
  // Nine characters and two spaces. The sentences show the name trimmed, while the missing-file
  // line keeps both spaces, which makes three before "is".
  km5::store_text(km5::LOGFILE, "NOLOG.LOG  ", 11);
  std::string t = direva::demotext();
  EXPECT_NE(t.find("assigned the file name NOLOG.LOG. If we look at NOLOG.LOG, "), std::string::npos);
  EXPECT_NE(t.find("NOLOG.LOG   is missing!!"), std::string::npos);
}

TEST_F(DemoTexts, ViewerReadsBytesAsTheyAre) {
  // The explicit length 6 keeps the bytes after the embedded zero, where a plain literal would
  // end. The file comes to 70006 bytes.
  std::string bytes = std::string("A\0B\x07\r\n", 6) + std::string(70000, 'x');
  dir.write("BIG.CFG", bytes);
  km5::set_flag(km5::CFGFILE);
  km5::store_text(km5::CFGFILE, "BIG.CFG", 7);
  // Marks the first query as done, so that the name stored above is used instead of one found by
  // the resolution.
  km5::state().first_query = false;
  std::string got = direva::readcfg();
  // The viewer returns the first 65516 bytes and drops the remaining 4490; the zero and control
  // bytes at the front come through unchanged.
  EXPECT_EQ(got.size(), 65516u);
  EXPECT_EQ(got, bytes.substr(0, 65516));
}

TEST_F(DemoTexts, InformationPage) {
  std::string t = direva::promotext();
  EXPECT_GT(t.size(), 3800u);
  EXPECT_LT(t.size(), 5000u);
  EXPECT_EQ(t.find(std::string(22, ' ') + "Kalimor for Clipper 5\r\n\r\n"), 0u);
  for (const char* part : {"Kalimor tells your Clipper programs where to find your SET CLIPPER ",
                           "1) SET CLIPPER values can be placed inside your EXE file by a process ",
                           "2) SET CLIPPER values can also be controlled using two kinds of ",
                           "3) Kalimor uses DOS environment variables as its third method of ",
                           "called \"branding\"", "like the one above",
                           "from the command line, entering only those values you need.",
                           "CFGFILE: DEFAULT.CFG", "LOGFILE: USER.LOG",
                           "with three user names and CFG files", "EVAR: DIREVA", "USERID: USER",
                           "SET DIREVA= will allow you ", "SET CLIPPER= will have no effect. ",
                           "Kalimor for Clipper 5 offers lots of other benefits, as well:"}) {
    EXPECT_NE(t.find(part), std::string::npos) << part;
  }
  const std::string last = "Kalimor solve some pretty tough problems--it's great at preventing them, too!";
  EXPECT_EQ(t.substr(t.size() - last.size()), last);
}

TEST_F(DemoTexts, EditTableAndPairs) {
  direva::Stuff stuff = direva::build_stuff();
  EXPECT_EQ(stuff[0].value, "OFF");
  // Text values are padded to their field's width, here 4 + 28 = 32, while the numeric entry 18
  // stays unpadded.
  EXPECT_EQ(stuff[4].value, "NULL" + std::string(28, ' '));
  EXPECT_EQ(stuff[18].value, "NULL") << "numbers as returned";
  EXPECT_EQ(stuff[21].value, "DIREVA    ");
  EXPECT_EQ(stuff[23].keyword, "DIREVA    ");
  EXPECT_EQ(stuff[23].value, "DIREVA    ");
  EXPECT_EQ(stuff[24].keyword, std::string(10, ' '));
  // Turns each NULL checked here into spaces of the same width: 32 for entry 4, four for entry 18,
  // ten for entry 24.
  direva::blank_unusable(stuff);
  EXPECT_EQ(stuff[4].value, std::string(32, ' '));
  EXPECT_EQ(stuff[18].value, "    ");
  EXPECT_EQ(stuff[24].value, std::string(10, ' '));
  // Blank entries yield no pair, and padding is trimmed from what remains, so "DIREVA    " is sent
  // as DIREVA. The 13 pairs left keep the table's order.
  host::Item pairs = direva::pair_list(stuff);
  std::vector<std::string> sent;
  for (const host::Item& p : pairs.arr()) sent.push_back(p.arr()[0].str() + "=" + p.arr()[1].str());
  std::vector<std::string> expected{"U=OFF",       "INFO=OFF",     "XSAFE=OFF",  "NOIDLE=OFF",
                                    "LOGFILE=USER.LOG", "SQUAWK=OFF", "CGACURS=OFF", "NOALERT=OFF",
                                    "BADCACHE=OFF", "SWAPTRACE=OFF", "EVAR=DIREVA", "USERID=USER",
                                    "DIREVA=DIREVA"};
  EXPECT_EQ(sent, expected);
}

TEST_F(DemoTexts, FullLengthUserKeywordsSurviveTheTable) {
  // Ten letters fill the name completely, leaving no padding to mark its end. The table must keep
  // all ten, though the main screen's panel cuts the name to eight.
  std::memcpy(const_cast<char*>(km5::slot_name(km5::UDK2)), "TENLETTERS", 10);
  km5::set_flag(km5::UDK2);
  km5::store_text(km5::UDK2, "0123456789", 10);
  direva::Stuff stuff = direva::build_stuff();
  EXPECT_EQ(stuff[24].keyword, "TENLETTERS");
  EXPECT_EQ(stuff[24].value, "0123456789");
}

}  // namespace
