// The brander's failures in plain words.
#include "brander/causes.h"

#include "settings/slots.h"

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

std::string damaged_sections(std::string_view file, Format format, const SectionLookup& lookup) {
  std::string what = std::string(format_name(format)) + " section table";
  switch (lookup.status) {
    case SectionLookup::kTableOutside: what = "its " + what + " does not fit the file"; break;
    case SectionLookup::kOutsideFile:
      what = "its " + std::string(kBlockSection) + " section does not fit the file";
      break;
    default: what = "its " + what + " cannot be read as one"; break;
  }
  return std::string(file) + " is cut short or damaged: " + what;
}

std::string no_block_section(std::string_view file, const SectionLookup& lookup) {
  const std::string head = "no settings block in " + std::string(file) + ": ";
  const std::string section = std::string(kBlockSection) + " section";
  switch (lookup.status) {
    case SectionLookup::kMissing:
      return head + "it has no " + section + ", so it was not built with the Kalimor library";
    case SectionLookup::kDuplicate: return head + "it has more than one " + section;
    case SectionLookup::kNoFileBytes: return head + "its " + section + " takes no room in the file";
    case SectionLookup::kWrongSize:
      return head + "its " + section + " holds " + std::to_string(lookup.size) + " bytes, not " +
             std::to_string(km5::kBlockSize);
    case SectionLookup::kOutsideImage:
      return head + "its " + section + " lies outside the part of the file that is loaded";
    default: return head + "its " + section + " holds something else";
  }
}

std::string wrong_identifier(std::string_view identifier, std::string_view file) {
  return "the brand identifier '" + std::string(identifier) + "' does not match the first user "
         "keyword stored in " + std::string(file);
}

std::string bad_arguments() { return "the brander was called with wrong arguments"; }

}  // namespace km5brand::causes
