// Indexed settings text search. build() walks the entries as search_settings does, keeping what
// does not depend on the keyword sought; find() replays the walk for one keyword. An entry whose
// keyword cannot match passes the search on to the next entry, unless a CR LF pair inside its
// keyword ends the text for that search, so find() looks only at the entries of the keyword's
// hash chain and at those with such a pair.
#include "settings/search_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "settings/search.h"

namespace km5 {
namespace {

constexpr int kMaxBlankSteps = 512;

bool crlf(const char* p) { return p[0] == '\r' && p[1] == '\n'; }
char up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The same blank skipping as the search itself: true when an entry follows.
bool skip_blanks(const char*& p) {
  for (int step = 0; step < kMaxBlankSteps; ++step) {
    if (*p == '\0') return false;
    if (*p == ' ' || *p == '\t') {
      ++p;
    } else if (p[0] == '/' && p[1] == '/') {
      p += 2;
    } else {
      return true;
    }
    if (crlf(p)) return false;
  }
  return false;
}

constexpr std::array<bool, 256> kEndsKeyword = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {';', '=', ':', ' ', '\t', '\0'}) ends[c] = true;
  return ends;
}();
bool ends_keyword(char c) { return kEndsKeyword[static_cast<unsigned char>(c)]; }

// The start of the entry after p, or nullptr when a CR LF pair or the zero byte comes first.
const char* next_entry(const char* p) {
  for (;;) {
    p += std::strcspn(p, ";\r");
    if (*p == ';') return p + 1;
    if (*p == '\0' || p[1] == '\n') return nullptr;
    ++p;
  }
}

// Keywords that can match hash alike: a match needs equal lengths and equal upper-cased bytes.
struct Hash {
  std::uint32_t h = 2166136261u;
  void add(char c) { h = (h ^ static_cast<unsigned char>(up(c))) * 16777619u; }
  std::uint32_t chain(std::uint32_t chains) const { return (h ^ (h >> 16)) & (chains - 1); }
};

}  // namespace

SearchIndex::SearchIndex(const char* text) : text_(text) {
  for (std::uint32_t b = 0; b < kChains; ++b) head_[b] = tail_[b] = kNone;
  try {
    build();
  } catch (const std::bad_alloc&) {
    plain_ = true;
  }
}

void SearchIndex::add(std::uint32_t chain, const Entry& e) {
  auto n = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(e);
  (tail_[chain] == kNone ? head_[chain] : entries_[tail_[chain]].next) = n;
  tail_[chain] = n;
  if (e.crlf != 0) {
    (crlf_tail_ == kNone ? crlf_head_ : entries_[crlf_tail_].next_crlf) = n;
    crlf_tail_ = n;
  }
}

void SearchIndex::build() {
  const std::size_t size = std::strlen(text_);
  if (size >= kNone - 1) {
    plain_ = true;  // positions would not fit the entries
    return;
  }
  // Every entry but the first begins after a ";".
  entries_.reserve(static_cast<std::size_t>(std::count(text_, text_ + size, ';')) + 1);
  auto at = [this](const char* q) { return static_cast<std::uint32_t>(q - text_); };
  const char* p = text_;
  while (p) {
    if (!skip_blanks(p)) {
      p = next_entry(p);
      continue;
    }
    Entry e{at(p), 0, kNone, 0, kNone, kNone};
    Hash hash;
    for (; !ends_keyword(*p); ++p) {
      if (p[0] == '\r' && p[1] == '\n' && at(p) > e.token) e.crlf = at(p);
      hash.add(*p);
    }
    e.length = at(p) - e.token;
    const char* next = nullptr;
    if (*p == '\0') {
      e.value = at(p);
    } else if (*p == ';') {
      next = p + 1;
    } else {
      const char* v = p + 1;
      skip_blanks(v);
      e.value = at(v);
      next = next_entry(p + 1);
    }
    add(hash.chain(kChains), e);
    p = next;
  }
}

const char* SearchIndex::find(const char* keyword) const {
  if (plain_) return search_settings(text_, keyword, false);
  if (*keyword == '\0') return nullptr;
  std::size_t wanted = 0;
  Hash hash;
  for (; keyword[wanted] != '\0' && keyword[wanted] != ' '; ++wanted) hash.add(keyword[wanted]);
  std::uint32_t in_chain = head_[hash.chain(kChains)], in_crlf = crlf_head_;
  for (;;) {
    std::uint32_t n = in_chain < in_crlf ? in_chain : in_crlf;
    if (n == kNone) return nullptr;  // the search has passed the last entry
    const Entry& e = entries_[n];
    const char* t = text_ + e.token;
    std::size_t i = 0;
    while (i < e.length && i < wanted && (t[i] == keyword[i] || up(t[i]) == keyword[i])) ++i;
    if (i == e.length && i == wanted) {
      if (e.value != kNone) return text_ + e.value;
    } else if (i < e.length && e.crlf > e.token + i) {
      return nullptr;  // past the mismatch a CR LF pair ends the text
    }
    if (n == in_chain) in_chain = e.next;
    if (n == in_crlf) in_crlf = e.next_crlf;
  }
}

}  // namespace km5
