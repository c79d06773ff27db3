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

// How a source that sets slots by their names may set a slot: store the value as the slot's kind
// takes it (a switch by its ON/OFF rules), only mark the slot set and keep its text, or not at
// all: the resolution does not take the entry.
enum class Take : std::uint8_t { kStored, kMarked, kRefused };

// The sources that set slots by their names.
enum class Setter : std::uint8_t {
  kFirstConfig,  // the configuration file named by the branded CFGFILE
  kLaterConfig,  // every other configuration file
  kOutside,      // the EVAR variable and the "//" arguments
};

struct Takes {
  Take first_config, later_config, outside;
  constexpr Take from(Setter s) const {
    return s == Setter::kFirstConfig ? first_config : s == Setter::kLaterConfig ? later_config : outside;
  }
};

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
  Takes takes;               // how each source may set it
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

// The columns of takes: first configuration file, later ones, the variable and the arguments.
// CFGFILE from the variable or an argument names the file read next (its own step).
inline constexpr Takes kEverywhere{Take::kStored, Take::kStored, Take::kStored};
inline constexpr Takes kMarkedOutside{Take::kStored, Take::kStored, Take::kMarked};
inline constexpr Takes kMarkedInFiles{Take::kMarked, Take::kMarked, Take::kRefused};
inline constexpr Takes kMarkedInFirst{Take::kMarked, Take::kRefused, Take::kRefused};
inline constexpr Takes kFirstFileOnly{Take::kStored, Take::kRefused, Take::kRefused};
inline constexpr Takes kOutsideOnly{Take::kRefused, Take::kRefused, Take::kStored};
inline constexpr Takes kBrandedOnly{Take::kRefused, Take::kRefused, Take::kRefused};

inline constexpr std::array<SlotDef, kSlotCount> kSlots{{
    {"U", 0, 199, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"INFO", 2, 200, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"XSAFE", 7, 201, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"NOIDLE", 13, 202, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"SQUAWK", 20, 203, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"CGACURS", 27, 204, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"NOALERT", 35, 205, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"BADCACHE", 43, 206, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"SWAPTRACE", 52, 207, 1, kSwitch, 0, false, false, "", kEverywhere},
    {"STDERR", 62, 208, 6, kNumber, 4, false, false, "", kEverywhere},
    {"SWAPK", 69, 214, 7, kNumber, 5, false, false, "", kEverywhere},
    {"XSEG", 75, 221, 6, kNumber, 4, false, false, "", kEverywhere},
    {"E", 80, 227, 6, kNumber, 4, false, false, "", kEverywhere},
    {"F", 82, 233, 6, kNumber, 4, false, false, "", kEverywhere},
    {"X", 84, 239, 6, kNumber, 4, false, false, "", kEverywhere},
    {"DYNF", 86, 245, 6, kNumber, 4, false, false, "", kEverywhere},
    {"EVAR", 91, 251, 10, kEnvName, 8, false, true, "DIREVA", kMarkedInFiles},
    {"USERID", 96, 261, 10, kEnvName, 8, false, true, "USER", kMarkedInFirst},
    {"SWAPPATH", 103, 271, 34, kPath, 32, false, false, "", kEverywhere},
    {"TEMPPATH", 112, 305, 34, kPath, 32, false, false, "", kEverywhere},
    {"SERIAL", 121, 339, 34, kSerialText, 32, false, false, "", kBrandedOnly},
    {"LOGFILE", 128, 373, 34, kPath, 32, false, true, "USER.LOG", kFirstFileOnly},
    {"CFGFILE", 136, 407, 34, kPath, 32, false, false, "", kOutsideOnly},
    {"UDK1", 144, 441, 12, kUdkValue, 10, true, true, "DIREVA", kMarkedOutside},
    {"UDK2", 155, 453, 12, kUdkValue, 10, true, false, "", kMarkedOutside},
    {"UDK3", 166, 465, 12, kUdkValue, 10, true, false, "", kMarkedOutside},
    {"UDK4", 177, 477, 12, kUdkValue, 10, true, false, "", kMarkedOutside},
    {"UDK5", 188, 489, 12, kUdkValue, 10, true, false, "", kMarkedOutside},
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
// A configuration file copies no text into the kinds that only branding writes (short text,
// variable name, serial text); the variable and the arguments copy none into a user keyword
// and never reach those kinds at all.
constexpr bool takes_fit_kinds() {
  for (const SlotDef& s : kSlots) {
    bool brand_only = s.kind == kShortText || s.kind == kEnvName || s.kind == kSerialText;
    for (Setter f : {Setter::kFirstConfig, Setter::kLaterConfig}) {
      Take t = s.takes.from(f);
      if (t != Take::kRefused && (t == Take::kMarked) != brand_only) return false;
    }
    Take t = s.takes.outside;
    if (brand_only ? t != Take::kRefused : t != Take::kRefused && (t == Take::kMarked) != (s.kind == kUdkValue)) {
      return false;
    }
  }
  return true;
}
static_assert(kBlockSize == 628);
static_assert(takes_fit_kinds(), "what a source copies into a slot follows the slot's kind");
static_assert(chars_fit_kinds(), "each slot takes its kind's characters (SWAPK one more)");
static_assert(cells_follow_each_other(), "value cells must lie in slot order without gaps");
static_assert(fixed_names_packed(), "fixed names must be packed, user names 11 bytes apart");
static_assert(kSlots[SERIAL].cell_at == 339 && kSlots[SERIAL].size == 34);
static_assert(kSlots[UDK1].cell_at == 441 && kSlots[UDK5].name_at == 188);
static_assert(kTableAt + 4 * kSlotCount == kBodySize);
static_assert(kDataOrigin + kSlots[UDK5].cell_at == 628 && kDataOrigin + kSlots[0].cell_at == 338);
}  // namespace layout_checks

// Why a source may not set a slot, read from the table.
enum class Refusal : std::uint8_t {
  kNone,
  kBrandingOnly,    // no source but branding sets it (SERIAL)
  kNotFromFiles,    // no configuration file sets it (CFGFILE)
  kFirstFileOnly,   // only the configuration file named by the branded CFGFILE (USERID, LOGFILE)
  kNotFromOutside,  // neither the variable nor the arguments set it (EVAR, USERID, LOGFILE)
};

constexpr Refusal refusal(int slot, Setter from) {
  const Takes& t = kSlots[static_cast<std::size_t>(slot)].takes;
  if (t.from(from) != Take::kRefused) return Refusal::kNone;
  if (t.first_config == Take::kRefused && t.later_config == Take::kRefused &&
      t.outside == Take::kRefused) {
    return Refusal::kBrandingOnly;
  }
  if (from == Setter::kOutside) return Refusal::kNotFromOutside;
  return t.first_config == Take::kRefused ? Refusal::kNotFromFiles : Refusal::kFirstFileOnly;
}
static_assert(refusal(SERIAL, Setter::kOutside) == Refusal::kBrandingOnly);
static_assert(refusal(CFGFILE, Setter::kFirstConfig) == Refusal::kNotFromFiles);
static_assert(refusal(LOGFILE, Setter::kLaterConfig) == Refusal::kFirstFileOnly);
static_assert(refusal(USERID, Setter::kOutside) == Refusal::kNotFromOutside);

// Index of the fixed slot of that name, or -1.
constexpr int slot_of(std::string_view name) {
  for (std::size_t i = 0; i < kSlotCount; ++i) {
    if (!kSlots[i].user_keyword && kSlots[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace km5
