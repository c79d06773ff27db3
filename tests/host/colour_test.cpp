// The colour notation: pairs, colour settings, and SETCOLOR on the screen.
#include <gtest/gtest.h>

#include "host/screen/backend_headless.h"
#include "host/screen/colour.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"

namespace {

using host::Attr;

TEST(ColourPair, ReadsTheNotation) {
  struct Case {
    const char* text;
    int attr;  // -1: cannot be read
  } cases[] = {
      {"W/N", 0x07},   {"N/W", 0x70},   {"W+/B", 0x1F},  {"w+/b", 0x1F},  {"GR+/B", 0x1E},
      {"BG+/B", 0x1B}, {"GB/B", 0x13},  {"R/N", 0x04},   {"RB/G", 0x25},  {"BR/G", 0x25},
      {"G/R", 0x42},   {"w+/r", 0x4F},  {"W*/R", 0xC7},  {"W/R*", 0xC7},  {"W+*/B", 0x9F},
      {"I", 0x70},     {"i", 0x70},     {"U", 0x01},     {"X", 0x00},     {"W/X", 0x00},
      {"W", 0x07},     {"W+", 0x0F},    {"/B", 0x10},    {" W / B ", 0x17}, {"7/1", 0x17},
      {"15/1", 0x1F},  {"N", 0x00},     {"", -1},        {"  ", -1},      {"Q/Z", -1},
      {"W/B/R", -1},   {"16/1", -1},    {"W-/B", -1},
  };
  for (const Case& c : cases) {
    std::optional<Attr> a = host::parse_pair(c.text);
    // In the last branch a failed reading becomes 0xEE, a value that no row expects, so it shows
    // up as a mismatch.
    if (c.attr < 0)
      EXPECT_FALSE(a) << "\"" << c.text << "\"";
    else
      EXPECT_EQ(a.value_or(0xEE), c.attr) << "\"" << c.text << "\"";
  }
}

TEST(ColourPair, FormatsWhatItReads) {
  for (int a = 0; a < 256; ++a) {
    std::string text = host::format_attr(static_cast<Attr>(a));
    // An empty optional equals no number, so a text that cannot be read back fails here too.
    EXPECT_EQ(host::parse_pair(text), a) << text;
  }
  // The round trip cannot settle the spelling, since several texts read as the same byte. These
  // two lines fix it: "GR" and not "RG", and the "*" on the text colour.
  EXPECT_EQ(host::format_attr(0x1E), "GR+/B");
  EXPECT_EQ(host::format_attr(0xC7), "W*/R");
}

// A short list puts the entries after it back to their defaults, so "W/R" after a full setting
// leaves 0x70 in the second. An entry that is empty or unreadable but has its place in the list
// keeps its former colour: "N/W," keeps GR+/R. Entries past the fifth are dropped.
TEST(ColourSetting, AppliesEntriesInOrder) {
  struct Case {
    const char* before;
    const char* text;
    const char* after_text;
    std::array<int, 5> attrs;
  } cases[] = {
      {"", "", "W/N,N/W,N,N,N/W", {0x07, 0x70, 0, 0, 0x70}},
      {"W+/B,GR+/R,N,N,BG/B", "", "W/N,N/W,N,N,N/W", {0x07, 0x70, 0, 0, 0x70}},
      {"", "w+/b", "W+/B", {0x1F, 0x70, 0, 0, 0x70}},
      {"W+/B,GR+/R,N,N,BG/B", "W/R", "W/R", {0x47, 0x70, 0, 0, 0x70}},
      {"", "W+/B,GR+/R,N,N,BG/B", "W+/B,GR+/R,N,N,BG/B", {0x1F, 0x4E, 0, 0, 0x13}},
      {"", "A,B,C,D,E,F", "W/N,B,N,N,N/W", {0x07, 0x01, 0, 0, 0x70}},
      {"W+/B,GR+/R", "Q/Z,G/N", "W+/B,G/N", {0x1F, 0x02, 0, 0, 0x70}},
      {"W+/B,GR+/R", ",R/N", "W+/B,R/N", {0x1F, 0x04, 0, 0, 0x70}},
      {"W+/B,GR+/R", "N/W,", "N/W,GR+/R", {0x70, 0x4E, 0, 0, 0x70}},
      {"", "1,2,3,4,5,6,7", "1,2,3,4,5", {0x01, 0x02, 0x03, 0x04, 0x05}},
  };
  for (const Case& c : cases) {
    host::ColourSetting start = host::apply_colour_setting(host::ColourSetting{}, c.before);
    host::ColourSetting s = host::apply_colour_setting(start, c.text);
    EXPECT_EQ(s.text, c.after_text) << "\"" << c.before << "\" then \"" << c.text << "\"";
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(s.attr[i], c.attrs[i]) << "\"" << c.text << "\" entry " << i + 1;
    // What SETCOLOR() gives back sets exactly the same entries again.
    host::ColourSetting again = host::apply_colour_setting(host::ColourSetting{}, s.text);
    // The text may be shorter than five entries without losing anything, because the ones it
    // leaves out are at their defaults.
    EXPECT_EQ(again.attr, s.attr) << s.text;
  }
}

TEST(SetColor, ReturnsThePreviousSpecAndColoursOutput) {
  host::ScreenSession session(std::make_unique<host::HeadlessBackend>());
  EXPECT_EQ(host::setcolor(), "W/N,N/W,N,N,N/W");
  EXPECT_EQ(host::setcolor("w+/b"), "W/N,N/W,N,N,N/W");
  EXPECT_EQ(host::setcolor(), "W+/B");
  EXPECT_EQ(host::set(host::setting::kColor).str(), "W+/B");
  host::devpos(2, 3);
  host::devout("ab");
  host::dispout("c", "GR+/R");  // a colour of its own for one output, the setting unchanged
  EXPECT_EQ(host::setcolor(), "W+/B");
  EXPECT_EQ(host::screen_cell(2, 3).attr, 0x1F);
  // "ab" filled columns 3 and 4, so the "c" that follows lands in column 5.
  EXPECT_EQ(host::screen_cell(2, 5).attr, 0x4E);
  host::set(host::setting::kColor, host::Item::number(3));  // not a string: ignored
  EXPECT_EQ(host::setcolor(), "W+/B");
}

}  // namespace
