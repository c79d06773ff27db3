// Load image ends of MZ and ELF headers, and the marker scan over synthetic DOS images with the
// block at chosen places, decoy markers and data appended after the image.
#include <gtest/gtest.h>

#include <cstring>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/locate.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
using km5brand::image_end;

// The header counts pages of 512 bytes, and a last-page count other than 0 says how much of the
// final page is used. With 100 and 3 the end is 2 * 512 + 100 = 1124, with 0 and 3 it is 3 * 512 =
// 1536. With 0 and 4 it would be 2048, which is cut to the file's 2000 bytes.
TEST(MzHeader, LoadImageEndComesFromPagesAndLastPageBytes) {
  struct Case {
    std::uint16_t last_page, pages;
    std::size_t file_size;
    std::optional<std::uint64_t> end;
  } cases[] = {
      {0, 1, 512, 512},         {0, 3, 2000, 1536},   {100, 3, 2000, 1124},
      {1, 1, 512, 1},           {0, 0, 2000, 0},      {100, 0, 2000, 0},  // no pages: empty
      {0, 4, 2000, 2000},                                                  // cut at the file's end
      {0xFFFF, 0xFFFF, 100, 100},
  };
  for (const auto& c : cases) {
    Bytes b(c.file_size, 0);
    b[0] = 'M', b[1] = 'Z';
    put_word(b, 2, c.last_page, 2);
    put_word(b, 4, c.pages, 2);
    EXPECT_EQ(image_end(b), c.end) << "b=" << c.last_page << " p=" << c.pages << " size=" << c.file_size;
  }
  // Five bytes hold the last-page word at 2 but only half of the page count at 4, so there is no
  // end to compute.
  EXPECT_EQ(image_end(Bytes{'M', 'Z', 1, 0, 0}), std::nullopt) << "header cut short";
}

TEST(ElfHeader, ImageEndsWithTheLastLoadableSegment) {
  Bytes exe = read_bytes(KM5_EXE);
  Elf64_Ehdr eh;
  std::memcpy(&eh, exe.data(), sizeof eh);
  std::uint64_t expected = 0;
  for (int i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, exe.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD) expected = std::max<std::uint64_t>(expected, ph.p_offset + ph.p_filesz);
  }
  ASSERT_GT(expected, 0u);
  EXPECT_EQ(image_end(exe), expected);
  EXPECT_LT(expected, exe.size()) << "the debug sections after the image stay unsearched";
}

// The arguments are the file size, the end of the loadable bytes and the block's offset. Unlike an
// MZ image, which is cut at the file's end, a segment that runs past the file gives no end at all.
TEST(ElfHeader, ThirtyTwoBitImages) {
  EXPECT_EQ(image_end(elf32_file(5000, 4000, 1000)), 4000u);
  EXPECT_EQ(image_end(elf32_file(3000, 4000, 1000)), std::nullopt) << "segment beyond the file";
  Bytes big_endian = elf32_file(5000, 4000, 1000);
  big_endian[EI_DATA] = ELFDATA2MSB;
  EXPECT_EQ(km5brand::classify(big_endian), km5brand::Format::kNone);
}

TEST(Marker, KeyIsTheMarkerAndTheShippedBlockIsGenuine) {
  const auto& key = km5brand::marker_key();
  EXPECT_EQ(std::string(key.begin(), key.end()), marker());
  km5::Image block = shipped_block();
  km5brand::Layout layout;
  ASSERT_TRUE(km5brand::check_block(block, &layout));
  // The layout read from the block's own table must agree with the compiled-in slot list, or the
  // brander would write to other places than the program reads.
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    EXPECT_EQ(layout.name_at[i], km5::kSlots[i].name_at) << i;
    EXPECT_EQ(layout.cell_at[i], km5::kSlots[i].cell_at) << i;
    EXPECT_EQ(layout.capacity(i), km5::capacity(km5::kSlots[i])) << i;
  }
}

// Table words count only relative to each other, so adding 1000 to all 56, a name and a cell for
// each of 28 slots, must change nothing. The words are little-endian and start at block offset 15
// + 501 = 516.
TEST(Marker, TableWithAnotherOriginIsStillGenuine) {
  km5::Image block = shipped_block();
  for (std::size_t w = 0; w < 56; ++w) {
    std::uint8_t* p = block.data() + 15 + 501 + 2 * w;
    std::uint16_t v = static_cast<std::uint16_t>(p[0] | p[1] << 8);
    v = static_cast<std::uint16_t>(v + 1000);
    p[0] = v & 0xFF, p[1] = v >> 8;
  }
  EXPECT_TRUE(km5brand::check_block(block));
}

// Ways in which a marker is not a block.
TEST(Marker, DecoysAreNotBlocks) {
  // One byte of a good block is replaced in each case, so the refusal can only come from that
  // byte. A table entry is four bytes, the name word and then the cell word: 15 + 501 + 4 * 5 + 2
  // is the low byte of slot 5's cell.
  struct Case {
    const char* what;
    std::size_t at;  // block offset
    std::uint8_t value;
  } cases[] = {
      {"no zero byte after the marker", 14, 'X'},
      {"fixed name in lower case", 15 + 2, 'i'},
      {"fixed name not ended by zero", 15 + 1, 'A'},
      {"cell 0 not at 199 from name 0", 15 + 501 + 2, 0},
      {"cells not increasing", 15 + 501 + 4 * 5 + 2, 0},
      {"name outside the body", 15 + 501 + 4 * 27 + 1, 0xFF},
      {"cell in the slot table", 15 + 501 + 4 * 27 + 3, 0x03},
  };
  for (const auto& c : cases) {
    km5::Image block = shipped_block();
    block[c.at] = c.value;
    EXPECT_FALSE(km5brand::check_block(block)) << c.what;
  }
}

// One synthetic MZ file: image bytes, then appended bytes, with a block at each listed offset. An
// empty found means that no block may be accepted, even if the file contains one.
struct Place {
  const char* what;
  std::size_t image, appended;
  std::vector<std::size_t> blocks;
  std::optional<std::size_t> found;  // which block offset the brander takes
};

// Offsets chosen against the windows: the first window is [E - 16384, E), the next one ends 13
// bytes above the first one's start.
const Place kPlaces[] = {
    {"small image", 1000, 0, {100}, 100},
    {"at the start of the image", 40000, 0, {32}, 32},
    {"in the last bytes of the image", 40000, 0, {40000 - 628}, 40000 - 628},
    {"marker across the first window's lower edge", 40000, 0, {40000 - 16384 - 7}, 40000 - 16384 - 7},
    {"marker just below the edge", 40000, 0, {40000 - 16384 - 14}, 40000 - 16384 - 14},
    {"marker at the edge", 40000, 0, {40000 - 16384}, 40000 - 16384},
    {"image of exactly one window", 16384, 0, {0 + 16}, 16},
    {"block after the image", 20000, 5000, {20100}, {}},
    {"block running past the image end", 20000, 5000, {20000 - 300}, {}},
    {"block in the image, another after it", 20000, 5000, {500, 21000}, 500},
    {"two blocks: the higher window decides", 60000, 0, {1000, 50000}, 50000},
    {"two blocks in one window: the lower wins", 60000, 0, {45000, 50000}, 45000},
};

// Windows are searched from the image's end downwards, but the lowest block within a window wins.
// For an image of 60000 the first window starts at 43616, so 50000 beats 1000, while 45000 beats
// 50000 because both lie in that window.
TEST(Scan, FindsTheBlockWhereverItLiesInTheImage) {
  for (const Place& p : kPlaces) {
    km5brand::StoredBlock block;
    km5brand::Result r = km5brand::locate_bytes(mz_file(p.image, p.blocks, p.appended), "f", block);
    if (p.found) {
      ASSERT_TRUE(r.ok()) << p.what << ": " << r.cause;
      EXPECT_EQ(block.offset, *p.found) << p.what;
    } else {
      EXPECT_EQ(r.code, km5brand::Code::kNoMarker) << p.what;
    }
  }
}

// Neighbouring windows share 13 bytes, one less than the marker's 14, so a marker across an edge
// lies whole in one of them. For 50000 the first window starts at 33616 and the second ends at
// 33629: a marker at 33615 just fits the second. Both edges, 33616 and 17245, are tried with 20
// offsets on either side.
TEST(Scan, EveryOffsetAroundTheWindowEdgesIsFound) {
  const std::size_t image = 50000;
  for (std::size_t edge : {image - 16384, image - 2 * 16384 + 13}) {
    for (std::size_t at = edge - 20; at <= edge + 20; ++at) {
      km5brand::StoredBlock block;
      ASSERT_TRUE(km5brand::locate_bytes(mz_file(image, {at}), "f", block).ok()) << "block at " << at;
      EXPECT_EQ(block.offset, at);
    }
  }
}

TEST(Scan, DecoyMarkersArePassedOverAndNeverPatched) {
  testing_support::TempDir dir;
  Bytes file = mz_file(40000, {1000});
  // A message string above the block that holds the marker text, and one right at the end.
  std::string decoy = "Built with " + marker() + " and proud of it";
  std::memcpy(file.data() + 30000, decoy.data(), decoy.size());
  // This marker ends on the image's last byte, so no room is left for a block behind it. Both
  // decoys are in the first window, and the scan has to go on past them to reach the block at
  // 1000.
  std::memcpy(file.data() + 40000 - 14, marker().data(), 14);
  write_bytes("prog.exe", file);
  ASSERT_EQ(brand("prog.exe", {{"F", "40"}}), 0);
  Bytes after = read_bytes("prog.exe");
  ASSERT_EQ(after.size(), file.size());
  std::vector<std::size_t> differ;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] != after[i]) differ.push_back(i);
  }
  ASSERT_FALSE(differ.empty());
  // Changes are confined to body offsets 144 to 500 of the real block. That leaves its marker, its
  // table from 1516 on and both decoys as they were.
  EXPECT_GE(differ.front(), 1000u + 15 + 144);
  EXPECT_LT(differ.back(), 1000u + 15 + 501);
  EXPECT_EQ(std::string(after.begin() + 1000 + 15 + 234, after.begin() + 1000 + 15 + 236), "40");
}

TEST(Scan, BrandsMzFilesAtEachPlace) {
  testing_support::TempDir dir;
  for (const Place& p : kPlaces) {
    Bytes file = mz_file(p.image, p.blocks, p.appended);
    write_bytes("prog.exe", file);
    int rc = brand("prog.exe", {{"F", "7"}});
    Bytes after = read_bytes("prog.exe");
    if (!p.found) {
      EXPECT_EQ(rc, -6) << p.what;
      EXPECT_TRUE(same_bytes(after, file)) << p.what;
      continue;
    }
    ASSERT_EQ(rc, 0) << p.what;
    EXPECT_EQ(after[*p.found + 15 + 233], 0x83) << p.what;
    EXPECT_EQ(after[*p.found + 15 + 234], '7') << p.what;
  }
}

TEST(Scan, Elf32FileIsBranded) {
  testing_support::TempDir dir;
  write_bytes("prog", elf32_file(5000, 4000, 1000));
  EXPECT_EQ(brand("prog", {{"EVAR", "APP"}}), 0);
  Bytes after = read_bytes("prog");
  // EVAR's characters start at body offset 252 and fill eight bytes, so APP is followed by five
  // blanks.
  EXPECT_EQ(std::string(after.begin() + 1000 + 15 + 252, after.begin() + 1000 + 15 + 260), "APP     ");
  // The block needs bytes 1000 to 1627 but the loadable bytes end at 1500, so it is refused
  // although the file holds all of it.
  write_bytes("prog", elf32_file(5000, 1500, 1000));
  EXPECT_EQ(brand("prog", {{"EVAR", "APP"}}), -6) << "block beyond the loadable bytes";
}

}  // namespace
