// Settings text search.
#include "settings/search.h"

#include "host/text.h"

namespace km5 {
namespace {

// Passes over spaces, tabs and "//" pairs. True when an entry follows, false at the end.
bool skip_blanks(const char*& p) {
  for (std::size_t step = 0; step < kMaxBlankSteps; ++step) {
    if (*p == '\0') return false;
    if (*p == ' ' || *p == '\t') {
      ++p;
    } else if (p[0] == '/' && p[1] == '/') {
      p += 2;
    } else {
      return true;
    }
    if (is_crlf(p)) return false;
  }
  return false;
}

bool used_up(const char* k) { return ends_sought(*k); }

}  // namespace

bool keyword_matches(std::string_view entry, std::string_view sought) {
  sought = sought_keyword(sought);
  if (entry.empty() || entry.size() != sought.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (!keyword_byte_matches(entry[i], sought[i])) return false;
  }
  return true;
}

const char kEmptyValue[] = "";

const char* search_settings(const char* text, const char* keyword, bool env_mode) {
  if (*keyword == '\0') return nullptr;
  const char* p = text;
  for (;;) {
    // Entry start: compare the entry's keyword with the one sought.
    const char* k = keyword;
    bool matched = false;
    if (skip_blanks(p)) {
      for (;;) {
        char c = *p++;
        if (c == ';') {
          if (env_mode && used_up(k)) return kEmptyValue;
          k = nullptr;  // entry ended without a match: next entry starts here
          break;
        }
        if (c == '=' || c == ':' || c == ' ' || c == '\t' || c == '\0') {
          if (c == '\0') --p;
          matched = used_up(k);
          break;
        }
        if (keyword_byte_matches(c, *k)) {
          ++k;
          continue;
        }
        break;
      }
      if (matched) {
        skip_blanks(p);
        return p;
      }
      if (k == nullptr) continue;
    }
    // Move to the next entry.
    for (;; ++p) {
      if (*p == '\0' || is_crlf(p)) return nullptr;
      if (*p == ';') {
        ++p;
        break;
      }
    }
  }
}

}  // namespace km5
