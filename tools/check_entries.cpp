// Settings text entries as the search sees them.
#include "tools/check_entries.h"

#include <algorithm>
#include <cstdint>

#include "host/text.h"
#include "settings/entries.h"

namespace km5tool {
namespace {

using host::ascii_upper;

// A search that fails on a keyword moves on from the byte after its first mismatch: a CR LF
// pair after that ends the text. Only a keyword sought that matches every byte before the pair
// fails on the CR itself and passes the pair. Narrows only_for by the entry's keyword; false
// when no keyword sought gets past it.
bool narrow(std::string_view keyword, const char* crlf_at, std::string& only_for) {
  if (!crlf_at) return true;
  std::size_t cr = static_cast<std::size_t>(crlf_at - keyword.data());
  if (keyword.find("\r\n", 1) < cr) return false;  // a second pair, before the last one
  std::string prefix = ascii_upper(keyword.substr(0, cr));
  if (prefix.compare(0, only_for.size(), only_for) == 0) {
    only_for = prefix;
    return true;
  }
  return only_for.compare(0, prefix.size(), prefix) == 0;
}

std::size_t trimmed(const std::string& text, std::size_t from, std::size_t end) {
  while (end > from && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return end;
}

}  // namespace

bool reaches(const TextEntry& e, std::string_view sought) {
  return sought.substr(0, e.only_for.size()) == e.only_for;
}

EntryReader::EntryReader(const std::string& text, bool environment_mode)
    : text_(text), environment_mode_(environment_mode), splitter_(text.c_str()) {}

bool EntryReader::next(TextEntry& e) {
  const char* base = text_.c_str();
  for (km5::TextEntry t; !done_ && splitter_.next(t);) {
    e.start = static_cast<std::size_t>(t.keyword - base);
    e.keyword = t.keyword_text();
    e.blank_limit = t.beyond_blanks;
    e.semicolon = !t.beyond_blanks && !t.value;
    e.value = t.value ? static_cast<std::size_t>(t.value - base) : kNoValue;
    if (e.semicolon && environment_mode_) e.value = static_cast<std::size_t>(t.end - base);
    e.end = e.semicolon ? static_cast<std::size_t>(t.end - base)
                        : trimmed(text_, e.start, static_cast<std::size_t>(t.end - base));
    if (e.only_for != only_for_) e.only_for = only_for_;
    done_ = !(t.beyond_blanks || narrow(t.keyword_text(), t.crlf, only_for_));
    // A ";" alone ends an empty entry, which holds nothing.
    if (!(e.keyword.empty() && e.semicolon)) return true;
  }
  return false;
}

std::vector<TextEntry> split_entries(const std::string& text, bool env_mode) {
  std::vector<TextEntry> out;
  out.reserve(text.size() / 16 + 1);  // a guess at the entries: lines run to 20 bytes or more
  EntryReader reader(text, env_mode);
  for (TextEntry e; reader.next(e);) out.push_back(e);
  return out;
}

void number_lines(std::vector<TextEntry>& entries, const std::vector<std::size_t>& line_starts) {
  LineWalk lines(line_starts);
  for (TextEntry& e : entries) e.line = lines.line_of(e.start);
}

bool keyword_matches(std::string_view entry, std::string_view sought) {
  // The keyword sought ends at its first space: entry must be all of it, byte for byte.
  if (entry.empty() || entry.size() > sought.size()) return false;
  if (entry.size() < sought.size() && sought[entry.size()] != ' ') return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (sought[i] == ' ' || (entry[i] != sought[i] && ascii_upper(entry[i]) != sought[i])) return false;
  }
  return true;
}

}  // namespace km5tool
