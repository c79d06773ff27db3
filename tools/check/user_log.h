// km5 check's account of the user log: its header with the user id, and each entry's fate (the
// one that chose the configuration file, the DEFAULT entry, other users' entries).
#pragma once

#include "tools/check/account.h"
#include "tools/check/fates.h"
#include "tools/check/record.h"

namespace km5tool {

// Tells the user log r was read into, with its entries.
void tell_user_log(const SourceRecord& r, const RunValues& run, Teller& teller);

}  // namespace km5tool
