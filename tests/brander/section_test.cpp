// The block of an ELF file found through its .kalimor section, and the scan only where the file
// has no section table: hostile and damaged tables, decoy sections, the cost on a large file,
// and the real programs, where both ways must give the same block.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <optional>

#include "brander/locate.h"
#include "elf_sections.h"
#include "host/file/sysops.h"
#include "support.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

using namespace brander_test;
using km5brand::Code;

constexpr std::uint64_t kFar = ~std::uint64_t{0} - 8;  // an offset whose sums overflow

// The block the section names lies low; a second genuine block higher up is the one the scan
// would take.
constexpr std::size_t kInSection = 2000, kScanned = 30000;
ElfLayout two_blocks(std::vector<Section> sections = {{".text", 100, 1000}, {".kalimor", kInSection}}) {
  ElfLayout l;
  l.blocks = {kInSection, kScanned};
  l.sections = std::move(sections);
  return l;
}

// The same with the load image split in two segments around [at, at + size).
ElfLayout gap(std::size_t at, std::size_t size) {
  ElfLayout l = two_blocks();
  l.gap_at = at;
  l.gap_size = size;
  return l;
}

struct Case {
  const char* what;
  ElfLayout layout;
  std::function<void(ElfFile&)> tamper;
  Code code;
  std::optional<std::size_t> at = std::nullopt;  // where the block is found
  bool in_section = true;
};

void none(ElfFile&) {}

TEST(BlockSection, TheSectionDecidesWhereverTheFileHasATable) {
  const Case cases[] = {
      {"the section's block, not the higher one the scan takes", two_blocks(), none, Code::kOk,
       kInSection},
      {"32-bit file",
       [] {
         auto l = two_blocks();
         l.is64 = false;
         return l;
       }(),
       none, Code::kOk, kInSection},
      {"no section table: the scan", two_blocks(), [](ElfFile& f) { f.put(-1, kShoff, 0, 8); },
       Code::kOk, kScanned, false},
      {"a table without entries: the scan", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShnum, 0, 2); }, Code::kOk, kScanned, false},
      {"count and names index in entry 0", two_blocks(),
       [](ElfFile& f) {
         f.put(-1, kShnum, 0, 2), f.put(0, kShSize, f.count, 8);
         f.put(-1, kShstrndx, 0xFFFF, 2), f.put(0, kShLink, f.count - 1, 4);
       },
       Code::kOk, kInSection},
      // The names are read a window at a time: a name across a window's end, and one far past it.
      {"a name across the first window of names",
       two_blocks({{std::string(4090, 'x'), 100, 10}, {".kalimor", kInSection}}), none, Code::kOk,
       kInSection},
      {"a name windows past the first",
       two_blocks({{std::string(5000, 'x'), 100, 10},
                   {std::string(5000, 'y'), 100, 10},
                   {".kalimor", kInSection}}),
       none, Code::kOk, kInSection},
      {"a decoy name across a window's end",
       two_blocks({{std::string(4088, 'x') + ".kalim", 100, 10}, {".kalimor", kInSection}}), none,
       Code::kOk, kInSection},
      // A usable table that gives no block: nothing is scanned for.
      {"no .kalimor section", two_blocks({{".text", 100, 1000}, {".data", kInSection}}), none,
       Code::kNoMarker},
      {"no names section", two_blocks(), [](ElfFile& f) { f.put(-1, kShstrndx, 0, 2); },
       Code::kNoMarker},
      {"two .kalimor sections", two_blocks({{".kalimor", kInSection}, {".kalimor", kScanned}}),
       none, Code::kNoMarker},
      {"a section of 627 bytes", two_blocks({{".kalimor", kInSection, 627}}), none,
       Code::kNoMarker},
      {"a section of 1256 bytes", two_blocks({{".kalimor", kInSection, 1256}}), none,
       Code::kNoMarker},
      {"a section without file bytes",
       two_blocks({{".kalimor", kInSection, km5::kBlockSize, SHT_NOBITS}}), none, Code::kNoMarker},
      {"a decoy section on bytes that are no block", two_blocks({{".kalimor", 5000}}), none,
       Code::kNoMarker},
      {"a section after the load image", two_blocks({{".kalimor", 40100}}), none, Code::kNoMarker},
      {"a section between two loaded segments", gap(1500, 1500), none, Code::kNoMarker},
      {"a section in the second of two segments", gap(1000, 500), none, Code::kOk, kInSection},
      {"a section that runs into a gap", gap(2300, 100), none, Code::kNoMarker},
      {"a section that ends where its segment ends", gap(kInSection + km5::kBlockSize, 100), none,
       Code::kOk, kInSection},
      {"a section one byte past its segment", gap(kInSection + km5::kBlockSize - 1, 100), none,
       Code::kNoMarker},
      {"a section across two segments that meet", gap(2300, 0), none, Code::kNoMarker},
      {"a name that runs past the names", two_blocks(),
       [](ElfFile& f) { f.put(2, kShName, 0xFFFFFFFF, 4); }, Code::kNoMarker},
      // Damage.
      {"a section past the file's end", two_blocks({{".kalimor", 41200}}), none,
       Code::kNotExecutable},
      {"a section offset whose end overflows", two_blocks({{".kalimor", kFar}}), none,
       Code::kNotExecutable},
      {"a table past the file's end", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShoff, f.bytes.size() - 10, 8); }, Code::kNotExecutable},
      {"a table offset whose end overflows", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShoff, kFar, 8); }, Code::kNotExecutable},
      {"entries of another size", two_blocks(), [](ElfFile& f) { f.put(-1, kShentsize, 63, 2); },
       Code::kNotExecutable},
      {"a names index past the table", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShstrndx, f.count, 2); }, Code::kNotExecutable},
      {"a reserved names index", two_blocks(), [](ElfFile& f) { f.put(-1, kShstrndx, 0xFF00, 2); },
       Code::kNotExecutable},
      {"names outside the file", two_blocks(),
       [](ElfFile& f) { f.put(static_cast<int>(f.count) - 1, kShOffset, kFar, 8); },
       Code::kNotExecutable},
      {"a names index in entry 0 that is 0", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShstrndx, 0xFFFF, 2), f.put(0, kShLink, 0, 4); },
       Code::kNotExecutable},
      {"more entries than the table has room for", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShnum, 0, 2), f.put(0, kShSize, 1000, 8); },
       Code::kNotExecutable},
      {"more entries than any executable has", two_blocks(),
       [](ElfFile& f) { f.put(-1, kShnum, 0, 2), f.put(0, kShSize, std::uint64_t{1} << 40, 8); },
       Code::kNotExecutable},
  };
  for (const Case& c : cases) {
    ElfFile f = elf_file(c.layout);
    c.tamper(f);
    km5brand::StoredBlock block;
    km5brand::Result r = km5brand::locate_bytes(f.bytes, "prog", block);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.cause;
    if (!c.at || !r.ok()) continue;
    EXPECT_EQ(block.offset, *c.at) << c.what;
    EXPECT_EQ(block.in_section, c.in_section) << c.what;
    EXPECT_EQ(std::memcmp(block.bytes.data(), f.bytes.data() + *c.at, km5::kBlockSize), 0) << c.what;
  }
}

TEST(BlockSection, CausesSayWhatIsWrongWithTheSection) {
  struct Wording {
    std::vector<Section> sections;
    const char* says;
  } cases[] = {
      {{{".data", kInSection}}, "it has no .kalimor section"},
      {{{".kalimor", kInSection, 700}}, "its .kalimor section holds 700 bytes, not 628"},
      {{{".kalimor", 5000}}, "its .kalimor section holds something else"},
      {{{".kalimor", 41200}}, "is cut short or damaged: its .kalimor section does not fit the file"},
  };
  for (const Wording& w : cases) {
    km5brand::StoredBlock block;
    km5brand::Result r = km5brand::locate_bytes(elf_file(two_blocks(w.sections)).bytes, "prog", block);
    EXPECT_NE(r.cause.find(w.says), std::string::npos) << r.cause;
    EXPECT_EQ(r.cause.find("prog"), r.cause.rfind("prog")) << "the file is named once: " << r.cause;
  }
}

// A section that no segment loads: every command refuses the file alike, and says why.
TEST(BlockSection, UnloadedSectionIsRefusedByEveryCommand) {
  testing_support::TempDir dir;
  write_bytes("prog", elf_file(gap(1500, 1500)).bytes);
  const Bytes before = read_bytes("prog");
  for (std::vector<std::string> args : {std::vector<std::string>{"show", "prog"},
                                        {"show", "prog", "--json"},
                                        {"query", "prog"},
                                        {"check", "prog"},
                                        {"brand", "prog", "F=1"}}) {
    args.insert(args.begin(), KM5_EXE);
    testing_support::Captured r = testing_support::run_captured(args);
    EXPECT_EQ(r.status, 6) << args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find("its .kalimor section lies outside every loaded segment"),
              std::string::npos)
        << args[1] << "\n"
        << r.err;
  }
  EXPECT_TRUE(same_bytes(read_bytes("prog"), before));
}

// Counts the bytes read through the seam.
class CountingReads : public host::SysOps {
 public:
  ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) override {
    ssize_t got = SysOps::pread(fd, buf, n, offset);
    if (got > 0) bytes += static_cast<std::uint64_t>(got);
    ++calls;
    return got;
  }
  ssize_t read(int fd, void* buf, std::size_t n) override {
    ssize_t got = SysOps::read(fd, buf, n);
    if (got > 0) bytes += static_cast<std::uint64_t>(got);
    ++calls;
    return got;
  }
  std::uint64_t bytes = 0;
  int calls = 0;
};

// A sparse file of 1 GiB: the load image fills it, the block lies near its start and the section
// table at its end.
TEST(BlockSection, GibibyteFileReadsOnlyHeadersAndBlock) {
  testing_support::TempDir dir;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  ElfLayout l = two_blocks({{".kalimor", kInSection}});
  l.load = 40000, l.after = 0;
  ElfFile small = elf_file(l);
  // The same file with its names and table moved to the end of a gibibyte, where the loadable
  // segment now ends.
  const std::size_t names_at = l.load, tail = small.bytes.size() - names_at;
  const std::uint64_t big_names = kGiB - tail;
  ElfFile big = small;
  big.put(-1, kShoff, big_names + (small.table_at - names_at), 8);
  big.put(2, kShOffset, big_names, 8);
  big.put(-1, sizeof(Elf64_Ehdr) + offsetof(Elf64_Phdr, p_filesz), big_names, 8);
  big.put(-1, sizeof(Elf64_Ehdr) + offsetof(Elf64_Phdr, p_memsz), big_names, 8);
  const Bytes head(big.bytes.begin(), big.bytes.begin() + static_cast<long>(names_at));
  int fd = ::open("big", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::pwrite(fd, big.bytes.data() + names_at, tail, static_cast<off_t>(big_names)),
            static_cast<ssize_t>(tail));
  ASSERT_EQ(::close(fd), 0);

  CountingReads counting;
  {
    host::ScopedSysOps scope(&counting);
    ASSERT_EQ(brand("big", {{"F", "40"}}), 0);
  }
  EXPECT_LT(counting.bytes, 64u * 1024) << "bytes read in " << counting.calls << " reads";
  Bytes after(km5::kBlockSize);
  fd = ::open("big", O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::pread(fd, after.data(), after.size(), kInSection), static_cast<ssize_t>(after.size()));
  ::close(fd);
  EXPECT_EQ(std::string(after.begin() + 15 + 234, after.begin() + 15 + 236), "40");
}

// The executables the build makes: the section way and the scan (on the same file without its
// section table) give the same block.
TEST(BlockSection, RealProgramsGiveTheSameBlockBothWays) {
  for (std::string path : {std::string(KM5_EXE), std::string(SELFBRAND_EXE),
                           std::string(DIREVA_EXE), std::string("/proc/self/exe")}) {
    Bytes file = read_bytes(path);
    km5brand::StoredBlock by_section, by_scan;
    ASSERT_TRUE(km5brand::locate_bytes(file, path, by_section).ok()) << path;
    EXPECT_TRUE(by_section.in_section) << path;
    Bytes no_table = file;
    std::memset(no_table.data() + kShoff, 0, 8);
    ASSERT_TRUE(km5brand::locate_bytes(no_table, path, by_scan).ok()) << path;
    EXPECT_FALSE(by_scan.in_section) << path;
    EXPECT_EQ(by_scan.offset, by_section.offset) << path;
    EXPECT_EQ(by_scan.bytes, by_section.bytes) << path;
  }
}

}  // namespace
