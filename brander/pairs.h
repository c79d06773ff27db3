// Applying keyword/value pairs to the copy of a reference block's body: the SERIAL rule, the
// named-slot rule and the user-keyword rule, each later pair seeing what the earlier ones did.
// Pure functions on the 613 body bytes; where each cell lies comes from the slot table.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "brander/block.h"
#include "brander/result.h"

namespace km5brand {

inline constexpr std::size_t kKeywordMax = km5::kUdkNameSize - 1;  // a name entry and its zero
inline constexpr std::size_t kValueMax = 32;
static_assert(kValueMax == km5::kSlots[km5::SERIAL].chars, "a value fills the widest cell");

struct PairState {
  bool serial_stored = false;  // a SERIAL value was put in plain and still has to be scrambled
  // false: a keyword that names no slot of the block is refused rather than taken as a new user
  // keyword (a typo of a slot name would otherwise take a free entry)
  bool may_add_keywords = true;
};

// Applies one pair. The texts are taken up to their first zero byte. A failure is
// kUserKeywordsFull or kInvalidPair with its cause, which does not name the pair (the caller
// knows which one it was); body may then be half changed, and the caller writes nothing.
Result apply_pair(Body body, const Layout& layout, std::string_view keyword,
                  std::string_view value, PairState& state);

// The slot that a keyword (upper-cased, up to its zero byte) names by the pair rules: SERIAL by
// its first six letters, a slot by its stored name, a user keyword by the name its entry holds;
// nothing when a brand would take it as a new user keyword.
std::optional<std::size_t> named_slot(ConstBody body, const Layout& layout, std::string_view keyword);

// The keyword as the pair rules compare it: up to its first zero byte, upper-cased.
std::string plain_text(std::string_view text);

// The name under which the pair rules know a keyword, so that two keywords of one name reach one
// slot: upper-cased, without trailing spaces (a user keyword's entry is filled with them), and
// SERIAL for any keyword that begins with its letters.
std::string keyword_name(std::string_view keyword);

// Scrambles the SERIAL text when a pair stored it.
void finish_pairs(Body body, const PairState& state);

}  // namespace km5brand
