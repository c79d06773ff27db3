// Applying keyword/value pairs to the copy of a reference block's body: the SERIAL rule, the
// named-slot rule and the user-keyword rule, each later pair seeing what the earlier ones did.
// Pure functions on the 613 body bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "brander/block.h"

namespace km5brand {

inline constexpr std::size_t kKeywordMax = 10;
inline constexpr std::size_t kValueMax = 32;

// Result codes of the pair rules.
inline constexpr int kAllUserKeywordsTaken = -9;
inline constexpr int kBadPair = -10;

struct PairState {
  bool serial_stored = false;  // a SERIAL value was put in plain and still has to be scrambled
};

// Applies one pair; 0, kAllUserKeywordsTaken or kBadPair. The texts are taken up to their first
// zero byte. On failure body may be half changed; the caller then writes nothing.
int apply_pair(std::uint8_t* body, const Layout& layout, std::string_view keyword,
               std::string_view value, PairState& state);

// Scrambles the SERIAL text when a pair stored it.
void finish_pairs(std::uint8_t* body, const PairState& state);

}  // namespace km5brand
