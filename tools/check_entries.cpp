// Settings text entries as the search sees them, and slot name hints.
#include "tools/check_entries.h"

#include <algorithm>

#include "host/text.h"

namespace km5tool {
namespace {

constexpr int kMaxBlankSteps = 512;

using host::ascii_upper;

class Cursor {
 public:
  explicit Cursor(std::string_view t) : t_(t) {}
  char at(std::size_t i) const { return i < t_.size() ? t_[i] : '\0'; }
  bool crlf(std::size_t i) const { return at(i) == '\r' && at(i + 1) == '\n'; }
  bool blank(std::size_t i) const {
    return at(i) == ' ' || at(i) == '\t' || (at(i) == '/' && at(i + 1) == '/');
  }

  enum Skip { kEntry, kEnd, kLimit };
  // The search's blank skipping: spaces, tabs and "//" pairs, at most 512 steps.
  Skip skip_blanks(std::size_t& p) const {
    for (int step = 0; step < kMaxBlankSteps; ++step) {
      if (at(p) == '\0') return kEnd;
      if (!blank(p)) return kEntry;
      p += at(p) == '/' ? 2 : 1;
      if (crlf(p)) return kEnd;
    }
    return kLimit;
  }
  // The ";" that ends the entry at p, or the text's end (the zero byte or a CR LF pair).
  std::size_t entry_end(std::size_t p) const {
    while (at(p) != '\0' && at(p) != ';' && !crlf(p)) ++p;
    return p;
  }
  std::size_t keyword_end(std::size_t p) const {
    while (true) {
      char c = at(p);
      if (c == '\0' || c == ';' || c == '=' || c == ':' || c == ' ' || c == '\t') return p;
      ++p;
    }
  }
  std::size_t trimmed(std::size_t from, std::size_t end) const {
    while (end > from && (at(end - 1) == ' ' || at(end - 1) == '\t')) --end;
    return end;
  }
  std::string_view text(std::size_t from, std::size_t end) const { return t_.substr(from, end - from); }

 private:
  std::string_view t_;
};

// The entry whose keyword starts at p; gives where the next entry starts (kNoValue: none).
std::size_t read_entry(const Cursor& c, std::size_t p, bool env_mode, TextEntry& e) {
  e.start = p;
  std::size_t k = c.keyword_end(p);
  e.keyword = std::string(c.text(p, k));
  if (c.at(k) == ';') {
    e.semicolon = true;
    e.end = k;
    if (env_mode) e.value = k;
    return k + 1;
  }
  if (c.at(k) == '\0') {
    e.end = e.value = k;
    return kNoValue;
  }
  std::size_t v = k + 1;
  c.skip_blanks(v);
  e.value = v;
  std::size_t end = c.entry_end(k + 1);
  e.end = c.trimmed(p, end);
  return c.at(end) == ';' ? end + 1 : kNoValue;
}

// A search that fails on a keyword moves on from the byte after its first mismatch: a CR LF
// pair after that ends the text. Only a keyword sought that matches every byte before the pair
// fails on the CR itself and passes the pair. Narrows only_for by the entry's keyword; false
// when no keyword sought gets past it.
bool narrow(const std::string& keyword, std::string& only_for) {
  std::size_t cr = keyword.find("\r\n", 1);
  if (cr == std::string::npos) return true;
  if (keyword.find("\r\n", cr + 2) != std::string::npos) return false;
  std::string prefix = ascii_upper(std::string_view(keyword).substr(0, cr));
  if (prefix.compare(0, only_for.size(), only_for) == 0) {
    only_for = prefix;
    return true;
  }
  return only_for.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool reaches(const TextEntry& e, std::string_view sought) {
  return sought.substr(0, e.only_for.size()) == e.only_for;
}

std::vector<TextEntry> split_entries(std::string_view text, bool env_mode) {
  std::vector<TextEntry> out;
  Cursor c(text);
  std::size_t p = 0;
  std::string only_for;
  while (p != kNoValue) {
    std::size_t q = p;
    Cursor::Skip s = c.skip_blanks(q);
    if (s == Cursor::kEntry) {
      TextEntry e;
      e.only_for = only_for;
      p = read_entry(c, q, env_mode, e);
      if (!narrow(e.keyword, only_for)) p = kNoValue;
      // A ";" alone ends an empty entry, which holds nothing.
      if (!(e.keyword.empty() && e.semicolon)) out.push_back(std::move(e));
      continue;
    }
    if (s == Cursor::kEnd) break;
    // Past the blank steps: the search moves on to the next entry from here.
    std::size_t end = c.entry_end(q);
    while (q < end && c.blank(q)) q += c.at(q) == '/' ? 2 : 1;
    if (q < end) {
      TextEntry e;
      e.start = q;
      e.end = c.trimmed(q, end);
      e.keyword = std::string(c.text(q, c.keyword_end(q) < end ? c.keyword_end(q) : end));
      e.blank_limit = true;
      e.only_for = only_for;
      out.push_back(std::move(e));
    }
    p = c.at(end) == ';' ? end + 1 : kNoValue;
  }
  return out;
}

bool keyword_matches(std::string_view entry, std::string_view sought) {
  sought = sought.substr(0, sought.find(' '));
  if (sought.empty() || entry.size() != sought.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] != sought[i] && ascii_upper(entry[i]) != sought[i]) return false;
  }
  return true;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      std::size_t cost = ascii_upper(a[i - 1]) == ascii_upper(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && ascii_upper(a[i - 1]) == ascii_upper(b[j - 2]) &&
          ascii_upper(a[i - 2]) == ascii_upper(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

std::string nearest_name(std::string_view keyword, const std::vector<std::string>& names) {
  // A one-letter keyword is within one edit of every one-letter slot name: no hint for it.
  if (keyword.size() < 2) return {};
  const std::size_t limit = keyword.size() <= 3 ? 1 : 2;
  std::string best;
  std::size_t best_distance = limit + 1;
  for (const std::string& name : names) {
    std::size_t d = edit_distance(keyword, name);
    if (d < best_distance) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace km5tool
