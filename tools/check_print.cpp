// km5 check's two outputs: lines for people, one JSON document for scripts.
#include "tools/check_print.h"

#include <cstdio>
#include <string>

#include "tools/check_fates.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

// Slots count from 0 in the code and from 1 in print: index 2 comes out as "slot 3 (", its label
// and ")".
void append_slot(std::string& out, int slot) {
  out += "slot ";
  out += std::to_string(slot + 1);
  out += " (";
  out += slot_label(slot);
  out += ')';
}

// The words for what became of e, added to out.
void append_fate(std::string& out, const EntryReport& e) {
  // With why empty nothing is added, so no line ends in a bare colon.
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
      // An entry can be unusable with no slot known, and its -1 would print as "slot 0".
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
    // Both by and why go in unconditionally here, so whoever gives this fate must fill both.
    case Fate::kDuplicate: out.append("duplicate: ").append(e.by).append(" won (").append(e.why).append(")"); return;
    case Fate::kNotAllowed: out += "not allowed from this source"; note(); return;
    case Fate::kNotSearched: out += "not searched"; note(); return;
    case Fate::kOtherId: out += "passed by"; note(); return;
  }
}

std::string header(const SourceReport& s, const std::string& block) {
  if (s.kind == "branded") return "branded values (the block of " + block + ")";
  std::string what = s.kind == "config" ? "configuration file" : s.kind == "user_log" ? "user log"
                     : s.kind == "variable" ? "variable" : "argument " + std::to_string(s.number);
  return what + (s.name.empty() ? "" : " " + s.name) + ": " + s.detail;
}

// Appends text as escaped gives it; printable ASCII, nearly every text, as it stands.
void append_escaped(std::string& out, std::string_view text) {
  if (host::printable_ascii(text)) {
    out += text;
  } else {
    out += escaped(text);
  }
}

// Lines count from 1, so a line of 0 means the entry stands in the variable or an argument and is
// placed by its character.
void append_where(std::string& out, const EntryReport& e, const SourceReport& s) {
  if (s.kind == "branded") {
    out += "slot ";
    out += std::to_string(e.position);
  } else if (e.line > 0) {
    out += "line ";
    out += std::to_string(e.line);
  } else {
    out += "position ";
    out += std::to_string(e.position);
  }
}

constexpr std::size_t kPiece = 64 * 1024;

}  // namespace

// entry flushes only after a whole line is in, and source does not flush, so the extra 4,096 bytes
// let the buffer pass kPiece without growing unless the lines are very long.
TextPrinter::TextPrinter(std::FILE* out) : out_(out) { text_.reserve(kPiece + 4096); }

void TextPrinter::flush() {
  std::fwrite(text_.data(), 1, text_.size(), out_);
  text_.clear();
}

void TextPrinter::begin(const std::string& block) { block_ = block; }

void TextPrinter::source(const SourceReport& s) {
  append_escaped(text_, header(s, block_));
  text_ += '\n';
}

void TextPrinter::entry(const SourceReport& s, const EntryReport& e) {
  // The buffer still holds earlier lines, so both columns are measured from an offset taken here
  // and not from its start.
  std::size_t line = text_.size();
  text_ += "  ";
  append_where(text_, e, s);
  if (text_.size() - line < 14) text_.resize(line + 14, ' ');
  text_ += ' ';
  std::size_t shown = text_.size();
  append_escaped(text_, e.text);
  if (text_.size() - shown < 26) text_.resize(shown + 26, ' ');
  text_ += "  ";
  // The fate is built apart because it is escaped as a whole: by, kept and why may carry text from
  // the sources.
  words_.clear();
  append_fate(words_, e);
  append_escaped(text_, words_);
  text_ += '\n';
  if (text_.size() >= kPiece) flush();
}

void TextPrinter::end(const Summary& m) {
  std::string& text = text_;
  text += "summary: " + std::to_string(m.sources) + " sources, " + std::to_string(m.entries) + " entries: " +
          std::to_string(m.applied) + " applied, " + std::to_string(m.overridden) + " overridden, " +
          std::to_string(m.passed_over) + " passed over";
  if (m.not_needed) text += ", " + std::to_string(m.not_needed) + " not needed";
  // Adds nothing for 0; 1 gives "; 1 file not read" and 2 gives "; 2 files not read".
  auto files = [&](int n, const char* what) {
    if (n) text += "; " + std::to_string(n) + (n == 1 ? " file " : " files ") + what;
  };
  files(m.files_passed_over, "passed over");
  files(m.files_not_read, "not read");
  text += '\n';
  // What stayed below kPiece is written only here; without end the last lines would stay in the
  // buffer.
  flush();
}

void print_text(const Report& r, std::FILE* out) {
  TextPrinter printer(out);
  retell(r, printer);
}

}  // namespace km5tool
