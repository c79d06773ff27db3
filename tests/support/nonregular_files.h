// Files that are not regular files, made under a name in the current directory: a FIFO without
// a writer, character devices through a symbolic link, a bound socket and a directory.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace testing_support {

enum class NonRegular { kFifo, kZero, kNull, kSocket, kDirectory };
inline constexpr NonRegular kNonRegulars[] = {NonRegular::kFifo, NonRegular::kZero, NonRegular::kNull,
                                              NonRegular::kSocket, NonRegular::kDirectory};

inline const char* describe(NonRegular s) {
  switch (s) {
    case NonRegular::kFifo:
      return "FIFO";
    case NonRegular::kZero:
      return "link to /dev/zero";
    case NonRegular::kNull:
      return "link to /dev/null";
    case NonRegular::kSocket:
      return "socket";
    case NonRegular::kDirectory:
      return "directory";
  }
  return "?";
}

// Makes `name` that kind of file; false when it could not be made. The socket's descriptor is
// closed at once: the name stays a socket.
inline bool make_nonregular(NonRegular s, const std::string& name) {
  std::error_code ec;
  switch (s) {
    case NonRegular::kFifo:
      return ::mkfifo(name.c_str(), 0644) == 0;
    case NonRegular::kZero:
      std::filesystem::create_symlink("/dev/zero", name, ec);
      return !ec;
    case NonRegular::kNull:
      std::filesystem::create_symlink("/dev/null", name, ec);
      return !ec;
    case NonRegular::kSocket: {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
      bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      if (fd >= 0) ::close(fd);
      return ok;
    }
    case NonRegular::kDirectory:
      return std::filesystem::create_directory(name, ec);
  }
  return false;
}

}  // namespace testing_support
