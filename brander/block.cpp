// The reference block check.
#include "brander/block.h"

#include <cstring>

namespace km5brand {
namespace {

constexpr std::size_t kEntrySize = 4;  // two words per slot: name, cell

// Words are stored low byte first: C7 00 reads as 199. The caller keeps at + 1 inside the body.
std::uint16_t word(ConstBody body, std::size_t at) {
  return static_cast<std::uint16_t>(body[at] | (body[at + 1] << 8));
}

// An empty name fails, and so does one whose letters run up to next without a zero byte.
bool fixed_name_ok(ConstBody body, std::size_t at, std::size_t next) {
  std::size_t p = at;
  while (p < next && body[p] >= 'A' && body[p] <= 'Z') ++p;
  return p > at && p < next && body[p] == 0;
}

}  // namespace

const std::array<std::uint8_t, kMarkerChars>& marker_key() {
  static const std::array<std::uint8_t, kMarkerChars> key = [] {
    // Each character is kept shifted by a number the compiler cannot see.
    static constexpr std::uint8_t kShifted[kMarkerChars] = {'K' + 1, 'M' + 1, '5' + 1, 'R' + 1,
                                                            'E' + 1, 'F' + 1, 'D' + 1, 'A' + 1,
                                                            'T' + 1, 'A' + 1, ' ' + 1, '5' + 1,
                                                            '.' + 1, '2' + 1};
    // Being volatile, it must be read at run time, so the subtraction can't be folded into a
    // ready-made marker.
    static volatile std::uint8_t shift = 1;
    std::array<std::uint8_t, kMarkerChars> k{};
    for (std::size_t i = 0; i < kMarkerChars; ++i) k[i] = static_cast<std::uint8_t>(kShifted[i] - shift);
    return k;
  }();
  return key;
}

// Writes to out only after every check has passed; a failed call leaves it untouched.
bool check_block(BlockView block, Layout* out) {
  if (std::memcmp(block.data(), marker_key().data(), kMarkerChars) != 0 ||
      block[kMarkerChars] != 0) {
    return false;
  }
  ConstBody body = block.subspan<km5::kMarkerSize>();
  const std::size_t table = km5::kTableAt;
  const int name0 = word(body, table), cell0 = word(body, table + 2);
  // The table's words share an unknown base, so only differences count. Name 0 is taken as body
  // position 0, which puts cell 0 at kCellsAt.
  if (cell0 - name0 != static_cast<int>(km5::kCellsAt)) return false;

  Layout layout;
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    int name = word(body, table + kEntrySize * i) - name0;
    // With cell0 = 455, a word of 470 gives 470 - 455 + 199 = 214.
    int cell = word(body, table + kEntrySize * i + 2) - cell0 + static_cast<int>(km5::kCellsAt);
    if (name < 0 || name >= static_cast<int>(km5::kBodySize)) return false;
    if (cell < static_cast<int>(km5::kCellsAt) || cell >= static_cast<int>(km5::kTableAt)) {
      return false;
    }
    layout.name_at[i] = static_cast<std::size_t>(name);
    layout.cell_at[i] = static_cast<std::size_t>(cell);
    // Strict growth also rejects duplicates and keeps the subtraction in Layout::cell_size from
    // wrapping.
    if (i > 0 && (layout.name_at[i] <= layout.name_at[i - 1] ||
                  layout.cell_at[i] <= layout.cell_at[i - 1])) {
      return false;
    }
  }
  // A separate pass, since each name is bounded by the following one, whose position must have
  // been checked first.
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    // The spelling of these slots' names is not checked, only their position.
    if (km5::kSlots[i].user_keyword) continue;
    std::size_t next = i + 1 < km5::kSlotCount ? layout.name_at[i + 1] : km5::kBodySize;
    if (!fixed_name_ok(body, layout.name_at[i], next)) return false;
  }
  if (out) *out = layout;
  return true;
}

}  // namespace km5brand
