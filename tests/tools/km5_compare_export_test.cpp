// km5 diff and the exports of km5 show: two programs' settings compared slot by slot; a
// configuration file that gives a program the values of another; shell lines that eval safely
// whatever bytes a value holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kalimor/settings.h"
#include "settings/slots.h"
#include "support/fixtures.h"
#include "support/km5.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testing_support::Captured;

// A program in an empty environment.
Outcome run(std::vector<std::string> argv) {
  // Sets up a program whose output is captured, then takes the environment away, so that neither
  // USER nor DIREVA of whoever runs the tests can change a result. No PATH is passed on either,
  // which is why the callers give full paths.
  testing_support::Program p = testing_support::capturing(std::move(argv));
  p.inherit_env = false;
  return testing_support::captured(p);
}

Outcome km5(const std::vector<std::string>& args) { return testing_support::km5(args, {}); }

// Brands through the library, not the command. With new_keywords set, a name that no slot has
// takes a free user slot, as NEWKEY takes slot 25 below.
void brand(const std::string& file, std::vector<kalimor::Pair> pairs) {
  kalimor::BrandResult r =
      kalimor::brand(file, pairs, kalimor::name(24).value_or(""), {.new_keywords = true});
  // ASSERT returns from this helper only, not from the test that called it. The failure is
  // recorded all the same, with the file and the cause.
  ASSERT_TRUE(r) << file << ": " << r.cause;
}

// Stores text into the slot's cell of file with its flag set, bytes as given: what no brand
// would write, as a damaged or foreign block may hold.
void poke(const std::string& file, int slot, const std::string& text) {
  // Finds the block by its marker, sets the flag in the cell's first byte and puts the text and a
  // null right after it. The file keeps its length.
  std::string bytes = testing_support::read_file(file);
  std::size_t at = bytes.find(std::string("KM5REF") + "DATA 5.2");
  ASSERT_NE(at, std::string::npos);
  const km5::SlotDef& s = km5::kSlots[slot];
  // cell_at counts from the end of the marker, not from the start of the file.
  at += km5::kMarkerSize + s.cell_at;
  ASSERT_LE(text.size(), km5::capacity(s));
  // The flag is OR-ed in, so the other bits of that byte stay as they were.
  bytes[at] = static_cast<char>(bytes[at] | km5::kFlag);
  // As many bytes are replaced as are written, the text and its null, so nothing behind them moves
  // and the offsets of the other slots still hold. An empty text writes just the null, which gives
  // a slot that is set and empty.
  bytes.replace(at + 1, text.size() + 1, text + '\0');
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  // getline drops the line feed but keeps a CR before it, and the test of the cfg export relies on
  // that to see CR LF ends. Empty text gives no lines.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Km5Diff, ShowsWhatDiffersAndExitsAsDiffDoes) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "a");
  fs::copy_file(KM5_EXE, "b");
  brand("b", {{"F", "40"}, {"NOIDLE", "ON"}, {"NEWKEY", "HI"}});
  // The counts include the heading: three slots differ between a and b, so four lines are
  // expected. Status 1 means that the programs differ, 2 that one of them could not be read.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> has;  // pieces of the output
    std::size_t lines;             // lines of output; 0 to leave unchecked
  } cases[] = {
      {{"diff", "a", "a"}, 0, {"No  Name        a"}, 1},
      {{"diff", "a", "b"}, 1,
       {"  4  NOIDLE      OFF                                   ON\n",
        " 14  F           not set                               \"40\"\n",
        " 25  NEWKEY      (free) not set                        NEWKEY \"HI\"\n"},
       4},
      {{"diff", "a", "b", "--all"}, 1, {"  1  U           OFF                                   OFF  (same)\n"}, 29},
      {{"diff", "--json", "a", "a"}, 0, {"{\"a\": \"a\", \"b\": \"a\", \"equal\": true, \"slots\": []}\n"}, 1},
      {{"diff", "a", "b", "--json"}, 1,
       {"\"equal\": false", "{\"number\": 14, \"differs\": true, \"a\": {\"number\": 14, \"name\": \"F\", "
        "\"kind\": 3, \"kind_name\": \"number\", \"flag\": false, \"value\": null}, \"b\": {"}, 5},
      {{"diff", "a", "missing"}, 2, {}, 0},
      {{"diff", "a", "."}, 2, {}, 0},
  };
  for (const auto& c : cases) {
    Outcome r = km5(c.args);
    std::string shown = c.args[1] + " " + c.args[2];
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    for (const auto& piece : c.has) EXPECT_NE(r.out.find(piece), std::string::npos) << shown << "\n" << r.out;
    if (c.lines) {
      EXPECT_EQ(lines_of(r.out).size(), c.lines) << shown << "\n" << r.out;
    }
    if (c.status > 1) {
      EXPECT_EQ(r.err.rfind("km5: ", 0), 0u) << r.err;
    }
    // The option may stand before the file names or after them, so both places are looked at to
    // decide whether the output must parse as JSON.
    if (c.args.back() == "--json" || c.args[1] == "--json") {
      std::ofstream("json") << r.out;
      EXPECT_EQ(run({"/usr/bin/python3", "-m", "json.tool", "json"}).status, 0) << r.out;
    }
  }
}

// A fleet against a reference: one line a file, the summary, and the highest status.
TEST(Km5Diff, ListAgainstAReference) {
  testing_support::TempDir dir;
  for (const char* f : {"ref", "same", "b", "c"}) fs::copy_file(KM5_EXE, f);
  brand("b", {{"F", "40"}, {"NOIDLE", "ON"}});
  brand("c", {{"COLOR", "RED"}});
  std::ofstream("list") << "same\nb\n";
  // The expected lines are the whole output in order. An empty string holds a place whose text is
  // not compared, though the line must be there.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {{"diff", "ref", "same", "b", "c"},
       1,
       {"same: same", "b: differs: NOIDLE OFF -> ON, F not set -> \"40\"",
        "c: differs: COLOR (free) not set -> COLOR \"RED\"",
        "summary: 3 files: 1 with status 0, worst status 1"}},
      {{"diff", "ref", "--files-from", "list"},
       1,
       {"same: same", "b: differs: NOIDLE OFF -> ON, F not set -> \"40\"",
        "summary: 2 files: 1 with status 0, worst status 1"}},
      {{"diff", "ref", "--files-from=list", "--json"},
       1,
       {"{\"a\": \"ref\", \"b\": \"same\", \"equal\": true, \"slots\": []}", "",
        "{\"summary\": {\"files\": 2, \"ok\": 1, \"not_ok\": 1, \"status\": 1}}"}},
      {{"diff", "ref", "same", "same"}, 0, {"same: same", "same: same", ""}},
  };
  for (const auto& c : cases) {
    Outcome r = km5(c.args);
    std::string shown = c.args[2];
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.out << r.err;
    std::vector<std::string> got = lines_of(r.out);
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(got.size(), c.lines.size()) << shown << "\n" << r.out;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (!c.lines[i].empty()) {
        EXPECT_EQ(got[i], c.lines[i]) << shown;
      }
    }
    EXPECT_EQ(r.err, "") << shown;
  }
  // Showing all slots is for two programs only; with a third file it is a usage error.
  EXPECT_EQ(km5({"diff", "ref", "b", "--all", "c"}).status, 64);
}

// A file that cannot be read is trouble, never "they differ": whichever side it stands on and in
// a list, whatever the reason (missing, a folder, not an executable, no block, no permission).
TEST(Km5Diff, UnreadableFileIsNeverADifference) {
  testing_support::TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  fs::copy_file(KM5_EXE, "a");
  fs::copy_file(KM5_EXE, "b");
  brand("b", {{"F", "40"}});
  dir.write("text", "not a program\n");
  // Begins like a DOS program but holds no marker, so it gets as far as the search for the block
  // and ends with status 6, where the plain text file ends with 3.
  dir.write("noblock", "MZ" + std::string(40000, '\0'));
  // Made readable by its owner alone by the next call, so the run under another user id cannot
  // open it.
  fs::copy_file(KM5_EXE, "private");
  ::chmod("private", 0600);
  // Root may read a file whatever its mode, so the permission case has to give up its user id
  // first. Switching to another id in turn needs the rights to do so.
  const std::vector<std::string> as_nobody{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                           "--clear-groups", KM5_EXE};
  struct Bad {
    const char* file;
    int status;
    bool as_nobody;
  } bad[] = {{"missing", 2, false},
             {".", 2, false},
             {"text", 3, false},
             {"noblock", 6, false},
             {"private", 2, true}};
  for (const Bad& f : bad) {
    // The bad file stands second, first, last in a list and in the middle of one. In the lists b
    // differs from a, which alone would give 1, so the status expected also shows that trouble
    // outranks a difference.
    const std::vector<std::vector<std::string>> forms{{"diff", "a", f.file},
                                                      {"diff", f.file, "a"},
                                                      {"diff", "a", "b", f.file},
                                                      {"diff", "a", f.file, "b"}};
    for (const auto& form : forms) {
      std::vector<std::string> argv = f.as_nobody ? as_nobody : std::vector<std::string>{KM5_EXE};
      argv.insert(argv.end(), form.begin(), form.end());
      Outcome r = run(argv);
      std::string shown = form[1] + " " + form[2] + (form.size() > 3 ? " " + form[3] : "");
      EXPECT_EQ(r.status, f.status) << shown << "\n" << r.out << r.err;
      EXPECT_NE(r.err.find("km5: "), std::string::npos) << shown << "\n" << r.err;
    }
  }
}

// What km5 query gives for a program, but the line of the slot that names the file it read.
std::string received(const std::string& program) {
  // An EXPECT, since ASSERT cannot be used in a function that returns a value.
  Outcome r = run({KM5_EXE, "query", program});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string kept;
  for (const auto& line : lines_of(r.out)) {
    if (!line.starts_with("23\t")) kept += line + "\n";
  }
  return kept;
}

TEST(Km5Export, ConfigFileGivesAnotherProgramTheValues) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "a");
  brand("a", {{"F", "40"}, {"NOIDLE", "ON"}, {"NOALERT", "OFF"}, {"SWAPK", "12345"},
              {"SWAPPATH", "C:\\TEMP"}, {"TEMPPATH", "C:\\A//B=C:D"}, {"E", ""},
              {"DIREVA", "X1"}, {"NEWKEY", "VAL"}, {"SERIAL", "S-1"}});
  // Copied after branding, so b has the same user keywords in the same slots and also the SERIAL
  // of a, which a configuration file could not give it. Only then do the other values change.
  fs::copy_file("a", "b");
  brand("b", {{"F", "20"}, {"NOIDLE", "OFF"}, {"NOALERT", "ON"}, {"SWAPK", "1"}, {"SWAPPATH", "D:\\"},
              {"TEMPPATH", "E:\\"}, {"E", "7"}, {"DIREVA", "Y"}, {"NEWKEY", "OTHER"},
              {"CFGFILE", "A.CFG"}});
  // Without this the comparison at the end would prove nothing: the two must differ while A.CFG
  // does not exist yet.
  ASSERT_NE(received("a"), received("b"));

  Outcome cfg = km5({"show", "a", "--format", "cfg"});
  ASSERT_EQ(cfg.status, 0) << cfg.err;
  EXPECT_EQ(cfg.err, "");
  for (const auto& line : lines_of(cfg.out)) EXPECT_TRUE(line.ends_with("\r")) << line;
  // A switch that is on is written as its bare keyword and one that is off with OFF after a blank.
  // An empty value is a bare keyword too, as for E below.
  EXPECT_NE(cfg.out.find("\r\nNOIDLE\r\nSQUAWK OFF\r\n"), std::string::npos) << cfg.out;
  EXPECT_NE(cfg.out.find("\r\nE\r\n"), std::string::npos) << cfg.out;
  // Only branding sets SERIAL, so it appears as a comment line that the reader of the file skips.
  EXPECT_NE(cfg.out.find("\r\n# SERIAL=S-1: "), std::string::npos) << cfg.out;
  std::ofstream("A.CFG", std::ios::binary) << cfg.out;
  EXPECT_EQ(received("b"), received("a")) << cfg.out;
}

TEST(Km5Export, UncarriableValuesAreNamedAndLeftOut) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  // The blank in SWAPPATH cannot pass through a configuration file, and A-B cannot be part of a
  // shell name. PATH and LD_PRELOAD are not among the losses, as the shell form gives them under a
  // prefix.
  brand("prog", {{"F", "40"}, {"SWAPPATH", "C:\\MY FILES"}, {"A-B", "1"}, {"PATH", "/EVIL"},
                 {"LD_PRELOAD", "/X.SO"}});
  poke("prog", km5::TEMPPATH, "c:\\lower");
  poke("prog", km5::LOGFILE, "//NET");
  struct Case {
    const char* format;
    std::vector<std::string> lost;  // the slots named on standard error
  } cases[] = {
      {"cfg", {"slot 19 (SWAPPATH)", "slot 20 (TEMPPATH)", "slot 22 (LOGFILE)"}},
      {"shell", {"slot 25 (A-B)"}},
  };
  for (const auto& c : cases) {
    Outcome r = km5({"show", "prog", "--format", c.format});
    EXPECT_EQ(r.status, 1) << c.format << "\n" << r.err;
    // The count makes the list complete: a slot left out beyond those expected would add a line.
    EXPECT_EQ(lines_of(r.err).size(), c.lost.size()) << c.format << "\n" << r.err;
    for (const auto& slot : c.lost) {
      EXPECT_NE(r.err.find("km5: show: " + slot + " left out: "), std::string::npos) << r.err;
    }
    EXPECT_NE(r.out.find("F"), std::string::npos) << "the rest is still given";
  }
  EXPECT_EQ(km5({"show", "prog", "--format", "cfg"}).out.find("MY FILES"), std::string::npos);
}

TEST(Km5Export, ShellLinesEvalToTheStoredBytesAndRunNothing) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  // Quotes of both kinds, both forms of command substitution, a backslash, a newline, a semicolon
  // and three bytes that are not printable text: 27 bytes, within the 32 that SWAPPATH holds.
  const std::string nasty = "'$(touch x)`touch y`\"\\\n;\x01\x7F\xFF";
  poke("prog", km5::SWAPPATH, nasty);
  poke("prog", km5::TEMPPATH, "");
  brand("prog", {{"NOIDLE", "ON"}, {"F", "40"}});
  Outcome shell = km5({"show", "prog", "--format", "shell"});
  ASSERT_EQ(shell.status, 0) << shell.err;
  std::ofstream("lines", std::ios::binary) << shell.out;
  // X was not set, and "${KM5_X-unset}" tells a variable that does not exist from one that is
  // empty, such as KM5_TEMPPATH. The bar after each value shows where it ends.
  const std::string script =
      "eval \"$(cat lines)\" && printf '%s|' \"$KM5_SWAPPATH\" \"$KM5_TEMPPATH\" "
      "\"$KM5_NOIDLE\" \"$KM5_U\" \"$KM5_F\" \"${KM5_X-unset}\"";
  for (const char* sh : {"/bin/bash", "/usr/bin/dash", "/usr/bin/busybox"}) {
    std::vector<std::string> argv = {sh, "-c", script};
    // busybox needs the name of the shell as its first argument, before -c.
    if (std::string(sh).ends_with("busybox")) argv.insert(argv.begin() + 1, "sh");
    Outcome r = run(argv);
    ASSERT_EQ(r.status, 0) << sh << ": " << r.err;
    EXPECT_EQ(r.out, nasty + "||ON|OFF|40|unset|") << sh;
    EXPECT_FALSE(fs::exists("x") || fs::exists("y")) << sh << ": eval ran a command";
  }
}

// The user keywords a hostile brand would give, each a name some shell acts on or the user's own
// variable (DIREVA is the variable EVAR names), or one that no shell name can be.
const std::vector<kalimor::Pair> kHostileSets[] = {
    {{"PS0", "$(./EVIL)"}, {"BASH_ENV", "./EVIL"}, {"ENV", "./EVIL"}, {"FCEDIT", "./EVIL"}},
    {{"IFS", "X"}, {"PATH", "."}, {"1ABC", "$(./EVIL)"}, {"A'B$(:)`", "1"}},
};

// After eval, the shell's own and the user's variables are as they were and every value stands
// under its prefixed name: printed, then a few commands that would read a changed variable.
constexpr const char* kAfterEval =
    "set -- a b; x='a b'; set -- $x\n"
    "printf '%s|' \"$#\" \"$PATH\" \"$DIREVA\" \"$BASH_ENV\" \"$ENV\" \"$FCEDIT\" \"${PS0-unset}\" "
    "\"$KM5_PS0\" \"$KM5_DIREVA\" \"$KM5_IFS\" \"$KM5_PATH\" \"$KM5_1ABC\" \"$KM5_F\"\n"
    ": next command\n"
    "bash -c : ; dash -i </dev/null 2>/dev/null\n";

TEST(Km5Export, ShellLinesSetNothingAShellOrTheUserActsOn) {
  testing_support::TempDir dir;
  std::ofstream("EVIL") << "#!/bin/sh\ntouch RAN\n";
  // The script has to be executable, or a value that did run as a command would fail without
  // leaving RAN behind.
  fs::permissions("EVIL", fs::perms::owner_all);
  std::string lines;
  for (std::size_t i = 0; i < std::size(kHostileSets); ++i) {
    std::string prog = "prog" + std::to_string(i);
    fs::copy_file(KM5_EXE, prog);
    brand(prog, kHostileSets[i]);
    brand(prog, {{"F", "40"}, {"DIREVA", "X"}});
    Outcome shell = km5({"show", prog, "--format", "shell"});
    // The last keyword of the second set cannot be a shell name even with the prefix, so it is
    // left out and the status is 1. 1ABC is no loss, since KM5_1ABC is a valid name.
    EXPECT_EQ(shell.status, i == 1 ? 1 : 0) << shell.err;
    lines += shell.out;
  }
  EXPECT_EQ(lines.find("\nPS0="), std::string::npos) << lines;
  std::ofstream("lines", std::ios::binary) << lines;
  std::ofstream("script") << "eval \"$(cat lines)\"\n" << kAfterEval;
  const std::string path = "/usr/bin:/bin";
  const std::vector<std::string> env = {"PATH=" + path,  "DIREVA=keep", "BASH_ENV=/dev/null",
                                        "ENV=/dev/null", "FCEDIT=true", "HOME=/nonexistent"};
  // Some shells run interactively because bash expands PS0 only there, and dash reads the file
  // named by ENV only there.
  const std::vector<std::vector<std::string>> shells = {
      {"/bin/bash", "script"},
      {"/bin/sh", "-c", "exec bash --norc --noprofile -i <script"},  // interactive: runs PS0
      {"/usr/bin/dash", "script"},
      {"/bin/sh", "-c", "exec dash -i <script"},
      {"/usr/bin/busybox", "sh", "script"},
  };
  for (const auto& argv : shells) {
    testing_support::Program p = testing_support::capturing(argv);
    p.inherit_env = false;
    p.env_extra = env;
    Outcome r = testing_support::captured(p);
    const std::string shown = argv[0] + " " + argv.back();
    EXPECT_EQ(r.status, 0) << shown << "\n" << r.err;
    // The leading 2 is the count of words in "a b"; had IFS become X, it would be 1. The values of
    // the environment follow unchanged, then the stored ones, with $(./EVIL) as plain text.
    EXPECT_EQ(r.out,
              "2|" + path + "|keep|/dev/null|/dev/null|true|unset|$(./EVIL)|X|X|.|$(./EVIL)|40|")
        << shown << "\n"
        << r.err;
    EXPECT_FALSE(fs::exists("RAN")) << shown << ": a value ran as a command";
    // Removed so that one shell that ran it does not make the next ones fail as well.
    fs::remove("RAN");
  }
}

// The values that eval of shell lines gives, by slot name: each line's name up to "=" and the
// shell's own reading of the variable.
std::vector<kalimor::Pair> evaluated(const std::string& lines) {
  std::vector<std::string> names;
  for (const auto& line : lines_of(lines)) {
    // The name lies between the prefix of four characters and the "=": in "KM5_F=" that sign is at
    // 5, and 5 - 4 = 1 character gives F. A value with a newline in it would upset this reading by
    // lines and the one below.
    if (line.starts_with("KM5_")) names.push_back(line.substr(4, line.find('=') - 4));
  }
  std::ofstream("lines", std::ios::binary) << lines;
  std::string script = "eval \"$(cat lines)\"";
  // Joined by &&, so a failed eval or printf ends the script with a status other than 0. Each
  // value gets a line of its own, in the order of the names.
  for (const auto& n : names) script += " && printf '%s\\n' \"$KM5_" + n + "\"";
  Outcome r = run({"/bin/sh", "-c", script});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> values = lines_of(r.out);
  EXPECT_EQ(values.size(), names.size()) << r.out;
  std::vector<kalimor::Pair> pairs;
  // Bounded by both lists, so a shell that printed too little fails the count above without
  // reading past the end.
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    pairs.push_back({names[i], values[i]});
  }
  return pairs;
}

TEST(Km5Export, ShellAndCfgFormsBringBackTheSameSlots) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "a");
  brand("a", {{"F", "40"},
              {"NOIDLE", "ON"},
              {"NOALERT", "OFF"},
              {"SWAPK", "12345"},
              {"SWAPPATH", "C:\\TEMP"},
              {"DIREVA", "X1"},
              {"NEWKEY", "VAL"},
              {"SW", "OFF"},
              {"9LIVES", "9"}});
  // A configuration file sets only slots the reader's block names; the shell lines name them.
  fs::copy_file("a", "from_cfg");
  brand("from_cfg", {{"F", "20"},
                     {"NOIDLE", "OFF"},
                     {"NOALERT", "ON"},
                     {"SWAPK", "1"},
                     {"SWAPPATH", "D:\\"},
                     {"DIREVA", "Y"},
                     {"NEWKEY", "OTHER"},
                     {"SW", "ON"},
                     {"9LIVES", "1"},
                     {"CFGFILE", "A.CFG"}});
  // Starts without any brand, so the names of the user keywords as well as the values have to come
  // from the shell lines.
  fs::copy_file(KM5_EXE, "from_shell");
  Outcome cfg = km5({"show", "a", "--format", "cfg"});
  ASSERT_EQ(cfg.status, 0) << cfg.err;
  std::ofstream("A.CFG", std::ios::binary) << cfg.out;
  Outcome shell = km5({"show", "a", "--format", "shell"});
  ASSERT_EQ(shell.status, 0) << shell.err;
  // The shell's reading of each variable goes back in as a pair, so quoting, the prefix and the ON
  // and OFF of switches are all tested on the way round.
  brand("from_shell", evaluated(shell.out));
  EXPECT_EQ(received("from_shell"), received("a")) << shell.out;
  EXPECT_EQ(received("from_cfg"), received("a")) << cfg.out;
}

}  // namespace
