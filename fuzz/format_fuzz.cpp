// Fuzz target: the pure functions of the brander on a file in memory: the format of its header,
// the end of its load image, the block check and the marker scan, compared with the plain
// position-by-position scan.
//
// Input: 5 control bytes, then the file's bytes.
//   0: 01 plant a genuine block at bytes 1-2, 02 plant another at bytes 3-4 (16 bits each, taken
//      modulo the room), 04 an MZ header covering the whole file, 08 the second one's slot table
//      moved by an offset (the block may lie anywhere in the program's data)
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/scan.h"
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
  std::vector<std::uint8_t> f(data + 5, data + size);
  const std::uint8_t c = data[0];
  if ((c & 3) && f.size() < 2 * km5::kBlockSize) f.resize(2 * km5::kBlockSize);
  std::size_t room = f.size() - km5::kBlockSize + 1;
  if (c & 1) {
    km5::Image b = genuine();
    std::memcpy(f.data() + (data[1] | data[2] << 8) % room, b.data(), b.size());
  }
  if (c & 2) {
    km5::Image b = c & 8 ? moved(static_cast<std::uint16_t>(data[1] * 257)) : genuine();
    std::memcpy(f.data() + (data[3] | data[4] << 8) % room, b.data(), b.size());
  }
  if ((c & 4) && f.size() >= 6) {
    f[0] = 'M';
    f[1] = 'Z';
    f[2] = static_cast<std::uint8_t>(f.size() % 512);
    f[3] = static_cast<std::uint8_t>((f.size() % 512) >> 8);
    f[4] = static_cast<std::uint8_t>((f.size() + 511) / 512);
    f[5] = static_cast<std::uint8_t>(((f.size() + 511) / 512) >> 8);
  }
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
  if (!end) return 0;

  km5brand::ScanResult got = km5brand::scan_bytes(file, *end);
  auto want = kfuzz::expected_block(file, *end);
  KF_CHECK(got.status != km5brand::ScanResult::kReadFailed, "a scan in memory failed to read: %s",
           ctx.c_str());
  KF_CHECK((got.status == km5brand::ScanResult::kFound) == want.has_value() &&
               (!want || got.offset == *want),
           "scan took %s %llu, the plain scan %s %llu: %s",
           got.status == km5brand::ScanResult::kFound ? "offset" : "nothing",
           static_cast<unsigned long long>(got.offset), want ? "offset" : "nothing",
           static_cast<unsigned long long>(want.value_or(0)), ctx.c_str());
  if (want) check_layout(f.data() + *want, ctx);
  return 0;
}
