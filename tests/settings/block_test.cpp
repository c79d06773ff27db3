// The reference block in memory against an image written out by hand from its layout, the
// scramble key, and restoring the serial text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put(Bytes& img, std::size_t body_pos, const std::string& bytes) {
  std::memcpy(img.data() + 15 + body_pos, bytes.data(), bytes.size());
}

// The block as shipped, laid out by hand.
Bytes expected_image() {
  Bytes img(628, 0);
  std::string marker = std::string("KM5REF") + "DATA 5.2";  // two pieces: no second marker
  std::memcpy(img.data(), marker.data(), 14);
  std::string names("U\0INFO\0XSAFE\0NOIDLE\0SQUAWK\0CGACURS\0NOALERT\0BADCACHE\0SWAPTRACE\0"
                    "STDERR\0SWAPK\0XSEG\0E\0F\0X\0DYNF\0EVAR\0USERID\0SWAPPATH\0TEMPPATH\0"
                    "SERIAL\0LOGFILE\0CFGFILE\0", 144);
  put(img, 0, names);
  put(img, 144, std::string("DIREVA    \0", 11));
  const int name_at[28] = {0,  2,  7,  13, 20, 27, 35, 43, 52, 62, 69, 75, 80, 82,
                           84, 86, 91, 96, 103, 112, 121, 128, 136, 144, 155, 166, 177, 188};
  const int cell_at[28] = {199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 214, 221, 227, 233,
                           239, 245, 251, 261, 271, 305, 339, 373, 407, 441, 453, 465, 477, 489};
  const unsigned char kind[28] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3,
                                  3, 3, 0x85, 0x85, 1, 1, 6, 0x81, 1, 0x88, 8, 8, 8, 8};
  for (int i = 0; i < 28; ++i) {
    img[15 + cell_at[i]] = kind[i];
    int name_word = 139 + name_at[i], cell_word = 139 + cell_at[i];
    img[15 + 501 + 4 * i] = name_word & 0xFF;
    img[15 + 501 + 4 * i + 1] = name_word >> 8;
    img[15 + 501 + 4 * i + 2] = cell_word & 0xFF;
    img[15 + 501 + 4 * i + 3] = cell_word >> 8;
  }
  put(img, 252, "DIREVA");
  put(img, 262, "USER");
  put(img, 374, "USER.LOG");
  put(img, 442, "DIREVA");
  return img;
}

TEST(ReferenceBlock, ShippedBytesMatchTheLayout) {
  host::reset_for_tests();
  Bytes expected = expected_image();
  const unsigned char* actual = km5::block_bytes();
  for (std::size_t i = 0; i < 628; ++i) {
    ASSERT_EQ(actual[i], expected[i]) << "block offset " << i << " (block position "
                                      << static_cast<long>(i) - 15 << ")";
  }
  // Slot 0's entry holds 139 and 338; slot 27's holds 327 and 628.
  const unsigned char* table = actual + 15 + 501;
  EXPECT_EQ(table[0] | table[1] << 8, 139);
  EXPECT_EQ(table[2] | table[3] << 8, 338);
  EXPECT_EQ(table[108] | table[109] << 8, 327);
  EXPECT_EQ(table[110] | table[111] << 8, 628);
}

TEST(ReferenceBlock, SlotOperationsGoThroughTheTable) {
  host::reset_for_tests();
  EXPECT_STREQ(km5::slot_name(km5::SWAPTRACE), "SWAPTRACE");
  EXPECT_STREQ(km5::slot_name(km5::UDK1), "DIREVA    ");
  EXPECT_STREQ(km5::slot_name(km5::UDK2), "");
  EXPECT_EQ(km5::slot_kind(km5::EVAR), km5::kEnvName);
  EXPECT_TRUE(km5::slot_flag(km5::EVAR));
  // A store never passes the cell's capacity and keeps its last byte zero.
  km5::store_text(km5::F, "123456789", 9);
  EXPECT_STREQ(km5::slot_text(km5::F), "1234");
  EXPECT_EQ(km5::slot_text(km5::X)[-1], km5::kNumber) << "the next cell's kind byte is intact";
  km5::store_text(km5::SWAPK, "123456789", 9);
  EXPECT_STREQ(km5::slot_text(km5::SWAPK), "12345");
}

// No ASCII byte at any place scrambles to zero, which would cut the serial short at start.
TEST(ScrambleKey, NoAsciiTextByteScramblesToZero) {
  for (int i = 0; i < 32; ++i) {
    for (int c = 1; c < 0x80; ++c) {
      unsigned char bytes[32] = {};
      bytes[i] = static_cast<unsigned char>(c);
      km5::scramble_serial(bytes);
      ASSERT_NE(bytes[i], 0) << "byte " << c << " at " << i;
    }
  }
}

// The stored form, byte by byte: plain XOR (32 - i) XOR key[i mod 14]. The fuzz model shares
// the library's scrambling, so this is where the form itself is pinned.
TEST(ScrambleKey, StoresEachByteXoredWithItsPlaceAndTheKey) {
  unsigned char bytes[32] = {};
  bytes[0] = 'A';
  bytes[31] = 'Z';
  km5::scramble_serial(bytes);
  for (int i = 0; i < 32; ++i) {
    unsigned char plain = i == 0 ? 'A' : i == 31 ? 'Z' : 0;
    EXPECT_EQ(bytes[i], plain ^ (32 - i) ^ km5::kScrambleKey[static_cast<std::size_t>(i) % 14]) << i;
  }
}

TEST(ScrambleKey, IsItsOwnInverse) {
  unsigned char bytes[32], copy[32];
  for (int i = 0; i < 32; ++i) bytes[i] = copy[i] = static_cast<unsigned char>('A' + i % 26);
  km5::scramble_serial(bytes);
  EXPECT_NE(std::memcmp(bytes, copy, 32), 0);
  km5::scramble_serial(bytes);
  EXPECT_EQ(std::memcmp(bytes, copy, 32), 0);
}

void store_scrambled(const std::string& plain, bool set) {
  unsigned char bytes[32];
  std::memset(bytes, ' ', 32);
  std::memcpy(bytes, plain.data(), plain.size());
  km5::scramble_serial(bytes);
  std::memcpy(km5::slot_text(km5::SERIAL), bytes, 32);
  set ? km5::set_flag(km5::SERIAL) : km5::clear_flag(km5::SERIAL);
}

TEST(RestoreSerial, RestoresOnceInPlace) {
  host::reset_for_tests();
  store_scrambled("AB-1234", true);
  km5::restore_serial();
  EXPECT_EQ(std::string(km5::slot_text(km5::SERIAL)), "AB-1234" + std::string(25, ' '));
  km5::restore_serial();  // a second call changes nothing
  EXPECT_EQ(std::string(km5::slot_text(km5::SERIAL)).substr(0, 7), "AB-1234");
}

TEST(RestoreSerial, StopsAtAStoredZeroByteAndSkipsUnsetSlots) {
  host::reset_for_tests();
  store_scrambled("ABCDEF", true);
  unsigned char* text = reinterpret_cast<unsigned char*>(km5::slot_text(km5::SERIAL));
  text[3] = 0;
  unsigned char after = text[4];
  km5::restore_serial();
  EXPECT_EQ(std::string(km5::slot_text(km5::SERIAL)), "ABC");
  EXPECT_EQ(text[4], after) << "bytes after a stored zero stay as stored";

  host::reset_for_tests();
  store_scrambled("ABCDEF", false);
  unsigned char before[32];
  std::memcpy(before, km5::slot_text(km5::SERIAL), 32);
  km5::restore_serial();
  EXPECT_EQ(std::memcmp(before, km5::slot_text(km5::SERIAL), 32), 0);
}

}  // namespace
