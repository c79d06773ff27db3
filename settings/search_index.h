// A settings text prepared for many searches: one pass over it records where each entry's
// keyword and value lie and chains the entries by a hash of their upper-cased keyword, so that a
// search visits only the entries that could match instead of rescanning the whole text. A
// configuration file is searched for all 28 slot names; this keeps that to one pass.
#pragma once

#include <cstdint>
#include <vector>

namespace km5 {

class SearchIndex {
 public:
  // text must be zero-terminated and must not change while the index is used.
  explicit SearchIndex(const char* text);

  // Exactly what search_settings(text, keyword, false) gives, the same position or nullptr.
  const char* find(const char* keyword) const;

 private:
  struct Entry {
    std::uint32_t token;      // position of the entry's keyword
    std::uint32_t length;     // its length up to its delimiter
    std::uint32_t value;      // position of the value; kNone when ";" ends the keyword
    std::uint32_t crlf;       // last CR LF pair within the keyword after its first character, or 0
    std::uint32_t next;       // next entry in the same chain
    std::uint32_t next_crlf;  // next entry with a CR LF pair in its keyword
  };
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kChains = 256;

  void build();
  void add(std::uint32_t chain, const Entry& e);

  const char* text_;
  bool plain_ = false;  // the index could not be built: search the text itself
  std::vector<Entry> entries_;
  std::uint32_t head_[kChains], tail_[kChains];
  std::uint32_t crlf_head_ = kNone, crlf_tail_ = kNone;
};

}  // namespace km5
