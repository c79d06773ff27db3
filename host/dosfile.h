// The host's file layer: DOS-style names, handles, a last-error word and file times. The settings
// files, FILE(), MEMOREAD() and the brander all go through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The path to open for a DOS-style name: the name as written when such a file exists; otherwise
// "\" is taken as a separator and each component is matched case-insensitively in its directory.
// Gives the name as written (with "\" turned into "/") when nothing matches.
std::string dos_path(std::string_view name);
// The same, except that past the first component that matches nothing the rest stays as
// written: the name under which a missing file or folder would be made in the folders that do
// exist.
std::string dos_path_to_make(std::string_view name);

enum class OpenMode { kRead, kReadWrite };

// Opens a name (shared, not inherited by child programs); a handle or -1. Sets the last error.
int fopen(std::string_view name, OpenMode mode = OpenMode::kRead);
// Count of bytes moved (0 on failure, with the last error set).
std::size_t fread(int handle, void* buffer, std::size_t n);
std::size_t fwrite(int handle, const void* buffer, std::size_t n);
// Moves to offset from the origin (0 start, 1 current, 2 end); the new position or -1.
long long fseek(int handle, long long offset, int origin = 0);
bool fclose(int handle);
// The last error word: 0 after a call that succeeded, else the system's error number.
int ferror();

// Last-write date and time in the packed DOS format.
struct DosTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
std::optional<DosTime> file_time(int handle);
bool set_file_time(int handle, DosTime when);

// FILE(): whether a file of that DOS-style name exists.
bool file_exists(std::string_view name);
// The contents of a file up to limit bytes, or nothing when it cannot be opened or read.
std::optional<std::string> read_whole_file(std::string_view name,
                                           std::size_t limit = static_cast<std::size_t>(-1));

}  // namespace host
