// Reading a list of file names.
#include "tools/filelist.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/file/fd.h"
#include "host/file/sysops.h"

namespace km5tool {
namespace {

constexpr const char* kFilesFrom = "--files-from";

bool read_all(int fd, std::string& text) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = host::sys().read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    // A read broken off by a signal is tried again; any other error returns with errno still set
    // for the caller's message, and text keeps what came before it.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

// Gives 1 when the option was taken, 0 when it is not one of these and -1 with why filled in. When
// the value is a separate argument, i is left on it, so the caller's own step moves past both.
int take_list_option(const Args& args, std::size_t& i, FileListOptions& list, std::string& why) {
  const std::string& a = args[i];
  if (a == "-z" || a == "--null") {
    list.null = true;
    return 1;
  }
  const std::string with_value = std::string(kFilesFrom) + "=";
  if (a.rfind(with_value, 0) == 0) {
    list.from = a.substr(with_value.size());
  } else if (a == kFilesFrom) {
    if (i + 1 >= args.size()) {
      why = std::string(kFilesFrom) + " needs a file (or - for standard input)";
      return -1;
    }
    list.from = args[++i];
  } else {
    return 0;
  }
  // Catches an empty value from either form, "--files-from=" or an empty argument after the
  // option.
  if (list.from.empty()) {
    why = std::string(kFilesFrom) + " needs a file (or - for standard input)";
    return -1;
  }
  return 1;
}

bool read_file_list(const FileListOptions& list, std::vector<std::string>& files, std::string& why) {
  std::string text;
  const bool from_stdin = list.from == "-";
  host::Fd owned;
  // Standard input is not put in owned, which holds only a descriptor opened here.
  int fd = STDIN_FILENO;
  if (!from_stdin) {
    owned = host::Fd(host::sys().open(list.from.c_str(), O_RDONLY | O_CLOEXEC, 0));
    fd = owned.get();
  }
  if (fd < 0 || !read_all(fd, text)) {
    why = "cannot read the list of files " +
          (from_stdin ? std::string("on standard input") : "'" + escaped(list.from) + "'") + ": " +
          std::strerror(errno);
    return false;
  }
  // A zero byte cannot stand in a name: it would cut the name short and lead to another file.
  if (!list.null && text.find('\0') != std::string::npos) {
    why = "the list of files holds a zero byte; give -z if its names end with zero bytes";
    return false;
  }
  const char end = list.null ? '\0' : '\n';
  // Empty names are dropped and the last needs no end mark. For "a\n\nb", at=0 gives "a", at=2
  // finds its end at once and adds nothing, and at=3 finds none, so next becomes 4 and "b" is
  // added.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = text.find(end, at);
    if (next == std::string::npos) next = text.size();
    if (next > at) files.push_back(text.substr(at, next - at));
    at = next + 1;
  }
  return true;
}

}  // namespace km5tool
