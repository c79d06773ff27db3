// The nearest slot name for a keyword that names no slot: the one name within a slip's distance
// of it, for the hint a refused keyword gets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace km5brand {

// Damerau-Levenshtein distance (adjacent transpositions count one), ignoring ASCII case.
std::size_t edit_distance(std::string_view a, std::string_view b);

// How many edits a keyword may be from a name to be taken for a slip of it: one for names of up
// to 3 characters, two for longer ones.
std::size_t hint_distance(std::size_t name_length);

// Names that a keyword may be a slip of, ready to be compared with many keywords.
class NameHints {
 public:
  explicit NameHints(std::vector<std::string> names);
  // The one name within the hint distance of keyword; "" when none is, or more than one.
  std::string nearest(std::string_view keyword) const;

 private:
  std::vector<std::string> names_;
  std::vector<std::uint64_t> bits_;  // the characters of each name
  std::array<bool, 256> held_{};     // the characters some name holds, in either case
};

// The one of names within the hint distance of keyword; "" when none is, or more than one.
std::string nearest_name(std::string_view keyword, const std::vector<std::string>& names);

}  // namespace km5brand
