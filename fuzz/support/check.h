// Checks that stop a fuzz run on the first broken invariant, with a message that says what broke.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "host/text.h"

namespace kfuzz {

[[noreturn]] inline void fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("INVARIANT BROKEN: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::abort();
}

#define KF_CHECK(cond, ...)                    \
  do {                                         \
    if (!(cond)) ::kfuzz::fail(__VA_ARGS__);   \
  } while (0)

// Bytes made printable for messages: control bytes and bytes above 0x7E as \xHH.
inline std::string shown(std::string_view s) {
  return host::escape_bytes(s, [](unsigned char c) { return c < 0x20 || c > 0x7E || c == '\\'; });
}

// The pieces of s between occurrences of sep.
inline std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + sep.size());
  }
}

// s up to its first zero byte: what a C string, a variable or an argument can hold.
inline std::string c_text(std::string_view s) { return std::string(s.substr(0, s.find('\0'))); }

}  // namespace kfuzz
