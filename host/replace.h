// Changing a file without writing into it: the changed copy is written beside the original,
// flushed, given the original's mode, owner and (when asked) times, and renamed over it. A reader
// sees the old file or the new one, never a mix, and a running executable can be changed this way.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class ReplaceableFile {
 public:
  enum class Access { kRead, kReplace };

  // Opens a DOS-style name for reading. A symbolic link is followed: its target is the file that
  // is read and later replaced, so the link stays a link. With kReplace the file must also be
  // writable (and not marked read-only), and its directory must take new files; otherwise the
  // result is not ok().
  static ReplaceableFile open(std::string_view name, Access access);

  ReplaceableFile(ReplaceableFile&& other) noexcept;
  ReplaceableFile& operator=(ReplaceableFile&&) = delete;
  ReplaceableFile(const ReplaceableFile&) = delete;
  ~ReplaceableFile();

  bool ok() const { return fd_ >= 0; }
  std::uint64_t size() const { return static_cast<std::uint64_t>(st_.st_size); }
  const struct stat& status() const { return st_; }
  const std::string& path() const { return path_; }  // the resolved target

  // Reads exactly n bytes at offset; false when the read fails or comes short.
  bool read_exact(std::uint64_t offset, void* buffer, std::size_t n) const;

  // Writes a copy of the file with the n bytes at offset replaced by patch, and renames it over
  // the original. keep_times: the copy gets the original's access and modification times, to the
  // nanosecond. False when anything fails; the original is then untouched and the copy removed.
  bool replace_range(std::uint64_t offset, const void* patch, std::size_t n, bool keep_times);

 private:
  ReplaceableFile() = default;
  bool write_copy(int out, std::uint64_t offset, const void* patch, std::size_t n);
  bool copy_range(int out, std::uint64_t from, std::uint64_t to);

  int fd_ = -1;
  struct stat st_ {};
  std::string path_;
};

// The prefix of the temporary names used while replacing the file at path (a recognisable name
// in the same directory, so that copies left by a killed process can be found and removed).
std::string replacement_prefix(const std::string& path);
// Removes the temporaries of path whose writing process no longer runs. Returns how many.
int remove_stale_replacements(const std::string& path);

}  // namespace host
