// Searching for many keywords at once. The entries are the splitter's, the walk search_settings
// makes for each keyword; what the walk does at an entry depends on the keyword sought only
// when the entry's keyword could match it (equal length and equal upper-cased bytes), or when a
// CR LF pair inside the entry's keyword ends the text for a search that fails before the pair.
// So each entry is compared only with the keywords that hash like it, and with all the open ones
// in the rare second case.
#include "settings/search_all.h"

#include <array>
#include <cstdint>

#include "host/text.h"
#include "settings/entries.h"
#include "settings/search.h"

namespace km5 {
namespace {

using host::ascii_upper;

constexpr std::size_t kBatch = 64;    // keywords handled in one pass
constexpr std::size_t kChains = 128;  // at least twice the batch
constexpr std::uint8_t kNoKeyword = 0xFF;

// Keywords that can match share a chain: its length and its first and last byte raised.
std::size_t chain_of(const char* keyword, std::size_t length) {
  std::uint32_t h = static_cast<std::uint32_t>(length) * 40503u;
  if (length > 0) {
    h += static_cast<unsigned char>(ascii_upper(keyword[0])) * 2654435761u;
    h ^= static_cast<unsigned char>(ascii_upper(keyword[length - 1])) * 97u;
  }
  return (h ^ (h >> 15)) & (kChains - 1);
}

// How a search for keyword (wanted bytes long) fares at entry e: the value, a stop, or neither.
enum class Outcome { kFound, kStop, kGoOn };
// In environment mode a keyword that ";" ends is found with the empty value.
Outcome compare(const TextEntry& e, const char* keyword, std::size_t wanted, bool env_mode) {
  std::size_t i = 0;
  const char* token = e.keyword;
  while (i < e.length && i < wanted && keyword_byte_matches(token[i], keyword[i])) ++i;
  if (i == e.length && i == wanted) return e.value || env_mode ? Outcome::kFound : Outcome::kGoOn;
  // The search moves on from past the mismatch: a CR LF pair from there on ends the text.
  if (i < e.length && e.crlf && e.crlf > token + i) return Outcome::kStop;
  return Outcome::kGoOn;
}

class Batch {
 public:
  Batch(const char* const* keywords, std::size_t count, const char** results, const char** at,
        bool env_mode)
      : keywords_(keywords), count_(count), results_(results), at_(at), env_mode_(env_mode) {
    head_.fill(kNoKeyword);
    for (std::size_t k = 0; k < count; ++k) {
      results[k] = nullptr;
      if (at) at[k] = nullptr;
      std::size_t n = 0;
      while (!ends_sought(keywords[k][n])) ++n;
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

  void visit(const TextEntry& e) {
    if (e.crlf) {
      for (std::size_t k = 0; k < count_; ++k) settle(k, e);
      return;
    }
    for (std::uint8_t k = head_[chain_of(e.keyword, e.length)]; k != kNoKeyword; k = next_[k]) {
      settle(k, e);
    }
  }

 private:
  void settle(std::size_t k, const TextEntry& e) {
    if (!open_[k]) return;
    Outcome o = compare(e, keywords_[k], wanted_[k], env_mode_);
    if (o == Outcome::kGoOn) return;
    if (o == Outcome::kFound) {
      results_[k] = e.value ? e.value : kEmptyValue;
      if (at_) at_[k] = e.keyword;
    }
    open_[k] = false;
    --pending_;
  }

  const char* const* keywords_;
  std::size_t count_;
  const char** results_;
  const char** at_;
  bool env_mode_;
  std::size_t pending_ = 0;
  std::array<std::uint8_t, kChains> head_;
  std::array<std::uint8_t, kBatch> next_;
  std::array<std::size_t, kBatch> wanted_;
  std::array<bool, kBatch> open_;
};

void search_batch(const char* text, Batch& batch) {
  EntrySplitter entries(text);
  TextEntry e;
  while (!batch.done() && entries.next(e)) {
    if (!e.beyond_blanks) batch.visit(e);
  }
}

}  // namespace

void search_all(const char* text, const char* const* keywords, std::size_t count,
                const char** results, bool env_mode, const char** entries) {
  for (std::size_t from = 0; from < count; from += kBatch) {
    std::size_t n = count - from < kBatch ? count - from : kBatch;
    Batch batch(keywords + from, n, results + from, entries ? entries + from : nullptr, env_mode);
    search_batch(text, batch);
  }
}

}  // namespace km5
