// The model, written from the rules as stated rather than from the library's code.
#include "model.h"

#include <cstring>

#include "host/env.h"
#include "host/text.h"
#include "settings/cfgfile.h"
#include "settings/slots.h"

namespace kfuzz::model {

using host::ascii_upper;

namespace {

bool crlf(const char* p) { return p[0] == '\r' && p[1] == '\n'; }
// A space ends a keyword as a zero does, so names padded with spaces in the block can be sought
// directly.
bool used_up(const char* k) { return *k == '\0' || *k == ' '; }

enum Outcome { kEnd, kEntry };

// Moves p over blanks and "//" pairs. CR LF is tested only after a step, so one standing right at
// the start of an entry does not give kEnd.
Outcome skip(const char*& p) {
  for (int step = 0; step < 512; ++step) {
    if (*p == '\0') return kEnd;
    if (*p == ' ' || *p == '\t') {
      p += 1;
    } else if (p[0] == '/' && p[1] == '/') {
      p += 2;
    } else {
      return kEntry;
    }
    if (crlf(p)) return kEnd;
  }
  // After 512 steps the entry is given up; search then goes on to the next ';'.
  return kEnd;
}

// Lies outside any searched text, so callers can tell this answer from a position in the text.
const char kEmpty[] = "";

}  // namespace

// Tries the entries between ';' in turn and returns the value of the first whose name fits. The
// result points into text and is not cut off: "A=1;SIZE= 5;B" sought for SIZE gives "5;B", and the
// storing code stops at the ';'.
const char* search(const char* text, const char* keyword, bool env) {
  if (*keyword == '\0') return nullptr;
  const char* p = text;
  const char* k;
entry:
  k = keyword;
  if (skip(p) == kEnd) goto next;
  for (;;) {
    char c = *p++;
    if (c == ';') {
      // A bare name before ';' counts only in environment mode, with an empty value; otherwise the
      // search moves on to the next entry.
      if (env && used_up(k)) return kEmpty;
      goto entry;
    }
    if (c == '=' || c == ':' || c == ' ' || c == '\t') break;
    if (c == '\0') {
      // Steps back so that p never passes the terminator. A bare name at the very end is thus
      // found in both modes, with an empty value.
      --p;
      break;
    }
    // Only the text's letter is raised, so a lower-case letter in the keyword matches lower case
    // alone.
    if (c == *k || ascii_upper(c) == *k) {
      ++k;
      continue;
    }
    goto next;
  }
  if (used_up(k)) {
    // The result does not matter here: the call only moves p past blanks and "//" before the
    // value.
    skip(p);
    return p;
  }
next:
  for (;; ++p) {
    if (*p == '\0' || crlf(p)) return nullptr;
    if (*p == ';') {
      ++p;
      goto entry;
    }
  }
}

// Turns lines into entries for search: "a=1\r\nb" becomes "A=1 ;B ;". Each byte is replaced in
// place, so only the final " ;" adds length.
std::string prepare(const std::string& bytes) {
  std::string t = bytes;
  bool comment = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    char& c = t[i];
    if (c == '\r') {
      c = ' ';
      comment = false;
      // The byte after a CR becomes ';' whatever it is. Only a CR ends a comment; a lone LF inside
      // one is blanked like the rest.
      if (i + 1 < t.size()) t[++i] = ';';
    } else if (comment) {
      c = ' ';
    } else if (c == '#') {
      c = ' ';
      comment = true;
    } else if (c == '\t' || c == 26) {
      c = ' ';
    } else {
      c = ascii_upper(c);
    }
  }
  t += " ;";
  return t;
}

const std::uint8_t* Block::cell(int i) const {
  return image_.data() + km5::kMarkerSize + km5::kSlots[i].cell_at;
}
std::uint8_t* Block::cell(int i) { return image_.data() + km5::kMarkerSize + km5::kSlots[i].cell_at; }

const char* Block::name(int i) const {
  return reinterpret_cast<const char*>(image_.data() + km5::kMarkerSize + km5::kSlots[i].name_at);
}
char* Block::text(int i) { return reinterpret_cast<char*>(cell(i) + 1); }

void Block::set_flag(int i, bool on) {
  cell(i)[0] = static_cast<std::uint8_t>(on ? cell(i)[0] | 0x80 : cell(i)[0] & 0x7F);
}

// The terminator may land at t[room], one past the longest text. Bytes behind it keep their old
// values, which the byte-for-byte comparison with the library's block also sees.
void Block::copy(int i, const char* v, std::size_t count, bool stop_at_space, bool raise) {
  std::size_t room = km5::capacity(km5::kSlots[i]);
  if (count > room) count = room;
  char* t = text(i);
  std::size_t n = 0;
  for (; n < count; ++n) {
    char c = v[n];
    if (c == '\0' || c == ';' || (stop_at_space && c == ' ')) break;
    t[n] = raise ? ascii_upper(c) : c;
  }
  t[n] = '\0';
}

// Expects prepared text, already upper-cased, hence the plain comparisons and no raising. A switch
// value that is neither empty, ON nor OFF leaves the switch as it was.
void Block::store_from_config(int i, const char* v) {
  if (kind(i) == km5::kSwitch || kind(i) == km5::kSwitchUdk) {
    auto ends = [](char c) { return c == '\0' || c == ' ' || c == ';'; };
    if (ends(v[0]) || (v[0] == 'O' && v[1] == 'N')) {
      set_flag(i, true);
    } else if (v[0] == 'O' && v[1] == 'F' && v[2] == 'F' && ends(v[3])) {
      set_flag(i, false);
    }
    return;
  }
  set_flag(i, true);
  switch (kind(i)) {
    case km5::kPath: copy(i, v, 32, true, false); break;
    case km5::kNumber: copy(i, v, i == km5::SWAPK ? 5 : 4, true, false); break;
    case km5::kUdkValue: copy(i, v, 10, true, false); break;
    default: break;
  }
}

// Works on raw text from the environment or an argument, so letters are raised here and a path may
// contain spaces.
void Block::store_from_outside(int i, const char* v) {
  if (kind(i) == km5::kSwitch || kind(i) == km5::kSwitchUdk) {
    if (v[0] == '\0' || v[0] == ' ') {
      set_flag(i, true);
    } else if (ascii_upper(v[0]) == 'O' && ascii_upper(v[1]) == 'N' && (v[2] == '\0' || v[2] == ' ')) {
      set_flag(i, true);
    } else if (ascii_upper(v[0]) == 'O' && ascii_upper(v[1]) == 'F' && ascii_upper(v[2]) == 'F' && v[3] == '\0') {
      set_flag(i, false);
    }
    return;
  }
  set_flag(i, true);
  switch (kind(i)) {
    case km5::kPath: copy(i, v, 32, false, true); break;
    case km5::kNumber: copy(i, v, i == km5::SWAPK ? 5 : 4, false, true); break;
    default: break;
  }
}

void Block::apply_config(const char* text, bool first) {
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    if (i == km5::SERIAL || i == km5::CFGFILE) continue;
    // The user log is processed right after the first file and not again, so these two count only
    // there.
    if (!first && (i == km5::USERID || i == km5::LOGFILE)) continue;
    if (const char* v = search(text, name(i), false)) store_from_config(i, v);
  }
}

std::optional<std::string> Block::lookup(const char* keyword, std::uint8_t& last_kind) const {
  last_kind = 0;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    const char* s = name(i);
    std::size_t n = 0;
    while (s[n] == keyword[n] && s[n] != '\0') ++n;
    // A slot matches when its name reaches a space or ends together with the keyword. The first
    // match decides, even if its flag is off, and last_kind then holds its byte, flag included.
    if (s[n] != keyword[n] && s[n] != ' ') continue;
    last_kind = cell(i)[0];
    if (!flag(i)) return std::nullopt;
    if (kind(i) == km5::kSwitch || kind(i) == km5::kSwitchUdk) return "ON";
    return std::string(reinterpret_cast<const char*>(cell(i) + 1));
  }
  return std::nullopt;
}

std::string Resolver::slot_file_name(int i) {
  return std::string(host::drop_trailing_spaces(b_.text(i)));
}

// The order of the tests decides which status wins when several failures apply. Only files that
// pass the earlier tests count as allocations, and an empty file has nothing to read, so its read
// flags are ignored.
Resolver::Read Resolver::read_file(std::string name) {
  name.resize(host::drop_trailing_spaces(name).size());
  const MemFile* f = name.empty() ? nullptr : w_.files->find(name);
  if (!f) return {kNotOpened, {}};
  if (f->seek_fails) return {kOpened, {}};
  if (f->bytes.size() > km5::kMaxFileSize) return {kNoMemory, {}};
  if (++allocations_ == w_.fail_allocation) return {kNoMemory, {}};
  if (!f->bytes.empty() && (f->read_fails || f->read_short)) return {kOpened, {}};
  return {kOpened, prepare(f->bytes)};
}

Resolver::Status Resolver::read_config(const std::string& name, bool first) {
  Read r = read_file(name);
  if (r.text) b_.apply_config(r.text->c_str(), first);
  return r.status;
}

bool Resolver::process_user_log() {
  Read log = read_file(slot_file_name(km5::LOGFILE));
  if (log.status == kNotOpened) return false;
  if (!log.text) return true;
  std::string id;
  if (b_.flag(km5::USERID)) {
    char* name = b_.text(km5::USERID);
    // Cuts the name in the block itself, so the change stays visible in the final image.
    if (char* space = std::strchr(name, ' ')) *space = '\0';
    id = ascii_upper(host::drop_leading_blanks(host::env_value(name)));
  }
  const char* entry = id.empty() ? nullptr : search(log.text->c_str(), id.c_str(), false);
  bool default_tried = false;
  // Runs at most twice: the user's own entry, then DEFAULT. Only a file that could not be opened
  // leads on to DEFAULT; a lack of memory ends the search with CFGFILE still on.
  for (;;) {
    if (entry) {
      while (*entry == ' ') ++entry;
      b_.set_flag(km5::CFGFILE, true);
      char* t = b_.text(km5::CFGFILE);
      std::size_t n = 0;
      for (; n < 32 && entry[n] != '\0' && entry[n] != ' ' && entry[n] != ';'; ++n) t[n] = ascii_upper(entry[n]);
      t[n] = '\0';
      if (read_config(slot_file_name(km5::CFGFILE), false) != kNotOpened) return true;
      b_.set_flag(km5::CFGFILE, false);
      if (default_tried) return true;
    }
    default_tried = true;
    entry = search(log.text->c_str(), "DEFAULT", false);
    if (!entry) return true;
  }
}

const char* Resolver::search_args(const char* keyword) {
  for (const std::string& a : w_.args) {
    // The search skips the leading "//", so "//NOIDLE" gives NOIDLE an empty value, which turns a
    // switch on. The first argument with the keyword wins.
    if (a.compare(0, 2, "//") != 0) continue;
    if (const char* v = search(a.c_str(), keyword, false)) return v;
  }
  return nullptr;
}

// Later sources overwrite earlier ones: configuration file, user log, environment, arguments.
void Resolver::resolve() {
  using namespace km5;
  if (b_.flag(SERIAL)) {
    unscramble_serial_text(SerialBytes(reinterpret_cast<std::uint8_t*>(b_.text(SERIAL)), kSerialBytes));
  }
  if (b_.flag(CFGFILE) && read_config(slot_file_name(CFGFILE), true) != kOpened) {
    b_.set_flag(CFGFILE, false);
  }
  if (b_.flag(LOGFILE)) process_user_log();

  auto outside_may_set = [&](int i) {
    return i != EVAR && i != USERID && i != SERIAL && i != LOGFILE && i != CFGFILE &&
           b_.name(i)[0] != '\0';
  };
  // Stays empty when EVAR is off, and the searches below then find nothing. It must outlive the
  // pointers they return into it.
  std::string value;
  if (b_.flag(EVAR)) {
    char* name = b_.text(EVAR);
    if (char* space = std::strchr(name, ' ')) *space = '\0';
    value = host::env_value(name);
  }
  // The file named here is read before the variable's other entries are stored, so those override
  // the file. A bare "CFGFILE;" stores an empty name, which cannot be opened, and the flag goes
  // off again.
  if (const char* v = search(value.c_str(), "CFGFILE", true)) {
    b_.store_from_outside(CFGFILE, v);
    if (read_config(slot_file_name(CFGFILE), false) != kOpened) b_.set_flag(CFGFILE, false);
  }
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!outside_may_set(i)) continue;
    if (const char* v = search(value.c_str(), b_.name(i), true)) b_.store_from_outside(i, v);
  }
  // This file may override values from the environment, and the arguments stored after it override
  // both.
  if (const char* v = search_args("CFGFILE")) {
    b_.store_from_outside(CFGFILE, v);
    if (read_config(slot_file_name(CFGFILE), false) != kOpened) b_.set_flag(CFGFILE, false);
  }
  for (int i = 0; i < static_cast<int>(kSlotCount); ++i) {
    if (!outside_may_set(i)) continue;
    if (const char* v = search_args(b_.name(i))) b_.store_from_outside(i, v);
  }
}

}  // namespace kfuzz::model
