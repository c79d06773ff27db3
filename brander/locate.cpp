// Finding the block: header, load image, work buffer, then the section or the scan.
#include "brander/locate.h"

#include <cstring>
#include <optional>
#include <vector>

#include "brander/causes.h"
#include "brander/section.h"
#include "host/memory.h"

namespace km5brand {
namespace {

// The work buffer, given back on every path.
class WorkBuffer {
 public:
  WorkBuffer() : handle_(host::mem_alloc(kWindowSize)) {}
  ~WorkBuffer() {
    if (handle_) host::mem_free(handle_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  std::optional<Window> window() const {
    if (!handle_) return std::nullopt;
    return Window(static_cast<std::uint8_t*>(host::mem_lock(handle_)), kWindowSize);
  }

 private:
  host::MemHandle handle_;
};

// An ELF file's program header table, read whole: what is loaded when the program runs.
struct Segments {
  ElfTable table;
  std::vector<std::uint8_t> entries;
  bool loaded(std::uint64_t offset, std::uint64_t length) const {
    return elf_loaded(entries, table, offset, length);
  }
};

// Where the load image ends, with an ELF file's segments; kNotExecutable (with the format the
// header announced) or kReadFailed when it cannot be told.
Result image_end_of(const Readable& file, std::string_view name, Bytes head, StoredBlock& out,
                    Segments& segments) {
  auto damaged = [&] {
    return failure(Code::kNotExecutable, causes::not_executable(name, file.size, out.format));
  };
  std::optional<std::uint64_t> end;
  if (out.format == Format::kMz) {
    end = mz_image_end(head, file.size);
  } else if (auto table = elf_table(head, file.size)) {
    segments.table = *table;
    segments.entries.resize(table->bytes());
    if (!file.read(table->offset, segments.entries.data(), segments.entries.size())) {
      return failure(Code::kReadFailed, causes::read_failed(name));
    }
    end = elf_image_end(segments.entries, *table, file.size);
  }
  if (!end) return damaged();
  out.image_end = *end;
  return {};
}

// The marker scan over the load image with the work buffer; the block is read into out.
Result scan_for_block(const Readable& file, std::string_view name, Window window,
                      StoredBlock& out) {
  auto check = [&](std::uint64_t offset) {
    if (out.image_end - offset < km5::kBlockSize) return Candidate::kPassOver;
    out.bytes.fill(0);
    if (!file.read(offset, out.bytes.data(), km5::kBlockSize)) return Candidate::kReadFailed;
    return check_block(out.bytes, &out.layout) ? Candidate::kGenuine : Candidate::kPassOver;
  };
  ScanResult found = scan(out.image_end, window, file.read, check);
  if (found.status == ScanResult::kReadFailed) {
    return failure(Code::kReadFailed, causes::read_failed(name));
  }
  if (found.status == ScanResult::kNotFound) {
    return failure(Code::kNoMarker, causes::no_marker(name));
  }
  out.offset = found.offset;
  return {};
}

// The answer of the section table. A .kalimor section that holds no genuine block is not made
// up for by a scan: the program reads its settings from that section, so a block found
// elsewhere would be branded to no effect.
Result from_section(const SectionLookup& s, std::string_view name, StoredBlock& out) {
  switch (s.status) {
    case SectionLookup::kFound:
      out.offset = s.offset;
      out.in_section = true;
      return {};
    case SectionLookup::kReadFailed:
      return failure(Code::kReadFailed, causes::read_failed(name));
    case SectionLookup::kBadTable:
    case SectionLookup::kTableOutside:
    case SectionLookup::kOutsideFile:
      return failure(Code::kNotExecutable, causes::damaged_sections(name, out.format, s));
    default:
      return failure(Code::kNoMarker, causes::no_block_section(name, s));
  }
}

}  // namespace

Result locate(const Readable& file, std::string_view name, StoredBlock& out) {
  std::uint8_t head[kHeaderBytes] = {};
  std::size_t head_size = file.size < kHeaderBytes ? static_cast<std::size_t>(file.size)
                                                   : kHeaderBytes;
  if (!file.read(0, head, head_size)) return failure(Code::kReadFailed, causes::read_failed(name));
  Bytes head_bytes(head, head_size);
  out.format = classify(head_bytes);
  if (out.format == Format::kNone) {
    return failure(Code::kNotExecutable, causes::not_executable(name, file.size, out.format));
  }
  Segments segments;
  if (Result r = image_end_of(file, name, head_bytes, out, segments); !r.ok()) return r;
  WorkBuffer buffer;
  std::optional<Window> window = buffer.window();
  if (!window) return failure(Code::kNoBuffer, causes::no_buffer());
  if (out.format != Format::kMz) {
    auto loaded = [&](std::uint64_t offset, std::uint64_t length) {
      return segments.loaded(offset, length);
    };
    SectionLookup s =
        find_block_section(head_bytes, file.size, loaded, file.read, out.bytes, out.layout);
    if (s.status != SectionLookup::kNoTable) return from_section(s, name, out);
  }
  return scan_for_block(file, name, *window, out);
}

Result locate(const host::ReplaceableFile& file, std::string_view name, StoredBlock& out) {
  auto read = [&](std::uint64_t offset, std::uint8_t* into, std::size_t n) {
    return file.read_exact(offset, into, n);
  };
  return locate(Readable{file.size(), read}, name, out);
}

Result locate_bytes(Bytes file, std::string_view name, StoredBlock& out) {
  auto read = [&](std::uint64_t offset, std::uint8_t* into, std::size_t n) {
    if (!fits(offset, n, file.size())) return false;
    if (n > 0) std::memcpy(into, file.data() + offset, n);
    return true;
  };
  return locate(Readable{file.size(), read}, name, out);
}

}  // namespace km5brand
