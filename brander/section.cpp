// The .kalimor section lookup.
#include "brander/section.h"

#include <algorithm>
#include <cstring>

#include "settings/slots.h"

namespace km5brand {
namespace {

constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint64_t kShnLoreserve = 0xFF00, kShnXindex = 0xFFFF;

// Where the fields stand in the file header and in one table entry, for each class. Offsets and
// sizes of sections are word bytes wide.
struct Fields {
  std::size_t header, entry;                          // sizes of the two
  std::size_t shoff, shentsize, shnum, shstrndx;      // in the file header
  std::size_t word, type, offset, size, link;         // in an entry
};
constexpr Fields kElf64Fields{64, 64, 40, 58, 60, 62, 8, 4, 24, 32, 40};
constexpr Fields kElf32Fields{52, 40, 32, 46, 48, 50, 4, 4, 16, 20, 24};

struct Entry {
  std::uint64_t name = 0, type = 0, offset = 0, size = 0, link = 0;
};

// The table's entries, read a batch at a time.
class Table {
 public:
  Table(const Fields& f, std::uint64_t at, const ReadAt& read) : f_(f), at_(at), read_(read) {}

  // Entry i; false when the read fails.
  bool entry(std::uint64_t i, Entry& out) {
    if (i < first_ || i >= first_ + held_) {
      if (!fill(i)) return false;
    }
    Bytes e(batch_ + (i - first_) * f_.entry, f_.entry);
    out = {le(e, 0, 4), le(e, f_.type, 4), le(e, f_.offset, f_.word), le(e, f_.size, f_.word),
           le(e, f_.link, 4)};
    return true;
  }
  void set_count(std::uint64_t count) { count_ = count; }

 private:
  static constexpr std::size_t kBatchBytes = 4096;

  bool fill(std::uint64_t i) {
    std::uint64_t left = count_ > i ? count_ - i : 1;
    held_ = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBatchBytes / f_.entry));
    first_ = i;
    if (read_(at_ + i * f_.entry, batch_, held_ * f_.entry)) return true;
    held_ = 0;
    return false;
  }

  const Fields& f_;
  std::uint64_t at_;
  const ReadAt& read_;
  std::uint64_t count_ = 1;  // until the real count is known, only entry 0 is read
  std::uint64_t first_ = 0;
  std::size_t held_ = 0;
  std::uint8_t batch_[kBatchBytes] = {};
};

// The names section, read a window at a time: most programs' names fit in one.
class Names {
 public:
  Names(const Entry& names, const ReadAt& read) : names_(names), read_(read) {}

  // Whether an entry's name is the block section's: kFound, kMissing or kReadFailed.
  SectionLookup::Status of(const Entry& e) {
    constexpr std::size_t n = sizeof kBlockSection;  // with its zero byte
    if (e.name > names_.size || names_.size - e.name < n) return SectionLookup::kMissing;
    const bool held = held_ >= n && e.name >= first_ && e.name - first_ <= held_ - n;
    if (!held) {
      held_ = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, names_.size - e.name));
      first_ = e.name;
      if (!read_(names_.offset + first_, window_, held_)) {
        held_ = 0;
        return SectionLookup::kReadFailed;
      }
    }
    return std::memcmp(window_ + (e.name - first_), kBlockSection, n) == 0 ? SectionLookup::kFound
                                                                           : SectionLookup::kMissing;
  }

 private:
  static constexpr std::size_t kWindowBytes = 4096;
  const Entry& names_;
  const ReadAt& read_;
  std::uint64_t first_ = 0;
  std::size_t held_ = 0;
  std::uint8_t window_[kWindowBytes] = {};
};

// Where the found section's bytes lie.
SectionLookup placed(const Entry& e, std::uint64_t file_size, const Loaded& loaded) {
  SectionLookup r{SectionLookup::kFound, e.offset, e.size};
  if (e.type == kShtNobits) {
    r.status = SectionLookup::kNoFileBytes;
  } else if (e.size != km5::kBlockSize) {
    r.status = SectionLookup::kWrongSize;
  } else if (!fits(e.offset, e.size, file_size)) {
    r.status = SectionLookup::kOutsideFile;
  } else if (!loaded(e.offset, e.size)) {
    r.status = SectionLookup::kNotLoaded;
  }
  return r;
}

// The lookup without reading the section's bytes.
SectionLookup look_up(Bytes head, std::uint64_t file_size, const Loaded& loaded,
                      const ReadAt& read) {
  const Fields& f = classify(head) == Format::kElf64 ? kElf64Fields : kElf32Fields;
  if (head.size() < f.header) return {SectionLookup::kBadTable};
  const std::uint64_t at = le(head, f.shoff, f.word);
  if (at == 0) return {SectionLookup::kNoTable};
  if (le(head, f.shentsize, 2) != f.entry) return {SectionLookup::kBadTable};
  if (!fits(at, f.entry, file_size)) return {SectionLookup::kTableOutside};

  // Past 0xFEFF sections the count and the names index stand in entry 0.
  std::uint64_t count = le(head, f.shnum, 2), names_index = le(head, f.shstrndx, 2);
  if (names_index >= kShnLoreserve && names_index != kShnXindex) return {SectionLookup::kBadTable};
  Table table(f, at, read);
  Entry entry;
  if (count == 0 || names_index == kShnXindex) {
    if (!table.entry(0, entry)) return {SectionLookup::kReadFailed};
    if (count == 0) count = entry.size;
    if (names_index == kShnXindex) names_index = entry.link;
  }
  if (count == 0) return {SectionLookup::kNoTable};
  if (count > kMaxSections || names_index >= count) return {SectionLookup::kBadTable};
  if (!fits(at, count * f.entry, file_size)) return {SectionLookup::kTableOutside};
  table.set_count(count);
  // SHN_UNDEF: no names section. An entry 0 that was to hold the index and holds 0 is damage.
  if (names_index == 0) {
    return {le(head, f.shstrndx, 2) == kShnXindex ? SectionLookup::kBadTable
                                                   : SectionLookup::kMissing};
  }
  Entry names;
  if (!table.entry(names_index, names)) return {SectionLookup::kReadFailed};
  if (!fits(names.offset, names.size, file_size)) return {SectionLookup::kTableOutside};

  // Entry 0 is reserved and names no section.
  bool found = false;
  Entry block;
  Names named(names, read);
  for (std::uint64_t i = 1; i < count; ++i) {
    if (!table.entry(i, entry)) return {SectionLookup::kReadFailed};
    SectionLookup::Status s = named.of(entry);
    if (s == SectionLookup::kReadFailed) return {s};
    if (s != SectionLookup::kFound) continue;
    if (found) return {SectionLookup::kDuplicate};
    found = true;
    block = entry;
  }
  if (!found) return {SectionLookup::kMissing};
  return placed(block, file_size, loaded);
}

}  // namespace

SectionLookup find_block_section(Bytes head, std::uint64_t file_size, const Loaded& loaded,
                                 const ReadAt& read, km5::Image& block, Layout& layout) {
  SectionLookup r = look_up(head, file_size, loaded, read);
  if (r.status != SectionLookup::kFound) return r;
  block.fill(0);
  if (!read(r.offset, block.data(), block.size())) return {SectionLookup::kReadFailed};
  if (!check_block(block, &layout)) r.status = SectionLookup::kNotABlock;
  return r;
}

}  // namespace km5brand
