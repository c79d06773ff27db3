// Telling an account's sources in their order while the large ones are told ahead on other
// threads: each large file is thousands of entries, and the entries of one source do not depend
// on how those of another were told.
#pragma once

#include <functional>
#include <vector>

#include "tools/check_fates.h"

namespace km5tool {

struct AccountPart {
  std::function<void(Teller&)> tell;  // tells one source (or the group of arguments)
  bool large = false;                 // worth telling on another thread
};

// Tells every part to teller in order. Up to threads - 1 other threads tell large parts ahead,
// each into a part of teller's sink, joined when its turn comes; so does this thread while the
// part whose turn it is is still being told. With threads of 1, or a sink that makes no parts,
// every part is told in turn here. The parts only read what they tell.
void tell_parts(const std::vector<AccountPart>& parts, Teller& teller, int threads);

// The threads worth telling an account with: the processors there are, up to one for each large
// part, at most four.
int account_threads(const std::vector<AccountPart>& parts);

}  // namespace km5tool
