// km5 check on real files in a temporary directory, a chosen environment and a command line:
// each source and each entry with what became of it, and the exit status scripts rely on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/km5.h"
#include "settings/slots.h"

namespace {

using testing_support::dos_lines;

using Km5Run = testing_support::Captured;
using testing_support::km5;  // with exactly the environment given

// Whether a line of out begins with "  WHERE", shows the entry's text and ends with fate.
bool has_entry(const std::string& out, const std::string& where, const std::string& text,
               const std::string& fate) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + where + " ", 0) != 0) continue;
    // With a blank required on both sides, "F=2" is not found inside "F=20", nor "F:2" inside
    // "FF:2".
    if (line.find(" " + text + " ") == std::string::npos) continue;
    // The size test comes first because the subtraction is unsigned: on a line shorter than fate
    // it would wrap round and compare would throw. As only the end is compared, a case may give
    // just the tail of a long fate; in return, a fate given as "not a slot name" fails on a line
    // that goes on to "(nearest: F)".
    if (line.size() >= fate.size() && line.compare(line.size() - fate.size(), fate.size(), fate) == 0) {
      return true;
    }
  }
  return false;
}

// One scenario: the files of the directory (USER.LOG empty unless given), the environment, the
// arguments after "--", and the lines expected in the report.
struct Case {
  // Names the scenario in failure messages and plays no part in the run.
  const char* what;
  // File name to bytes. A name that ends in "/" stands for a directory, and its bytes are ignored.
  std::map<std::string, std::string> files;
  // Whole "NAME=value" strings, which are all that the run gets for an environment.
  std::vector<std::string> env;
  std::vector<std::string> args;
  // One expected line of the report. The place is "line N" for a file, "position N" for the
  // variable or an argument, and "slot N" for a branded value; fate need only be the end of the
  // line, as has_entry reads it.
  struct Entry {
    std::string where;
    std::string text;
    std::string fate;
  };
  // Lines the report must hold, in any order. Entries that it shows beyond these are not looked
  // at, so a case lists only what it is about.
  std::vector<Entry> entries;
  std::vector<std::string> headers;  // whole lines
  // The exit status expected: in these tables 0 when nothing is wrong with the settings, 1 when an
  // entry or a source needs attention.
  int status;
};

// Builds the directory, runs km5 check in it and compares. It uses EXPECT throughout, so one
// failing row reports all its misses with the full output, and the caller's loop still goes on to
// the rows after it.
void check(const Case& c) {
  testing_support::TempDir dir;
  // Both spellings are looked up: were only "USER.LOG" tested, a case that asks for the directory
  // "USER.LOG/" would first get a file of that name, and create_directory would fail on it.
  if (!c.files.count("USER.LOG") && !c.files.count("USER.LOG/")) dir.write("USER.LOG", "");
  for (const auto& [name, bytes] : c.files) {
    // back() needs a name that is not empty, so the keys of files must not be.
    if (name.back() == '/') {
      std::filesystem::create_directory(dir.path() / name);
    } else {
      dir.write(name, bytes);
    }
  }
  std::vector<std::string> args{"check"};
  // Words before "--" name program files, as "prog" does in the tests further down, and those
  // after it are the host's own arguments. Without the separator an argument such as F:30 would
  // not be tried as an argument at all.
  if (!c.args.empty()) args.push_back("--");
  args.insert(args.end(), c.args.begin(), c.args.end());
  Km5Run run = km5(args, c.env);
  EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
  for (const auto& e : c.entries) {
    EXPECT_TRUE(has_entry(run.out, e.where, e.text, e.fate))
        << c.what << ": no entry " << e.where << " " << e.text << " ... " << e.fate << "\n" << run.out;
  }
  // "{dir}" in a header stands for the folder, as a missing file's full name shows it.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  // Each header is taken by value because the placeholder is replaced in the copy; the case itself
  // is const.
  for (std::string h : c.headers) {
    // Only the first "{dir}" is replaced, and 5 is its length. A header needs no more than one.
    if (std::size_t at = h.find("{dir}"); at != std::string::npos) h.replace(at, 5, folder);
    // The newlines on both sides make this a match of a whole line, unlike the fates, which match
    // by their end. A header therefore has to be given in full and cannot be the first line of the
    // output.
    EXPECT_NE(run.out.find("\n" + h + "\n"), std::string::npos) << c.what << ": no line " << h << "\n" << run.out;
  }
}

// Sends a user without an entry of their own, or a run without a user id, to C.CFG. Cases that put
// entries into C.CFG need this log, since nothing else in them names that file.
const std::string kDefaultLog = dos_lines({"DEFAULT=C.CFG"});

// Positions count from 1 within the value or argument: in "//X:2;F:2" the slashes are 1 and 2, X
// is 3 and F is 7. In the row of paths, "SWAPPATH:" is 9 characters and the path 32, so the
// semicolon is 42 and TEMPPATH starts at 43. Numbers past 65535 are taken modulo 65536: 70000
// gives 4464 and 99999 gives 34463. Being overridden, or only marking a slot, leaves the status 0;
// an entry that is unknown, duplicate, cut or read otherwise by the host makes it 1.
TEST(Km5Check, EachFateOfAnEntry) {
  // One case a row, as the report lines them up.
  // clang-format off
  const Case cases[] = {
      {"applied", {}, {"DIREVA=F:40"}, {},
       {{"position 1", "F:40", "applied to slot 14 (F)"}}, {"variable DIREVA: named by EVAR"}, 0},
      {"overridden", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"F=20"})}}, {"DIREVA=F:40"}, {},
       {{"line 1", "F=20", "overridden later by variable DIREVA"}}, {}, 0},
      {"overridden by an argument", {}, {"DIREVA=X:3;F:40"}, {"//F:50"},
       {{"position 5", "F:40", "overridden later by argument 1"},
        {"position 3", "F:50", "applied to slot 14 (F)"}}, {"argument 1 //F:50: read"}, 0},
      {"not a slot name", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"X=1", "SWAPATH=C:\\TMP"})}}, {}, {},
       {{"line 2", "SWAPATH=C:\\TMP", "not a slot name (nearest: SWAPPATH)"}}, {}, 1},
      {"switch value unusable", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"NOIDLE=YES"})}}, {}, {},
       {{"line 1", "NOIDLE=YES", "unusable for slot 4 (NOIDLE): a switch takes ON, OFF or nothing; \"YES\" leaves it as it was"}}, {}, 1},
      {"OFF before ; in the variable", {}, {"DIREVA=NOIDLE:OFF;F:20"}, {},
       {{"position 1", "NOIDLE:OFF", "the switch stays as it was"}}, {}, 1},
      {"number with letters", {}, {"DIREVA=F:2O"}, {},
       {{"position 1", "F:2O", "applied to slot 14 (F): \"2O\" is not a number: the host reads 2"}},
       {"summary: 4 sources, 5 entries: 5 applied, 0 overridden, 0 passed over; 1 number the host reads otherwise"}, 1},
      {"digits after a letter", {}, {"DIREVA=F:4x0"}, {},
       {{"position 1", "F:4x0", "applied to slot 14 (F): \"4X0\" is not a number: the host reads 4"}}, {}, 1},
      {"a number slot given no number holds the text", {}, {}, {"//E:XYZ"},
       {{"position 3", "E:XYZ", "applied to slot 13 (E): \"XYZ\" is not a number: the host reads 0"}}, {}, 1},
      {"a number over a branded one: the later text is what the slot holds", {}, {"DIREVA=F:ABC"}, {"//F:7"},
       {{"position 1", "F:ABC", "overridden later by argument 1"}, {"position 3", "F:7", "applied to slot 14 (F)"}}, {}, 0},
      {"a cut number the host reads otherwise", {}, {"DIREVA=SWAPK:99999X"}, {},
       {{"position 1", "SWAPK:99999X", "kept \"99999\": above 65535: the host reads 34463"}}, {}, 1},
      {"number past 16 bits", {}, {"DIREVA=SWAPK:70000"}, {},
       {{"position 1", "SWAPK:70000", "applied to slot 11 (SWAPK): above 65535: the host reads 4464"}}, {}, 1},
      {"\"F = 20\" gives \"=\"", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"F = 20"})}}, {}, {},
       {{"line 1", "F = 20", "applied to slot 14 (F): \"=\" is not a number: the host reads 0"}}, {}, 1},
      {"cut", {}, {"DIREVA=F:12345"}, {},
       {{"position 1", "F:12345", "cut to the cell's capacity: slot 14 (F) kept \"1234\""}}, {}, 1},
      {"duplicate in a file", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"F=20", "f=40"})}}, {}, {},
       {{"line 1", "F=20", "applied to slot 14 (F)"},
        {"line 2", "f=40", "duplicate: line 1 won (the first entry for a keyword wins)"}}, {}, 1},
      {"duplicate across arguments", {}, {}, {"//F:1", "//X:2;F:2"},
       {{"position 7", "F:2", "duplicate: argument 1 position 3 won (the first entry for a keyword wins)"}}, {}, 1},
      {"not allowed", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"CFGFILE=X.CFG", "LOGFILE=O.LOG", "SERIAL=1"})}},
       {"DIREVA=EVAR:OTHER"}, {},
       {{"line 1", "CFGFILE=X.CFG", "not allowed from this source: a configuration file never sets CFGFILE"},
        {"line 2", "LOGFILE=O.LOG", "only the configuration file named by the branded CFGFILE sets LOGFILE"},
        {"line 3", "SERIAL=1", "not allowed from this source: only branding sets SERIAL"},
        {"position 1", "EVAR:OTHER", "the variable and the arguments never set EVAR"}}, {}, 1},
      {"only marked set: the last to set the slot, with the text it keeps", {}, {"DIREVA=DIREVA:abc"}, {},
       {{"position 1", "DIREVA:abc", "applied to slot 24 (DIREVA): a user keyword takes its text from configuration files only: the slot is only marked set; its text is \"DIREVA\" as branded; \"abc\" is not taken"},
        {"slot 24", "DIREVA=DIREVA", "overridden later by variable DIREVA: that entry only marks the slot set, which keeps this text"}}, {}, 0},
      {"keyword before ; in an argument", {}, {}, {"//NOIDLE;F:3"},
       {{"position 3", "NOIDLE", "outside the variable such an entry is never found (write \"NOIDLE ;\")"}}, {}, 1},
      {"not searched: DEFAULT after the user's own file",
       {{"USER.LOG", dos_lines({"CLERK=CLERK.CFG", "DEFAULT=C.CFG", "BOB=B.CFG", "CLREK=B.CFG"})}, {"CLERK.CFG", dos_lines({"F=30"})}},
       {"USER= clerk"}, {},
       {{"line 1", "CLERK=CLERK.CFG", "applied to slot 23 (CFGFILE): chooses the configuration file of CLERK"},
        {"line 4", "CLREK=B.CFG", "passed by: not the entry of CLERK, though close to it"},
        {"line 2", "DEFAULT=C.CFG", "not searched: CLERK's own entry chose a file that opened"},
        {"line 3", "BOB=B.CFG", "passed by: not the entry of CLERK"}},
       {"user log USER.LOG: read, 4 lines; user id CLERK (variable USER)",
        "configuration file CLERK.CFG: chosen by the user's entry in the user log: read, 1 line"}, 0},
      {"a line that ends in LF alone", {{"USER.LOG", kDefaultLog}, {"C.CFG", "NOIDLE\nF=1\r\n"}}, {}, {},
       {{"line 1", "NOIDLE\\x0AF=1", "a line ends in LF alone, which does not end an entry: lines must end in CR LF"}}, {}, 1},
      {"the variable only marks a user keyword set, with no value", {}, {"DIREVA=DIREVA"}, {},
       {{"position 1", "DIREVA", "applied to slot 24 (DIREVA): a user keyword takes its text from configuration files only: the slot is only marked set; its text is \"DIREVA\" as branded"},
        {"slot 24", "DIREVA=DIREVA", "overridden later by variable DIREVA: that entry only marks the slot set, which keeps this text"}}, {}, 0},
      {"a later file only marks EVAR set", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"EVAR=OTHER"})}}, {}, {},
       {{"line 1", "EVAR=OTHER", "applied to slot 17 (EVAR): only branding writes this slot's text: the slot is only marked set; its text is \"DIREVA\" as branded; \"OTHER\" is not taken"},
        {"slot 17", "EVAR=DIREVA", "overridden later by C.CFG line 1: that entry only marks the slot set, which keeps this text"}}, {}, 0},
      {"a text overridden by a mark keeps its text", {{"USER.LOG", kDefaultLog}, {"C.CFG", dos_lines({"DIREVA=abc"})}}, {"DIREVA=DIREVA:x"}, {},
       {{"line 1", "DIREVA=abc", "overridden later by variable DIREVA: that entry only marks the slot set, which keeps this text"},
        {"position 1", "DIREVA:x", "the slot is only marked set; its text is \"ABC\" from C.CFG line 1; \"x\" is not taken"}}, {}, 0},
      {"the id DEFAULT: its one line is never overridden by itself", {{"USER.LOG", dos_lines({"DEFAULT=NONE.CFG"})}}, {"USER=default"}, {},
       {{"line 1", "DEFAULT=NONE.CFG", "applied to slot 23 (CFGFILE): chooses the configuration file of DEFAULT; the file it names could not be read, so CFGFILE is left not set"}}, {}, 1},
      {"the line of the keyword, when a comment runs over a lone LF",
       {{"USER.LOG", kDefaultLog}, {"C.CFG", "X=1\r\nTEMPPATH=#c\nZ\r\nF=1\r\nF=2\r\n"}}, {}, {},
       {{"line 2", "TEMPPATH=", "applied to slot 20 (TEMPPATH)"},
        {"line 5", "F=2", "duplicate: line 4 won (the first entry for a keyword wins)"}}, {}, 1},
      {"SWAPK at 65,535", {}, {"DIREVA=SWAPK:65535"}, {}, {{"position 1", "SWAPK:65535", "applied to slot 11 (SWAPK)"}}, {}, 0},
      {"SWAPK at 65,536", {}, {"DIREVA=SWAPK:65536"}, {},
       {{"position 1", "SWAPK:65536", "applied to slot 11 (SWAPK): above 65535: the host reads 0"}}, {}, 1},
      {"a number that fills its cell", {}, {"DIREVA=F:1234;X:12345"}, {},
       {{"position 1", "F:1234", "applied to slot 14 (F)"},
        {"position 8", "X:12345", "cut to the cell's capacity: slot 15 (X) kept \"1234\""}}, {}, 1},
      {"a path that fills its cell", {}, {"DIREVA=SWAPPATH:C:\\" + std::string(29, 'A') + ";TEMPPATH:C:\\" + std::string(30, 'B')}, {},
       {{"position 1", "SWAPPATH:C:\\" + std::string(29, 'A'), "applied to slot 19 (SWAPPATH)"},
        {"position 43", "TEMPPATH:C:\\" + std::string(30, 'B'), "kept \"C:\\" + std::string(29, 'B') + "\""}}, {}, 1},
      {"a one-letter slip", {}, {}, {"//FF:2;G:1"},
       {{"position 3", "FF:2", "not a slot name (nearest: F)"}, {"position 8", "G:1", "not a slot name"}}, {}, 1},
      {"a value that keeps its spaces", {}, {"DIREVA=SWAPPATH:A B  "}, {},
       {{"position 1", "SWAPPATH:A B", "applied to slot 19 (SWAPPATH)"}}, {}, 0},
  };
  // clang-format on
  for (const auto& c : cases) check(c);
}

// These rows are about the header line of each source, so most name few entries or none. A file
// that somebody named and that cannot be read gives status 1, while a missing user id gives 0,
// because the DEFAULT entry serves in its place. With USER=bob both files are tried in turn, BOB's
// and then DEFAULT's, and each gets its own header. In the row on line endings, "F=1", "X=2" and
// "E" make the three lines.
TEST(Km5Check, EachFateOfASource) {
  // One byte more than the 65,504 that are read, which is the smallest file to be refused.
  std::string big(65505, ' ');
  // One case a row, as the report lines them up.
  // clang-format off
  const Case cases[] = {
      {"user log a directory", {{"USER.LOG/", ""}}, {}, {}, {}, {"user log USER.LOG: a directory, not a file"}, 1},
      {"no user id", {{"USER.LOG", kDefaultLog}, {"C.CFG", ""}}, {}, {},
       {{"line 1", "DEFAULT=C.CFG", "applied to slot 23 (CFGFILE): the DEFAULT entry, used because no user id"}},
       {"user log USER.LOG: read, 1 line; no user id: the variable USER is not set"}, 0},
      {"user id of blanks", {{"USER.LOG", kDefaultLog}, {"C.CFG", ""}}, {"USER= \t "}, {}, {},
       {"user log USER.LOG: read, 1 line; no user id: the variable USER holds only blanks"}, 0},
      {"user not in the log, user's file missing, DEFAULT missing",
       {{"USER.LOG", dos_lines({"BOB=NOPE.CFG", "DEFAULT=GONE.CFG"})}}, {"USER=bob"}, {},
       {{"line 1", "BOB=NOPE.CFG", "overridden later by user log USER.LOG line 2: chooses the configuration file of BOB"},
        {"line 2", "DEFAULT=GONE.CFG", "the file it names could not be read, so CFGFILE is left not set"}},
       {"configuration file NOPE.CFG: chosen by the user's entry in the user log: missing (no {dir}/NOPE.CFG)",
        "configuration file GONE.CFG: chosen by the user log's DEFAULT entry: missing (no {dir}/GONE.CFG)"}, 1},
      {"user not in the log", {{"USER.LOG", kDefaultLog}, {"C.CFG", ""}}, {"USER=ann"}, {},
       {{"line 1", "DEFAULT=C.CFG", "the DEFAULT entry, used because ANN has no entry"}}, {}, 0},
      {"file over 65,504 bytes", {{"BIG.CFG", big}}, {"DIREVA=CFGFILE:big.cfg"}, {},
       {{"position 1", "CFGFILE:big.cfg", "applied to slot 23 (CFGFILE): the file it names could not be read, so CFGFILE is left not set"}},
       {"configuration file BIG.CFG: named by CFGFILE in the variable: 65505 bytes, over the 65,504 that are read: refused whole"}, 1},
      {"file named by an argument missing", {}, {}, {"//CFGFILE:gone.cfg"}, {},
       {"configuration file GONE.CFG: named by a //CFGFILE argument: missing (no {dir}/GONE.CFG)"}, 1},
      {"a missing file named from the root", {}, {"DIREVA=CFGFILE:/nonexistent/X.CFG"}, {}, {},
       {"configuration file /NONEXISTENT/X.CFG: named by CFGFILE in the variable: missing (no /NONEXISTENT/X.CFG)"}, 1},
      {"lines by every ending: a lone CR and one byte end the file",
       {{"USER.LOG", kDefaultLog}, {"C.CFG", "F=1\r\nX=2\rE"}}, {}, {}, {},
       {"configuration file C.CFG: chosen by the user log's DEFAULT entry: read, 3 lines"}, 0},
      {"variable not set, argument that is not a setting", {}, {}, {"F:30"}, {},
       {"variable DIREVA: not set", "argument 1 F:30: not a settings argument: only those that begin with \"//\" are",
        "configuration file: named by the branded CFGFILE: CFGFILE is not set"}, 0},
  };
  // clang-format on
  for (const auto& c : cases) check(c);
}

// Real slips of the slot names and of the shipped user keyword get the name meant; words that
// are no slip of any name get none.
TEST(Km5Check, NearestNameForMisspeltKeywords) {
  // Each slip is one edit away from its name: two neighbouring letters swapped, as in NOIDEL, one
  // letter left out, as in SWAPATH, or, for FF, one letter doubled.
  const std::pair<const char*, const char*> slips[] = {
      {"SWAPATH", "SWAPPATH"}, {"NOIDEL", "NOIDLE"},  {"SWPAK", "SWAPK"},     {"BADCAHCE", "BADCACHE"},
      {"TEMPATH", "TEMPPATH"}, {"CGACRUS", "CGACURS"}, {"SQAUWK", "SQUAWK"}, {"DYFN", "DYNF"},
      {"NOALRET", "NOALERT"}, {"STDER", "STDERR"},  {"INOF", "INFO"},
      {"SWAPTRCE", "SWAPTRACE"}, {"DIRVEA", "DIREVA"}, {"DIREV", "DIREVA"}, {"FF", "F"},
      {"LOGFLIE", "LOGFILE"},
  };
  // XSGE is as near XSAFE as the hint distance allows, G one edit from E, F, U and X.
  const char* no_slip[] = {"FILES", "G", "COLOR", "USERNAME", "XSGE"};
  // The order matters here: the slips go in first and the other words after them, because the
  // checks below find each word again by its line number alone.
  std::vector<std::string> lines;
  for (const auto& [slip, meant] : slips) lines.push_back(std::string(slip) + "=1");
  for (const char* word : no_slip) lines.push_back(std::string(word) + "=1");
  testing_support::TempDir dir;
  dir.write("USER.LOG", kDefaultLog);
  dir.write("C.CFG", dos_lines(lines));
  Km5Run run = km5({"check"}, {});
  int line = 1;
  for (const auto& [slip, meant] : slips) {
    std::string fate = "not a slot name (nearest: " + std::string(meant) + ")";
    EXPECT_TRUE(has_entry(run.out, "line " + std::to_string(line++), std::string(slip) + "=1", fate)) << slip << run.out;
  }
  // Here the end of the line carries the proof. A hint would follow the words "not a slot name" in
  // brackets, so has_entry finds these lines only if no name was suggested.
  for (const char* word : no_slip) {
    EXPECT_TRUE(has_entry(run.out, "line " + std::to_string(line++), std::string(word) + "=1", "not a slot name")) << word << run.out;
  }
}

// Status 64 marks a wrong command line, apart from the 0 and 1 that tell about settings. One call
// misspells an option, the other leaves --files-from without its value. No file A exists in the
// directory, yet the answer is 64, so the command line is judged before the file is missed.
TEST(Km5Check, UsageErrors) {
  testing_support::TempDir dir;
  EXPECT_EQ(km5({"check", "--jsno"}, {}).status, 64);
  EXPECT_EQ(km5({"check", "A", "--files-from"}, {}).status, 64);
}

// The JSON document parses, and holds the same account: a file's bytes that are not UTF-8 come
// as null with their hex beside them.
TEST(Km5Check, JsonIsOneDocumentWithTheSameAccount) {
  // Every kind of source gets an entry and the fates differ, so the script can test them together:
  // SWAPATH is no slot, F=20 is overridden by the argument and NOIDLE:YES is unusable.
  testing_support::TempDir dir;
  dir.write("USER.LOG", kDefaultLog);
  // The byte FF occurs nowhere in valid UTF-8, so this entry cannot be given as a JSON string. The
  // script expects its text as null and the hex 53 57 41 50 41 54 48 3D FF, which is "SWAPATH="
  // and that byte.
  dir.write("C.CFG", dos_lines({"SWAPATH=\xFF", "F=20"}));
  Km5Run run = km5({"check", "--json", "--", "//F:30"}, {"DIREVA=NOIDLE:YES"});
  EXPECT_EQ(run.status, 1);
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before Python opens it. The same holds for the script written below.
  std::ofstream("check.json") << run.out;
  // clang-format off
  const char* script =
      "import json\n"
      "d = json.load(open('check.json'))\n"
      "src = {(s['source'], s.get('name')): s for s in d['sources']}\n"
      "c = src[('config', 'C.CFG')]\n"
      "assert c['role'] == 'default' and c['status'] == 'read' and c['lines'] == 2, c\n"
      "e = c['entries']\n"
      "assert e[0]['fate'] == 'not_a_slot' and e[0]['nearest'] == 'SWAPPATH' and e[0]['text'] is None, e[0]\n"
      "assert e[0]['text_hex'] == '535741504154483DFF', e[0]\n"
      "assert e[1] == {'line': 2, 'text': 'F=20', 'keyword': 'F', 'fate': 'overridden', 'slot': 14,\n"
      "                'slot_name': 'F', 'by': 'argument 1'}, e[1]\n"
      "v = src[('variable', 'DIREVA')]['entries'][0]\n"
      "assert v['position'] == 1 and v['fate'] == 'unusable' and v['slot'] == 4, v\n"
      "assert d['summary'] == {'sources': 6, 'entries': 9, 'applied': 6, 'overridden': 1,\n"
      "                        'passed_over': 2, 'not_needed': 0, 'files_passed_over': 0,\n"
      "                        'files_not_read': 0, 'read_otherwise': 0}, d['summary']\n"
      "assert d['status'] == 1 and d['block'] == 'km5'\n";
  // clang-format on
  std::ofstream("check.py") << script;
  // A failed assert ends Python with a status other than 0 and prints the part at fault to
  // standard error. The nine entries of the summary are four branded ones, one of the user log,
  // two of C.CFG, one of the variable and one argument; by fate they are 6 applied, 1 overridden
  // and 2 passed over.
  EXPECT_EQ(std::system("python3 check.py"), 0) << run.out;
  // One document on one line, for one file as for each of a list.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
}

// The user log a program ships with names a file that nobody chose: its absence is no fault.
// A user log somebody branded that is missing is, and says where it was looked for.
TEST(Km5Check, AbsentShippedUserLogIsNoFault) {
  // No USER.LOG is written here, unlike in the tests that go through check, which adds an empty
  // one.
  testing_support::TempDir dir;
  // The report gives the full name of a missing file with links resolved, so the expected text is
  // built from the canonical path too.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  Km5Run shipped = km5({"check"}, {});
  EXPECT_EQ(shipped.status, 0) << shipped.out;
  EXPECT_NE(shipped.out.find("\nuser log USER.LOG: missing (no " + folder +
                             "/USER.LOG), the shipped "
                             "LOGFILE, which nobody branded: no user log is read\n"),
            std::string::npos)
      << shipped.out;
  // The summary adds a count of files not read only when there is one, as the branded case below
  // shows; here these words must not turn up anywhere.
  EXPECT_EQ(shipped.out.find("not read"), std::string::npos) << shipped.out;
  Km5Run json = km5({"check", "--json"}, {});
  EXPECT_NE(json.out.find("\"status\": \"missing\", \"detail\""), std::string::npos) << json.out;
  // "named" set to false is how a reader of the JSON tells the shipped log, which may be absent,
  // from one that somebody chose.
  EXPECT_NE(json.out.find("\"tried\": \"" + folder + "/USER.LOG\", \"named\": false"),
            std::string::npos)
      << json.out;

  // Branding writes into the program file, so it is done on a copy; the KM5_EXE that all the tests
  // share stays as built.
  std::filesystem::copy_file(KM5_EXE, "prog");
  // An ASSERT, because the run below would only repeat the shipped case if the new LOGFILE had not
  // been stored.
  ASSERT_EQ(km5({"brand", "prog", "LOGFILE=OTHER.LOG"}, {}).status, 0);
  Km5Run named = km5({"check", "prog"}, {});
  EXPECT_EQ(named.status, 1) << named.out;
  EXPECT_NE(named.out.find("\nuser log OTHER.LOG: missing (no " + folder + "/OTHER.LOG)\n"),
            std::string::npos)
      << named.out;
  EXPECT_NE(named.out.find("; 1 file not read\n"), std::string::npos) << named.out;
}

}  // namespace

namespace {

// The block stored in FILE: its branded values, and the file its branded CFGFILE names, which
// alone may set LOGFILE and USERID.
TEST(Km5Check, BlockOfAFileAndItsFirstFile) {
  // The chain under test has three links: the block in prog names A.CFG, A.CFG sets LOGFILE, and
  // that decides which user log is read. Each step has to be taken before the next file is known.
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, dir.path() / "prog");
  // The name is given in small letters but stored and reported as A.CFG, which is why the file
  // below is written in capitals.
  ASSERT_EQ(km5({"brand", "prog", "CFGFILE=a.cfg", "F=30"}, {}).status, 0);
  dir.write("A.CFG", dos_lines({"LOGFILE=O.LOG", "USERID=X", "F=40;X=2"}));
  // This log has to exist. LOGFILE=O.LOG is somebody's choice, so its absence would count as a
  // fault and the status would no longer be 0.
  dir.write("O.LOG", "");
  Km5Run run = km5({"check", "prog"}, {});
  EXPECT_EQ(run.status, 0) << run.out;
  const Case::Entry expected[] = {
      {"slot 14", "F=30", "overridden later by A.CFG line 3"},
      {"slot 23", "CFGFILE=A.CFG", "applied to slot 23 (CFGFILE)"},
      {"line 1", "LOGFILE=O.LOG", "applied to slot 22 (LOGFILE)"},
      {"line 2", "USERID=X", "only branding writes this slot's text: the slot is only marked set; its text is \"USER\" as branded; \"X\" is not taken"},
      {"line 3", "F=40", "applied to slot 14 (F)"},
      {"line 3", "X=2", "applied to slot 15 (X)"},
  };
  // F appears twice among these, once as the branded 30 that loses and once as the 40 that wins,
  // so both ends of one override are checked.
  for (const auto& e : expected) {
    EXPECT_TRUE(has_entry(run.out, e.where, e.text, e.fate)) << e.where << " " << e.text << "\n" << run.out;
  }
  EXPECT_NE(run.out.find("\nconfiguration file A.CFG: named by the branded CFGFILE: read, 3 lines\n"),
            std::string::npos) << run.out;
  // Shows that the log read is the one A.CFG names and not the shipped USER.LOG. The text stops
  // after the semicolon because the part on the user id follows there.
  EXPECT_NE(run.out.find("\nuser log O.LOG: read, 0 lines; "), std::string::npos) << run.out;
}

}  // namespace

namespace {

// A FIFO named as the user log or as a configuration file is passed over at once, and said so.
TEST(Km5Check, SpecialFilesAreNotRegularFiles) {
  testing_support::TempDir dir;
  // Opening a FIFO to read normally waits until some process opens it to write. Nobody does here,
  // so a check that simply opened the file would hang instead of failing.
  ASSERT_EQ(::mkfifo("USER.LOG", 0644), 0);
  ASSERT_EQ(::mkfifo("F.CFG", 0644), 0);
  // The argument names f.cfg and the FIFO is F.CFG: names from an argument are put in capitals
  // before the file is looked for.
  Km5Run run = km5({"check", "--", "//CFGFILE:f.cfg"}, {});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\nuser log USER.LOG: not a regular file\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nconfiguration file F.CFG: named by a //CFGFILE argument: not a regular file\n"),
            std::string::npos) << run.out;
}

}  // namespace

namespace {

// km5 check and km5 query --explain tell the same story: the source --explain names for a slot
// holds the entry km5 check calls applied (or cut, or unusable) there, and a slot --explain
// calls branded has no entry applied from any source.
const char* const kAgreeScript = R"(
import json
d = json.load(open('check.json'))
final = ('applied', 'cut', 'unusable')
def entries(kind, name=None, number=None):
    for s in d['sources']:
        if s['source'] == kind and (name is None or s.get('name') == name) and (number is None or s.get('number') == number):
            yield from s['entries']
for line in open('explain.txt'):
    f = line.rstrip('\n').split('\t')
    if f[0] == 'host':
        continue
    slot, source = int(f[0]), f[3]
    kind, _, rest = source.partition(':')
    if kind == 'branded':
        hits = [e for s in d['sources'] if s['source'] != 'branded' for e in s['entries']
                if e.get('slot') == slot and e['fate'] in ('applied', 'cut')]
        assert not hits, (line, hits)
        continue
    if kind in ('cfg', 'log'):
        name, _, at = rest.rpartition(':')
        pool = entries('config' if kind == 'cfg' else 'user_log', name)
        hits = [e for e in pool if e.get('line') == int(at) and e.get('slot') == slot and e['fate'] in final]
    elif kind == 'env':
        hits = [e for e in entries('variable', rest) if e.get('slot') == slot and e['fate'] in final]
    else:
        hits = [e for e in entries('argument', number=int(rest)) if e.get('slot') == slot and e['fate'] in final]
    assert len(hits) == 1, (line, hits)
)";

// Runs both commands with the same environment and arguments and leaves the comparison to the
// script. There a source such as "cfg:C.CFG:6" is split at its last colon into file and line, and
// exactly one entry at that place must hold the slot. For a slot called branded, no other source
// may have an applied or cut entry. Lines that begin with "host" are skipped.
bool agree(const std::vector<std::string>& env, const std::vector<std::string>& args) {
  std::vector<std::string> query{"query", "--explain", "--"}, check{"check", "--json", "--"};
  query.insert(query.end(), args.begin(), args.end());
  check.insert(check.end(), args.begin(), args.end());
  // The three files have fixed names in the current directory, so the caller must have a TempDir
  // alive; each call overwrites what the last one left.
  std::ofstream("explain.txt") << km5(query, env).out;
  std::ofstream("check.json") << km5(check, env).out;
  std::ofstream("agree.py") << kAgreeScript;
  // False covers every way to fail, whether a command gave no usable output or an assert did not
  // hold. The script's message on standard error names the line and its hits.
  return std::system("python3 agree.py") == 0;
}

TEST(Km5Check, AgreesWithQueryExplain) {
  testing_support::TempDir dir;
  // The user's entry comes twice, and the first names a file that does not exist. The DEFAULT line
  // has a blank in place of "=".
  dir.write("USER.LOG", dos_lines({"# users", "BOB=NOPE.CFG", "DEFAULT C.CFG", "BOB=X.CFG"}));
  // One file with most of the ways an entry can go wrong: F set twice, a misspelt keyword, a
  // number too long for its cell, a switch given YES, and a letter O within a number.
  dir.write("C.CFG", dos_lines({"# defaults", "F=10 # files", "X=1;E=3", "NOIDLE", "SWAPATH=C:\\TMP",
                                "F=30", "SWAPK=123456", "NOALERT=YES", "DYNF=4O", "TEMPPATH=c:\\a\\b"}));
  dir.write("S.CFG", dos_lines({"XSEG=6", "E=5", "STDERR=1"}));
  // F is set in C.CFG, in the variable and by two arguments, and CFGFILE in the variable brings in
  // S.CFG as a further file, so the two commands must agree on the order of all these sources as
  // well as on each entry.
  EXPECT_TRUE(agree({"USER=bob", "DIREVA=CFGFILE:s.cfg;E:4;NOIDLE:OFF;F:2;DIREVA:abc;xseg:7"},
                    {"//F:30", "//swapk:40000", "//F:31", "//STDERR:2;cgacurs"}));
}

// The same on scenarios drawn at random from entries that meet each other in every way.
TEST(Km5Check, AgreesWithQueryExplainOnRandomScenarios) {
  // The lists share a few slots on purpose: F, X, E and NOIDLE turn up in more than one of them,
  // so sources often compete for a slot. The empty string and the comment are lines that hold no
  // entry.
  const char* const kLines[] = {"F=1", "f 2", "X=3", "NOIDLE", "NOIDLE OFF", "NOIDLE=YES", "SWAPK=123456",
                                "CFGFILE=B.CFG", "LOGFILE=B.LOG", "USERID=X", "DIREVA=V", "E=4;X=5",
                                "SWAPATH=C:\\", "TEMPPATH=C:\\T", "F", "# c", ""};
  const char* const kVariable[] = {"F:7", "CFGFILE:b.cfg", "NOIDLE", "NOIDLE:OFF", "E:9", "DIREVA:Q", "x:1", "SWAPK:99"};
  const char* const kArgs[] = {"//F:8", "//CFGFILE:c.cfg", "//NOIDLE:OFF", "//X:2;E:3", "//CGACURS", "plain"};
  // A fixed seed gives the same scenarios on each run with the same standard library, so a
  // scenario that fails can be run again. Adding a draw anywhere, or changing the length of a
  // list, changes all the draws after it.
  std::mt19937 rng(1408);
  // The distribution includes both its bounds, hence size minus 1. Taking the list by reference
  // keeps it an array, whose size std::size can tell.
  auto pick = [&](auto& list) { return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)]; };
  for (int n = 0; n < 20; ++n) {
    testing_support::TempDir dir;
    for (const char* file : {"A.CFG", "B.CFG", "C.CFG", "B.LOG"}) {
      std::vector<std::string> lines;
      // The number of lines is drawn once, when the loop starts. It may be 0, which leaves an
      // empty file.
      for (int i = std::uniform_int_distribution<int>(0, 6)(rng); i > 0; --i) lines.push_back(pick(kLines));
      dir.write(file, dos_lines(lines));
    }
    // The two remainders go through all six pairings every six rounds. For n = 0 the user bob has
    // no entry and DEFAULT names a file that does not exist; for n = 1 he has an entry and the
    // DEFAULT file exists.
    dir.write("USER.LOG", dos_lines({n % 3 ? "BOB=A.CFG" : "ANN=A.CFG", n % 2 ? "DEFAULT=B.CFG" : "DEFAULT=NONE.CFG"}));
    std::string variable = "DIREVA=";
    // Every entry gets a semicolon after it, the last one too, so NOIDLE:OFF is always followed by
    // one. With no entries drawn the variable is set but empty.
    for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) variable += std::string(pick(kVariable)) + ";";
    std::vector<std::string> args;
    for (int i = std::uniform_int_distribution<int>(0, 3)(rng); i > 0; --i) args.push_back(pick(kArgs));
    EXPECT_TRUE(agree({"USER=bob", variable}, args)) << "scenario " << n;
  }
}

}  // namespace

namespace {

// A hand-made block may give a user keyword the name of a fixed slot: the entry fills both
// slots, and the report says so against each.
TEST(Km5Check, AnEntryForTwoSlotsIsReportedAgainstBoth) {
  testing_support::TempDir dir;
  // The block is changed as raw bytes because what is wanted is a block with one name in two
  // slots, which is set up here without going through the brand command.
  std::string exe = testing_support::read_file(KM5_EXE);
  // The offsets in kSlots count from the end of the marker, so its size is added to where it was
  // found. The marker's text is joined at run time and does not stand whole in this source.
  std::size_t body = exe.find(std::string("KM5REF") + "DATA 5.2") + km5::kMarkerSize;
  // Copies exactly 10 bytes, the letter and nine blanks, so the name fills its field; the null
  // that ends the literal is not copied.
  std::memcpy(&exe[body + km5::kSlots[km5::UDK2].name_at], "F         ", 10);
  dir.write("prog", exe);
  dir.write("USER.LOG", "");
  Km5Run run = km5({"check", "prog", "--", "//F:40"}, {});
  // Marking slot 25 without giving it a text is no fault, so the status stays 0 though "40" is not
  // taken there.
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(has_entry(run.out, "position 3", "F:40", "applied to slot 14 (F)")) << run.out;
  EXPECT_TRUE(has_entry(run.out, "position 3", "F:40",
                        "applied to slot 25 (F): a user keyword takes its text from configuration files only: "
                        "the slot is only marked set; it holds no text; \"40\" is not taken")) << run.out;
}

// A file written with LF line ends is read as the resolution reads it: one entry, passed over,
// with the way to convert it.
TEST(Km5Check, AFileOfLfLinesIsOneEntry) {
  testing_support::TempDir dir;
  dir.write("USER.LOG", kDefaultLog);
  // No CR occurs in the file, so no entry ends before the file does. F gets all that follows its
  // "=", and its cell keeps the first four bytes: 1, the line feed, X and "=". That is the kept
  // text expected below.
  dir.write("C.CFG", "F=1\nX=2\nNOIDLE\n");
  Km5Run run = km5({"check"}, {});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("configuration file C.CFG: chosen by the user log's DEFAULT entry: read, 3 lines ending "
                         "in LF alone, which ends no line for the resolution: it reads 1 entry; give the lines CR LF "
                         "ends (unix2dos C.CFG, or sed -i 's/$/\\r/' C.CFG)\n"),
            std::string::npos) << run.out;
  // The report writes each line feed as the four characters \x0A, so the entry stays on one line
  // of output and has_entry can find it.
  EXPECT_TRUE(has_entry(run.out, "line 1", "F=1\\x0AX=2\\x0ANOIDLE\\x0A",
                        "kept \"1\\x0AX=\": \"1\\x0AX=\" is not a number: the host reads 1")) << run.out;
  // The file counts beside the entries, which add up on their own.
  EXPECT_NE(run.out.find("summary: 5 sources, 6 entries: 5 applied, 0 overridden, 1 passed over; 1 file passed over\n"),
            std::string::npos) << run.out;
  // The same account as JSON: the one entry under passed_over and the file under
  // files_passed_over, each counted by itself.
  Km5Run json = km5({"check", "--json"}, {});
  EXPECT_NE(json.out.find("\"lines\": 3, \"lf_only\": true"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"passed_over\": 1, \"not_needed\": 0, \"files_passed_over\": 1, "
                          "\"files_not_read\": 0, \"read_otherwise\": 0}, "
                          "\"status\": 1"),
            std::string::npos)
      << json.out;
}

}  // namespace
