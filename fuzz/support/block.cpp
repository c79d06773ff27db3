// Fresh blocks and block checks.
#include "block.h"

#include <cstring>

#include "check.h"
#include "settings/slots.h"

namespace kfuzz {
namespace {

std::uint8_t* body_at(std::size_t p) { return km5::body() + p; }

// Copies ten bytes as they are and writes no terminator, so name10 has to be padded with spaces to
// the full ten.
void put_name(int slot, const char* name10) {
  std::memcpy(body_at(km5::kSlots[slot].name_at), name10, 10);
}

// An offset inside the marker wraps to a huge unsigned p, which lies in no cell, so marker, names
// and slot table alike give -1.
int slot_at(std::size_t block_offset) {
  std::size_t p = block_offset - km5::kMarkerSize;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    if (p >= km5::kSlots[i].cell_at && p < km5::kSlots[i].cell_at + km5::kSlots[i].size) return i;
  }
  return -1;
}

std::string cell_shown(const std::uint8_t* block, int i) {
  const std::uint8_t* c = block + km5::kMarkerSize + km5::kSlots[i].cell_at;
  char kind[8];
  std::snprintf(kind, sizeof kind, "%02X ", c[0]);
  return kind + shown(std::string_view(reinterpret_cast<const char*>(c + 1), km5::kSlots[i].size - 1u));
}

}  // namespace

void fresh_block(int variant) {
  km5::reset_block();
  if (variant == 0) return;
  using namespace km5;
  set_flag(CFGFILE);
  store_text(CFGFILE, "FIRST.CFG", 9);
  store_text(EVAR, "DIREVA  ", 8);
  store_text(USERID, "USER    ", 8);
  // Once scrambled the bytes need not be text, so all 32 are copied by count and the flag is set
  // separately.
  std::uint8_t serial[32] = "SER-1234 x";
  scramble_serial(serial);
  std::memcpy(slot_text(SERIAL), serial, 32);
  set_flag(SERIAL);
  for (int s : {INFO, NOIDLE, CGACURS, BADCACHE}) set_flag(s);
  put_name(UDK2, "COLOUR    ");
  // Writes the whole kind byte, because the slot's kind is set here together with its flag.
  body_at(kSlots[UDK2].cell_at)[0] = kSwitchUdk | kFlag;
  put_name(UDK3, "SIZE      ");
  set_flag(UDK3);
  store_text(UDK3, "SMALL", 5);
}

km5::Image current_image() {
  km5::Image img;
  std::memcpy(img.data(), km5::block_bytes(), km5::kBlockSize);
  return img;
}

void check_block(const km5::Image& before, const char* where) {
  const std::uint8_t* now = km5::block_bytes();
  const std::size_t names_end = km5::kMarkerSize + km5::kCellsAt;
  const std::size_t table = km5::kMarkerSize + km5::kTableAt;
  KF_CHECK(std::memcmp(now, before.data(), names_end) == 0, "%s: marker or a name changed", where);
  KF_CHECK(std::memcmp(now + table, before.data() + table, km5::kBlockSize - table) == 0,
           "%s: the slot table changed", where);
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    const std::size_t at = km5::kMarkerSize + km5::kSlots[i].cell_at;
    // The mask leaves out the top bit, the flag, which a writer may turn on or off: 0x81 and 0x01
    // count as the same kind.
    KF_CHECK((now[at] & 0x7F) == (before[at] & 0x7F), "%s: the kind of slot %d changed", where, i);
    if (km5::kSlots[i].size < 2) continue;  // a switch's cell is its kind byte alone
    // The size includes the kind byte: a cell of size 6 must hold zero at offset 5, however short
    // its text is.
    KF_CHECK(now[at + km5::kSlots[i].size - 1] == 0, "%s: cell of slot %d (%s) not ended by zero",
             where, i, cell_shown(now, i).c_str());
  }
}

void compare_block(const km5::Image& expected, const char* where, const std::string& context) {
  const std::uint8_t* now = km5::block_bytes();
  for (std::size_t b = 0; b < km5::kBlockSize; ++b) {
    if (now[b] == expected[b]) continue;
    int i = slot_at(b);
    // Since fail does not return, a slot number of -1 never reaches the kSlots index below, and
    // the run stops at the first differing byte.
    if (i < 0) fail("%s: block byte %zu differs from the model\n  input: %s", where, b, context.c_str());
    fail("%s: slot %d (%.*s) differs from the model\n  library: %s\n  model:   %s\n  input: %s", where,
         i, static_cast<int>(km5::kSlots[i].name.size()), km5::kSlots[i].name.data(),
         cell_shown(now, i).c_str(), cell_shown(expected.data(), i).c_str(), context.c_str());
  }
}

}  // namespace kfuzz
