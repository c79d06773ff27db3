// Searching for many keywords at once. The walk over the entries is the one search_settings
// makes for each keyword; what the walk does at an entry depends on the keyword sought only
// when the entry's keyword could match it (equal length and equal upper-cased bytes), or when a
// CR LF pair inside the entry's keyword ends the text for a search that fails before the pair.
// So each entry is compared only with the keywords that hash like it, and with all the open ones
// in the rare second case.
#include "settings/search_all.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/text.h"
#include "settings/search.h"

namespace km5 {
namespace {

using host::ascii_upper;

constexpr std::size_t kBatch = 64;    // keywords handled in one pass
constexpr std::size_t kChains = 128;  // at least twice the batch
constexpr std::uint8_t kNoKeyword = 0xFF;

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

// The start of the entry after p, or nullptr when a CR LF pair or the zero byte comes first.
const char* next_entry(const char* p, const char* end) {
  for (;; ++p) {
    p = find_first_of<';', '\r', '\0'>(p, end);
    if (*p == ';') return p + 1;
    if (*p == '\0' || p[1] == '\n') return nullptr;
  }
}

// Keywords that can match share a chain: its length and its first and last byte raised.
std::size_t chain_of(const char* keyword, std::size_t length) {
  std::uint32_t h = static_cast<std::uint32_t>(length) * 40503u;
  if (length > 0) {
    h += static_cast<unsigned char>(ascii_upper(keyword[0])) * 2654435761u;
    h ^= static_cast<unsigned char>(ascii_upper(keyword[length - 1])) * 97u;
  }
  return (h ^ (h >> 15)) & (kChains - 1);
}

// One entry of the text, as far as the walk sees it without a keyword.
struct Entry {
  const char* token;
  std::size_t length;
  const char* value;  // nullptr when ";" ends the keyword: the entry never matches
  const char* crlf;   // the last CR LF pair in the keyword after its first byte, or nullptr
};

// How a search for keyword (wanted bytes long) fares at entry e: the value, a stop, or neither.
enum class Outcome { kFound, kStop, kGoOn };
// In environment mode a keyword that ";" ends is found with the empty value.
Outcome compare(const Entry& e, const char* keyword, std::size_t wanted, bool env_mode) {
  std::size_t i = 0;
  while (i < e.length && i < wanted && (e.token[i] == keyword[i] || ascii_upper(e.token[i]) == keyword[i])) ++i;
  if (i == e.length && i == wanted) return e.value || env_mode ? Outcome::kFound : Outcome::kGoOn;
  // The search moves on from past the mismatch: a CR LF pair from there on ends the text.
  if (i < e.length && e.crlf && e.crlf > e.token + i) return Outcome::kStop;
  return Outcome::kGoOn;
}

class Batch {
 public:
  Batch(const char* const* keywords, std::size_t count, const char** results, bool env_mode)
      : keywords_(keywords), count_(count), results_(results), env_mode_(env_mode) {
    head_.fill(kNoKeyword);
    for (std::size_t k = 0; k < count; ++k) {
      results[k] = nullptr;
      std::size_t n = 0;
      while (keywords[k][n] != '\0' && keywords[k][n] != ' ') ++n;
      wanted_[k] = n;
      open_[k] = keywords[k][0] != '\0';  // an empty keyword finds nothing
      if (!open_[k]) continue;
      ++pending_;
      // Keywords join their chain in order, so that equal ones are all served.
      std::size_t c = chain_of(keywords[k], n);
      next_[k] = kNoKeyword;
      std::uint8_t* link = &head_[c];
      while (*link != kNoKeyword) link = &next_[*link];
      *link = static_cast<std::uint8_t>(k);
    }
  }

  bool done() const { return pending_ == 0; }

  void visit(const Entry& e) {
    if (e.crlf) {
      for (std::size_t k = 0; k < count_; ++k) settle(k, e);
      return;
    }
    for (std::uint8_t k = head_[chain_of(e.token, e.length)]; k != kNoKeyword; k = next_[k]) {
      settle(k, e);
    }
  }

 private:
  void settle(std::size_t k, const Entry& e) {
    if (!open_[k]) return;
    Outcome o = compare(e, keywords_[k], wanted_[k], env_mode_);
    if (o == Outcome::kGoOn) return;
    if (o == Outcome::kFound) results_[k] = e.value ? e.value : kEmptyValue;
    open_[k] = false;
    --pending_;
  }

  const char* const* keywords_;
  std::size_t count_;
  const char** results_;
  bool env_mode_;
  std::size_t pending_ = 0;
  std::array<std::uint8_t, kChains> head_;
  std::array<std::uint8_t, kBatch> next_;
  std::array<std::size_t, kBatch> wanted_;
  std::array<bool, kBatch> open_;
};

void search_batch(const char* text, Batch& batch) {
  const char* end = text + std::strlen(text);
  const char* p = text;
  while (p && !batch.done()) {
    if (!skip_blanks(p)) {
      p = next_entry(p, end);
      continue;
    }
    Entry e{p, 0, nullptr, nullptr};
    p = keyword_end(p, end, e.crlf);
    e.length = static_cast<std::size_t>(p - e.token);
    const char* next = nullptr;
    if (*p == '\0') {
      e.value = p;
    } else if (*p == ';') {
      next = p + 1;
    } else {
      const char* v = p + 1;
      skip_blanks(v);
      e.value = v;
      next = next_entry(p + 1, end);
    }
    batch.visit(e);
    p = next;
  }
}

}  // namespace

void search_all(const char* text, const char* const* keywords, std::size_t count,
                const char** results, bool env_mode) {
  for (std::size_t from = 0; from < count; from += kBatch) {
    std::size_t n = count - from < kBatch ? count - from : kBatch;
    Batch batch(keywords + from, n, results + from, env_mode);
    search_batch(text, batch);
  }
}

}  // namespace km5
