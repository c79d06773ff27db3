// Fuzz target: finding the block in a file in memory: the format of its header, the end of its
// load image, the block check, an ELF file's section table and the marker scan, compared with
// the plain model (the table read with the system's structures, the scan position by
// position); and where the .kalimor section holds the only genuine block of the image, the scan
// of the same file without its section table finds that same block.
//
// Input: 5 control bytes (8 with 10 in byte 0), then the file's bytes.
//   0: 01 plant a genuine block at bytes 1-2, 02 plant another at bytes 3-4 (16 bits each, taken
//      modulo the room), 04 an MZ header covering the whole file, 08 the second one's slot table
//      moved by an offset (the block may lie anywhere in the program's data), 10 make it an ELF
//      file whose load image is the bytes so far, with a section table appended
//   5: 01 .kalimor on the first block's place (else the second's), 02 a second .kalimor entry,
//      04 no names section, 08 the section has no file bytes, 10 32-bit, 20 count and names index
//      in entry 0, 40 no table (offset 0), 80 the section's size is byte 7
//   6: which field byte 7 overwrites: 1 table offset, 2 entry size, 3 count, 4 names index,
//      5 section offset, 6 names offset, 7 names size, 8 section name (byte 7: 0-127 times 97,
//      128-255 counted down from the largest number), 9 the load image split in two segments
//      around a gap that is not loaded, from byte 7 times 97 for 700 bytes
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/locate.h"
#include "settings/refblock.h"
#include "support/check.h"
#include "support/scanmodel.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

km5::Image genuine() {
  static const km5::Image img = [] {
    km5::reset_block();
    km5::Image i;
    std::memcpy(i.data(), km5::block_bytes(), i.size());
    return i;
  }();
  return img;
}

// The same block with every slot table word moved by delta.
km5::Image moved(std::uint16_t delta) {
  km5::Image b = genuine();
  for (std::size_t w = 0; w < 2 * km5::kSlotCount; ++w) {
    std::uint8_t* p = b.data() + km5::kMarkerSize + km5::kTableAt + 2 * w;
    std::uint16_t v = static_cast<std::uint16_t>((p[0] | p[1] << 8) + delta);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
  return b;
}

void put(std::vector<std::uint8_t>& f, std::size_t at, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width && at + i < f.size(); ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t field_value(std::uint8_t v) {
  return v < 128 ? v * 97u : ~std::uint64_t{0} - (v - 128u);
}

// The file header, one loadable segment over the bytes so far (or two around a gap), and
// appended after them the
// section names and a table of four entries: 0 reserved, 1 and 2 named .kalimor or .data,
// 3 the names.
void lay_elf(std::vector<std::uint8_t>& f, const std::uint8_t* c, std::size_t section_at) {
  const bool is64 = !(c[5] & 0x10);
  const std::size_t header = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  const std::size_t phdr = is64 ? sizeof(Elf64_Phdr) : sizeof(Elf32_Phdr);
  const std::size_t entry = is64 ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
  const std::size_t word = is64 ? 8 : 4;
  if (f.size() < header + 2 * phdr) f.resize(header + 2 * phdr);
  const std::size_t image = f.size();
  static const char kNames[] = "\0.kalimor\0.data\0.shstrtab";  // names at 1, 10, 16
  const std::size_t names_at = image, table_at = (image + sizeof kNames + 7) / 8 * 8;
  f.resize(table_at + 4 * entry, 0);
  std::memcpy(f.data() + names_at, kNames, sizeof kNames);
  std::memcpy(f.data(), ELFMAG, SELFMAG);
  f[EI_CLASS] = is64 ? ELFCLASS64 : ELFCLASS32;
  f[EI_DATA] = ELFDATA2LSB;
  f[EI_VERSION] = EV_CURRENT;
  put(f, is64 ? 32 : 28, header, word);               // program header table
  put(f, is64 ? 40 : 32, c[5] & 0x40 ? 0 : table_at, word);
  put(f, is64 ? 54 : 42, phdr, 2);
  put(f, is64 ? 56 : 44, 1, 2);
  put(f, is64 ? 58 : 46, entry, 2);
  put(f, is64 ? 60 : 48, c[5] & 0x20 ? 0 : 4, 2);
  put(f, is64 ? 62 : 50, c[5] & 0x04 ? 0 : c[5] & 0x20 ? SHN_XINDEX : 3, 2);
  put(f, header, PT_LOAD, 4);
  put(f, header + (is64 ? 32 : 16), image, word);     // file size of the segment
  if (c[6] == 9) {  // [0, gap) and [gap + 700, image), the second one clipped to the image
    const std::uint64_t gap = std::min<std::uint64_t>(c[7] * 97u, image),
                        second = std::min<std::uint64_t>(gap + 700, image);
    put(f, is64 ? 56 : 44, 2, 2);
    put(f, header + (is64 ? 32 : 16), gap, word);
    put(f, header + phdr, PT_LOAD, 4);
    put(f, header + phdr + (is64 ? 8 : 4), second, word);
    put(f, header + phdr + (is64 ? 32 : 16), image - second, word);
  }
  auto sh = [&](std::size_t i, std::size_t field) { return table_at + i * entry + field; };
  const std::size_t name = 0, type = 4, offset = is64 ? 24 : 16, size = is64 ? 32 : 20,
                    link = is64 ? 40 : 24;
  if (c[5] & 0x20) put(f, sh(0, size), 4, word), put(f, sh(0, link), 3, 4);
  put(f, sh(1, name), 1, 4);
  put(f, sh(1, type), c[5] & 0x08 ? SHT_NOBITS : SHT_PROGBITS, 4);
  put(f, sh(1, offset), section_at, word);
  put(f, sh(1, size), c[5] & 0x80 ? c[7] : km5::kBlockSize, word);
  put(f, sh(2, name), c[5] & 0x02 ? 1 : 10, 4);
  put(f, sh(2, type), SHT_PROGBITS, 4);
  put(f, sh(2, size), km5::kBlockSize, word);
  put(f, sh(3, name), 16, 4);
  put(f, sh(3, type), SHT_STRTAB, 4);
  put(f, sh(3, offset), names_at, word);
  put(f, sh(3, size), sizeof kNames, word);
  const std::uint64_t v = field_value(c[7]);
  switch (c[6]) {
    case 1: put(f, is64 ? 40 : 32, v, word); break;
    case 2: put(f, is64 ? 58 : 46, v, 2); break;
    case 3: put(f, is64 ? 60 : 48, v, 2); break;
    case 4: put(f, is64 ? 62 : 50, v, 2); break;
    case 5: put(f, sh(1, offset), v, word); break;
    case 6: put(f, sh(3, offset), v, word); break;
    case 7: put(f, sh(3, size), v, word); break;
    case 8: put(f, sh(1, name), v, 4); break;
    default: break;
  }
}

// The same file with its section table taken away: the block is then found by the scan.
std::vector<std::uint8_t> without_table(std::vector<std::uint8_t> f) {
  bool is64 = km5brand::classify(km5brand::Bytes(f.data(), std::min(f.size(), km5brand::kHeaderBytes))) ==
              km5brand::Format::kElf64;
  put(f, is64 ? 40 : 32, 0, is64 ? 8 : 4);
  return f;
}

std::string context(const std::vector<std::uint8_t>& f) {
  std::string s(f.begin(), f.begin() + static_cast<long>(std::min<std::size_t>(f.size(), 120)));
  return "file of " + std::to_string(f.size()) + " bytes «" + kfuzz::shown(s) + "»";
}

void check_layout(const std::uint8_t* block, const std::string& ctx) {
  km5brand::Layout layout;
  KF_CHECK(km5brand::check_block(km5brand::BlockView(block, km5::kBlockSize), &layout), "a chosen block fails the check: %s", ctx.c_str());
  KF_CHECK(layout.cell_at[0] == km5::kCellsAt, "slot 0's cell not at 199: %s", ctx.c_str());
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    KF_CHECK(layout.name_at[i] < km5::kBodySize && layout.cell_at[i] < km5::kTableAt,
             "slot %zu outside the body: %s", i, ctx.c_str());
    KF_CHECK(layout.cell_size(i) >= 1 && layout.cell_size(i) <= km5::kTableAt - km5::kCellsAt,
             "slot %zu has a cell of %zu bytes: %s", i, layout.cell_size(i), ctx.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t c = data[0];
  const std::size_t control = c & 0x10 ? 8 : 5;
  if (size < control) return 0;
  std::vector<std::uint8_t> f(data + control, data + size);
  if ((c & 3) && f.size() < 2 * km5::kBlockSize) f.resize(2 * km5::kBlockSize);
  std::size_t room = f.size() >= km5::kBlockSize ? f.size() - km5::kBlockSize + 1 : 1;
  const std::size_t first_at = (data[1] | data[2] << 8) % room, second_at = (data[3] | data[4] << 8) % room;
  if (c & 1) {
    km5::Image b = genuine();
    std::memcpy(f.data() + first_at, b.data(), b.size());
  }
  if (c & 2) {
    km5::Image b = c & 8 ? moved(static_cast<std::uint16_t>(data[1] * 257)) : genuine();
    std::memcpy(f.data() + second_at, b.data(), b.size());
  }
  if ((c & 4) && f.size() >= 6) {
    f[0] = 'M';
    f[1] = 'Z';
    f[2] = static_cast<std::uint8_t>(f.size() % 512);
    f[3] = static_cast<std::uint8_t>((f.size() % 512) >> 8);
    f[4] = static_cast<std::uint8_t>((f.size() + 511) / 512);
    f[5] = static_cast<std::uint8_t>(((f.size() + 511) / 512) >> 8);
  }
  if (c & 0x10) lay_elf(f, data, data[5] & 1 ? first_at : second_at);
  const std::string ctx = context(f);
  Bytes file(f.data(), f.size());

  Bytes head = file.first(std::min(file.size(), km5brand::kHeaderBytes));
  km5brand::Format format = km5brand::classify(head);
  auto end = km5brand::image_end(file);
  KF_CHECK(!end || *end <= file.size(), "image end %llu past a file of %zu bytes: %s",
           static_cast<unsigned long long>(*end), file.size(), ctx.c_str());
  KF_CHECK(!end || format != km5brand::Format::kNone, "an image end for no format: %s", ctx.c_str());
  if (format == km5brand::Format::kMz && head.size() >= 6) {
    std::uint64_t last = head[2] | head[3] << 8, pages = head[4] | head[5] << 8;
    std::uint64_t e = pages == 0 ? 0 : last == 0 ? 512 * pages : 512 * (pages - 1) + last;
    KF_CHECK(end.has_value() && *end == std::min<std::uint64_t>(e, file.size()),
             "MZ image end differs from the header's pages held to the file: %s", ctx.c_str());
  }
  if (auto t = km5brand::elf_table(head, file.size())) {
    KF_CHECK(t->offset <= file.size() && t->bytes() <= file.size() - t->offset,
             "ELF program header table outside the file: %s", ctx.c_str());
  }
  km5brand::StoredBlock got;
  km5brand::Result r = km5brand::locate_bytes(file, "f", got);
  if (!end) {
    KF_CHECK(r.code == km5brand::Code::kNotExecutable, "no image end, yet code %d: %s", r.value(), ctx.c_str());
    return 0;
  }
  kfuzz::Expected want = kfuzz::expected_location(file, *end);
  KF_CHECK(r.code == want.code && (!r.ok() || got.offset == want.offset),
           "located code %d at %llu, the model code %d at %llu: %s", r.value(),
           static_cast<unsigned long long>(got.offset), static_cast<int>(want.code),
           static_cast<unsigned long long>(want.offset), ctx.c_str());
  if (!r.ok()) return 0;
  check_layout(f.data() + got.offset, ctx);
  KF_CHECK(std::memcmp(got.bytes.data(), f.data() + got.offset, km5::kBlockSize) == 0,
           "the block read is not the file's bytes at its offset: %s", ctx.c_str());
  if (got.in_section && kfuzz::genuine_blocks(file, *end) == 1) {
    std::vector<std::uint8_t> bare = without_table(f);
    km5brand::StoredBlock scanned;
    KF_CHECK(km5brand::locate_bytes(Bytes(bare.data(), bare.size()), "f", scanned).ok() &&
                 !scanned.in_section && scanned.offset == got.offset,
             "the section gave %llu, the scan without the table %llu: %s",
             static_cast<unsigned long long>(got.offset),
             static_cast<unsigned long long>(scanned.offset), ctx.c_str());
  }
  return 0;
}
