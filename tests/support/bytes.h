// Whole files compared in a test: a failure gives the sizes, the first offset where the bytes
// differ with a few bytes on each side, and a digest of each, never the contents themselves,
// which for an executable would be megabytes of output and, for a diff of them, of memory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace testing_support {

template <class T>
std::span<const unsigned char> byte_span(const T& bytes) {
  static_assert(sizeof(*bytes.data()) == 1, "bytes, one a unit");
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// "N bytes, FNV-1a 0x...": enough to tell two files apart in a message.
template <class T>
std::string digest(const T& bytes) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : byte_span(bytes)) h = (h ^ c) * 0x100000001B3ull;
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes, FNV-1a %016llx", bytes.size(),
                static_cast<unsigned long long>(h));
  return text;
}

namespace detail {

// Up to 8 bytes each side of at, in hex, the byte at at in brackets.
inline std::string around(std::span<const unsigned char> b, std::size_t at) {
  std::string out;
  const std::size_t from = at > 8 ? at - 8 : 0, to = std::min(b.size(), at + 9);
  for (std::size_t i = from; i < to; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, i == at ? "[%02x]" : " %02x ", b[i]);
    out += hex;
  }
  return out.empty() ? "(ends here)" : out;
}

}  // namespace detail

// Whether a and b hold the same bytes; for EXPECT_TRUE(same_bytes(a, b)) or EXPECT_FALSE.
template <class A, class B>
::testing::AssertionResult same_bytes(const A& a, const B& b) {
  const auto x = byte_span(a), y = byte_span(b);
  const std::size_t common = std::min(x.size(), y.size());
  const std::size_t at = static_cast<std::size_t>(
      std::mismatch(x.begin(), x.begin() + common, y.begin()).first - x.begin());
  if (at == common && x.size() == y.size()) {
    return ::testing::AssertionSuccess() << "the same " << digest(a);
  }
  return ::testing::AssertionFailure()
         << "the bytes differ first at offset " << at << "\n  first:  " << digest(a) << "; "
         << detail::around(x, at) << "\n  second: " << digest(b) << "; " << detail::around(y, at);
}

}  // namespace testing_support
