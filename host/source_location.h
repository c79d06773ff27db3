// The caller's place for PROCNAME, PROCLINE and the key hooks: std::source_location where the
// compiler and library provide it, otherwise the same members over the builtins they are made
// of (clang before 15 cannot build libstdc++'s std::source_location).
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
namespace host {
using source_location = std::source_location;
}  // namespace host
#else
#include <cstdint>
namespace host {
class source_location {
 public:
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           std::uint_least32_t line = __builtin_LINE()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    return where;
  }
  constexpr source_location() noexcept = default;
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return 0; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
};
}  // namespace host
#endif
