// km5 check's account, source by source, in the order the resolution met them: the branded
// values, each file with what became of it, the user log's choice, the variable and the
// arguments.
#pragma once

#include <string>
#include <vector>

#include "tools/check/account.h"
#include "tools/check/record.h"

namespace km5tool {

// Tells the account of the run recorded, taken after it (the slots as it left them), to sink,
// and gives its summary.
Summary tell_account(const std::string& block, const Branded& branded,
                     const std::vector<SourceRecord>& records, const std::vector<std::string>& args,
                     AccountSink& sink);

// A file's header: read with its lines, or why it gave nothing.
void file_status(const SourceRecord& r, SourceReport& out);

}  // namespace km5tool
