// The form editor's pictures and the viewer's wrapping on arbitrary input. Input: a width byte,
// a picture, LF, a starting value, LF, then key bytes (each byte a key; 0xF0 to 0xFF stand for
// the movement and deletion keys). Checks that every edit keeps the field's width, the cursor
// and the shown columns inside it, the template's literals in place and letters upper-cased
// when the picture says so; and that wrapped lines never pass the width and lose no word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/screen/memoedit.h"
#include "host/screen/picture.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view picture, std::string_view value) {
  std::fprintf(stderr, "picture invariant broken: %s (picture «%.*s», value «%.*s»)\n", what,
               static_cast<int>(picture.size()), picture.data(), static_cast<int>(value.size()),
               value.data());
  std::abort();
}

void check_field(const host::Picture& p, const host::FieldBuffer& f, std::size_t width,
                 std::string_view picture, std::string_view value) {
  if (f.width() != width) fail("width changed", picture, value);
  if (width > 0 && f.pos() >= width) fail("cursor outside the field", picture, value);
  if (width == 0 && f.pos() != 0) fail("cursor in an empty field", picture, value);
  if (f.shown() > width && width > 0) fail("more columns shown than the field has", picture, value);
  if (width > 0 && (f.pos() < f.offset() || f.pos() >= f.offset() + f.shown())) {
    fail("cursor not in view", picture, value);
  }
  for (std::size_t i = 0; i < p.mask.size() && i < width; ++i) {
    if (!host::is_mask_char(p.mask[i]) && f.text()[i] != p.mask[i]) {
      fail("template literal overwritten", picture, value);
    }
  }
}

void edit(std::string_view picture, std::string_view value, std::string_view keys) {
  host::Picture p = host::parse_picture(picture);
  host::FieldBuffer f(p, value);
  const std::size_t width = f.width();
  check_field(p, f, width, picture, value);
  bool insert = false;
  for (unsigned char k : keys) {
    switch (k) {
      case 0xF0: f.left(); break;
      case 0xF1: f.right(); break;
      case 0xF2: f.home(); break;
      case 0xF3: f.end(); break;
      case 0xF4: f.del(); break;
      case 0xF5: f.backspace(); break;
      case 0xF6: insert = !insert; break;
      default: {
        std::string before = f.text();
        if (f.type(k, insert) && p.upper && k >= 'a' && k <= 'z' &&
            f.text().find(static_cast<char>(k)) != std::string::npos &&
            before.find(static_cast<char>(k)) == std::string::npos) {
          fail("lower-case letter typed under !", picture, value);
        }
      }
    }
    check_field(p, f, width, picture, value);
  }
}

void wrap(std::string_view text, int width) {
  std::size_t words_in = 0, words_out = 0;
  auto count_words = [](std::string_view s) {
    std::size_t n = 0;
    bool in = false;
    for (unsigned char c : s) {
      bool w = c > ' ' && c != 141;
      if (w && !in) ++n;
      in = w;
    }
    return n;
  };
  words_in = count_words(text);
  for (const std::string& line : host::wrap_text(text, width)) {
    if (static_cast<int>(line.size()) > width) fail("wrapped line wider than the region", "", text);
    words_out += count_words(line);
  }
  if (words_out < words_in) fail("wrapping lost a word", "", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  int width = 1 + data[0] % 90;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t a = rest.find('\n');
  std::string_view picture = rest.substr(0, a);
  std::string_view after = a == std::string_view::npos ? std::string_view{} : rest.substr(a + 1);
  std::size_t b = after.find('\n');
  std::string_view value = after.substr(0, b);
  std::string_view keys = b == std::string_view::npos ? std::string_view{} : after.substr(b + 1);
  if (picture.size() > 200 || value.size() > 300) return 0;
  edit(picture, value, keys);
  wrap(rest, width);
  return 0;
}
