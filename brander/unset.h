// Taking a value out of the copy of a reference block's body: the slot's cell goes back to what a
// freshly linked program holds, and a user keyword's name entry is freed. Pure functions on the
// 613 body bytes, beside the pair rules.
#pragma once

#include <string_view>

#include "brander/block.h"
#include "brander/pairs.h"
#include "brander/result.h"

namespace km5brand {

// Unsets the slot that keyword names: a fixed slot by its name, a user keyword by the name its
// entry holds (the first user keyword, whose name is the brand identifier, is refused). The user
// keywords after a freed entry move down one, so that the taken entries stay in front and a later
// brand, which takes the first entry that is free or holds its name, finds each name once.
// kInvalidPair with its cause when keyword names nothing in the block; body may then be half
// changed, and the caller writes nothing.
Result unset_keyword(Body body, const Layout& layout, std::string_view keyword, PairState& state);

}  // namespace km5brand
