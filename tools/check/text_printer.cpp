// km5 check's account for people, a line for each source and entry.
#include "tools/check/text_printer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/query.h"
#include "tools/check/fates.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

// Writes where the room was made beforehand, as std::string appends.
struct Cursor {
  // The next free byte. Nothing here checks an end, so the caller must have made room for the
  // whole text before the first append.
  char* p;
  Cursor& append(std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
    return *this;
  }
  Cursor& operator+=(std::string_view text) { return append(text); }
  Cursor& operator+=(char c) {
    *p++ = c;
    return *this;
  }
};

// Out is std::string or Cursor, so one wording serves both ways of writing a fate. Slots count
// from 0 in the code and from 1 for people: slot 0 is shown as "slot 1 (...)".
template <class Out>
void append_slot(Out& out, int slot) {
  out += "slot ";
  out += std::to_string(slot + 1);
  out += " (";
  out += *km5::short_name(slot);
  out += ')';
}

// The words for what became of e, added to out.
template <class Out>
void append_fate(Out& out, const EntryReport& e) {
  // Adds the reason after a colon, or nothing when there is none. The duplicate case does without
  // it and puts its reason in brackets.
  auto note = [&] {
    if (!e.why.empty()) out.append(": ").append(e.why);
  };
  switch (e.fate) {
    case Fate::kApplied:
      out += "applied to ";
      append_slot(out, e.slot);
      note();
      return;
    case Fate::kOverridden:
      out.append("overridden later by ").append(e.by);
      note();
      return;
    case Fate::kNotASlot:
      out += "not a slot name";
      if (!e.nearest.empty()) out.append(" (nearest: ").append(e.nearest).append(")");
      note();
      return;
    case Fate::kUnusable:
      out += "unusable";
      // An entry can be unusable before any slot is known, for example behind too many blanks; its
      // slot is then -1, which must not reach append_slot.
      if (e.slot >= 0) {
        out += " for ";
        append_slot(out, e.slot);
      }
      note();
      return;
    case Fate::kCut:
      out += "cut to the cell's capacity: ";
      append_slot(out, e.slot);
      out.append(" kept \"").append(e.kept).append("\"");
      note();
      return;
    case Fate::kDuplicate:
      out.append("duplicate: ").append(e.by).append(" won (").append(e.why).append(")");
      return;
    case Fate::kNotAllowed:
      out += "not allowed from this source";
      note();
      return;
    case Fate::kNotSearched:
      out += "not searched";
      note();
      return;
    case Fate::kOtherId:
      out += "passed by";
      note();
      return;
  }
}

std::string header(const SourceReport& s, const std::string& block) {
  // The branded values are named by their block alone; name and detail are used for the other
  // kinds only.
  if (s.kind == "branded") return "branded values (the block of " + block + ")";
  std::string what = s.kind == "config"     ? "configuration file"
                     : s.kind == "user_log" ? "user log"
                     : s.kind == "variable" ? "variable"
                                            : "argument " + std::to_string(s.number);
  return what + (s.name.empty() ? "" : " " + s.name) + ": " + s.detail;
}

// Once a finished entry brings the buffer to this many bytes it is written out. The buffer has
// 4096 bytes more, so an entry begun just below the mark usually still fits.
constexpr std::size_t kPiece = 64 * 1024;

// text as it stands when it is printable ASCII (nearly every text), else its escaped form kept
// in spare.
std::string_view shown_as(std::string_view text, std::string& spare) {
  // The view returned may point into text or into spare, so it holds only while both stay
  // unchanged. Two texts needed at once need two spares.
  if (text.empty() || host::printable_ascii(text)) return text;
  spare = escaped(text);
  return spare;
}

char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// text, then spaces up to width.
char* put_padded(char* p, std::string_view text, std::size_t width) {
  // A text longer than width is written whole, never cut, so callers must count its full size as
  // well as the width.
  p = put(p, text);
  if (text.size() < width) {
    std::memset(p, ' ', width - text.size());
    p += width - text.size();
  }
  return p;
}

// The most the words for e take when they name no slot: the longest fixed words and e's texts.
std::size_t plain_fate_size(const EntryReport& e) {
  // The fixed words without a slot reach 30 bytes ("not allowed from this source: "), well inside
  // the 64. A longer phrase in append_fate means raising this figure, because Cursor does not
  // check.
  return 64 + e.by.size() + e.kept.size() + e.why.size() + e.nearest.size();
}

bool printable(std::string_view text) { return text.empty() || host::printable_ascii(text); }

// Whether e's fate words are printable as they stand and name no slot, as those of nearly
// every entry are: then they are written straight into the buffer.
bool plain_fate(const EntryReport& e) {
  // A slot must send the entry the other way, since plain_fate_size leaves no space for its name.
  // So must a text to be escaped, because escaping changes its length.
  return e.slot < 0 && printable(e.by) && printable(e.kept) && printable(e.why) &&
         printable(e.nearest);
}

}  // namespace

TextPrinter::TextPrinter(std::FILE* out)
    : out_(out), text_(new char[kPiece + 4096]), size_(kPiece + 4096) {}

void TextPrinter::flush() {
  if (used_ == 0) return;
  // Empties the buffer into out_ and starts again at its front, so pointers got from room before
  // this must not be written through any more.
  std::fwrite(text_.get(), 1, used_, out_);
  used_ = 0;
}

char* TextPrinter::room(std::size_t n) {
  // When n exceeds the whole buffer it also exceeds what is left, so this flush has always run
  // before the buffer is replaced below, and no gathered text is lost.
  if (size_ - used_ < n) flush();
  if (size_ < n) {
    text_.reset(new char[n]);
    size_ = n;
  }
  // The bytes count as filled only when the caller moves used_ past them; a second call before
  // that would give the same place.
  return text_.get() + used_;
}

void TextPrinter::put_line(std::string_view line) {
  char* p = put(room(line.size() + 1), line);
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - text_.get());
}

// Kept because only the branded source's header names the block, and that header is built later,
// in source.
void TextPrinter::begin(const std::string& block) { block_ = block; }

void TextPrinter::source(const SourceReport& s) {
  // Remembered for the entries that follow, whose number is then told as a slot; a source must
  // therefore be told before its entries.
  branded_ = s.kind == "branded";
  // The header is a temporary that lives to the end of this statement, long enough for put_line to
  // copy the view of it.
  put_line(shown_as(header(s, block_), spare_));
}

// "  line 12      TEXT                        FATE": the place in 12 columns, the text in 26.
void TextPrinter::entry(const SourceReport&, const EntryReport& e) {
  const bool plain = plain_fate(e);
  std::string_view fate;
  // A fate with a slot or with bytes to escape is built in words_ first, since its final size must
  // be known before room is asked for.
  if (!plain) {
    words_.clear();
    append_fate(words_, e);
    fate = shown_as(words_, spare_);
  }
  const std::string_view shown = shown_as(e.text, spare_text_);
  char number[16];
  // Branded entries show their position as the slot number; others show the line when there is
  // one, else the position. Sixteen bytes hold any int.
  const auto [end, ec] =
      std::to_chars(number, number + sizeof number, branded_ || e.line <= 0 ? e.position : e.line);
  const std::string_view at(number, ec == std::errc() ? static_cast<std::size_t>(end - number) : 0);
  const std::string_view label = branded_ ? "slot " : e.line > 0 ? "line " : "position ";
  // An upper bound for the line: each column counts its text and its full padding together, though
  // only one of them can decide the width.
  char* p = room(2 + label.size() + at.size() + 12 + 1 + shown.size() + 26 + 2 +
                 (plain ? plain_fate_size(e) : fate.size()) + 1);
  char* place = p + 2;
  std::memset(p, ' ', 2);
  p = put(put(place, label), at);
  if (p - place < 12) {
    std::memset(p, ' ', static_cast<std::size_t>(12 - (p - place)));
    p = place + 12;
  }
  *p++ = ' ';
  p = put_padded(p, shown, 26);
  p = put(p, "  ");
  if (plain) {
    // Writes the fate directly into the buffer, then takes back the place it reached.
    Cursor words{p};
    append_fate(words, e);
    p = words.p;
  } else {
    p = put(p, fate);
  }
  *p++ = '\n';
  used_ = static_cast<std::size_t>(p - text_.get());
  // Checked only after the whole line is in, so p never points into a buffer already emptied.
  if (used_ >= kPiece) flush();
}

void TextPrinter::end(const Summary& m) {
  std::string text = "summary: " + std::to_string(m.sources) + " sources, " +
                     std::to_string(m.entries) + " entries: " + std::to_string(m.applied) +
                     " applied, " + std::to_string(m.overridden) + " overridden, " +
                     std::to_string(m.passed_over) + " passed over";
  // Counts from here on are told only when they are not zero; those above always are.
  if (m.not_needed) text += ", " + std::to_string(m.not_needed) + " not needed";
  auto files = [&](int n, const char* what) {
    if (n) text += "; " + std::to_string(n) + (n == 1 ? " file " : " files ") + what;
  };
  files(m.files_passed_over, "passed over");
  files(m.files_not_read, "not read");
  if (int n = m.read_otherwise) {
    text +=
        "; " + std::to_string(n) + (n == 1 ? " number" : " numbers") + " the host reads otherwise";
  }
  put_line(text);
  // Writes out the last, partly filled piece. Without this call the end of the account would stay
  // in the buffer.
  flush();
}

}  // namespace km5tool
