// The pair rules.
#include "brander/pairs.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "host/text.h"
#include "settings/refblock.h"

namespace km5brand {
namespace {

using km5::kSlots;

constexpr std::size_t kSerialSlot = km5::SERIAL;
constexpr std::size_t kSerialChars = kSlots[kSerialSlot].chars;
constexpr std::size_t kUserKeywords = km5::kSlotCount - km5::UDK1;
static_assert(kSerialChars == km5::kSerialBytes, "the scrambling covers the whole branded serial");


bool is_switch_value(const std::string& v) {
  return v.empty() || v == "O" || v == "ON" || v == "OF" || v == "OFF";
}

bool begins_on(const std::string& v) { return v.compare(0, 2, "ON") == 0; }

bool all_digits(const std::string& v) {
  return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result refused(std::string cause) { return failure(Code::kInvalidPair, std::move(cause)); }

// The stored name at a block position, up to its zero byte and inside the body.
std::string_view stored_name(ConstBody body, std::size_t at) {
  const char* s = reinterpret_cast<const char*>(body.data() + at);
  return {s, strnlen(s, km5::kBodySize - at)};
}

void set_flag(std::uint8_t& kind, bool on) {
  kind = static_cast<std::uint8_t>(on ? kind | km5::kFlag : kind & ~km5::kFlag);
}

// Characters that the cell of a slot takes when it holds this kind: the table's count for the
// slot's own kind (so SWAPK takes its fifth digit), the kind's count for any other.
std::size_t copied_chars(std::uint8_t kind, std::size_t slot) {
  return kind == kSlots[slot].kind ? kSlots[slot].chars : km5::kind_chars(kind);
}

// Copies chars of the value into a cell after its kind byte, never beyond its capacity, and
// keeps the cell's last byte zero.
void copy_into(std::span<std::uint8_t> cell, const std::string& value, std::size_t chars) {
  if (cell.size() < 2) return;
  std::size_t n = std::min({chars, cell.size() - 2, value.size()});
  std::memcpy(cell.data() + 1, value.data(), n);
  cell.back() = 0;
}

km5::SerialBytes serial_text(Body body) {
  return body.subspan(kSlots[kSerialSlot].cell_at + 1).first<kSerialChars>();
}

Result apply_serial(Body body, const std::string& v, PairState& state) {
  std::memcpy(serial_text(body).data(), host::fit_width(v, kValueMax).data(), kSerialChars);
  body[kSlots[kSerialSlot].cell_at] |= km5::kFlag;
  state.serial_stored = true;
  return {};
}

Result apply_named(Body body, const Layout& layout, std::size_t slot, const std::string& k,
                   const std::string& v) {
  std::span<std::uint8_t> cell = body.subspan(layout.cell_at[slot], layout.cell_size(slot));
  std::uint8_t kind = cell[0] & 0x7F;
  if (kind == km5::kSwitch) {
    if (!is_switch_value(v)) return refused(k + " is a switch: give ON or OFF");
    set_flag(cell[0], v == "ON");
    return {};
  }
  if (kind == km5::kSwitchUdk) {
    set_flag(cell[0], begins_on(v));
    return {};
  }
  if (kind == km5::kNumber && !all_digits(v)) return refused(k + " takes a number (digits only)");
  if (v.size() > layout.capacity(slot)) {
    // A user keyword reached by its full name carries the name's filling spaces.
    return refused(std::string(host::drop_trailing_spaces(k)) + " holds at most " +
                   std::to_string(layout.capacity(slot)) + " characters");
  }
  set_flag(cell[0], true);
  copy_into(cell, host::fit_width(v, kValueMax), copied_chars(kind, slot));
  return {};
}

// The user keyword whose entry holds this padded name.
std::optional<std::size_t> taken_user_keyword(ConstBody body, const std::string& k_padded) {
  for (std::size_t u = 0; u < kUserKeywords; ++u) {
    std::size_t slot = km5::UDK1 + u;
    if (std::memcmp(body.data() + kSlots[slot].name_at, k_padded.data(), kKeywordMax) == 0) {
      return slot;
    }
  }
  return std::nullopt;
}

// The entry that holds this padded name, wherever it stands; else the first free entry (a
// hand-made or damaged block may have a free entry before a taken one, and a name found after
// it must not be stored a second time). Its slot, or nothing.
std::optional<std::size_t> user_keyword_slot(ConstBody body, const std::string& k_padded) {
  if (auto taken = taken_user_keyword(body, k_padded)) return taken;
  for (std::size_t u = 0; u < kUserKeywords; ++u) {
    std::size_t slot = km5::UDK1 + u;
    if (body[kSlots[slot].name_at] == 0) return slot;
  }
  return std::nullopt;
}

Result apply_user_keyword(Body body, const std::string& k, const std::string& v,
                          const PairState& state) {
  const std::string k_padded = host::fit_width(k, kKeywordMax);
  std::optional<std::size_t> slot = user_keyword_slot(body, k_padded);
  if (!state.may_add_keywords && (!slot || body[kSlots[*slot].name_at] == 0)) {
    return unknown_keyword(k + " is neither a slot name nor a user keyword of the file");
  }
  if (!slot) {
    return failure(Code::kUserKeywordsFull, k + " would be a sixth user keyword, and all five are "
                                                "taken by other names; nothing was written");
  }
  const km5::SlotDef& def = kSlots[*slot];
  std::uint8_t* entry = body.data() + def.name_at;
  std::span<std::uint8_t> cell = body.subspan(def.cell_at, def.size);
  if (entry[0] == 0) {
    std::memcpy(entry, k_padded.data(), kKeywordMax);
    entry[kKeywordMax] = 0;
    if (is_switch_value(v)) {
      cell[0] = static_cast<std::uint8_t>((cell[0] & km5::kFlag) | km5::kSwitchUdk);
    }
  }
  copy_into(cell, host::fit_width(v, kValueMax), def.chars);
  set_flag(cell[0], (cell[0] & 0x7F) == km5::kSwitchUdk ? begins_on(v) : true);
  return {};
}

bool is_serial_keyword(std::string_view k) {
  const std::string_view serial = kSlots[kSerialSlot].name;
  return k.compare(0, serial.size(), serial) == 0;
}

// A fixed slot, or a user keyword by its whole 10-character entry, named by its stored name.
std::optional<std::size_t> stored_name_slot(ConstBody body, const Layout& layout,
                                            std::string_view k) {
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    if (i == kSerialSlot) continue;
    if (stored_name(body, layout.name_at[i]) == k) return i;
  }
  return std::nullopt;
}

}  // namespace

std::string plain_text(std::string_view text) { return host::ascii_upper(host::up_to_zero(text)); }

std::string keyword_name(std::string_view keyword) {
  const std::string k = plain_text(keyword);
  if (is_serial_keyword(k)) return std::string(kSlots[kSerialSlot].name);
  return std::string(host::drop_trailing_spaces(k));
}

std::optional<std::size_t> named_slot(ConstBody body, const Layout& layout,
                                      std::string_view keyword) {
  const std::string k = plain_text(keyword);
  if (k.empty() || k.size() > kKeywordMax) return std::nullopt;
  if (is_serial_keyword(k)) return kSerialSlot;
  if (auto slot = stored_name_slot(body, layout, k)) return slot;
  return taken_user_keyword(body, host::fit_width(k, kKeywordMax));
}

Result apply_pair(Body body, const Layout& layout, std::string_view keyword,
                  std::string_view value, PairState& state) {
  std::string k = plain_text(keyword), v = plain_text(value);
  // A keyword of no characters would only reach a nameless user-keyword entry.
  if (k.empty()) return refused("the keyword is empty");
  if (k.size() > kKeywordMax) {
    return refused("keywords have at most " + std::to_string(kKeywordMax) + " characters");
  }
  if (v.size() > kValueMax) {
    return refused("values have at most " + std::to_string(kValueMax) + " characters");
  }
  // Only the name's letters are compared, so a longer keyword that begins with them fits too.
  if (is_serial_keyword(k)) return apply_serial(body, v, state);
  if (auto slot = stored_name_slot(body, layout, k)) return apply_named(body, layout, *slot, k, v);
  return apply_user_keyword(body, k, v, state);
}

void finish_pairs(Body body, const PairState& state) {
  if (state.serial_stored) km5::scramble_serial(serial_text(body));
}

}  // namespace km5brand
