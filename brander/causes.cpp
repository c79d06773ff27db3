// The brander's failures in plain words.
#include "brander/causes.h"

namespace km5brand::causes {

std::string not_executable(std::string_view file, std::uint64_t size, Format announced) {
  const std::string f(file);
  if (size == 0) return f + " is empty, not an executable";
  if (announced == Format::kNone) return f + " is not a DOS or ELF executable";
  return f + " is cut short or damaged: its " + format_name(announced) +
         " header does not fit the file";
}

std::string no_buffer() { return "not enough memory for the brander's work buffer"; }

std::string read_failed(std::string_view file) {
  return "reading " + std::string(file) + " failed; check the disk and try again (the file is "
         "unchanged)";
}

std::string no_marker(std::string_view file) {
  return "no settings block in " + std::string(file) + ": it was not built with the Kalimor "
         "library";
}

std::string wrong_identifier(std::string_view identifier, std::string_view file) {
  return "the brand identifier '" + std::string(identifier) + "' does not match the first user "
         "keyword stored in " + std::string(file);
}

std::string bad_arguments() { return "the brander was called with wrong arguments"; }

}  // namespace km5brand::causes
