// The shared text rules: ASCII case only, blanks and widths, and escaping bytes for display.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "host/text.h"

namespace {

// Only "a" to "z" change: the neighbours of the letter ranges and code page bytes stay.
TEST(Text, UpperCasingTouchesAToZOnly) {
  EXPECT_EQ(host::ascii_upper(std::string("az`{@[\xE9\xFF\x81" "1;")), "AZ`{@[\xE9\xFF\x81" "1;");
  for (char c : std::string("@[`{\xC9\xE9")) EXPECT_EQ(host::ascii_lower(c), c);
  EXPECT_EQ(host::ascii_lower('A'), 'a');
  EXPECT_EQ(host::ascii_lower('Z'), 'z');
  EXPECT_TRUE(host::equal_ignoring_case("user.log", "USER.LOG"));
  EXPECT_FALSE(host::equal_ignoring_case("\xE9", "\xC9")) << "no case outside ASCII";
  EXPECT_FALSE(host::equal_ignoring_case("USER", "USER.LOG"));
}

TEST(Text, Blanks) {
  struct Case {
    std::string in, trailing, leading, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {" \tA B \t ", " \tA B \t", "A B \t ", "\tA B \t"},
      {"DIREVA    ", "DIREVA", "DIREVA    ", "DIREVA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::drop_trailing_spaces(c.in), c.trailing) << '"' << c.in << '"';
    EXPECT_EQ(host::drop_leading_blanks(c.in), c.leading) << '"' << c.in << '"';
    EXPECT_EQ(host::trim_spaces(c.in), c.both) << '"' << c.in << '"';
  }
}

// The eight-at-a-time test agrees with the byte rule on every length and at every place of a
// byte that is not printable, the bytes at the edges of the ranges above all.
TEST(Text, PrintableAsciiAgreesWithTheByteRule) {
  const unsigned char edges[] = {0x00, 0x01, 0x1F, 0x20, 0x21, 0x7E, 0x7F, 0x80, 0x81, 0xFF, 'A'};
  std::mt19937 rng(8);
  for (int n = 0; n < 20000; ++n) {
    std::string text(rng() % 20, ' ');
    for (char& c : text) {
      c = static_cast<char>(rng() % 4 ? 0x20 + rng() % 0x5F : edges[rng() % std::size(edges)]);
    }
    bool want = true;
    for (char c : text) {
      auto b = static_cast<unsigned char>(c);
      want = want && b < 0x80 && !host::is_control_byte(b);
    }
    ASSERT_EQ(host::printable_ascii(text), want) << testing::PrintToString(text);
  }
}

// Fixed fields take exactly their width: longer text is cut, shorter filled with spaces, and
// blanks or a zero byte inside count as characters.
TEST(Text, FitWidthCutsOrFills) {
  EXPECT_EQ(host::fit_width("NOIDLE", 3), "NOI");
  EXPECT_EQ(host::fit_width("ON", 3), "ON ");
  EXPECT_EQ(host::fit_width("", 2), "  ");
  EXPECT_EQ(host::fit_width("A B", 0), "");
  EXPECT_EQ(host::fit_width(std::string("A\0B", 3), 4), std::string("A\0B ", 4));
}

// Text handed on as a C string ends at its first zero byte; without one it stays whole.
TEST(Text, UpToZeroEndsAtTheFirstZeroByte) {
  EXPECT_EQ(host::up_to_zero(std::string_view("ID\0REST\0", 8)), "ID");
  EXPECT_EQ(host::up_to_zero(std::string_view("\0A", 2)), "");
  EXPECT_EQ(host::up_to_zero("WHOLE"), "WHOLE");
}

TEST(Text, ControlBytesAreEscapedForScriptsAndTerminals) {
  const std::string controls("a\x01\x1F \x7F~\x80\xC3\xA9", 9);
  EXPECT_EQ(host::escape_controls(controls), "a\\x01\\x1F \\x7F~\x80\xC3\xA9");
  EXPECT_EQ(host::escape_controls(std::string("\0", 1)), "\\x00");
  EXPECT_EQ(host::escaped(controls), "a\\x01\\x1F \\x7F~\\x80\xC3\xA9");
}

// A terminal gets only well-formed UTF-8: overlong forms, surrogates, code points above
// U+10FFFF and cut sequences are shown byte by byte.
TEST(Text, EscapedKeepsOnlyWellFormedUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\x80", "\\xC0\\x80"},
      {"\xE0\x80\x80", "\\xE0\\x80\\x80"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"\xE2\x82", "\\xE2\\x82"},
      {"\xE2" "A", "\\xE2" "A"},
  };
  auto all_hex = [](unsigned char) { return true; };
  for (const Case& c : cases) EXPECT_EQ(host::escaped(c.in), c.out) << host::escape_bytes(c.in, all_hex);
}

}  // namespace
