// The reference block: the settings store in the program's data (and so in its executable), the
// library's values beside it, and the operations the rest of the settings core uses on slots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "settings/slots.h"

// The ELF section of its own that holds the block in every executable built with the library,
// where the brander looks it up by name (a macro, since the section attribute takes a literal).
#define KALIMOR_BLOCK_SECTION ".kalimor"

namespace km5 {

using Image = std::array<std::uint8_t, kBlockSize>;

// The scramble key of the SERIAL text. Every byte has bit 7 set, so no ASCII text byte
// scrambles to zero and cuts the serial short.
inline constexpr std::array<std::uint8_t, 14> kScrambleKey{
    0xA7, 0xD3, 0x9C, 0xE1, 0xB5, 0x8E, 0xF6, 0xC9, 0x93, 0xBA, 0xEC, 0x85, 0xD8, 0xAF};
static_assert([] {
  for (std::uint8_t k : kScrambleKey) {
    if (!(k & 0x80)) return false;
  }
  return true;
}());

// The one statement of the SERIAL text's stored form: stored byte i is plain byte i XOR this.
constexpr std::uint8_t serial_mask(std::size_t i) {
  return static_cast<std::uint8_t>((32 - i) ^ kScrambleKey[i % kScrambleKey.size()]);
}
// The SERIAL text field: the bytes the scrambling covers.
inline constexpr std::size_t kSerialBytes = kind_chars(kSerialText);
using SerialBytes = std::span<std::uint8_t, kSerialBytes>;
using StoredBody = std::span<const std::uint8_t, kBodySize>;

// Scrambles (or unscrambles: the form is its own inverse) the SERIAL text bytes, as the
// brander stores them: the text, its zero byte and the rest of the field.
void scramble_serial(SerialBytes bytes);
// Unscrambles the stored bytes up to the first zero byte, as a program does at start; the
// bytes after a stored zero stay as stored.
void unscramble_serial_text(SerialBytes bytes);

struct BlockStorage {
  std::uint8_t bytes[kBlockSize];
};

// The 628 bytes of the block in memory.
std::uint8_t* block_bytes();
inline std::uint8_t* body() { return block_bytes() + kMarkerSize; }

// The library's values beside the block.
struct LibraryState {
  bool first_query = true;
  bool serial_restored = false;
  std::uint8_t last_kind = 0;
};
LibraryState& state();

// Slot operations; i is an index 0 to 27. Names and cells are reached through the slot table.
const char* slot_name(int i);  // user-keyword names with their trailing spaces
std::uint8_t slot_kind(int i);
inline bool slot_is_switch(int i) { return is_switch_kind(slot_kind(i)); }
bool slot_flag(int i);
void set_flag(int i);
void clear_flag(int i);
char* slot_text(int i);
std::size_t slot_capacity(int i);
// Writes at most the cell's capacity and keeps the cell's last byte zero.
void store_text(int i, const char* chars, std::size_t count);
void restore_serial();

// Puts the block and the library's values back as they were at program start.
void reset_block();
// Takes user-keyword names and value cells (block positions 144 to 500) from a stored body, as
// branding would have left them, and resets the library's values.
void load_stored_body(StoredBody stored);

}  // namespace km5

// The block in the program's data (settings/storage.cpp). A shared library leaves it to the
// program, which links that object itself: so the program's definition must be visible to the
// library, the one symbol beside the documented interface that crosses between them.
extern "C" [[gnu::visibility("default")]] km5::BlockStorage kalimor_reference_block;
