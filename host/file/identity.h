// A file's identity: its device and inode, and a mark that a new file given the same inode
// number does not share (its birth time where the file system keeps one, else its inode
// generation, else its change time as recorded), with its size.
#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace host {

struct FileIdentity {
  enum class Mark : std::uint32_t { kNone = 0, kChangeTime = 1, kGeneration = 2, kBirth = 3 };
  std::uint64_t dev = 0, ino = 0, size = 0;
  Mark kind = Mark::kNone;
  std::uint64_t mark = 0;  // nanoseconds of the birth or change time, or the generation
};

// The identity of the open file fd, whose status is st.
FileIdentity identify(int fd, const struct stat& st);
// The identity of name in the directory open at dir, without following a final link; false
// when it cannot be told (errno set).
bool identify_at(int dir, const char* name, FileIdentity& out);

// Whether a and b are one inode: device and inode equal, and marks equal when both are of one
// kind (a look with the file open may find a generation where one without it finds only the
// change time; such marks cannot be compared).
bool same_inode(const FileIdentity& a, const FileIdentity& b);
// Whether file is the file that recorded describes, the device aside (a device number need not
// survive a restart; the caller checks that the journal lies on the file's file system) and
// with its size unchanged. A recorded identity without a mark proves nothing.
bool is_recorded_file(const FileIdentity& recorded, const FileIdentity& file);

}  // namespace host
