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

enum class Special { kFifo, kZero, kNull, kSocket, kDirectory };
inline constexpr Special kSpecials[] = {Special::kFifo, Special::kZero, Special::kNull,
                                        Special::kSocket, Special::kDirectory};

inline const char* describe(Special s) {
  switch (s) {
    case Special::kFifo:
      return "FIFO";
    case Special::kZero:
      return "link to /dev/zero";
    case Special::kNull:
      return "link to /dev/null";
    case Special::kSocket:
      return "socket";
    case Special::kDirectory:
      return "directory";
  }
  return "?";
}

// Makes `name` that kind of file; false when it could not be made. The socket's descriptor is
// closed at once: the name stays a socket.
inline bool make_special(Special s, const std::string& name) {
  std::error_code ec;
  switch (s) {
    case Special::kFifo:
      return ::mkfifo(name.c_str(), 0644) == 0;
    case Special::kZero:
      std::filesystem::create_symlink("/dev/zero", name, ec);
      return !ec;
    case Special::kNull:
      std::filesystem::create_symlink("/dev/null", name, ec);
      return !ec;
    case Special::kSocket: {
      int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
      bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      if (fd >= 0) ::close(fd);
      return ok;
    }
    case Special::kDirectory:
      return std::filesystem::create_directory(name, ec);
  }
  return false;
}

}  // namespace testing_support
