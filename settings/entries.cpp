// Settings text entries: the walk of the settings text search over a text, without a keyword.
#include "settings/entries.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "settings/search.h"

namespace km5 {
namespace {

// The search's blank skipping (true when an entry follows), taking a run of spaces and tabs at
// once: only the end of such a run can be a CR LF pair.
bool skip_blanks_slowly(const char*& p);
inline bool skip_blanks(const char*& p) {
  if (*p > '/' || (*p != ' ' && *p != '\t' && *p != '/' && *p != '\0')) return true;  // no blank
  return skip_blanks_slowly(p);
}

bool skip_blanks_slowly(const char*& p) {
  std::size_t steps = 0;
  while (steps < kMaxBlankSteps) {
    if (*p == '\0') return false;
    if (*p == ' ' || *p == '\t') {
      std::size_t run = p[1] == ' ' || p[1] == '\t' ? std::strspn(p, " \t") : 1;
      if (run >= kMaxBlankSteps - steps) {
        p += kMaxBlankSteps - steps;
        return false;
      }
      p += run;
      steps += run;
    } else if (p[0] == '/' && p[1] == '/') {
      p += 2;
      ++steps;
    } else {
      return true;
    }
    if (is_crlf(p)) return false;
  }
  return false;
}

// The first byte at or after p that is one of Cs; end is the text's zero byte, one of Cs too.
// Sixteen bytes at a time while they lie within the text.
template <char... Cs>
const char* find_first_of(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 15; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Cs)))), ...);
    if (int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (!((*p == Cs) || ...)) ++p;
  return p;
}

// The end of the keyword that starts at p: a delimiter, ";" or the zero byte. A CR LF pair
// within it after its first byte is noted in crlf.
const char* keyword_end(const char* p, const char* end, const char*& crlf_at) {
  const char* first = p;
  for (;;) {
    p = find_first_of<';', '=', ':', ' ', '\t', '\0', '\r'>(p, end);
    if (*p != '\r') return p;
    if (p[1] == '\n' && p > first) crlf_at = p;
    ++p;
  }
}

// Where the entry that goes on at p ends: its ";", the zero byte or a CR LF pair.
const char* entry_end(const char* p, const char* end) {
  for (;; ++p) {
    p = find_first_of<';', '\r', '\0'>(p, end);
    if (*p != '\r' || p[1] == '\n') return p;
  }
}

bool is_blank_at(const char* p) { return *p == ' ' || *p == '\t' || (p[0] == '/' && p[1] == '/'); }

}  // namespace

EntrySplitter::EntrySplitter(const char* text) : p_(text), end_(text + std::strlen(text)) {}

bool EntrySplitter::next(TextEntry& e) {
  while (p_) {
    const char* p = p_;
    if (!skip_blanks(p)) {
      if (*p == '\0' || is_crlf(p)) {
        p_ = nullptr;
        return false;
      }
      // The blank steps ran out: the search moves on to the next entry from here.
      const char* end = entry_end(p, end_);
      p_ = *end == ';' ? end + 1 : nullptr;
      while (p < end && is_blank_at(p)) p += *p == '/' ? 2 : 1;
      if (p >= end) continue;
      const char* unused = nullptr;
      const char* k = keyword_end(p, end_, unused);
      e = TextEntry{p, static_cast<std::size_t>((k < end ? k : end) - p), nullptr, end, nullptr, true};
      return true;
    }
    e = TextEntry{p, 0, nullptr, nullptr, nullptr, false};
    p = keyword_end(p, end_, e.crlf);
    e.length = static_cast<std::size_t>(p - e.keyword);
    if (*p == '\0' || *p == ';') {
      e.value = *p == '\0' ? p : nullptr;
      e.end = p;
    } else {
      const char* v = p + 1;
      skip_blanks(v);
      e.value = v;
      e.end = entry_end(p + 1, end_);
    }
    p_ = *e.end == ';' ? e.end + 1 : nullptr;
    return true;
  }
  return false;
}

}  // namespace km5
