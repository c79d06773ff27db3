// The fates of the entries of a settings text (a configuration file, the variable, an
// argument): what the resolution took from each, or why it took nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/check/entries.h"
#include "tools/check/fates.h"

namespace km5tool {

// An entry of a source with its line or position and text, its fate not yet known, into out,
// every member refilled (its texts keep their room).
void fill_entry(const SourceRecord& r, const TextEntry& e, EntryReport& out);
// The fates of one entry of a configuration file, the variable or an argument, one for each
// slot it names (a hand-made block may give two slots one name), into out. group holds the
// records searched together with r (all the arguments).
void text_entry_fates(const SourceRecord& r, const TextEntry& e,
                      const std::vector<const SourceRecord*>& group, const RunValues& run,
                      EntryFates& out);
// The entry's value as the search gives it, to the end of the text ("" when it has none).
std::string_view value_text(const SourceRecord& r, const TextEntry& e);
// The line ("line 3") or position ("position 4", "argument 2 position 1") of an offset of r.
std::string where(const SourceRecord& r, std::size_t offset);

}  // namespace km5tool
