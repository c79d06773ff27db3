// Configuration and user log files.
#include "settings/cfgfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/dosfile.h"
#include "host/env.h"
#include "host/memory.h"
#include "host/settings_file.h"
#include "host/text.h"
#include "settings/refblock.h"
#include "settings/search_all.h"
#include "settings/store.h"

namespace km5 {
namespace {

// Closes the handle on every path.
struct Handle {
  int fd;
  ~Handle() {
    if (fd >= 0) host::fclose(fd);
  }
};

}  // namespace

std::string file_name_of(int slot) {
  return std::string(host::drop_trailing_spaces(slot_text(slot)));
}

namespace {

char converted(char c) {
  if (host::is_ascii_lower(c)) return host::ascii_upper(c);
  return c == '\t' || c == 26 ? ' ' : c;
}

#if defined(__SSE2__)
// Converts 16 bytes at once (letters raised, TAB and Ctrl-Z made spaces) and gives the mask of
// the CR and "#" bytes among them. Converting is the same for every byte wherever it stands and
// converting twice changes nothing, and whatever a CR or "#" does to the bytes after it
// overwrites them, so the bytes after such a byte may be converted with the rest.
unsigned convert_block(char* t) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
  const __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                       _mm_cmpeq_epi8(v, _mm_set1_epi8('#')));
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
  const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                     _mm_cmpeq_epi8(v, _mm_set1_epi8(26)));
  __m128i out = _mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32)));
  out = _mm_or_si128(_mm_andnot_si128(blank, out), _mm_and_si128(blank, _mm_set1_epi8(' ')));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t), out);
  return static_cast<unsigned>(_mm_movemask_epi8(special));
}
#endif

}  // namespace

void prepare_text(char* t, std::size_t n, std::vector<std::size_t>* line_starts) {
  if (line_starts) line_starts->assign(1, 0);
  // A CR: a space, and the byte after it ";". Gives the position after both.
  auto line_end = [&](std::size_t at) {
    t[at] = ' ';
    if (at + 1 < n) t[++at] = ';';
    if (line_starts) line_starts->push_back(at + 1);
    return at + 1;
  };
  // A "#": it and every byte up to the next CR become spaces. Gives the position of that CR.
  auto comment = [&](std::size_t at) {
    const void* cr = std::memchr(t + at, '\r', n - at);
    std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - t) : n;
    std::memset(t + at, ' ', end - at);
    return end;
  };
  std::size_t i = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 16 <= n) {
      std::size_t next = i + 16;
      for (unsigned special = convert_block(t + i); special != 0;) {
        std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(special));
        if (t[at] == '#') {
          next = comment(at);
          break;
        }
        // The byte after the CR, now ";", is passed over.
        std::size_t after = line_end(at) - i;
        special = after >= 16 ? 0 : special & ~((1u << after) - 1);
      }
      i = next;
      continue;
    }
#endif
    if (t[i] == '#') {
      i = comment(i);
    } else if (t[i] == '\r') {
      i = line_end(i);
    } else {
      t[i] = converted(t[i]);
      ++i;
    }
  }
  t[n] = ' ';
  t[n + 1] = ';';
  t[n + 2] = '\0';
}

PreparedFile::PreparedFile(std::string name, FileRole role, bool keep_lines)
    : name_(std::move(name)) {
  name_.resize(host::drop_trailing_spaces(name_).size());
  FileReport report;
  report.role = role;
  report.name = name_;
  report.outcome = read(report, keep_lines);
  if (report.outcome != FileOutcome::kRead) observer().file_tried(report);
}

FileOutcome PreparedFile::read(FileReport& report, bool keep_lines) {
  if (name_.empty()) return FileOutcome::kNoName;
  // A set-id program's current directory is its caller's, who could plant any file there: only
  // a name from the root is read. (A name that begins with "\" is opened as written first, so
  // it may name a file in the current directory.)
  if (host::secure_execution() && name_.front() != '/') {
    report.error = EPERM;
    return FileOutcome::kNotOpened;
  }
  Handle h{host::open_settings_file(name_, report.error, report.passed)};
  if (h.fd < 0) return FileOutcome::kNotOpened;
  status_ = kOpened;
  long long size = host::fseek(h.fd, 0, 2);
  if (size < 0 || host::fseek(h.fd, 0, 0) != 0) {  // opened, but gives nothing
    report.error = host::ferror();
    return FileOutcome::kUnreadable;
  }
  report.size = size;
  if (static_cast<unsigned long long>(size) > kMaxFileSize) {
    status_ = kNoMemory;
    return FileOutcome::kTooLarge;
  }
  std::size_t n = static_cast<std::size_t>(size);
  text_ = static_cast<char*>(host::para_alloc((n + 15) / 16 + 1));
  if (!text_) {
    status_ = kNoMemory;
    return FileOutcome::kNoMemory;
  }
  if (n > 0 && (host::fread(h.fd, text_, n) != n || host::ferror() != 0)) {
    report.error = host::ferror();
    return FileOutcome::kUnreadable;
  }
  report.raw = std::string_view(text_, n);
  report.outcome = FileOutcome::kRead;
  if (keep_lines) {
    Lines lines(report.raw);
    report.lines = lines.count();
    line_starts_ = std::move(lines).take_starts();
    report.line_starts = &line_starts_;
    lines_kept_ = true;
  }
  observer().file_tried(report);
  prepare_text(text_, n, nullptr);
  observer().file_prepared(std::string_view(text_, n + 2));
  usable_ = true;
  return FileOutcome::kRead;
}

PreparedFile::~PreparedFile() {
  if (text_) host::para_free(text_);
}

int PreparedFile::line_of(const char* at) const {
  if (!lines_kept_ || !text_) return 0;
  return line_at(line_starts_, static_cast<std::size_t>(at - text_));
}

int line_at(const std::vector<std::size_t>& line_starts, std::size_t offset) {
  auto it = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
  return static_cast<int>(it - line_starts.begin()) + 1;
}

namespace {

// Where the line after a line end at i begins, in prepared offsets, and where scanning goes on.
// A CR the preparing sees turns the byte after it into ";", which stays with the line it ends;
// that byte, when it is a CR itself, still ends a line for a reader.
std::size_t after_line_end(std::string_view raw, std::size_t i, std::vector<std::size_t>& starts) {
  const std::size_t n = raw.size();
  if (raw[i] == '\n') {
    starts.push_back(i + 1);
    return i + 1;
  }
  starts.push_back(i + 2);  // a CR LF pair or a lone CR with the byte after it
  if (i + 1 >= n || raw[i + 1] == '\n') return i + 2;
  if (raw[i + 1] != '\r') return i + 2;
  bool pair = i + 2 < n && raw[i + 2] == '\n';
  starts.push_back(pair ? i + 3 : i + 2);
  return pair ? i + 3 : i + 2;
}

// Where the first CR or LF at or after i stands; the size of raw when none does.
std::size_t next_line_end(std::string_view raw, std::size_t i) {
  while (i < raw.size() && raw[i] != '\r' && raw[i] != '\n') ++i;
  return i;
}

#if defined(__SSE2__)
// The CR and LF bytes among the 16 at p, a bit each.
unsigned line_end_mask(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))));
}
#endif

}  // namespace

Lines::Lines(std::string_view raw) {
  std::size_t i = 0;  // where looking for the next line end goes on
#if defined(__SSE2__)
  // Sixteen bytes at a time, every line end of a block from its mask: files of 64 KiB are read
  // for their lines. A line end may take up to three bytes, into the next block.
  for (std::size_t block = 0; block + 16 <= raw.size(); block += 16) {
    if (i >= block + 16) continue;
    unsigned ends = line_end_mask(raw.data() + block);
    if (i > block) ends &= ~0u << (i - block);
    while (ends != 0) {
      i = after_line_end(raw, block + static_cast<std::size_t>(__builtin_ctz(ends)), starts_);
      ends = i >= block + 16 ? 0 : ends & (~0u << (i - block));
    }
    i = std::max(i, block + 16);
  }
#endif
  for (i = next_line_end(raw, i); i < raw.size();) {
    i = next_line_end(raw, after_line_end(raw, i, starts_));
  }
  // Each start follows one line end; a line end at the end of the file starts no line, but the
  // byte a lone CR takes into its line may be the file's last and still be a line of its own.
  const std::size_t ends = starts_.size();
  while (!starts_.empty() && starts_.back() >= raw.size()) starts_.pop_back();
  const bool last_ends_line = !raw.empty() && (raw.back() == '\r' || raw.back() == '\n');
  count_ = raw.empty() ? 0 : static_cast<int>(ends) + (last_ends_line ? 0 : 1);
}

int Lines::line_of(std::size_t offset) const { return line_at(starts_, offset); }

void apply_config_text(const char* text, bool first, const PreparedFile* from) {
  const Setter setter = first ? Setter::kFirstConfig : Setter::kLaterConfig;
  int slots[kSlotCount];
  const char* names[kSlotCount];
  const char* values[kSlotCount];
  const char* entries[kSlotCount];
  std::size_t count = 0;
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!searched_for(i, setter)) continue;
    slots[count] = i;
    names[count++] = slot_name(i);
  }
  search_all(text, names, count, values, false, entries);  // one pass for all the slot names
  for (std::size_t n = 0; n < count; ++n) {
    const char* value = values[n];
    if (!value) continue;
    Source source{Source::kConfig, from ? from->name() : std::string(),
                  from ? from->line_of(entries[n]) : 0, static_cast<std::size_t>(value - text),
                  static_cast<std::size_t>(entries[n] - text)};
    store_value(slots[n], value, source, setter);
  }
}

PreparedFile::Status read_config_file(const std::string& name, bool first, FileRole role) {
  PreparedFile file(name, role, observer().wants_lines());
  if (file.text()) apply_config_text(file.text(), first, &file);
  return file.status();
}

namespace {

// The user id: the USERID variable's value without leading blanks, upper-cased.
std::string user_id() {
  if (!slot_flag(USERID)) {
    observer().user_id({}, {});
    return {};
  }
  char* name = slot_text(USERID);
  if (char* space = std::strchr(name, ' ')) *space = '\0';
  // In a set-id program the caller's variables choose no entry: only DEFAULT applies.
  std::string id = host::secure_execution()
                       ? std::string()
                       : host::ascii_upper(host::drop_leading_blanks(host::env_value(name)));
  observer().user_id(name, id);
  return id;
}

// Takes an entry's file name into CFGFILE and reads that file.
// keyword is where the entry's id starts.
PreparedFile::Status use_entry(const PreparedFile& log, const char* entry, const char* keyword,
                               bool is_default) {
  while (*entry == ' ') ++entry;
  bool cut = copy_value(CFGFILE, entry, slot_capacity(CFGFILE), true);
  set_flag(CFGFILE);
  const Source from{Source::kUserLog, log.name(), log.line_of(keyword),
                    static_cast<std::size_t>(entry - log.text()),
                    static_cast<std::size_t>(keyword - log.text())};
  observer().slot_set(CFGFILE, from);
  observer().value_stored(CFGFILE, from, cut ? Stored::kCut : Stored::kWhole);
  return read_config_file(file_name_of(CFGFILE), false,
                          is_default ? FileRole::kDefaultConfig : FileRole::kUserConfig);
}

}  // namespace

bool process_user_log() {
  PreparedFile log(file_name_of(LOGFILE), FileRole::kUserLog, observer().wants_lines());
  if (log.status() == PreparedFile::kNotOpened) return false;
  if (!log.text()) return true;
  std::string id = user_id();
  const char* keywords[] = {"DEFAULT", id.c_str()};
  const char* found[2] = {nullptr, nullptr};
  const char* ids[2] = {nullptr, nullptr};
  search_all(log.text(), keywords, id.empty() ? 1 : 2, found, false, ids);
  const char* entry = found[1];
  const char* keyword = ids[1];
  bool default_tried = false;
  for (;;) {
    if (entry) {
      PreparedFile::Status s = use_entry(log, entry, keyword, default_tried);
      if (s != PreparedFile::kNotOpened) return true;
      clear_flag(CFGFILE);
      if (default_tried) return true;
    }
    default_tried = true;
    entry = found[0];
    keyword = ids[0];
    if (!entry) return true;
  }
}

}  // namespace km5
