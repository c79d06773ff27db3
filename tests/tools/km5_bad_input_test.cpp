// km5 given bad input: missing, odd and damaged files, names that are not UTF-8, pairs it must
// refuse. Each case runs the build's km5 and wants one line on standard error, its exit status,
// nothing on standard output and every file as it was, with no temporary left behind.
#include <gtest/gtest.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "settings/slots.h"
#include "support/bytes.h"
#include "support/fixtures.h"
#include "support/km5.h"

namespace {

namespace fs = std::filesystem;

using Outcome = testing_support::Captured;

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs km5 with exactly these arguments (no shell between), in the current directory, with its
// output in files beside that directory.
Outcome km5(const std::vector<std::string>& args, const fs::path& outputs) {
  testing_support::Program p = testing_support::km5_program(args);
  p.out = (outputs / "out").string();
  p.err = (outputs / "err").string();
  return testing_support::captured(p);
}

// Every entry of a directory with the digest of its bytes ("<dir>" for a directory), which a
// failure prints in place of executables.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    files[e.path().filename().string()] =
        e.is_directory() ? "<dir>" : testing_support::digest(testing_support::read_file(e.path()));
  }
  return files;
}

// A copy of km5 whose first loadable segment has these file offset and size.
std::string with_segment(std::string elf, std::uint64_t offset, std::uint64_t size) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, elf.data(), sizeof eh);
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    char* at = elf.data() + eh.e_phoff + i * sizeof ph;
    std::memcpy(&ph, at, sizeof ph);
    if (ph.p_type != PT_LOAD) continue;
    ph.p_offset = offset;
    ph.p_filesz = size;
    std::memcpy(at, &ph, sizeof ph);
    break;
  }
  return elf;
}

std::string marker() { return std::string("KM5REF") + "DATA 5.2"; }

class Km5BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(work_);
    fs::current_path(work_);
    const std::string exe = testing_support::read_file(KM5_EXE);
    spit("prog", exe);
    fs::permissions("prog", fs::perms(0755));
    fs::create_directory("dir");
    spit("empty", "");
    spit("text", "hello\n");
    spit("mzcut", "MZ\x01");
    spit("mzpages", std::string("MZ\0\0\xff\xff", 6) + std::string(1024, '\0'));
    spit("elfcut", exe.substr(0, 100));
    spit("elfhuge", with_segment(exe, 0, 0xFFFFFFFFFFFFull));
    spit("elfwrap", with_segment(exe, 0xFFFFFFFFFFFFFF00ull, 0x200));
    spit("\xff\xfeprog", exe);
  }
  void TearDown() override { fs::current_path(dir_.path()); }

  Outcome run(const std::vector<std::string>& args) { return km5(args, dir_.path()); }

  testing_support::TempDir dir_;
  fs::path work_ = dir_.path() / "work";
};

TEST_F(Km5BadInput, EachFailureSaysWhyOnOneLineAndChangesNothing) {
  struct FileCase {
    std::string file;
    int status;
    std::string says;
  } files[] = {
      {"missing", 2, ": no such file; check the name"},
      {"dir", 2, "dir: it is a directory, not an executable"},
      {"empty", 3, "empty is empty, not an executable"},
      {"text", 3, "text is not a DOS or ELF executable"},
      {"mzcut", 3, "mzcut is cut short or damaged: its DOS MZ header does not fit the file"},
      {"mzpages", 6, "no settings block in mzpages"},
      {"elfcut", 3, "elfcut is cut short or damaged: its ELF64 header"},
      {"elfhuge", 3, "elfhuge is cut short or damaged: its ELF64 header"},
      {"elfwrap", 3, "elfwrap is cut short or damaged: its ELF64 header"},
      {"\xff\xfemissing", 2, "cannot open \\xFF\\xFEmissing for"},
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  std::vector<Case> cases;
  for (const auto& f : files) {
    cases.push_back({{"show", f.file}, f.status, f.says});
    cases.push_back({{"query", f.file}, f.status, f.says});
    cases.push_back({{"brand", f.file, "F=1"}, f.status, f.says});
  }
  cases.push_back({{"brand", "prog", "ABCDEFGHIJK=1"}, 10, "keywords have at most 10 characters"});
  cases.push_back({{"brand", "prog", "TEMPPATH=" + std::string(33, 'a')}, 10,
                   "values have at most 32 characters"});
  cases.push_back({{"brand", "prog", "F=1;X=2"}, 10, "F takes a number"});
  cases.push_back({{"brand", "prog", "DIREVA    =0123456789A"}, 10,
                   "': DIREVA holds at most 10 characters"});
  cases.push_back({{"brand", "prog", "TEMPPATH=c:\\a\tb"}, 10,
                   "pair 1 'TEMPPATH=c:\\a\\x09b': the value holds the control byte \\x09"});
  cases.push_back({{"brand", "prog", "F=1", "SWAPPATH=\x1b[2J"}, 10,
                   "pair 2 'SWAPPATH=\\x1B[2J': the value holds the control byte \\x1B"});
  cases.push_back({{"brand", "prog", "K\x7f=1"}, 10, "the keyword holds the control byte \\x7F"});
  cases.push_back({{"brand", "prog", "F=1", "--id", "\xff"}, 8, "'\\xFF' does not match"});

  const auto before = snapshot(".");
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("km5: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << ": " << r.err;
    EXPECT_NE(r.err.find("(code -" + std::to_string(c.status) + ")\n"), std::string::npos)
        << shown << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << shown << ": " << r.out;
    EXPECT_TRUE(std::none_of(r.err.begin(), r.err.end() - 1,
                             [](char ch) { return (ch >= 0 && ch < 0x20) || ch == 0x7F; }))
        << shown << ": control bytes reach the terminal";
    EXPECT_EQ(snapshot("."), before) << shown << ": a file changed or a temporary was left";
  }
}

TEST_F(Km5BadInput, NamesThatAreNotUtf8AreShownEscaped) {
  Outcome s = run({"show", "\xff\xfeprog"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.out.rfind("\\xFF\\xFEprog: ELF64, settings block at", 0), 0u) << s.out;
  Outcome b = run({"brand", "\xff\xfeprog", "F=7"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out.rfind("\\xFF\\xFEprog: branded\n", 0), 0u) << b.out;
  // Well-formed UTF-8 is printed as it is.
  fs::rename("\xff\xfeprog", "pr\xc3\xb6g");
  Outcome u = run({"show", "pr\xc3\xb6g"});
  EXPECT_EQ(u.out.rfind("pr\xc3\xb6g: ELF64", 0), 0u) << u.out;
}

// A ";" ends an entry of a settings text, but a branded value is read from its cell, never
// searched as a settings text: the program and its host receive it whole.
TEST_F(Km5BadInput, SemicolonInABrandedValueIsKeptWhole) {
  Outcome b = run({"brand", "prog", "--new", "SWAPPATH=c:\\swap;d:\\swap", "NEWKEY=a;b"});
  ASSERT_EQ(b.status, 0) << b.err;
  Outcome q = run({"query", "prog"});
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_NE(q.out.find("\n19\tSWAPPATH\tC:\\SWAP;D:\\SWAP"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("\tNEWKEY\tA;B"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("host\tSWAPPATH\tC:\\SWAP;D:\\SWAP\n"), std::string::npos) << q.out;
}

// Control bytes that are already stored (put there by another caller of the brander) are shown
// as \xHH by show, query and brand's list of changes, never sent to the terminal.
TEST_F(Km5BadInput, StoredControlBytesArePrintedEscaped) {
  std::string exe = testing_support::read_file("prog");
  std::size_t body = exe.find(marker()) + km5::kMarkerSize;
  std::size_t cell = body + km5::kSlots[km5::TEMPPATH].cell_at;
  exe[cell] = static_cast<char>(km5::kPath | km5::kFlag);
  std::memcpy(&exe[cell + 1], "A\x01" "B\x1b[2J", 7);
  std::memcpy(&exe[body + km5::kSlots[km5::UDK2].name_at], "K\x07        ", 10);
  exe[body + km5::kSlots[km5::UDK2].cell_at] = static_cast<char>(km5::kUdkValue | km5::kFlag);
  spit("prog", exe);

  Outcome s = run({"show", "prog"});
  ASSERT_EQ(s.status, 0) << s.err;
  EXPECT_NE(s.out.find(" 20  TEMPPATH    path            set   \"A\\x01B\\x1B[2J\"\n"),
            std::string::npos) << s.out;
  EXPECT_NE(s.out.find(" 25  K\\x07"), std::string::npos) << s.out;
  Outcome q = run({"query", "prog"});
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_NE(q.out.find("\n20\tTEMPPATH\tA\\x01B\\x1B[2J"), std::string::npos) << q.out;
  Outcome b = run({"brand", "prog", "TEMPPATH=clean"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.out.find("\"A\\x01B\\x1B[2J\" -> \"CLEAN\""), std::string::npos) << b.out;
  for (const Outcome* o : {&s, &q, &b}) {
    EXPECT_TRUE(std::none_of(o->out.begin(), o->out.end(),
                             [](char ch) { return ch == 0x01 || ch == 0x07 || ch == 0x1B; }))
        << o->out;
  }
}

}  // namespace

namespace {

// A list run goes on past each file that fails and ends with the highest status of them all,
// whichever came first: an account that passed an entry over (1), a missing file (2), one that
// is no executable (3), one without a block (6).
TEST_F(Km5BadInput, AListRunEndsWithTheHighestStatusOfItsFiles) {
  std::string noblock = testing_support::read_file("prog");
  noblock.replace(noblock.find(marker()), marker().size(), std::string(marker().size(), 'x'));
  spit("noblock", noblock);
  spit("passes", testing_support::read_file("prog"));
  ASSERT_EQ(run({"brand", "passes", "CFGFILE=/nonexistent/A.CFG"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"show", "missing", "text", "noblock", "prog"}, 6},
      {{"show", "noblock", "text", "missing"}, 6},
      {{"show", "--json", "prog", "missing", "text"}, 3},
      {{"check", "passes", "missing", "prog"}, 2},
      {{"check", "--json", "passes", "text", "noblock", "missing"}, 6},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    Outcome r = run(c.args);
    EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
    const std::string summary = c.args[1] == "--json"
                                    ? "\"status\": " + std::to_string(c.status) + "}}\n"
                                    : "worst status " + std::to_string(c.status) + "\n";
    EXPECT_TRUE(r.out.ends_with(summary)) << shown << "\n"
                                          << r.out.substr(r.out.rfind('\n', r.out.size() - 2));
  }
}

}  // namespace
