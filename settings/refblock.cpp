// The slot operations over the reference block (its storage is settings/storage.cpp).
#include "settings/refblock.h"

#include <cstring>

namespace km5 {
namespace {

// A copy taken before the program runs, so that the block can be put back without a second
// image of it (and its marker) in the executable.
Image snapshot() {
  Image img;
  std::memcpy(img.data(), kalimor_reference_block.bytes, kBlockSize);
  return img;
}
const Image g_pristine = snapshot();

LibraryState g_state;

std::uint16_t word_at(std::size_t at) {
  return static_cast<std::uint16_t>(body()[at] | (body()[at + 1] << 8));
}

// Block position of a table word. Branding never writes the table, so its words always lie in
// the body; the guard only keeps a damaged block from reaching outside it.
std::size_t position(std::uint16_t word) {
  std::size_t p = word >= kDataOrigin ? word - kDataOrigin : 0;
  return p < kTableAt ? p : 0;
}

std::uint8_t* cell(int i) { return body() + position(word_at(kTableAt + 4u * i + 2)); }

// The SERIAL cell's text, which its capacity makes exactly the scrambled field.
static_assert(capacity(kSlots[SERIAL]) == kSerialBytes);
SerialBytes serial_cell_text() { return SerialBytes(cell(SERIAL) + 1, kSerialBytes); }

}  // namespace

void scramble_serial(SerialBytes bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] ^= serial_mask(i);
}

void unscramble_serial_text(SerialBytes bytes) {
  for (std::size_t i = 0; i < bytes.size() && bytes[i] != 0; ++i) bytes[i] ^= serial_mask(i);
}

std::uint8_t* block_bytes() { return kalimor_reference_block.bytes; }
LibraryState& state() { return g_state; }

const char* slot_name(int i) {
  return reinterpret_cast<const char*>(body() + position(word_at(kTableAt + 4u * i)));
}
std::uint8_t slot_kind(int i) { return cell(i)[0] & 0x7F; }
bool slot_flag(int i) { return (cell(i)[0] & kFlag) != 0; }
void set_flag(int i) { cell(i)[0] |= kFlag; }
void clear_flag(int i) { cell(i)[0] &= static_cast<std::uint8_t>(~kFlag); }
char* slot_text(int i) { return reinterpret_cast<char*>(cell(i) + 1); }
std::size_t slot_capacity(int i) { return capacity(kSlots[static_cast<std::size_t>(i)]); }

void store_text(int i, const char* chars, std::size_t count) {
  std::size_t n = count < slot_capacity(i) ? count : slot_capacity(i);
  char* text = slot_text(i);
  std::memcpy(text, chars, n);
  text[n] = '\0';
}

void restore_serial() {
  if (g_state.serial_restored) return;
  if (slot_flag(SERIAL)) unscramble_serial_text(serial_cell_text());
  g_state.serial_restored = true;
}

void reset_block() {
  std::memcpy(kalimor_reference_block.bytes, g_pristine.data(), kBlockSize);
  g_state = LibraryState{};
}

void load_stored_body(StoredBody stored) {
  reset_block();
  std::memcpy(body() + kUdkNamesAt, stored.data() + kUdkNamesAt, kTableAt - kUdkNamesAt);
}

}  // namespace km5
