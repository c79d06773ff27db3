// km5 check and km5 query --explain tell one story: on random scenarios of real files, the
// variable, the user id, "//" arguments and hand-made blocks, the entry check shows as having set
// each slot last is the one --explain names, with its line; the summary, status and JSON agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/options.h"
#include "settings/lookup.h"
#include "settings/refblock.h"
#include "support/check_story.h"
#include "support/fixtures.h"
#include "tools/check/fates.h"
#include "tools/check/record.h"
#include "tools/check/sources.h"
#include "tools/check/text_printer.h"

namespace {

// CFGFILE=B.CFG and LOGFILE=B.LOG name files the random scenarios write, so one settings file can
// lead to another. SWAPK=65535 and 65536 lie on either side of the largest 16-bit number. COLOUR
// and SIZE are the user keywords fresh_block names in variants 1 and 2.
const char* const kLines[] = {
    "F=1", "f 2", "X=3", "NOIDLE", "NOIDLE OFF", "NOIDLE=YES", "SWAPK=65535", "SWAPK=65536", "SWAPK=123456",
    "CFGFILE=B.CFG", "LOGFILE=B.LOG", "USERID=X", "EVAR=OTHER", "SERIAL=1", "DIREVA=V", "DIREVA", "E=4;X=5",
    "SWAPATH=C:\\", "TEMPPATH=C:\\T", "F", "# c", "", "F=#c", "COLOUR", "COLOUR OFF", "SIZE=BIG", "G=1",
    "F;X=1", "  DYNF=4O", "E=XYZ", "F=", "SWAPPATH=C:\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
// No test here writes NONE.CFG, so a user can also be sent to a file that does not exist.
const char* const kLogLines[] = {"BOB=A.CFG", "ANN=B.CFG", "DEFAULT=B.CFG", "DEFAULT=NONE.CFG", "BOB=NONE.CFG",
                                 "BOB", "DEFAULT=A.CFG", "# users", "CLERK=C.CFG"};
const char* const kVariable[] = {"F:7", "CFGFILE:b.cfg", "NOIDLE", "NOIDLE:OFF", "E:9", "DIREVA:Q", "DIREVA",
                                 "x:1", "SWAPK:99", "EVAR:OTHER", "USERID:Y", "SERIAL:2", "COLOUR:ON",
                                 "SIZE:huge", "F:1234", "LOGFILE:x", "E:XYZ", "X:9Q"};
// "plain" has no "//". "//X:2;E:3" and "//F;X:4" carry two entries in one argument.
const char* const kArgs[] = {"//F:8", "//CFGFILE:c.cfg", "//NOIDLE:OFF", "//X:2;E:3", "//CGACURS", "plain",
                             "//DIREVA", "//SERIAL:3", "//F;X:4", "//swapk:65536", "//E:XYZ", "//DYNF:"};

// Takes the list by reference so that an array keeps its length for std::size. The list must not
// be empty: size - 1 would wrap round to a huge index.
template <typename List>
const char* pick(std::mt19937& rng, const List& list) {
  return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(rng)];
}

// Lines with CR LF ends mostly, now and then with LF alone or mixed.
std::string file_of(std::mt19937& rng, const std::vector<std::string>& lines) {
  // Of the eight styles, 0 ends every line with LF, 1 gives LF to every second line (indexes 1, 3,
  // 5), and the other six use CR LF throughout. No lines give an empty file.
  int style = std::uniform_int_distribution<int>(0, 7)(rng);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool lf = style == 0 || (style == 1 && i % 2 == 1);
    out += lines[i] + (lf ? "\n" : "\r\n");
  }
  return out;
}

// The shipped block, or one made by hand: CFGFILE branded, a user keyword named F like the fixed
// slot, and two more user keywords, one of them a switch.
void fresh_block(int variant) {
  // The block is shared by all tests in the process, so each variant starts from a reset and
  // inherits nothing from the scenario before.
  km5::reset_block();
  if (variant == 0) return;
  // Copies exactly ten bytes with no terminator, so the names passed in must be padded with blanks
  // to ten characters.
  auto name = [](int slot, const char* ten) {
    std::memcpy(km5::body() + km5::kSlots[slot].name_at, ten, 10);
  };
  km5::set_flag(km5::CFGFILE);
  km5::store_text(km5::CFGFILE, "FIRST.CFG", 9);
  name(km5::UDK2, "COLOUR    ");
  // The byte at cell_at gives the slot's kind; this assignment is what turns COLOUR into a switch.
  km5::body()[km5::kSlots[km5::UDK2].cell_at] = km5::kSwitchUdk;
  name(km5::UDK3, "SIZE      ");
  km5::set_flag(km5::UDK3);
  km5::store_text(km5::UDK3, "SMALL", 5);
  // Only variant 2 has two slots that answer to F, the fixed one and UDK4.
  if (variant == 2) name(km5::UDK4, "F         ");
}

// Two accounts of one and the same resolution: what check tells from the recorded sources, and
// what --explain heard. check_story::disagreement compares them.
struct Resolved {
  check_story::Told report;
  km5tool::Explainer explainer;
};

Resolved resolve(int variant, const std::vector<std::string>& program) {
  fresh_block(variant);
  // Filled before install() runs, so it holds what the block itself carried and nothing that the
  // other sources set. A switch has no text, so only its flag is copied.
  km5tool::Branded branded;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    branded[static_cast<std::size_t>(i)].flag = km5::slot_flag(i);
    if (!km5::slot_is_switch(i)) branded[static_cast<std::size_t>(i)].text = km5tool::shown_text(km5::slot_text(i));
  }
  Resolved run;
  km5tool::Recorder recorder;
  check_story::Tee both(recorder, run.explainer);
  {
    // Must be in place before install(), or the first events are missed. It goes away at the end
    // of this inner block, before the recorded sources are read.
    km5::ScopedObserver watching(both);
    host::set_args(program);
    km5::install();
    // The result is dropped; the call is made here so that it happens while both observers are
    // watching.
    host::option_number("F");
  }
  run.report = check_story::told(branded, recorder.sources(), program);
  return run;
}

// km5 check's recorder takes a file's prepared text from the resolution; an observer in between
// that passes on only the other events leaves it to prepare the text itself. Both ways give the
// same records, for every kind of line end, comment, blank and case.
TEST(CheckStory, LibraryAndRecorderPrepareTheSameTexts) {
  testing_support::TempDir dir;
  dir.write("USER.LOG", "# users\r\nbob=A.CFG\r\n");
  dir.write("A.CFG", "f=1 # one\r\n\tX:2\x1a\rE=3\nNOIDLE\r\r\nCFGFILE=B.CFG\r\n");
  // The empty file is the edge case of the size check below: 0 raw bytes must give 2 bytes of
  // prepared text.
  dir.write("B.CFG", "");
  ::setenv("USER", "bob", 1);
  ::setenv("DIREVA", "F:4;x:5", 1);
  auto recorded = [](bool through_tee) {
    km5::reset_block();
    km5tool::Recorder recorder;
    km5tool::Explainer explainer;
    check_story::Tee both(recorder, explainer);
    {
      // The cast gives both branches the common base type; without it the conditional has no type
      // for a Tee and a Recorder.
      km5::ScopedObserver watching(through_tee ? static_cast<km5::ResolveObserver&>(both) : recorder);
      host::set_args({"prog", "//CFGFILE:B.CFG"});
      km5::install();
      host::option_number("F");
    }
    return recorder.take();
  };
  const std::vector<km5tool::SourceRecord> direct = recorded(false), teed = recorded(true);
  ASSERT_EQ(direct.size(), teed.size());
  int files = 0;
  for (std::size_t i = 0; i < direct.size(); ++i) {
    if (direct[i].kind != km5tool::SourceRecord::kFile) continue;
    ++files;
    EXPECT_EQ(direct[i].text, teed[i].text) << direct[i].name;
    EXPECT_EQ(direct[i].raw, teed[i].raw) << direct[i].name;
    EXPECT_EQ(direct[i].line_starts, teed[i].line_starts) << direct[i].name;
    // Prepared text is two bytes longer than the raw bytes: USER.LOG has 9 + 11 = 20 bytes, so its
    // text has 22.
    EXPECT_EQ(direct[i].text.size(), direct[i].raw.size() + 2) << direct[i].name;
  }
  // As many as the files written above. Without this count, two runs that recorded no file would
  // pass with nothing compared.
  EXPECT_EQ(files, 3);
  ::unsetenv("DIREVA");
  ::unsetenv("USER");
}

// Large files (thousands of entries each, more text than the printer's buffer holds): the account
// tells what --explain tells, and printing it gives a line for each source, entry and the summary.
TEST(CheckStory, LargeFilesTellWhatExplainTells) {
  testing_support::TempDir dir;
  std::mt19937 rng(2412);
  auto large = [&](std::vector<std::string> lines, int style) {
    while (lines.size() < 2500) lines.push_back(pick(rng, kLines));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += lines[i] + (style == 1 && i % 7 == 3 ? "\n" : "\r\n");
    return out;
  };
  std::vector<std::string> log;
  while (log.size() < 2500) log.push_back(pick(rng, kLogLines));
  dir.write("USER.LOG", large(log, 0));
  dir.write("A.CFG", large({}, 0));
  dir.write("B.CFG", large({"F=9"}, 1));
  dir.write("C.CFG", large({}, 0));
  ::setenv("USER", "bob", 1);
  ::setenv("DIREVA", "CFGFILE:B.CFG;F:7;NOIDLE", 1);
  const std::vector<std::string> program{"prog", "//X:2;E:3", "//CFGFILE:C.CFG", "plain"};
  fresh_block(1);
  km5tool::Branded branded;
  km5tool::Recorder recorder;
  km5tool::Explainer explainer;
  {
    check_story::Tee both(recorder, explainer);
    km5::ScopedObserver watching(both);
    host::set_args(program);
    km5::install();
    host::option_number("F");
  }
  const std::vector<km5tool::SourceRecord> records = recorder.take();
  std::size_t large_files = 0;
  for (const auto& r : records) large_files += r.kind == km5tool::SourceRecord::kFile && r.raw.size() >= 16384;
  // USER.LOG and the three CFG files must all have been read and be large; otherwise the
  // comparison below would prove little.
  ASSERT_EQ(large_files, 4u);
  const check_story::Told told = check_story::told(branded, records, program);
  EXPECT_EQ(check_story::disagreement(told, explainer), "");

  char* data = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&data, &size);
  ASSERT_NE(out, nullptr);
  km5tool::TextPrinter printer(out);
  km5tool::tell_account("prog", branded, records, program, printer);
  // open_memstream sets data and size for good only at the close, so the text is read after it.
  // The printer is still alive here, so tell_account must already have made it hand over all its
  // text. The buffer is the caller's to free.
  std::fclose(out);
  const std::string text(data, size);
  std::free(data);
  ASSERT_GT(text.size(), 200000u);
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(lines, told.summary.sources + told.summary.entries + 1);
  // The search starts before the final newline and so finds the one that ends the line before; the
  // nine characters after that open the last line.
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1, 9), "summary: ");
  ::unsetenv("DIREVA");
  ::unsetenv("USER");
}

TEST(CheckStory, CheckTellsWhatExplainTellsOnRandomScenarios) {
  // A fixed seed repeats the same scenarios on each run, so the scenario number in a failure
  // message can be found again.
  std::mt19937 rng(1818);
  int failures = 0;
  for (int n = 0; n < 300 && failures < 5; ++n) {
    testing_support::TempDir dir;
    // Collects the bytes of each file as they are made, for the failure message to show with their
    // line ends escaped.
    std::string description;
    for (const char* file : {"FIRST.CFG", "A.CFG", "B.CFG", "C.CFG", "B.LOG"}) {
      std::vector<std::string> lines;
      for (int i = std::uniform_int_distribution<int>(0, 6)(rng); i > 0; --i) lines.push_back(pick(rng, kLines));
      std::string bytes = file_of(rng, lines);
      dir.write(file, bytes);
      description += std::string(file) + ": " + testing::PrintToString(bytes) + "\n";
    }
    std::vector<std::string> log;
    for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) log.push_back(pick(rng, kLogLines));
    std::string log_bytes = file_of(rng, log);
    dir.write("USER.LOG", log_bytes);
    std::string variable;
    for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) variable += std::string(pick(rng, kVariable)) + ";";
    // Half the time the last ";" is dropped, so "F:7;NOIDLE;" becomes "F:7;NOIDLE" and the last
    // entry is tried with and without its end mark.
    if (!variable.empty() && rng() % 2) variable.pop_back();
    const char* users[] = {"bob", "  bob", "default", "ann", "clerk", ""};
    std::string user = pick(rng, users);
    ::setenv("DIREVA", variable.c_str(), 1);
    // An empty pick means no USER at all, whereas an empty DIREVA is still set, to an empty
    // string.
    user.empty() ? ::unsetenv("USER") : ::setenv("USER", user.c_str(), 1);
    std::vector<std::string> program{"prog"};
    for (int i = std::uniform_int_distribution<int>(0, 3)(rng); i > 0; --i) program.push_back(pick(rng, kArgs));
    // Takes the three blocks in turn, 100 scenarios each when the loop runs to its end.
    int variant = n % 3;
    Resolved run = resolve(variant, program);
    // An empty string means the two accounts agree; otherwise it says where they differ.
    std::string why = check_story::disagreement(run.report, run.explainer);
    if (!why.empty()) {
      ++failures;
      std::string args;
      for (const auto& a : program) args += " " + a;
      ADD_FAILURE() << why << "\nscenario " << n << ", block " << variant << ", DIREVA=" << variable
                    << ", USER=" << user << ", arguments" << args << "\nUSER.LOG: "
                    << testing::PrintToString(log_bytes) << "\n" << description;
    }
  }
  ::unsetenv("DIREVA");
  ::unsetenv("USER");
}

}  // namespace
