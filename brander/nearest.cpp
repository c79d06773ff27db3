// Slot name hints: an edit distance capped early, and cheap bounds that pass over most names.
#include "brander/nearest.h"

#include <algorithm>

#include "host/text.h"

namespace km5brand {

using host::ascii_upper;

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

}  // namespace km5brand
