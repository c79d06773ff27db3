// The 28 slots of the reference block, described once: every lookup, the resolution, the brander
// and the demo's panel read this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace km5 {

inline constexpr std::size_t kMarkerSize = 15;  // 14 characters and a zero byte
inline constexpr std::size_t kBodySize = 613;
inline constexpr std::size_t kBlockSize = kMarkerSize + kBodySize;
inline constexpr std::size_t kSlotCount = 28;
inline constexpr std::size_t kUdkNamesAt = 144;  // five user-keyword name entries of 11 bytes
inline constexpr std::size_t kUdkNameSize = 11;
inline constexpr std::size_t kCellsAt = 199;
inline constexpr std::size_t kTableAt = 501;
inline constexpr std::uint16_t kDataOrigin = 139;  // table words hold 139 + block position

enum Kind : std::uint8_t {
  kPath = 1,
  kSwitch = 2,
  kNumber = 3,
  kShortText = 4,
  kEnvName = 5,
  kSerialText = 6,
  kSwitchUdk = 7,
  kUdkValue = 8,
};
inline constexpr std::uint8_t kFlag = 0x80;
// The switch kinds keep no text, only their flag: ON or OFF. kind is without the flag bit.
constexpr bool is_switch_kind(std::uint8_t kind) { return kind == kSwitch || kind == kSwitchUdk; }

struct SlotDef {
  std::string_view name;  // fixed name; for a user keyword, its label
  std::uint16_t name_at;  // block position of the name
  std::uint16_t cell_at;  // block position of the value cell
  std::uint8_t size;      // cell size in bytes, kind byte and final zero included
  Kind kind;
  std::uint8_t chars;     // characters branded into the cell: its kind's, SWAPK one more
  bool user_keyword;
  bool shipped_set;
  std::string_view shipped;  // shipped value text
};

// Characters a value of a kind takes in its cell when branded: none for the switch kinds and for
// kinds that the block does not know.
constexpr std::size_t kind_chars(std::uint8_t kind) {
  switch (kind) {
    case kPath: return 32;
    case kNumber: return 4;
    case kShortText: return 10;
    case kEnvName: return 8;
    case kSerialText: return 32;
    case kUdkValue: return 10;
    default: return 0;
  }
}

// Slot indexes by name.
enum Slot : int {
  U, INFO, XSAFE, NOIDLE, SQUAWK, CGACURS, NOALERT, BADCACHE, SWAPTRACE, STDERR, SWAPK, XSEG, E,
  F, X, DYNF, EVAR, USERID, SWAPPATH, TEMPPATH, SERIAL, LOGFILE, CFGFILE, UDK1, UDK2, UDK3, UDK4,
  UDK5,
};

inline constexpr std::array<SlotDef, kSlotCount> kSlots{{
    {"U", 0, 199, 1, kSwitch, 0, false, false, ""},
    {"INFO", 2, 200, 1, kSwitch, 0, false, false, ""},
    {"XSAFE", 7, 201, 1, kSwitch, 0, false, false, ""},
    {"NOIDLE", 13, 202, 1, kSwitch, 0, false, false, ""},
    {"SQUAWK", 20, 203, 1, kSwitch, 0, false, false, ""},
    {"CGACURS", 27, 204, 1, kSwitch, 0, false, false, ""},
    {"NOALERT", 35, 205, 1, kSwitch, 0, false, false, ""},
    {"BADCACHE", 43, 206, 1, kSwitch, 0, false, false, ""},
    {"SWAPTRACE", 52, 207, 1, kSwitch, 0, false, false, ""},
    {"STDERR", 62, 208, 6, kNumber, 4, false, false, ""},
    {"SWAPK", 69, 214, 7, kNumber, 5, false, false, ""},
    {"XSEG", 75, 221, 6, kNumber, 4, false, false, ""},
    {"E", 80, 227, 6, kNumber, 4, false, false, ""},
    {"F", 82, 233, 6, kNumber, 4, false, false, ""},
    {"X", 84, 239, 6, kNumber, 4, false, false, ""},
    {"DYNF", 86, 245, 6, kNumber, 4, false, false, ""},
    {"EVAR", 91, 251, 10, kEnvName, 8, false, true, "DIREVA"},
    {"USERID", 96, 261, 10, kEnvName, 8, false, true, "USER"},
    {"SWAPPATH", 103, 271, 34, kPath, 32, false, false, ""},
    {"TEMPPATH", 112, 305, 34, kPath, 32, false, false, ""},
    {"SERIAL", 121, 339, 34, kSerialText, 32, false, false, ""},
    {"LOGFILE", 128, 373, 34, kPath, 32, false, true, "USER.LOG"},
    {"CFGFILE", 136, 407, 34, kPath, 32, false, false, ""},
    {"UDK1", 144, 441, 12, kUdkValue, 10, true, true, "DIREVA"},
    {"UDK2", 155, 453, 12, kUdkValue, 10, true, false, ""},
    {"UDK3", 166, 465, 12, kUdkValue, 10, true, false, ""},
    {"UDK4", 177, 477, 12, kUdkValue, 10, true, false, ""},
    {"UDK5", 188, 489, 12, kUdkValue, 10, true, false, ""},
}};

// The shipped name of the first user keyword, filled with spaces to 10 characters.
inline constexpr std::string_view kShippedUdk1Name = "DIREVA    ";

// Characters a cell can hold (its size less the kind byte and the final zero).
constexpr std::size_t capacity(const SlotDef& s) { return s.size < 2 ? 0 : s.size - 2u; }

namespace layout_checks {
constexpr bool cells_follow_each_other() {
  for (std::size_t i = 0; i + 1 < kSlotCount; ++i) {
    if (kSlots[i].cell_at + kSlots[i].size != kSlots[i + 1].cell_at) return false;
  }
  return kSlots[0].cell_at == kCellsAt && kSlots[kSlotCount - 1].cell_at + 12 == kTableAt;
}
constexpr bool fixed_names_packed() {
  for (std::size_t i = 0; i + 1 < kSlotCount; ++i) {
    if (kSlots[i].user_keyword) {
      if (kSlots[i].name_at != kUdkNamesAt + kUdkNameSize * (i - UDK1)) return false;
    } else if (kSlots[i].name_at + kSlots[i].name.size() + 1 != kSlots[i + 1].name_at) {
      return false;
    }
  }
  return kSlots[0].name_at == 0;
}
constexpr bool chars_fit_kinds() {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    std::size_t want = kind_chars(kSlots[i].kind) + (i == SWAPK ? 1 : 0);
    if (kSlots[i].chars != want || kSlots[i].chars > capacity(kSlots[i])) return false;
  }
  return true;
}
static_assert(kBlockSize == 628);
static_assert(chars_fit_kinds(), "each slot takes its kind's characters (SWAPK one more)");
static_assert(cells_follow_each_other(), "value cells must lie in slot order without gaps");
static_assert(fixed_names_packed(), "fixed names must be packed, user names 11 bytes apart");
static_assert(kSlots[SERIAL].cell_at == 339 && kSlots[SERIAL].size == 34);
static_assert(kSlots[UDK1].cell_at == 441 && kSlots[UDK5].name_at == 188);
static_assert(kTableAt + 4 * kSlotCount == kBodySize);
static_assert(kDataOrigin + kSlots[UDK5].cell_at == 628 && kDataOrigin + kSlots[0].cell_at == 338);
}  // namespace layout_checks

// Index of the fixed slot of that name, or -1.
constexpr int slot_of(std::string_view name) {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    if (!kSlots[i].user_keyword && kSlots[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace km5
