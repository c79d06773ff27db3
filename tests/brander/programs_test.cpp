// The real programs: the marker once in every executable built with the library, km5 show,
// brand and query FILE on a copy of km5, and a program that brands its own running executable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;

// What a finished command left behind: status is its exit code, or -1 when it did not exit
// normally, and out and err are its two streams in full.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs one command line through the shell, with both streams sent to fixed file names in the
// current directory. The names are the same for each call, so calls must not overlap, and both
// files are removed again so that a test can compare the directory's entries afterwards. The
// redirections are appended to the text, so in a compound command they would apply to its last
// part only.
Outcome run(const std::string& command) {
  int rc = std::system((command + " >run.out 2>run.err").c_str());
  Outcome r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, testing_support::read_file("run.out"), testing_support::read_file("run.err")};
  std::remove("run.out");
  std::remove("run.err");
  return r;
}

// A string that shares its name with the km5 scope. Lookup before :: ignores variables, so
// km5::kBlockSize below still finds the constant.
const std::string km5 = KM5_EXE;

// File offset of an ELF64 section by name.
std::optional<std::uint64_t> section_offset(const Bytes& b, const std::string& name) {
  // Precondition: b holds a complete ELF64 file with section headers, because the offsets taken
  // from it are used as they are.
  Elf64_Ehdr eh;
  std::memcpy(&eh, b.data(), sizeof eh);
  // Headers are copied out with memcpy since a byte buffer promises no alignment for the ELF
  // structs.
  auto sh = [&](int i) {
    Elf64_Shdr s;
    std::memcpy(&s, b.data() + eh.e_shoff + i * sizeof s, sizeof s);
    return s;
  };
  Elf64_Shdr names = sh(eh.e_shstrndx);
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr s = sh(i);
    // sh_name is an offset into the section name table, where names end in a zero byte, so the
    // whole name is compared and not a prefix.
    if (name == reinterpret_cast<const char*>(b.data() + names.sh_offset + s.sh_name)) return s.sh_offset;
  }
  return std::nullopt;
}

// The third path is this test program itself, so the marker must not be spelled out as a literal
// in the test code: that would be a second occurrence. The count is asserted before at[0] is read,
// and a missing section gives nullopt, which equals no offset and fails the comparison.
TEST(Executables, MarkerOccursExactlyOnceInTheBlockSection) {
  for (std::string path : {km5, std::string(SELFBRAND_EXE), std::string("/proc/self/exe")}) {
    Bytes b = read_bytes(path);
    auto at = marker_offsets(b);
    ASSERT_EQ(at.size(), 1u) << path;
    EXPECT_EQ(section_offset(b, ".kalimor"), at[0]) << path;
  }
}

class Tool : public ::testing::Test {
 protected:
  // Each test gets its own copy of km5 to brand, so the km5 that does the work keeps its shipped
  // values and no test sees another's changes.
  void SetUp() override {
    write_bytes("prog", read_bytes(km5));
    ::chmod("prog", 0755);
  }
  testing_support::TempDir dir_;
};

// Follows values from the command line into the file and out through query. Keywords and values
// are given in lower case and stored in upper case, either = or : separates them, and --new lets
// an unknown keyword take a free slot, here number 25.
TEST_F(Tool, BrandedCopyOfKm5ReceivesTheNewValues) {
  Outcome b = run(km5 + " brand prog --new f=40 EVAR:myenv serial=abc-1 newkey=hello");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(b.out.find("F           not set -> \"40\""), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("EVAR        \"DIREVA\" -> \"MYENV\""), std::string::npos) << b.out;
  EXPECT_NE(b.out.find("NEWKEY      (free) -> \"HELLO\"  (new user keyword)"), std::string::npos) << b.out;

  // EVAR names the environment variable that supplies settings. Both the old name DIREVA and the
  // new MYENV are removed, so that what query prints comes from the block alone.
  Outcome q = run("env -u MYENV -u DIREVA " + km5 + " query prog");
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_NE(q.out.find("\n14\tF\t40\n"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("\n17\tEVAR\tMYENV\n"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("\n21\tSERIAL\tABC-1"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("\n25\tNEWKEY\tHELLO\n"), std::string::npos) << q.out;
  EXPECT_NE(q.out.find("host\tF\t40\n"), std::string::npos) << q.out;

  // The environment overrides the block, F going from 40 to 50, and --explain adds the source as a
  // last column. Arguments after -- are read as the program's own, so X comes from arg:1.
  Outcome env = run("env MYENV=F:50 " + km5 + " query prog --explain -- //X:7");
  EXPECT_NE(env.out.find("\n14\tF\t50\tenv:MYENV\n"), std::string::npos) << env.out;
  EXPECT_NE(env.out.find("\n15\tX\t7\targ:1\n"), std::string::npos) << env.out;

  // The branded program itself starts from its new block.
  Outcome self = run("env -u MYENV ./prog query");
  EXPECT_NE(self.out.find("\n14\tF\t40\n"), std::string::npos) << self.out;
}

TEST_F(Tool, ShowPrintsTheStoredSlots) {
  ASSERT_EQ(run(km5 + " brand prog serial=Secret-7 noidle=on").status, 0);
  Outcome t = run(km5 + " show prog");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find(" 21  SERIAL      serial          set   \"SECRET-7\"\n"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("  4  NOIDLE      switch          ON\n"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find(" 25  (free)      keyword value   -\n"), std::string::npos) << t.out;
  Outcome j = run(km5 + " show prog --json");
  ASSERT_EQ(j.status, 0) << j.err;
  // JSON gives the slot's state as a flag apart from its value, and a slot without a value has
  // null instead of the dash of the plain listing.
  EXPECT_NE(j.out.find("{\"number\": 21, \"name\": \"SERIAL\", \"kind\": 6, \"kind_name\": \"serial\", "
                       "\"flag\": true, \"value\": \"SECRET-7\"}"), std::string::npos) << j.out;
  EXPECT_NE(j.out.find("\"value\": null"), std::string::npos);
  ::chmod("prog", 0444);
  EXPECT_EQ(run(km5 + " show prog").status, 0) << "showing needs reading only";
}

// A second genuine block below the section's, in the window the scan reads first, is the one
// the scan would take: show, query FILE and brand all keep to the section's.
TEST_F(Tool, ShowQueryAndBrandAgreeOnTheSectionsBlock) {
  Bytes b = read_bytes("prog");
  // The decoy starts 1000 bytes lower, which leaves the two blocks apart: a block is 15 bytes of
  // marker and zero, 501 of body and 112 of table, 628 in all.
  const std::size_t real = *section_offset(b, ".kalimor"), decoy = real - 1000;
  std::copy_n(b.begin() + static_cast<long>(real), km5::kBlockSize, b.begin() + static_cast<long>(decoy));
  // F's cell starts at body offset 233 with a head byte, 0x83 once F is set, and its characters
  // follow from 234. The 99 makes it visible which block a command has read.
  b[decoy + 15 + 233] = 0x83;  // F set to 99
  b[decoy + 15 + 234] = '9', b[decoy + 15 + 235] = '9';
  write_bytes("prog", b);
  Bytes no_table = b;
  // Bytes 40 to 47 of an ELF64 header are e_shoff. Zeroing them in a separate copy hides the
  // section table, so that locating has to fall back on the scan.
  std::fill_n(no_table.begin() + 40, 8, 0);
  km5brand::StoredBlock scanned;
  ASSERT_TRUE(km5brand::locate_bytes(no_table, "prog", scanned).ok());
  ASSERT_EQ(scanned.offset, decoy) << "the scan would take the other block";

  EXPECT_NE(run(km5 + " show prog").out.find(" 14  F           number          -\n"), std::string::npos);
  EXPECT_NE(run("env -u DIREVA " + km5 + " query prog").out.find("\n14\tF\tNULL\n"), std::string::npos);
  Outcome brand = run(km5 + " brand prog F=40");
  ASSERT_EQ(brand.status, 0) << brand.err;
  // A brand that had read the decoy would report 99 as the old value here.
  EXPECT_NE(brand.out.find("F           not set -> \"40\""), std::string::npos) << brand.out;
  Bytes after = read_bytes("prog");
  EXPECT_EQ(std::string(after.begin() + static_cast<long>(real + 15 + 234), after.begin() + static_cast<long>(real + 15 + 236)), "40");
  EXPECT_TRUE(std::equal(after.begin() + static_cast<long>(decoy), after.begin() + static_cast<long>(decoy + km5::kBlockSize),
                         b.begin() + static_cast<long>(decoy))) << "the other block is left alone";
  EXPECT_NE(run(km5 + " show prog").out.find(" 14  F           number          set   \"40\"\n"), std::string::npos);
  EXPECT_NE(run("env -u DIREVA " + km5 + " query prog").out.find("\n14\tF\t40\n"), std::string::npos);
}

// The modification time is set far in the past, so an update to the present cannot be mistaken for
// a kept one. The second brand stores a different value, so it has something to write as well as a
// time to change.
TEST_F(Tool, TimesAreKeptUnlessTouch) {
  struct timespec t[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, "prog", t, 0);
  ASSERT_EQ(run(km5 + " brand prog F=1").status, 0);
  struct stat st;
  ::stat("prog", &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  ASSERT_EQ(run(km5 + " brand prog F=2 --touch").status, 0);
  ::stat("prog", &st);
  EXPECT_GT(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(Tool, FailuresSayWhatWentWrongAndExitWithTheCode) {
  write_bytes("text", {'h', 'i', '\n'});
  Bytes noblock = read_bytes("prog");
  noblock[marker_offsets(noblock)[0]] = 'X';
  write_bytes("noblock", noblock);
  struct Case {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"brand missing F=1", 2, "cannot open missing for branding: no such file"},
      {"brand text F=1", 3, "not a DOS or ELF executable"},
      {"brand noblock F=1", 6, "no settings block"},
      {"brand prog F=1 --id OTHER", 8, "'OTHER' does not match"},
      {"brand prog F=4x", 10, "pair 1 'F=4x': F takes a number"},
      {"brand prog NOIDLE=maybe", 10, "NOIDLE is a switch: give ON or OFF"},
      {"brand prog EVAR=toolongname", 10, "EVAR holds at most 8 characters"},
      {"brand prog --new K1=1 K2=2 K3=3 K4=4 K5=5", 9, "pair 5 'K5=5': K5 would be a sixth user keyword"},
      {"brand prog ABCDEFGHIJK=1", 10, "keywords have at most 10 characters"},
      {"query missing", 2, "cannot open missing for reading"},
      {"show noblock", 6, "no settings block"},
  };
  Bytes before = read_bytes("prog");
  for (const auto& c : cases) {
    Outcome r = run(km5 + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    EXPECT_EQ(r.err.rfind("km5: ", 0), 0u) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("(code -" + std::to_string(c.status) + ")\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out;
  }
  EXPECT_TRUE(same_bytes(read_bytes("prog"), before));
  ::chmod("prog", 0444);
  Outcome ro = run(km5 + " brand prog F=1");
  EXPECT_EQ(ro.status, 2);
  EXPECT_NE(ro.err.find("prog: it is read-only"), std::string::npos) << ro.err;
}

// Usage errors exit with 64, apart from the brander's own codes, and print the usage on stderr.
// Help that was asked for is a success and goes to stdout.
TEST_F(Tool, UsageAndHelp) {
  for (std::string args : {"brand", "brand prog", "brand prog F", "brand prog F=1 --id",
                           "brand prog F=1 --bogus", "brand prog --files-from", "brand prog F=1 -j 0",
                           "brand a b F=1 --output c", "show", "query a b", "frobnicate"}) {
    Outcome r = run(km5 + " " + args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_NE(r.err.find("usage: km5"), std::string::npos) << args << ": " << r.err;
  }
  for (std::string args : {"--help", "brand --help", "show --help", "query --help"}) {
    Outcome r = run(km5 + " " + args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind("usage: km5", 0), 0u) << args << ": " << r.out;
  }
}

// The running process loaded its block before the brand, so the first run still prints F=NULL
// after KM_BRAND=0. The next start prints 42 and two blanks, the value filled to four characters.
// The directory listing shows that no temporary copy stays behind, and the mode check that the
// file is still executable.
TEST(SelfBranding, RunningProgramBrandsItsOwnExecutable) {
  testing_support::TempDir dir;
  write_bytes("direva.exe", read_bytes(SELFBRAND_EXE));
  ::chmod("direva.exe", 0755);
  Outcome first = run("./direva.exe brand direva.exe 42");
  EXPECT_EQ(first.out, "KM_BRAND=0\nF=NULL\n") << first.err;
  Outcome second = run("./direva.exe");
  EXPECT_EQ(second.out, "F=42  \n") << "the new value, filled to the cell, counts from the next start";
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"direva.exe"});
  struct stat st;
  ::stat("direva.exe", &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

}  // namespace
