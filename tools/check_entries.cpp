// Settings text entries as the search sees them, and slot name hints.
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

namespace {

// The distance with three rows of width m + 1 (two back for transpositions) in row; once every
// entry of a row exceeds cap the distance does too, and cap + 1 is given.
std::size_t distance_in(std::string_view a, std::string_view b, std::size_t* row, std::size_t cap) {
  const std::size_t n = a.size(), m = b.size();
  std::size_t *two = row, *one = row + (m + 1), *cur = row + 2 * (m + 1);
  for (std::size_t j = 0; j <= m; ++j) one[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    cur[0] = i;
    std::size_t least = cur[0];
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t cost = ascii_upper(a[i - 1]) == ascii_upper(b[j - 1]) ? 0 : 1;
      cur[j] = std::min({one[j] + 1, cur[j - 1] + 1, one[j - 1] + cost});
      if (i > 1 && j > 1 && ascii_upper(a[i - 1]) == ascii_upper(b[j - 2]) &&
          ascii_upper(a[i - 2]) == ascii_upper(b[j - 1])) {
        cur[j] = std::min(cur[j], two[j - 2] + 1);
      }
      least = std::min(least, cur[j]);
    }
    // A transposition reaches back two rows: both must be past cap.
    if (least > cap && i > 1 && *std::min_element(one, one + m + 1) > cap) return cap + 1;
    std::size_t* t = two;
    two = one;
    one = cur;
    cur = t;
  }
  return one[m];
}

std::size_t capped_distance(std::string_view a, std::string_view b, std::size_t cap) {
  constexpr std::size_t kOnStack = 32;  // every name a keyword is compared with fits
  if (b.size() <= kOnStack) {
    std::size_t row[3 * (kOnStack + 1)];
    return distance_in(a, b, row, cap);
  }
  std::vector<std::size_t> row(3 * (b.size() + 1));
  return distance_in(a, b, row.data(), cap);
}

}  // namespace

std::size_t edit_distance(std::string_view a, std::string_view b) {
  return capped_distance(a, b, a.size() + b.size());
}

constexpr std::size_t kFarthestHint = 2;  // the most any name's hint distance allows

std::size_t hint_distance(std::size_t name_length) { return name_length <= 3 ? 1 : kFarthestHint; }

namespace {

// The characters of a text as bits (upper-cased, six low bits: some share a bit, which only
// weakens the bound below).
std::uint64_t char_bits(std::string_view t) {
  std::uint64_t bits = 0;
  for (char c : t) bits |= std::uint64_t{1} << (static_cast<unsigned char>(ascii_upper(c)) & 63);
  return bits;
}

// At least the distance, counted up to past limit: every character of keyword that name lacks
// must be deleted or replaced.
std::size_t lacking(std::string_view keyword, std::uint64_t name_bits, std::size_t limit) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < keyword.size() && n <= limit; ++i) {
    n += !(name_bits >> (static_cast<unsigned char>(ascii_upper(keyword[i])) & 63) & 1);
  }
  return n;
}

// Whether more than n bits of x are set.
bool more_bits_than(std::uint64_t x, std::size_t n) {
  for (; n > 0 && x; --n) x &= x - 1;
  return x != 0;
}

}  // namespace

NameHints::NameHints(std::vector<std::string> names) : names_(std::move(names)) {
  // By length, so that a keyword is compared only with the names its length allows; which name
  // is near does not depend on the order.
  std::stable_sort(names_.begin(), names_.end(),
                   [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  for (const std::string& name : names_) {
    bits_.push_back(char_bits(name));
    for (char c : name) {
      held_[static_cast<unsigned char>(host::ascii_upper(c))] = true;
      held_[static_cast<unsigned char>(host::ascii_lower(c))] = true;
    }
  }
}

std::string NameHints::nearest(std::string_view keyword) const {
  // Characters that no name holds must all go: most keywords that are no slot's name stop here.
  std::size_t unheld = 0;
  for (std::size_t i = 0; i < keyword.size() && unheld <= kFarthestHint; ++i) {
    unheld += !held_[static_cast<unsigned char>(keyword[i])];
  }
  if (unheld > kFarthestHint) return {};
  const std::uint64_t keyword_bits = char_bits(keyword);
  const std::string* within = nullptr;
  // Names shorter or longer by more than the farthest hint are too far.
  const std::size_t shortest = keyword.size() > kFarthestHint ? keyword.size() - kFarthestHint : 0;
  auto from = std::partition_point(names_.begin(), names_.end(),
                                   [&](const std::string& n) { return n.size() < shortest; });
  for (auto i = static_cast<std::size_t>(from - names_.begin()); i < names_.size(); ++i) {
    const std::string& name = names_[i];
    if (name.size() > keyword.size() + kFarthestHint) break;
    const std::size_t limit = hint_distance(name.size());
    // The distance is at least the difference of the lengths and the characters one lacks
    // (each kind of them at least once): most names need no table.
    std::size_t apart = keyword.size() > name.size() ? keyword.size() - name.size() : name.size() - keyword.size();
    if (apart > limit || more_bits_than(keyword_bits & ~bits_[i], limit) ||
        lacking(keyword, bits_[i], limit) > limit ||
        capped_distance(keyword, name, limit) > limit) {
      continue;
    }
    if (within && *within != name) return {};  // near two names: no hint would be sure
    within = &name;
  }
  return within ? *within : std::string();
}

std::string nearest_name(std::string_view keyword, const std::vector<std::string>& names) {
  return NameHints(names).nearest(keyword);
}

}  // namespace km5tool
