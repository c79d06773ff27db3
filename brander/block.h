// Telling a genuine reference block from the marker text alone, and where its slots lie. Pure
// functions on the block's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "brander/format.h"
#include "settings/refblock.h"
#include "settings/slots.h"

namespace km5brand {

inline constexpr std::size_t kMarkerChars = 14;

// The 628 bytes of a block (marker, zero byte, body) and the 613 bytes of its body.
using BlockView = std::span<const std::uint8_t, km5::kBlockSize>;
using Body = std::span<std::uint8_t, km5::kBodySize>;
using ConstBody = std::span<const std::uint8_t, km5::kBodySize>;

// The marker's 14 characters, put together at run time: the program must hold the marker only in
// its own reference block, or the brander would find the wrong one in its executable.
const std::array<std::uint8_t, kMarkerChars>& marker_key();

// Block positions of each slot's name and value cell, from the slot table's differences.
struct Layout {
  std::array<std::size_t, km5::kSlotCount> name_at{};
  std::array<std::size_t, km5::kSlotCount> cell_at{};
  // Bytes of the cell of slot i: the distance to the next cell (the last cell ends where the
  // table begins).
  std::size_t cell_size(std::size_t i) const {
    return (i + 1 < km5::kSlotCount ? cell_at[i + 1] : km5::kTableAt) - cell_at[i];
  }
  // Characters it holds: its size less the kind byte and the final zero.
  std::size_t capacity(std::size_t i) const { return cell_size(i) >= 2 ? cell_size(i) - 2 : 0; }
};

// Whether the 628 bytes at block (marker, zero byte, body) are a reference block: the marker with
// its zero byte, and a slot table whose 28 names and cells lie inside the body in increasing
// order, cell 0 at 199, each fixed name a run of upper-case letters ended by a zero byte before
// the next name. Fills layout when they are.
bool check_block(BlockView block, Layout* layout = nullptr);

// A reference block as it stands in a file.
struct StoredBlock {
  Format format = Format::kNone;
  std::uint64_t image_end = 0;
  std::uint64_t offset = 0;  // of the marker's first character
  bool in_section = false;   // found through the ELF section table rather than by the scan
  // The file lends its runs privileges (a set-id bit or a file capability): run by a user it
  // lends them to, the program is in secure-execution mode. Set by read_stored.
  bool lends_privileges = false;
  km5::Image bytes{};        // marker, zero byte and body
  Layout layout;
  Body body() { return Body(bytes.data() + km5::kMarkerSize, km5::kBodySize); }
  ConstBody body() const { return ConstBody(bytes.data() + km5::kMarkerSize, km5::kBodySize); }
};

}  // namespace km5brand
