// Slot views of a stored block, and the brander's failures in plain words.
#include "tools/stored.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/files.h"

#include "settings/refblock.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

std::string cell_text(const std::uint8_t* cell, std::size_t capacity) {
  const char* text = reinterpret_cast<const char*>(cell + 1);
  return std::string(text, strnlen(text, capacity));
}

}  // namespace

std::vector<SlotView> slot_views(const km5brand::StoredBlock& block) {
  const std::uint8_t* body = block.body();
  std::vector<SlotView> views;
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    SlotView v;
    v.number = static_cast<int>(i) + 1;
    const char* name = reinterpret_cast<const char*>(body + block.layout.name_at[i]);
    v.name = std::string(name, strnlen(name, km5::kBodySize - block.layout.name_at[i]));
    v.name = v.name.substr(0, v.name.find(' '));
    const std::uint8_t* cell = body + block.layout.cell_at[i];
    v.kind = cell[0] & 0x7F;
    v.flag = (cell[0] & km5::kFlag) != 0;
    v.is_switch = v.kind == km5::kSwitch || v.kind == km5::kSwitchUdk;
    if (!v.is_switch && v.flag) {
      std::size_t capacity = block.layout.capacity(i);
      if (i == km5::SERIAL && capacity >= 32) {
        // Unscrambled as the program does at start: up to the first zero byte.
        std::uint8_t text[33] = {};
        std::memcpy(text, cell + 1, 32);
        km5::unscramble_serial_text(text);
        v.value = reinterpret_cast<const char*>(text);
      } else {
        v.value = cell_text(cell, capacity);
      }
      v.value = std::string(host::drop_trailing_spaces(v.value));
    }
    views.push_back(v);
  }
  return views;
}

const char* kind_name(int kind) {
  static const char* const kNames[] = {"none",     "path",        "switch",
                                       "number",   "short text",  "env name",
                                       "serial",   "switch keyword", "keyword value"};
  return kind >= 0 && kind <= 8 ? kNames[kind] : "unknown";
}

std::string shown_value(const SlotView& v) {
  if (v.is_switch) return v.flag ? "ON" : "OFF";
  if (!v.flag) return "not set";
  return "\"" + escaped(v.value) + "\"";
}

std::string open_failure(const std::string& file, bool branding) {
  const std::string f = escaped(file);
  std::string path = host::dos_path(file);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    return "cannot open " + f + (branding ? " for branding" : " for reading") +
           ": no such file; check the name";
  }
  if (S_ISDIR(st.st_mode)) return "cannot " + std::string(branding ? "brand " : "read ") + f +
                                  ": it is a directory, not an executable";
  if (!S_ISREG(st.st_mode)) {
    return "cannot " + std::string(branding ? "brand " : "read ") + f + ": it is not a regular file";
  }
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
    return "cannot open " + f + " for reading: permission denied";
  }
  if (!branding) return "cannot open " + f + " for reading";
  if ((st.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return "cannot brand " + f + ": it is read-only; make it writable (chmod u+w) and try again";
  }
  return "cannot brand " + f + ": its directory does not take new files (the branded copy is "
         "written beside it); check the directory's permissions";
}

std::string not_executable(const std::string& file) {
  const std::string f = escaped(file);
  auto head = host::read_whole_file(file, km5brand::kHeaderBytes);
  if (head && head->empty()) return f + " is empty, not an executable";
  km5brand::Format format = km5brand::Format::kNone;
  if (head) {
    format = km5brand::classify(km5brand::Bytes(
        reinterpret_cast<const std::uint8_t*>(head->data()), head->size()));
  }
  if (format == km5brand::Format::kNone) return f + " is not a DOS or ELF executable";
  return f + " is cut short or damaged: its " + km5brand::format_name(format) +
         " header does not fit the file";
}

std::string code_message(int code, const std::string& file) {
  const std::string f = escaped(file);
  switch (code) {
    case km5brand::kBadArguments:
      return "the brander was called with wrong arguments";
    case km5brand::kCannotOpen:
      return open_failure(file, true);
    case km5brand::kNotExecutable:
      return not_executable(file);
    case km5brand::kNoBuffer:
      return "not enough memory for the brander's work buffer";
    case km5brand::kReadFailed:
      return "reading " + f + " failed; check the disk and try again (the file is unchanged)";
    case km5brand::kNoMarker:
      return "no settings block in " + f + ": it was not built with the Kalimor library";
    case km5brand::kWriteFailed:
      return "writing the branded copy of " + f + " failed (disk full, or no room or "
             "permission in its directory?); the file is unchanged";
    case km5brand::kWrongIdentifier:
      return "the brand identifier does not match the first user keyword stored in " + f +
             "; give the stored one with --id (see km5 show)";
    case km5brand::kUserKeywordsFull:
      return "all five user keywords of " + f + " are taken by other names; nothing was written";
    case km5brand::kInvalidPair:
      return "a keyword/value pair was refused; nothing was written";
    default:
      return "branding " + f + " failed";
  }
}

int report_failure(const std::string& message, int code) {
  std::fprintf(stderr, "km5: %s (code %d)\n", message.c_str(), code);
  return code < 0 ? -code : code;
}

int read_stored_or_report(const std::string& file, km5brand::StoredBlock& block) {
  int rc = km5brand::read_stored(file, block);
  if (rc == km5brand::kOk) return 0;
  return report_failure(rc == km5brand::kCannotOpen ? open_failure(file, false)
                                                    : code_message(rc, file),
                        rc);
}

}  // namespace km5tool
