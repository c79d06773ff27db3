// The brander's failures in plain words.
#include "brander/causes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/files.h"

namespace km5brand::causes {

std::string cannot_open(std::string_view file, bool branding) {
  const std::string f(file);
  std::string path = host::dos_path(f);
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    return "cannot open " + f + (branding ? " for branding" : " for reading") +
           ": no such file; check the name";
  }
  const std::string cannot = std::string("cannot ") + (branding ? "brand " : "read ") + f;
  if (S_ISDIR(st.st_mode)) return cannot + ": it is a directory, not an executable";
  if (!S_ISREG(st.st_mode)) return cannot + ": it is not a regular file";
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

std::string write_failed(std::string_view file) {
  return "writing the branded copy of " + std::string(file) + " failed (disk full, or no room or "
         "permission in its directory?); the file is unchanged";
}

std::string wrong_identifier(std::string_view identifier, std::string_view file) {
  return "the brand identifier '" + std::string(identifier) + "' does not match the first user "
         "keyword stored in " + std::string(file);
}

std::string bad_arguments() { return "the brander was called with wrong arguments"; }

}  // namespace km5brand::causes
