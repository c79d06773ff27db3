// KM_BRAND, step by step: arguments, open, times, header, work buffer, scan, block, identifier,
// pairs, serial, one write of the changed bytes under the file's lock.
#include "brander/brand.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "brander/pairs.h"
#include "brander/scan.h"
#include "host/memory.h"

namespace km5brand {
namespace {

constexpr std::size_t kIdentifierMax = 10;
constexpr std::size_t kWrittenFrom = km5::kUdkNamesAt;  // user-keyword names and value cells
constexpr std::size_t kWrittenTo = km5::kTableAt;

// The work buffer, given back on every path.
class WorkBuffer {
 public:
  WorkBuffer() : handle_(host::mem_alloc(kWindowSize)) {}
  ~WorkBuffer() {
    if (handle_) host::mem_free(handle_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  std::uint8_t* data() const {
    return handle_ ? static_cast<std::uint8_t*>(host::mem_lock(handle_)) : nullptr;
  }

 private:
  host::MemHandle handle_;
};

std::optional<std::uint64_t> image_end_of(const host::ReplaceableFile& file, Format format,
                                          Bytes head, int& code) {
  code = kNotExecutable;
  if (format == Format::kMz) return mz_image_end(head, file.size());
  auto table = elf_table(head, file.size());
  if (!table) return std::nullopt;
  std::vector<std::uint8_t> entries(table->bytes());
  if (!file.read_exact(table->offset, entries.data(), entries.size())) {
    code = kReadFailed;
    return std::nullopt;
  }
  return elf_image_end(entries, *table, file.size());
}

int apply_pairs(const host::Item& pairs, StoredBlock& block) {
  PairState state;
  for (std::size_t i = 1; i <= host::element_count(pairs); ++i) {
    host::Item pair, keyword, value;
    if (!host::element(pairs, i, host::kArray, pair) || host::element_count(pair) != 2 ||
        !host::element(pair, 1, host::kCharacter, keyword) ||
        !host::element(pair, 2, host::kCharacter, value)) {
      return kInvalidPair;
    }
    if (int rc = apply_pair(block.body(), block.layout, keyword.str(), value.str(), state)) {
      return rc;
    }
  }
  finish_pairs(block.body(), state);
  return kOk;
}

std::string failure_cause;

int code_of(const host::FileResult& r) {
  failure_cause = r.cause;
  switch (r.kind) {
    case host::FileResult::Kind::kOk: return kOk;
    case host::FileResult::Kind::kCannotOpen: return kCannotOpen;
    case host::FileResult::Kind::kReadFailed: return kReadFailed;
    case host::FileResult::Kind::kWriteFailed: return kWriteFailed;
  }
  return kWriteFailed;
}

// Opens the file under its lock, a journal of an earlier brand finished; kOk or kCannotOpen.
int open_file(std::string_view name, host::ReplaceableFile::Access access,
              std::optional<host::ReplaceableFile>& file) {
  failure_cause.clear();
  file.emplace(host::ReplaceableFile::open(name, access));
  return file->ok() ? kOk : code_of(file->failure());
}

// Writes the user-keyword names and value cells back, only the bytes that changed.
int write_back(host::ReplaceableFile& file, const StoredBlock& block, bool keep_times) {
  std::uint64_t at = block.offset + km5::kMarkerSize + kWrittenFrom;
  return code_of(file.replace_range(at, block.body() + kWrittenFrom, kWrittenTo - kWrittenFrom,
                                    keep_times));
}

bool identifier_matches(const char* id, const StoredBlock& block) {
  std::string padded(id);
  if (padded.size() > kIdentifierMax) return false;
  padded.resize(kIdentifierMax, ' ');
  return std::memcmp(block.body() + km5::kUdkNamesAt, padded.data(), kIdentifierMax) == 0;
}

}  // namespace

int locate(const host::ReplaceableFile& file, StoredBlock& out) {
  std::uint8_t head[kHeaderBytes] = {};
  std::size_t head_size = file.size() < kHeaderBytes ? static_cast<std::size_t>(file.size())
                                                     : kHeaderBytes;
  if (!file.read_exact(0, head, head_size)) return kReadFailed;
  Bytes head_bytes(head, head_size);
  out.format = classify(head_bytes);
  if (out.format == Format::kNone) return kNotExecutable;
  int code = kOk;
  auto end = image_end_of(file, out.format, head_bytes, code);
  if (!end) return code;
  out.image_end = *end;

  WorkBuffer buffer;
  if (!buffer.data()) return kNoBuffer;
  auto read = [&](std::uint64_t offset, std::uint8_t* into, std::size_t n) {
    return file.read_exact(offset, into, n);
  };
  auto check = [&](std::uint64_t offset) {
    if (out.image_end - offset < km5::kBlockSize) return Candidate::kPassOver;
    out.bytes.fill(0);
    if (!file.read_exact(offset, out.bytes.data(), km5::kBlockSize)) return Candidate::kReadFailed;
    return check_block(out.bytes.data(), &out.layout) ? Candidate::kGenuine : Candidate::kPassOver;
  };
  ScanResult found = scan(out.image_end, buffer.data(), read, check);
  if (found.status == ScanResult::kReadFailed) return kReadFailed;
  if (found.status == ScanResult::kNotFound) return kNoMarker;
  out.offset = found.offset;
  return kOk;
}

int read_stored(std::string_view name, StoredBlock& out) {
  std::optional<host::ReplaceableFile> file;
  if (int rc = open_file(name, host::ReplaceableFile::Access::kRead, file)) return rc;
  return locate(*file, out);
}

const std::string& last_cause() { return failure_cause; }

int brand(const host::Frame& f) {
  int count = f.parinfo(0);
  if (count < 3 || count > 4 || !(f.parinfo(1) & host::kCharacter) ||
      !(f.parinfo(2) & host::kArray) || !(f.parinfo(3) & host::kCharacter)) {
    return kBadArguments;
  }
  std::optional<host::ReplaceableFile> file;
  if (int rc = open_file(f.parc(1), host::ReplaceableFile::Access::kReplace, file)) return rc;
  bool keep_times = false;
  if (count == 4) {
    if (!(f.parinfo(4) & host::kLogical)) return kBadArguments;
    keep_times = f.parl(4);
  }
  StoredBlock block;
  if (int rc = locate(*file, block)) return rc;
  if (!identifier_matches(f.parc(3), block)) return kWrongIdentifier;
  if (int rc = apply_pairs(*f.param(2), block)) return rc;
  return write_back(*file, block, keep_times);
}

void km_brand(host::Frame& f) { f.retni(brand(f)); }

}  // namespace km5brand
