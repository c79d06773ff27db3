// KM_BRAND: writes keyword/value pairs into the reference block of an executable file, all or
// nothing, and the read-only half of it that finds and reads a stored block. Every step gives
// its Result, with the cause formed where the check is made.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brander/block.h"
#include "brander/format.h"
#include "brander/locate.h"
#include "brander/result.h"
#include "host/extend.h"
#include "host/file/replace.h"

namespace km5brand {

struct Pair {
  std::string keyword, value;
  bool unset = false;  // take the keyword's value out instead (value unused)
};

// Brands file (a DOS-style name) with pairs, in their order, after checking that identifier is
// the name of its first user keyword; keep_times keeps its access and modification times. On
// success the result holds the block before and after.
Result brand_file(std::string_view file, std::span<const Pair> pairs, std::string_view identifier,
                  bool keep_times);
// The same with the file's own identifier, read from the block under the brand's lock: a brand
// running meanwhile can neither change it nor make a separate read of it wait in vain.
Result brand_file_as_stored(std::string_view file, std::span<const Pair> pairs, bool keep_times);

// Unsets keywords (see unset_keyword) as one brand: all or nothing, under the same lock and
// journal.
Result unset_file(std::string_view file, std::span<const std::string> keywords,
                  std::string_view identifier, bool keep_times);

// One brand as the steps see it. KM_BRAND's own argument faults are found in their places
// among the steps: a fourth argument that is not a logical right after the open, and an element
// of the pair array that is not two character strings after the pairs before it were applied.
struct Request {
  std::string_view file;
  std::span<const Pair> pairs;  // for KM_BRAND, the elements before the first malformed one
  std::string_view identifier;
  bool keep_times = false;
  bool stored_identifier = false;  // brand with the block's own identifier, whatever identifier says
  bool bad_fourth_argument = false;
  int malformed_pair = 0;  // 1-based element of the pair array; 0 when all are pairs
  bool add_keywords = true;  // false: a keyword that names no slot of the file is refused
  bool dry_run = false;      // everything but the write: the result tells what would change
  // Not empty: the branded file is written under this name, FILE itself is left as it was.
  std::string_view output;
};
Result brand(const Request& request);

// Opens a DOS-style name for reading only and locates its block; kCannotOpen when it cannot
// be opened.
Result read_stored(std::string_view name, StoredBlock& out);

// KM_BRAND(file name, pairs, brand identifier [, keep date and time]), from a host frame.
Result brand(const host::Frame& frame);
// The callable function registered with the host: the result's code.
void km_brand(host::Frame& frame);

}  // namespace km5brand
