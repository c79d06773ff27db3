// km5 brand as an administrator meets it: typos refused with the nearest name, dry runs that
// end as the brand would, undo with --unset, copies with --output, and lists of files with a
// line each, a summary and the worst status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/km5.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testing_support::Captured;
using testing_support::km5;

Outcome run(const std::vector<std::string>& argv) { return testing_support::run_captured(argv); }

std::string bytes(const std::string& file) { return testing_support::read_file(file); }

class Km5Brand : public ::testing::Test {
 protected:
  void SetUp() override { fs::copy_file(KM5_EXE, "prog"); }
  testing_support::TempDir dir_;
};

// Each refusal and each dry run leaves the file as it was, with the brand's own status.
TEST_F(Km5Brand, TyposAndDryRunsChangeNothing) {
  const std::string shipped = bytes("prog");
  // A pair longer than the brander shows whole is still shown as it was written.
  const std::string long_pair = "F=" + std::string(150, '4') + "x";
  const std::string long_refused = "pair 1 '" + long_pair + "': values have at most 32";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // part of standard error ("" for none)
    const char* out;  // part of standard output
  } cases[] = {
      {{"prog", "SWAPATH=c:\\x"},
       10,
       "SWAPATH is neither a slot name nor a user keyword of the "
       "file (nearest: SWAPPATH); nothing was written; give --new",
       ""},
      {{"prog", "F=40", "QQQQQQ=1"},
       10,
       "pair 2 'QQQQQQ=1': QQQQQQ is neither a slot name nor a "
       "user keyword of the file; nothing",
       ""},
      {{"prog", "--unset", "SWAPATH"}, 10, "(nearest: SWAPPATH); nothing was written (code", ""},
      {{"prog", "--unset", "DIREVA"}, 10, "the brand identifier", ""},
      {{"prog", "F=40", "-n"},
       0,
       "",
       "prog: would be branded\n 14  F           not set -> \"40\"\n"},
      {{"prog", "--dry-run", "--new", "MYKEY=1"},
       0,
       "",
       "MYKEY       (free) -> \"1\"  (new user keyword)"},
      {{"prog", "-n", "F=4x"}, 10, "F takes a number", ""},
      {{"prog", "-n", long_pair}, 10, long_refused.c_str(), ""},
      {{"prog", "-n", "F=40", "--id", "WRONG"}, 8, "does not match", ""},
      {{"prog", "-n", "EVAR=DIREVA"}, 0, "", "prog: no slot would change\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"brand"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome r = km5(args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << what << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << what << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << what << r.out;
    EXPECT_EQ(bytes("prog"), shipped) << what;
  }
  ::chmod("prog", 0444);
  EXPECT_EQ(km5({"brand", "prog", "F=1", "-n"}).status, 2) << "a dry run needs what the brand needs";
}

// What --new adds and a brand changes, --unset takes back to the shipped bytes; a brand that
// changes nothing says so once, and --quiet says nothing on success.
TEST_F(Km5Brand, UnsetUndoesAndQuietIsQuiet) {
  const std::string shipped = bytes("prog");
  ASSERT_EQ(km5({"brand", "prog", "--new", "F=40", "SWAPATH=c:\\x", "NOIDLE=ON", "SERIAL=s1"}).status, 0);
  Outcome same = km5({"brand", "prog", "F=40"});
  EXPECT_EQ(same.out, "prog: no slot changed\n");
  Outcome undo = km5({"brand", "prog", "--unset", "f", "--unset=swapath", "--unset", "NOIDLE",
                      "--unset", "SERIAL"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("SWAPATH     \"C:\\X\" -> (free)  (user keyword removed)"),
            std::string::npos) << undo.out;
  EXPECT_EQ(bytes("prog"), shipped);
  Outcome quiet = km5({"brand", "-q", "prog", "F=41"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  Outcome quiet_failure = km5({"brand", "--quiet", "prog", "F=4x"});
  EXPECT_EQ(quiet_failure.status, 10);
  EXPECT_NE(quiet_failure.err.find("F takes a number"), std::string::npos);
}

// The slot numbers that a report of km5 brand or km5 diff lists, in order.
std::vector<int> listed_slots(const std::string& text) {
  std::vector<int> numbers;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 5 && line.compare(3, 2, "  ") == 0 && std::isdigit(line[2])) {
      numbers.push_back(std::stoi(line.substr(0, 3)));
    }
  }
  return numbers;
}

// Brands "prog" with args, first as a dry run: both must tell the same, and list exactly the
// slots km5 diff finds changed. The brand's report.
Outcome brand_as_dry_run_told(const std::vector<std::string>& args) {
  fs::copy_file("prog", "before", fs::copy_options::overwrite_existing);
  std::vector<std::string> words{"brand", "prog"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<std::string> dry_words(words);
  dry_words.push_back("-n");
  const Outcome dry = km5(dry_words);
  const Outcome done = km5(words);
  const std::string what = ::testing::PrintToString(args);
  EXPECT_EQ(dry.status, done.status) << what << done.err;
  std::string told = dry.out;
  for (auto [would, did] : {std::pair{": would be branded", ": branded"},
                            std::pair{": no slot would change", ": no slot changed"}}) {
    if (told.rfind(std::string("prog") + would, 0) == 0) told.replace(4, std::strlen(would), did);
  }
  EXPECT_EQ(told, done.out) << what;
  EXPECT_EQ(listed_slots(done.out), listed_slots(km5({"diff", "before", "prog"}).out)) << what;
  return done;
}

// Taking out a user keyword moves the later ones up a slot: every slot whose name or value
// changes is listed, as km5 diff lists it, with what became of each keyword.
TEST_F(Km5Brand, ReportListsEverySlotThatChanged) {
  ASSERT_EQ(km5({"brand", "prog", "--new", "KA=VA", "KB=VB", "KC=VC", "KD=VD"}).status, 0);
  fs::copy_file("prog", "keywords");
  const std::string moved =
      "note: the user keywords moved up a slot; a program that reads them by number sees others\n";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--unset", "KB"},
       "prog: branded\n"
       " 26  KB          \"VB\" -> KC \"VC\"  (user keyword removed; KC moved up from 27)\n"
       " 27  KC          \"VC\" -> KD \"VD\"  (KD moved up from 28)\n"
       " 28  KD          \"VD\" -> (free)\n" + moved},
      {{"--unset", "kd"},
       "prog: branded\n 28  KD          \"VD\" -> (free)  (user keyword removed)\n"},
      {{"--unset", "KA", "KC=NEW", "F=4"},
       "prog: branded\n"
       " 14  F           not set -> \"4\"\n"
       " 25  KA          \"VA\" -> KB \"VB\"  (user keyword removed; KB moved up from 26)\n"
       " 26  KB          \"VB\" -> KC \"NEW\"  (KC moved up from 27)\n"
       " 27  KC          \"VC\" -> KD \"VD\"  (KD moved up from 28)\n"
       " 28  KD          \"VD\" -> (free)\n" + moved},
      {{"--unset", "KB", "--new", "KE=ON"},
       "prog: branded\n"
       " 26  KB          \"VB\" -> KC \"VC\"  (user keyword removed; KC moved up from 27)\n"
       " 27  KC          \"VC\" -> KD \"VD\"  (KD moved up from 28)\n"
       " 28  KD          \"VD\" -> KE ON  (new user keyword KE)\n" + moved},
      {{"KB=X", "--unset", "F"}, "prog: branded\n 26  KB          \"VB\" -> \"X\"\n"},
  };
  for (const Case& c : cases) {
    fs::copy_file("keywords", "prog", fs::copy_options::overwrite_existing);
    Outcome r = brand_as_dry_run_told(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << ::testing::PrintToString(c.args);
  }
  // One line a file in a list, the move told at its end.
  fs::copy_file("keywords", "prog", fs::copy_options::overwrite_existing);
  EXPECT_EQ(km5({"brand", "prog", "keywords", "--unset", "KC", "-n"}).out,
            "prog: would be branded: KC \"VC\" -> KD \"VD\", KD \"VD\" -> (free) (user keywords "
            "moved up a slot)\nkeywords: would be branded: KC \"VC\" -> KD \"VD\", KD \"VD\" -> "
            "(free) (user keywords moved up a slot)\nsummary: 2 files: 2 would be branded, 0 "
            "unchanged, 0 failed (dry run: nothing was written)\n");
}

// Random brands and unsets of fixed slots and user keywords, one after another on one file:
// the dry run tells what the brand then does, and both list what km5 diff finds changed.
TEST_F(Km5Brand, DryRunBrandAndDiffAgreeOnRandomBrands) {
  std::mt19937 random(19);
  const std::vector<std::string> names{"F", "SWAPPATH", "NOIDLE", "KA", "KB", "KC", "KD", "KE"};
  bool saw_a_move = false;
  for (int step = 0; step < 25; ++step) {
    std::vector<std::string> args{"--new"};
    std::vector<std::string> picked(names);
    std::shuffle(picked.begin(), picked.end(), random);
    for (int n = 0; n < 1 + static_cast<int>(random() % 3); ++n) {
      const std::string& k = picked[static_cast<std::size_t>(n)];
      if (random() % 3 == 0) {
        args.insert(args.end(), {"--unset", k});
      } else {
        args.push_back(k + "=" + (k == "NOIDLE" ? "ON" : std::to_string(random() % 1000)));
      }
    }
    saw_a_move = brand_as_dry_run_told(args).out.find("moved up from") != std::string::npos ||
                 saw_a_move;
  }
  EXPECT_TRUE(saw_a_move) << "the brands never moved a user keyword";
}

// --from gives the target every slot the source holds set: values, switches ON and OFF, user
// keywords by name wherever the target keeps them (added where it lacks them); a slot the
// source leaves unset keeps the target's value.
TEST_F(Km5Brand, FromCopiesEverySetSlot) {
  fs::copy_file("prog", "src");
  fs::copy_file("prog", "t");
  ASSERT_EQ(km5({"brand", "src", "--new", "F=40", "NOIDLE=ON", "SWAPPATH=/tmp/x", "SERIAL=s-1",
                 "COLOR=red", "SW=OFF"})
                .status,
            0);
  ASSERT_EQ(km5({"brand", "t", "--new", "NOALERT=ON", "E=9", "OTHER=1", "COLOR=green"}).status, 0);
  const std::string before = bytes("t");

  Outcome dry = km5({"brand", "t", "--from", "src", "-n"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(bytes("t"), before);
  EXPECT_NE(dry.out.find("  7  NOALERT     ON -> OFF\n"), std::string::npos) << dry.out;

  Outcome done = km5({"brand", "t", "--from", "src"});
  ASSERT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(done.out, dry.out.replace(0, dry.out.find('\n'), "t: branded"));
  Outcome shown = km5({"show", "t"});
  for (const char* line :
       {"  4  NOIDLE      switch          ON\n", "  7  NOALERT     switch          OFF\n",
        " 13  E           number          set   \"9\"\n",
        " 14  F           number          set   \"40\"\n",
        " 21  SERIAL      serial          set   \"S-1\"\n",
        " 25  OTHER       keyword value   set   \"1\"\n",
        " 26  COLOR       keyword value   set   \"RED\"\n",
        " 27  SW          switch keyword  OFF\n"}) {
    EXPECT_NE(shown.out.find(line), std::string::npos) << line << shown.out;
  }
  // A copy of the source now equals it but for what the source left unset.
  fs::copy_file("prog", "u");
  ASSERT_EQ(km5({"brand", "u", "--from", "src"}).status, 0);
  EXPECT_EQ(km5({"diff", "src", "u"}).status, 0);
  EXPECT_EQ(km5({"brand", "u", "--from", "src"}).out, "u: no slot changed\n");

  struct Refused {
    std::vector<std::string> args;
    int status;
  } refused[] = {
      {{"brand", "t", "--from", "src", "F=1"}, 64},
      {{"brand", "t", "--from", "src", "--unset", "F"}, 64},
      {{"brand", "t", "--from", "src", "--new"}, 64},
      {{"brand", "t", "--from"}, 64},
      {{"brand", "t", "--from", "missing"}, 2},
  };
  const std::string branded = bytes("t");
  for (const Refused& r : refused) {
    EXPECT_EQ(km5(r.args).status, r.status) << r.args.back();
    EXPECT_EQ(bytes("t"), branded) << r.args.back();
  }
}

TEST_F(Km5Brand, OutputWritesACopyAndLeavesTheFile) {
  ::chmod("prog", 0750);
  const std::string shipped = bytes("prog");
  // A dry run says what it would write and writes nothing, not even a copy it removes again.
  const Outcome dry = km5({"brand", "prog", "F=40", "--output", "copy", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_FALSE(fs::exists("copy"));
  for (const auto& e : fs::directory_iterator(".")) {
    EXPECT_EQ(e.path().filename().string().find(".new~"), std::string::npos) << e.path();
  }
  Outcome r = km5({"brand", "prog", "F=40", "--output", "copy"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("copy: branded copy of prog\n", 0), 0u) << r.out;
  EXPECT_EQ(bytes("prog"), shipped);
  struct stat st {};
  ASSERT_EQ(::stat("copy", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_NE(km5({"show", "copy"}).out.find("F           number          set   \"40\""),
            std::string::npos);
  // Again over the copy: replaced whole. Onto the file itself: refused.
  EXPECT_EQ(km5({"brand", "prog", "F=50", "-o", "copy"}).status, 0);
  EXPECT_NE(km5({"show", "copy"}).out.find("\"50\""), std::string::npos);
  fs::create_hard_link("prog", "link");
  for (const char* dry : {"--touch", "-n"}) {
    EXPECT_EQ(km5({"brand", "prog", "F=50", "-o", "link", dry}).status, 2) << dry;
  }
  EXPECT_EQ(bytes("prog"), shipped);
}

// The copy is renamed over the output name, so only a regular file may stand there: a FIFO, a
// link, a folder (also named with a final slash) or a device (root could replace /dev/null) is
// refused and left as it was, by the dry run too.
TEST_F(Km5Brand, OutputNeverReplacesWhatIsNotARegularFile) {
  const std::string shipped = bytes("prog");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_symlink("prog", "to-prog");
  fs::create_symlink("/dev/null", "to-null");
  fs::create_directory("folder");
  std::vector<std::string> names = {"fifo", "to-prog", "to-null", "folder", "folder/", "."};
  if (::geteuid() == 0 && ::mknod("null", S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("null");
  for (const std::string& name : names) {
    struct stat before {};
    ASSERT_EQ(::lstat(name.c_str(), &before), 0) << name;
    Outcome r = km5({"brand", "prog", "F=40", "-o", name});
    EXPECT_EQ(r.status, 2) << name << ": " << r.err;
    EXPECT_EQ(km5({"brand", "prog", "F=40", "-o", name, "-n"}).err, r.err) << "dry run: " << name;
    EXPECT_NE(r.err.find("not a regular file, and is not replaced"), std::string::npos) << name << ": " << r.err;
    struct stat after {};
    ASSERT_EQ(::lstat(name.c_str(), &after), 0) << name;
    EXPECT_EQ(after.st_ino, before.st_ino) << name;
    EXPECT_EQ(after.st_mode, before.st_mode) << name;
  }
  EXPECT_EQ(bytes("prog"), shipped);
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// Files before the pairs, or a list: each file its line (failures on standard error, named),
// then the summary; the status is the worst one. Every file is branded as it would be alone.
TEST_F(Km5Brand, ManyFilesEachWithItsResult) {
  for (const char* f : {"a", "b c", "d"}) fs::copy_file("prog", f);
  ASSERT_EQ(km5({"brand", "d", "F=30"}).status, 0);
  Outcome r = km5({"brand", "a", "b c", "missing", "d", "F=30", "X=1"});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out,
            "a: branded: F not set -> \"30\", X not set -> \"1\"\n"
            "b c: branded: F not set -> \"30\", X not set -> \"1\"\n"
            "d: branded: X not set -> \"1\"\n"
            "summary: 4 files: 3 branded, 0 unchanged, 1 failed\n");
  EXPECT_EQ(r.err.rfind("km5: missing: cannot open missing", 0), 0u) << r.err;

  std::ofstream("list", std::ios::binary) << std::string("a\0b c\0d\0", 8);
  for (const std::string jobs : {"-j 1", "-j3", "--jobs=2"}) {
    Outcome z = run({"/bin/sh", "-c", std::string(KM5_EXE) + " brand " + jobs +
                                          " --files-from - -z X=2 < list"});
    EXPECT_EQ(z.status, 0) << z.err;
    EXPECT_NE(z.out.find("b c: "), std::string::npos) << z.out;
    EXPECT_NE(z.out.find("summary: 3 files: "), std::string::npos) << z.out;
  }
  // Copies that killed brands left are removed by a list too (its directory listed once).
  std::ofstream(".a.new~99999999-1") << "dead";
  std::ofstream(".d.new~99999999-2") << "dead";
  EXPECT_EQ(km5({"brand", "a", "d", "X=4"}).status, 0);
  EXPECT_FALSE(fs::exists(".a.new~99999999-1"));
  EXPECT_FALSE(fs::exists(".d.new~99999999-2"));
  // Nothing to do (find found nothing) is no error, in each command that takes a list.
  for (const char* command : {"brand -z X=1", "show", "check --json"}) {
    Outcome none = run({"/bin/sh", "-c", std::string(KM5_EXE) + " " + command +
                                             " --files-from - < /dev/null"});
    EXPECT_EQ(none.status, 0) << command << ": " << none.err;
    EXPECT_NE(none.out.find("summary"), std::string::npos) << command << ": " << none.out;
  }
  Outcome bad = km5({"brand", "--files-from", "list", "X=3"});
  EXPECT_EQ(bad.status, 64) << "a zero byte in a list of lines";
  std::ofstream("lines") << "a\nd\n\n";
  Outcome quiet = km5({"brand", "-q", "--files-from", "lines", "X=3", "--unset", "F"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(km5({"show", "a", "d", "--json"}).out.find("\"value\": \"30\""), std::string::npos);
}

// A pair that no program could take is told once for a whole list, before any file is touched;
// a user keyword, which each file holds or not, is still each file's answer.
TEST_F(Km5Brand, ListPairsAreCheckedOnce) {
  std::ofstream list("list");
  for (const char* f : {"a", "b", "c"}) {
    fs::copy_file("prog", f);
    list << f << "\n";
  }
  list.close();
  ASSERT_EQ(km5({"brand", "b", "--new", "COLOR=RED"}).status, 0);
  const std::string a = bytes("a"), b = bytes("b");
  struct Case {
    std::vector<std::string> words;
    const char* err;
  } cases[] = {
      {{"SWAPATH=c:\\x"},
       "km5: pair 1 'SWAPATH=c:\\x': SWAPATH is not a slot name (nearest: "
       "SWAPPATH); no file was written; give --new to brand it as a user "
       "keyword (code -10)\n"},
      {{"F=40", "--unset", "NOIDEL"},
       "km5: pair 2 (unset 'NOIDEL'): NOIDEL is not a slot name "
       "(nearest: NOIDLE); no file was written (code -10)\n"},
      {{"F=4x"},
       "km5: pair 1 'F=4x': F takes a number (digits only); no file was written "
       "(code -10)\n"},
      {{"E=1", "NOALERT=yes"},
       "km5: pair 2 'NOALERT=yes': NOALERT is a switch: give ON or OFF; "
       "no file was written (code -10)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"brand", "--files-from", "list"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    Outcome r = km5(args);
    EXPECT_EQ(r.status, 10) << c.words[0];
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "") << c.words[0];
    EXPECT_EQ(bytes("a"), a) << c.words[0];
    EXPECT_EQ(bytes("b"), b) << c.words[0];
  }
  // The same misspelt name is the user's to give as a new user keyword.
  EXPECT_EQ(km5({"brand", "-n", "a", "b", "--new", "SWAPATH=1"}).status, 0);
  Outcome color = km5({"brand", "-n", "--files-from", "list", "COLOR=BLUE"});
  EXPECT_EQ(color.status, 10) << color.err;
  EXPECT_NE(color.out.find("b: would be branded: COLOR \"RED\" -> \"BLUE\"\n"), std::string::npos)
      << color.out;
  EXPECT_NE(color.err.find("km5: a: pair 1 'COLOR=BLUE': COLOR is neither"), std::string::npos)
      << color.err;
  EXPECT_NE(color.err.find("km5: c: pair 1"), std::string::npos) << color.err;
}

// A list long enough for several worker processes gives every file its line, in order.
TEST_F(Km5Brand, WorkersKeepTheOrder) {
  std::ofstream list("list");
  for (int i = 0; i < 100; ++i) {
    const std::string name = "f" + std::to_string(i);
    fs::copy_file("prog", name);
    list << name << "\n";
  }
  list.close();
  Outcome r = km5({"brand", "--files-from", "list", "-j", "4", "F=7"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string want;
  for (int i = 0; i < 100; ++i) want += "f" + std::to_string(i) + ": branded: F not set -> \"7\"\n";
  EXPECT_EQ(r.out, want + "summary: 100 files: 100 branded, 0 unchanged, 0 failed\n");
  for (int i = 0; i < 100; i += 33) {
    EXPECT_EQ(bytes("f" + std::to_string(i)), bytes("f0")) << i;
  }
}

// show and check take the same lists: each file's document on one line, the same as alone; a file
// that cannot be read gets its line too; then the summary and the worst status.
TEST_F(Km5Brand, ShowAndCheckTakeListsToo) {
  fs::copy_file("prog", "other");
  ASSERT_EQ(km5({"brand", "other", "F=40"}).status, 0);
  const char names[] = "prog\0missing\0other\0";
  std::ofstream("list", std::ios::binary) << std::string(names, sizeof names - 1);
  // Layout aside (line ends, indents and spaces), the documents must be the same.
  auto bare = [](std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == ' '; }),
            s.end());
    return s;
  };
  for (const char* command : {"show", "check"}) {
    Outcome list = run({"/bin/sh", "-c", std::string(KM5_EXE) + " " + command +
                                             " --json -z --files-from - < list"});
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 4) << list.out;
    const std::string want = bare(km5({command, "prog", "--json"}).out) +
                             bare("{\"file\": \"missing\", \"error\": \"cannot open missing for "
                                  "reading: no such file; check the name\", \"code\": -2, "
                                  "\"status\": 2}") +
                             bare(km5({command, "other", "--json"}).out);
    const std::string got = bare(list.out);
    EXPECT_EQ(got.substr(0, want.size()), want) << command;
    EXPECT_EQ(got.substr(want.size(), 21), "{\"summary\":{\"files\":3") << got.substr(want.size());
    EXPECT_EQ(got.substr(got.size() - 12), "\"status\":2}}") << got.substr(want.size());
    EXPECT_EQ(list.status, 2) << command;
    EXPECT_NE(list.err.find("cannot open missing"), std::string::npos) << list.err;
  }
  Outcome text = km5({"show", "prog", "other"});
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\nsummary: 2 files: 2 with status 0, worst status 0\n"), std::string::npos)
      << text.out;
  EXPECT_EQ(km5({"show", "prog", "other", "--format", "cfg"}).status, 64);
}

// A journal beside the file that nobody may trust (others may write it) is left alone: show,
// a list and query print what they would without it and one warning line, and keep status 0;
// a brand refuses the file, and a brand into a new file is made and warns too; the journal stays.
TEST_F(Km5Brand, JournalLeftAloneIsReportedByReaders) {
  fs::copy_file("prog", "other");
  std::vector<std::vector<std::string>> readers = {
      {"show", "prog"}, {"show", "prog", "other"}, {"query", "prog"}};
  std::vector<Outcome> clean;
  for (const auto& args : readers) clean.push_back(km5(args));
  {
    std::ofstream planted(".prog.km5journal");
    planted << "not a journal";
  }
  fs::permissions(".prog.km5journal", static_cast<fs::perms>(0666));
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const Outcome now = km5(readers[i]);
    SCOPED_TRACE(readers[i][0] + " " + std::to_string(readers[i].size() - 1) + " file(s)");
    EXPECT_EQ(now.status, 0);
    EXPECT_EQ(now.out, clean[i].out);
    EXPECT_EQ(now.err.rfind("km5: warning: the journal ", 0), 0u) << now.err;
    EXPECT_NE(now.err.find("left alone"), std::string::npos) << now.err;
    EXPECT_EQ(std::count(now.err.begin(), now.err.end(), '\n'), 1) << now.err;
  }
  const Outcome brand = km5({"brand", "prog", "F=40"});
  EXPECT_EQ(brand.status, 2) << brand.err;
  EXPECT_NE(brand.err.find("left alone"), std::string::npos) << brand.err;
  // A brand into a new file only reads prog: it is made, and says what it was made without.
  for (const char* dry : {"-n", ""}) {
    std::vector<std::string> args = {"brand", "prog", "F=40", "--output", "new"};
    if (*dry) args.push_back(dry);
    const Outcome copy = km5(args);
    SCOPED_TRACE(std::string("brand --output ") + dry);
    EXPECT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(copy.err.rfind("km5: warning: the journal ", 0), 0u) << copy.err;
    EXPECT_NE(copy.err.find("left alone"), std::string::npos) << copy.err;
  }
  EXPECT_TRUE(fs::exists("new"));
  EXPECT_TRUE(fs::exists(".prog.km5journal"));
}

}  // namespace
