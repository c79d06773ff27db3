// One file's brand as km5 runs and words it: the brander's request built from the command line,
// what changed (or would), and the failure with the name that was meant.
#pragma once

#include <string>
#include <vector>

#include "brander/brand.h"
#include "tools/workers.h"

namespace km5tool {

// A pair as the brander takes it, and as the user wrote it (for messages).
struct WrittenPair {
  km5brand::Pair pair;
  std::string written;
};

// How a message names pair number (from 1) as the user wrote it: "pair 2 'F=4x': ", or
// "pair 1 (unset 'F'): ".
std::string pair_head(std::size_t number, const WrittenPair& p);

// What every file of one km5 brand gets.
struct BrandRun {
  std::vector<WrittenPair> pairs;
  std::string id, output;
  bool have_id = false, touch = false, add = false, dry_run = false;
};

// Outcome tags of a success.
enum BrandTag { kFailed = 0, kBranded = 1, kUnchanged = 2 };

// Brands one file. in_list: one line for it (and its name before a failure's message), as the
// many-files form prints; else a head line and a line a changed slot.
Outcome brand_one(const std::string& file, const BrandRun& run, bool in_list);

// The outcome of a file whose worker ended before it told one.
Outcome lost_outcome(const std::string& file);

// Counts the outcomes for the summary; worst is the highest status.
struct Tally {
  std::size_t files = 0, branded = 0, unchanged = 0, failed = 0;
  int worst = 0;
  void count(const Outcome& o);
  std::string summary(bool dry_run) const;
};

}  // namespace km5tool
