// The pair rules.
#include "brander/pairs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/text.h"
#include "settings/refblock.h"

namespace km5brand {
namespace {

using km5::kSlots;

constexpr std::size_t kSerialCell = 339;  // kind byte; the 32 text bytes follow
constexpr std::size_t kSerialSlot = km5::SERIAL;
constexpr std::size_t kUdkCellsAt = 441, kUdkCellSize = 12;

std::string plain(std::string_view text) {
  return host::ascii_upper(text.substr(0, std::min(text.find('\0'), text.size())));
}

std::string padded(const std::string& text, std::size_t width) {
  std::string s = text.substr(0, width);
  s.resize(width, ' ');
  return s;
}

bool is_switch_value(const std::string& v) {
  return v.empty() || v == "O" || v == "ON" || v == "OF" || v == "OFF";
}

bool begins_on(const std::string& v) { return v.compare(0, 2, "ON") == 0; }

// The stored name at a block position, up to its zero byte and inside the body.
std::string_view stored_name(const std::uint8_t* body, std::size_t at) {
  const char* s = reinterpret_cast<const char*>(body + at);
  std::size_t limit = km5::kBodySize - at;
  return {s, strnlen(s, limit)};
}

void set_flag(std::uint8_t& kind, bool on) {
  kind = static_cast<std::uint8_t>(on ? kind | km5::kFlag : kind & ~km5::kFlag);
}

// Characters that a cell of this kind takes from the padded value.
std::size_t copied_chars(std::uint8_t kind, std::size_t slot) {
  switch (kind) {
    case km5::kPath: return 32;
    case km5::kNumber: return slot == km5::SWAPK ? 5 : 4;
    case km5::kShortText: return 10;
    case km5::kEnvName: return 8;
    case km5::kSerialText: return 32;
    case km5::kUdkValue: return 10;
    default: return 0;
  }
}

// Copies chars of the value into a cell of size bytes after its kind byte, never beyond its
// capacity, and keeps the cell's last byte zero.
void copy_into(std::uint8_t* cell, std::size_t size, const std::string& value, std::size_t chars) {
  if (size < 2) return;
  std::size_t n = std::min({chars, size - 2, value.size()});
  std::memcpy(cell + 1, value.data(), n);
  cell[size - 1] = 0;
}

int apply_named(std::uint8_t* body, const Layout& layout, std::size_t slot, const std::string& v) {
  std::uint8_t& kind_byte = body[layout.cell_at[slot]];
  std::uint8_t kind = kind_byte & 0x7F;
  if (kind == km5::kSwitch) {
    if (!is_switch_value(v)) return kBadPair;
    set_flag(kind_byte, v == "ON");
    return 0;
  }
  if (kind == km5::kSwitchUdk) {
    set_flag(kind_byte, begins_on(v));
    return 0;
  }
  if (kind == km5::kNumber &&
      !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return kBadPair;
  }
  std::size_t capacity = layout.capacity(slot);
  if (v.size() > capacity) return kBadPair;
  set_flag(kind_byte, true);
  copy_into(&kind_byte, layout.cell_size(slot), padded(v, kValueMax), copied_chars(kind, slot));
  return 0;
}

int apply_user_keyword(std::uint8_t* body, const std::string& k_padded, const std::string& v) {
  for (std::size_t u = 0; u < 5; ++u) {
    std::uint8_t* entry = body + km5::kUdkNamesAt + km5::kUdkNameSize * u;
    bool equal = std::memcmp(entry, k_padded.data(), kKeywordMax) == 0;
    bool free = entry[0] == 0;
    if (!equal && !free) continue;
    std::uint8_t* cell = body + kUdkCellsAt + kUdkCellSize * u;
    if (!equal) {
      std::memcpy(entry, k_padded.data(), kKeywordMax);
      entry[kKeywordMax] = 0;
      if (is_switch_value(v)) cell[0] = static_cast<std::uint8_t>((cell[0] & km5::kFlag) | km5::kSwitchUdk);
    }
    copy_into(cell, kUdkCellSize, padded(v, kValueMax), 10);
    set_flag(cell[0], (cell[0] & 0x7F) == km5::kSwitchUdk ? begins_on(v) : true);
    return 0;
  }
  return kAllUserKeywordsTaken;
}

}  // namespace

int apply_pair(std::uint8_t* body, const Layout& layout, std::string_view keyword,
               std::string_view value, PairState& state) {
  std::string k = plain(keyword), v = plain(value);
  // A keyword of no characters would only reach a nameless user-keyword entry.
  if (k.empty() || k.size() > kKeywordMax || v.size() > kValueMax) return kBadPair;

  if (k.compare(0, 6, "SERIAL") == 0) {
    std::memcpy(body + kSerialCell + 1, padded(v, kValueMax).data(), kValueMax);
    body[kSerialCell] |= km5::kFlag;
    state.serial_stored = true;
    return 0;
  }
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    if (i == kSerialSlot) continue;
    if (stored_name(body, layout.name_at[i]) == k) return apply_named(body, layout, i, v);
  }
  return apply_user_keyword(body, padded(k, kKeywordMax), v);
}

void finish_pairs(std::uint8_t* body, const PairState& state) {
  if (state.serial_stored) km5::scramble_serial(body + kSerialCell + 1);
}

}  // namespace km5brand
