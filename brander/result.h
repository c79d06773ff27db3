// What a brand (or a read of a stored block) came to: the code KM_BRAND returns, and in plain
// words why, formed by the step that found it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "brander/block.h"
#include "host/file/fileresult.h"

namespace km5brand {

enum class Code : int {
  kOk = 0,
  kBadArguments = -1,
  kCannotOpen = -2,
  kNotExecutable = -3,
  kNoBuffer = -4,
  kReadFailed = -5,
  kNoMarker = -6,
  kWriteFailed = -7,
  kWrongIdentifier = -8,
  kUserKeywordsFull = -9,
  kInvalidPair = -10,
};

struct [[nodiscard]] Result {
  Code code = Code::kOk;
  // A sentence fragment without a final stop, such as "pair 2 'F=4x': F takes a number (digits
  // only)"; "" on success. File names, keywords and values stand in it as they were given, so a
  // caller that shows it on a terminal escapes it first.
  std::string cause;
  int pair = 0;  // the 1-based pair that failed; 0 when none did
  // Why that pair was refused, without the "pair N '...': " that cause puts before it (which
  // shows a long pair shortened), for a caller that shows the pair in its own words.
  std::string pair_cause;
  bool names_no_slot = false;  // it failed because its keyword names no slot of the block
  // The file layer's facts when a step of opening, reading or writing the file failed (or, on
  // success, how a copy's ownership came out), for a caller that adds advice of its own.
  host::FileResult file;
  // A remark on a brand that succeeded, such as a copy whose owner had to change, or for a read
  // of a stored block a journal beside the file that was left alone; "" when none.
  std::string note;
  // For a brand into a new file: a journal beside FILE that was left alone, so that the new file
  // has FILE's bytes without the change the journal describes; "" when none.
  std::string warning;
  // The block as the brand found it and as it wrote it back, for showing what changed: before is
  // set once the block was found, after only on success.
  std::optional<StoredBlock> before, after;

  bool ok() const { return code == Code::kOk; }
  int value() const { return static_cast<int>(code); }
};

// A pair refused because its keyword names no slot of the block (and may not become one).
inline Result unknown_keyword(std::string cause) {
  Result r;
  r.code = Code::kInvalidPair;
  r.cause = std::move(cause);
  r.names_no_slot = true;
  return r;
}

inline Result failure(Code code, std::string cause, int pair = 0) {
  Result r;
  r.code = code;
  r.cause = std::move(cause);
  r.pair = pair;
  return r;
}

}  // namespace km5brand
