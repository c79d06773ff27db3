// What a step of reading or changing a file came to, and in plain words why it failed, so that
// the caller can pass the reason on as it is.
#pragma once

#include <string>
#include <utility>

namespace host {

struct FileResult {
  enum class Kind { kOk, kCannotOpen, kReadFailed, kWriteFailed };
  Kind kind = Kind::kOk;
  // A sentence fragment without a final stop; "" on success. The file's name stands in it as it
  // was given.
  std::string cause;

  bool ok() const { return kind == Kind::kOk; }
  explicit operator bool() const { return ok(); }

  static FileResult success() { return {}; }
  static FileResult cannot_open(std::string why) { return {Kind::kCannotOpen, std::move(why)}; }
  static FileResult read_failed(std::string why) { return {Kind::kReadFailed, std::move(why)}; }
  static FileResult write_failed(std::string why) { return {Kind::kWriteFailed, std::move(why)}; }
};

}  // namespace host
