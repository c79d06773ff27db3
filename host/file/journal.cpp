// The journal's encoding, its durable writing and reading, and how it fits a file.
#include "host/file/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/file/fd.h"
#include "host/file/sysops.h"

namespace host {
namespace {

constexpr char kMagic[8] = {'K', 'M', '5', 'J', 'R', 'N', 'L', 1};
constexpr std::size_t kHeaderSize = 80;  // magic, four words, length and flags, two times
constexpr std::size_t kChecksumSize = 8;

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  return v;
}

// FNV-1a: enough to tell a torn or foreign file from a journal; no adversary writes it.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t put = sys().write(fd, data.data(), data.size());
    if (put <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::string dir_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void sync_directory(const std::string& dir) {
  Fd d(sys().open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (d.ok()) sys().fsync(d.get());
}

std::string journal_path(const std::string& path) {
  // Room for the suffix within the longest name a directory takes.
  std::string dir = dir_of(path);
  return (dir == "/" ? "" : dir) + "/." + base_of(path).substr(0, 200) + ".km5journal";
}

std::string encode_journal(const JournalRecord& r) {
  std::string out(kMagic, sizeof kMagic);
  for (std::uint64_t v : {r.dev, r.ino, r.size, r.offset}) put(out, v, 8);
  put(out, r.new_bytes.size(), 4);
  put(out, r.keep_times ? 1 : 0, 4);
  for (const timespec& t : {r.atime, r.mtime}) {
    put(out, static_cast<std::uint64_t>(t.tv_sec), 8);
    put(out, static_cast<std::uint64_t>(t.tv_nsec), 8);
  }
  out.append(r.old_bytes.begin(), r.old_bytes.end());
  out.append(r.new_bytes.begin(), r.new_bytes.end());
  put(out, checksum(out), 8);
  return out;
}

std::optional<JournalRecord> decode_journal(std::string_view in) {
  if (in.size() < kHeaderSize + kChecksumSize || in.compare(0, 8, kMagic, 8) != 0) return std::nullopt;
  std::uint64_t n = get(in, 40, 4);
  if (n > kJournalMaxBytes || in.size() != kHeaderSize + 2 * n + kChecksumSize) return std::nullopt;
  std::string_view covered = in.substr(0, in.size() - kChecksumSize);
  if (get(in, covered.size(), 8) != checksum(covered)) return std::nullopt;
  JournalRecord r;
  r.dev = get(in, 8, 8);
  r.ino = get(in, 16, 8);
  r.size = get(in, 24, 8);
  r.offset = get(in, 32, 8);
  r.keep_times = get(in, 44, 4) & 1;
  r.atime = {static_cast<time_t>(get(in, 48, 8)), static_cast<long>(get(in, 56, 8))};
  r.mtime = {static_cast<time_t>(get(in, 64, 8)), static_cast<long>(get(in, 72, 8))};
  if (r.offset > r.size || n > r.size - r.offset) return std::nullopt;
  auto bytes = [&](std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(in.data() + at);
    return std::vector<std::uint8_t>(p, p + n);
  };
  r.old_bytes = bytes(kHeaderSize);
  r.new_bytes = bytes(kHeaderSize + n);
  return r;
}

JournalFit journal_fit(const JournalRecord& r, const struct stat& file,
                       std::span<const std::uint8_t> current) {
  if (current.size() != r.new_bytes.size()) return JournalFit::kForeign;
  bool is_new = std::equal(current.begin(), current.end(), r.new_bytes.begin());
  // The device number is not compared: it need not survive a restart, and the journal lies in
  // the file's own directory, so on its file system.
  bool same = static_cast<std::uint64_t>(file.st_ino) == r.ino &&
              static_cast<std::uint64_t>(file.st_size) == r.size;
  if (!same) return is_new ? JournalFit::kDone : JournalFit::kForeign;
  // A write cut off by a power loss may have reached the disk in part: any byte may be old or
  // new, but a byte that is neither was written by somebody else.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] != r.old_bytes[i] && current[i] != r.new_bytes[i]) return JournalFit::kForeign;
  }
  return JournalFit::kRedo;
}

FileResult write_journal(const std::string& journal, const JournalRecord& record,
                         const std::string& name, mode_t mode) {
  auto failed = [&](const char* step) {
    int error = errno;
    remove_journal(journal, true);
    return FileResult::write_failed("writing the journal beside " + name + " failed (" + step +
                                    ": " + std::strerror(error) + "); the file is unchanged");
  };
  Fd fd(sys().open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd.ok()) {
    int error = errno;
    return FileResult::write_failed("cannot create the journal beside " + name + ": " +
                                    std::strerror(error) + "; the file is unchanged");
  }
  if (!write_all(fd.get(), encode_journal(record))) return failed("write");
  if (sys().fsync(fd.get()) != 0) return failed("fsync");
  if (!fd.close()) return failed("close");
  sync_directory(dir_of(journal));
  return FileResult::success();
}

bool journal_trusted(const struct stat& journal, uid_t file_owner) {
  uid_t writer = journal.st_uid;
  return (journal.st_mode & 022) == 0 && (writer == ::geteuid() || writer == 0 || writer == file_owner);
}

JournalRead read_journal(const std::string& journal, JournalRecord& out, struct stat& st) {
  Fd fd(sys().open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!fd.ok()) return errno == ENOENT ? JournalRead::kNone : JournalRead::kFailed;
  if (sys().fstat(fd.get(), &st) != 0) return JournalRead::kFailed;
  // Something else under the journal's name is not ours to remove; a file too long for any
  // journal is not read whole.
  if (!S_ISREG(st.st_mode)) return JournalRead::kFailed;
  std::uint64_t longest = kHeaderSize + 2 * kJournalMaxBytes + kChecksumSize;
  if (static_cast<std::uint64_t>(st.st_size) > longest) return JournalRead::kTorn;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  ssize_t got = bytes.empty() ? 0 : sys().pread(fd.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) return JournalRead::kFailed;
  bytes.resize(static_cast<std::size_t>(got));
  auto record = decode_journal(bytes);
  if (!record) return JournalRead::kTorn;
  out = std::move(*record);
  return JournalRead::kFound;
}

bool remove_journal(const std::string& journal, bool flush) {
  if (sys().unlink(journal.c_str()) != 0 && errno != ENOENT) return false;
  if (flush) sync_directory(dir_of(journal));
  return true;
}

}  // namespace host
