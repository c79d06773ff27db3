// ASCII case, blanks and escaping for display.
#include "host/text.h"

#include <cstdint>
#include <cstring>

namespace host {
namespace {

// The length of the well-formed UTF-8 character at text[i] (2 to 4), or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char c = byte(i);
  std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // No overlong forms, no surrogates, nothing above U+10FFFF.
  unsigned char d = byte(i + 1);
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
      (c == 0xF4 && d > 0x8F)) {
    return 0;
  }
  return n;
}

}  // namespace

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::string_view drop_trailing_spaces(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::string_view drop_leading_blanks(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

std::string_view trim_spaces(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view{}
                                         : drop_trailing_spaces(text.substr(start));
}

std::string_view up_to_zero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string fit_width(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

namespace {

// Whether one of the eight bytes in w is a control byte or not ASCII. When no byte is 0x80 or
// more, a borrow below only runs on from a byte that is below 0x20 or 0x7F itself.
bool unprintable_in(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  const std::uint64_t del = w ^ (kOnes * 0x7F);
  return ((w & kHighs) | below_space | ((del - kOnes) & ~del & kHighs)) != 0;
}

}  // namespace

bool printable_ascii(std::string_view text) {
  const std::size_t n = text.size();
  if (n < 8) {
    for (char c : text) {
      auto b = static_cast<unsigned char>(c);
      if (b >= 0x80 || is_control_byte(b)) return false;
    }
    return true;
  }
  // Eight bytes at a time; the last eight overlap the ones before rather than go byte by byte.
  auto eight_at = [&](std::size_t i) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    return w;
  };
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    if (unprintable_in(eight_at(i))) return false;
  }
  return !unprintable_in(eight_at(n - 8));
}

std::string hex_byte(unsigned char c) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return {'\\', 'x', kDigits[c >> 4], kDigits[c & 15]};
}

std::string escape_controls(std::string_view text) { return escape_bytes(text, is_control_byte); }

std::string escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? (is_control_byte(c) ? 0 : 1) : utf8_length(text, i);
    if (n == 0) {
      out += hex_byte(c);
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : utf8_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace host
