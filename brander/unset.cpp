// The unset rule.
#include "brander/unset.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/text.h"
#include "settings/shipped.h"

namespace km5brand {
namespace {

using km5::kSlots;

constexpr std::array<std::uint8_t, km5::kBodySize> kShipped = km5::shipped_body();

Result refused(std::string cause) { return failure(Code::kInvalidPair, std::move(cause)); }

// The cell of a slot as shipped, where the file's slot table puts it; a cell of another size than
// ours is filled as far as it goes and keeps its last byte zero.
void ship_cell(Body body, const Layout& layout, std::size_t slot) {
  std::span<std::uint8_t> cell = body.subspan(layout.cell_at[slot], layout.cell_size(slot));
  std::fill(cell.begin(), cell.end(), 0);
  const std::size_t n = std::min<std::size_t>(cell.size(), kSlots[slot].size);
  std::memcpy(cell.data(), kShipped.data() + kSlots[slot].cell_at, n);
  if (cell.size() > 1) cell.back() = 0;
}

void copy_entry(Body body, const Layout& layout, std::size_t to, std::size_t from) {
  std::memmove(body.data() + layout.name_at[to], body.data() + layout.name_at[from],
               km5::kUdkNameSize);
  const std::size_t n = std::min(layout.cell_size(to), layout.cell_size(from));
  std::memmove(body.data() + layout.cell_at[to], body.data() + layout.cell_at[from], n);
}

// Frees the entry of a user keyword, the ones after it moving down one.
void free_user_keyword(Body body, const Layout& layout, std::size_t slot) {
  for (std::size_t s = slot; s + 1 < km5::kSlotCount; ++s) copy_entry(body, layout, s, s + 1);
  const std::size_t last = km5::kSlotCount - 1;
  std::memset(body.data() + layout.name_at[last], 0, km5::kUdkNameSize);
  ship_cell(body, layout, last);
}

}  // namespace

Result unset_keyword(Body body, const Layout& layout, std::string_view keyword, PairState& state) {
  const std::string k = plain_text(keyword);
  if (k.empty()) return refused("the keyword is empty");
  std::optional<std::size_t> slot = named_slot(body, layout, keyword);
  if (!slot) return unknown_keyword(k + " is neither a slot name nor a user keyword of the file");
  if (*slot == km5::UDK1) {
    return refused(std::string(host::drop_trailing_spaces(k)) +
                   " is the first user keyword, whose name is the brand identifier; it cannot "
                   "be taken out");
  }
  if (kSlots[*slot].user_keyword) {
    free_user_keyword(body, layout, *slot);
  } else {
    ship_cell(body, layout, *slot);
    if (*slot == km5::SERIAL) state.serial_stored = false;  // nothing left to scramble
  }
  return {};
}

}  // namespace km5brand
