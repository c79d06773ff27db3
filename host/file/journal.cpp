// The journal's encoding, its durable writing and reading, and how it fits a file.
#include "host/file/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/file/fd.h"
#include "host/file/sysops.h"

namespace host {
namespace {

constexpr char kMagic[7] = {'K', 'M', '5', 'J', 'R', 'N', 'L'};  // then the version byte
constexpr std::size_t kHeaderV1 = 80;  // magic, four words, length and flags, two times
constexpr std::size_t kHeaderV2 = 104;  // and the mark, mode and capability length
constexpr std::size_t kChecksumSize = 8;
constexpr std::uint64_t kKeepTimes = 1, kHasCapability = 2;
// Room for ".", the suffix and the hash within the longest name a directory takes (255).
constexpr std::size_t kNameMax = 255;

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint64_t get(std::string_view in, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) {
    v |= std::uint64_t{static_cast<unsigned char>(in[at + i])} << (8 * i);
  }
  return v;
}

// FNV-1a: enough to tell a torn or foreign file from a journal (what a journal may do is decided
// by who wrote it, not by its checksum), and to tell long names apart.
std::uint64_t checksum(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t put = sys().write(fd, data.data(), data.size());
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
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

void sync_directory(int dir) { sys().fsync(dir); }

namespace {

constexpr std::size_t kHashDigits = 16;

// Whether name of room bytes has the form a cut name takes: its start, "~" and the hash digits.
bool looks_cut(const std::string& name, std::size_t room) {
  if (name.size() != room) return false;
  const std::size_t mark = room - kHashDigits - 1;
  if (name[mark] != '~') return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(mark) + 1, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::string fitted_name(const std::string& base, std::size_t suffix) {
  std::size_t room = kNameMax - 1 - suffix;  // the leading "."
  // A name that fits is kept, unless it could be the cut form of a longer one: a cut form is
  // always room bytes ending in "~" and the hash, and no kept name is.
  if (base.size() <= room && !looks_cut(base, room)) return base;
  char hash[kHashDigits + 1];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(checksum(base)));
  return base.substr(0, room - kHashDigits - 1) + "~" + hash;
}

std::string journal_name(const std::string& base) {
  static constexpr std::string_view kSuffix = ".km5journal";
  return "." + fitted_name(base, kSuffix.size()) + std::string(kSuffix);
}

std::string journal_path(const std::string& path) {
  std::string dir = dir_of(path);
  return (dir == "/" ? "" : dir) + "/" + journal_name(base_of(path));
}

std::string encode_journal(const JournalRecord& r) {
  std::string out(kMagic, sizeof kMagic);
  out.push_back(2);
  for (std::uint64_t v : {r.file.dev, r.file.ino, r.file.size, r.offset}) put(out, v, 8);
  put(out, r.new_bytes.size(), 4);
  put(out, (r.keep_times ? kKeepTimes : 0) | (r.capability ? kHasCapability : 0), 4);
  for (const timespec& t : {r.atime, r.mtime}) {
    put(out, static_cast<std::uint64_t>(t.tv_sec), 8);
    put(out, static_cast<std::uint64_t>(t.tv_nsec), 8);
  }
  put(out, static_cast<std::uint32_t>(r.file.kind), 4);
  put(out, r.mode, 4);
  put(out, r.file.mark, 8);
  put(out, r.capability ? r.capability->size() : 0, 4);
  put(out, 0, 4);
  if (r.capability) out += *r.capability;
  out.append(r.old_bytes.begin(), r.old_bytes.end());
  out.append(r.new_bytes.begin(), r.new_bytes.end());
  put(out, checksum(out), 8);
  return out;
}

std::optional<JournalRecord> decode_journal(std::string_view in) {
  if (in.size() < kHeaderV1 + kChecksumSize ||
      in.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0) {
    return std::nullopt;
  }
  JournalRecord r;
  r.version = static_cast<unsigned char>(in[sizeof kMagic]);
  if (r.version != 1 && r.version != 2) return std::nullopt;
  const std::size_t header = r.version == 1 ? kHeaderV1 : kHeaderV2;
  if (in.size() < header + kChecksumSize) return std::nullopt;
  std::uint64_t n = get(in, 40, 4);
  std::uint64_t flags = get(in, 44, 4);
  std::uint64_t cap = r.version == 1 ? 0 : get(in, 96, 4);
  if (n > kJournalMaxBytes || cap > kCapabilityMaxBytes ||
      in.size() != header + cap + 2 * n + kChecksumSize) {
    return std::nullopt;
  }
  std::string_view covered = in.substr(0, in.size() - kChecksumSize);
  if (get(in, covered.size(), 8) != checksum(covered)) return std::nullopt;
  r.file.dev = get(in, 8, 8);
  r.file.ino = get(in, 16, 8);
  r.file.size = get(in, 24, 8);
  r.offset = get(in, 32, 8);
  r.keep_times = flags & kKeepTimes;
  r.atime = {static_cast<time_t>(get(in, 48, 8)), static_cast<long>(get(in, 56, 8))};
  r.mtime = {static_cast<time_t>(get(in, 64, 8)), static_cast<long>(get(in, 72, 8))};
  if (r.offset > r.file.size || n > r.file.size - r.offset) return std::nullopt;
  if (r.version == 2) {
    std::uint64_t kind = get(in, 80, 4);
    if (kind > static_cast<std::uint32_t>(FileIdentity::Mark::kBirth)) return std::nullopt;
    r.file.kind = static_cast<FileIdentity::Mark>(kind);
    r.mode = static_cast<std::uint32_t>(get(in, 84, 4)) & 07777;
    r.file.mark = get(in, 88, 8);
    if (flags & kHasCapability) r.capability = std::string(in.substr(header, cap));
  }
  auto bytes = [&](std::size_t at) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(in.data() + at);
    return std::vector<std::uint8_t>(p, p + n);
  };
  r.old_bytes = bytes(header + cap);
  r.new_bytes = bytes(header + cap + n);
  return r;
}

JournalFit journal_fit(const JournalRecord& r, const FileIdentity& file,
                       std::span<const std::uint8_t> current) {
  if (current.size() != r.new_bytes.size()) return JournalFit::kForeign;
  bool is_new = std::equal(current.begin(), current.end(), r.new_bytes.begin());
  // A journal without a mark (version 1) cannot tell its file from a new one of the same inode
  // number: it is only ever removed once its bytes stand in the file.
  if (!is_recorded_file(r.file, file)) return is_new ? JournalFit::kDone : JournalFit::kForeign;
  // A write cut off by a power loss may have reached the disk in part: any byte may be old or
  // new, but a byte that is neither was written by somebody else.
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (current[i] != r.old_bytes[i] && current[i] != r.new_bytes[i]) return JournalFit::kForeign;
  }
  return JournalFit::kRedo;
}

FileResult write_journal(int dir, const std::string& name, const JournalRecord& record,
                         mode_t mode, const std::string& shown_path) {
  auto failed = [&](FileResult::Op op) {
    int error = errno;
    remove_journal(dir, name, true);
    return FileResult::write_failed(FileResult::Fault::kSystem, op, error, shown_path);
  };
  Fd fd(
      sys().openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.ok()) {
    return FileResult::write_failed(FileResult::Fault::kSystem, FileResult::Op::kJournalCreate,
                                    errno, shown_path);
  }
  if (!write_all(fd.get(), encode_journal(record))) return failed(FileResult::Op::kJournalWrite);
  if (sys().fsync(fd.get()) != 0) return failed(FileResult::Op::kJournalSync);
  if (!fd.close()) return failed(FileResult::Op::kJournalClose);
  // The journal's name must be on disk too before the file is touched: a power loss could
  // otherwise take the journal and leave the write half done.
  if (sys().fsync(dir) != 0 && errno != EBADF && errno != EINVAL) {
    return failed(FileResult::Op::kJournalSync);
  }
  return FileResult::success();
}

bool written_by_trusted(const struct stat& left, const struct stat& file) {
  uid_t writer = left.st_uid;
  return S_ISREG(left.st_mode) && left.st_nlink == 1 && left.st_dev == file.st_dev &&
         (left.st_mode & 022) == 0 &&
         (writer == sys().fsuid() || writer == 0 || writer == file.st_uid);
}

JournalRead read_journal(int dir, const std::string& name, JournalRecord& out, struct stat& st,
                         int& error) {
  error = 0;
  // Whether there is one is asked without a descriptor: with none left (EMFILE) a journal that
  // does not exist is still told from one that cannot be read.
  if (sys().fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
    return error == ENOENT ? JournalRead::kNone : JournalRead::kFailed;
  }
  // Something else under the journal's name (a link, a FIFO) is not ours to open or remove.
  if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
    return JournalRead::kFailed;
  }
  Fd fd(sys().openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!fd.ok()) {
    error = errno;
    return error == ENOENT ? JournalRead::kNone : JournalRead::kFailed;
  }
  if (sys().fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = errno ? errno : EINVAL;
    return JournalRead::kFailed;
  }
  // A file too long for any journal is not read whole.
  std::uint64_t longest = kHeaderV2 + kCapabilityMaxBytes + 2 * kJournalMaxBytes + kChecksumSize;
  if (static_cast<std::uint64_t>(st.st_size) > longest) return JournalRead::kTorn;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  ssize_t got = bytes.empty() ? 0 : sys().pread(fd.get(), bytes.data(), bytes.size(), 0);
  if (got < 0) {
    error = errno;
    return JournalRead::kFailed;
  }
  bytes.resize(static_cast<std::size_t>(got));
  auto record = decode_journal(bytes);
  if (!record) return JournalRead::kTorn;
  out = std::move(*record);
  return JournalRead::kFound;
}

bool remove_journal(int dir, const std::string& name, bool flush) {
  if (sys().unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return false;
  if (flush) sync_directory(dir);
  return true;
}

}  // namespace host
