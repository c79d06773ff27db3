// km5 check's two outputs: lines for people, one JSON document for scripts.
#include "tools/check_print.h"

#include <cstdio>
#include <string>

#include "tools/check_fates.h"
#include "tools/commands.h"

namespace km5tool {
namespace {

std::string slot_words(int slot) {
  return "slot " + std::to_string(slot + 1) + " (" + slot_label(slot) + ")";
}

std::string fate_words(const EntryReport& e) {
  std::string note = e.why.empty() ? "" : ": " + e.why;
  switch (e.fate) {
    case Fate::kApplied: return "applied to " + slot_words(e.slot) + note;
    case Fate::kOverridden: return "overridden later by " + e.by + note;
    case Fate::kNotASlot:
      return "not a slot name" + (e.nearest.empty() ? "" : " (nearest: " + e.nearest + ")") + note;
    case Fate::kUnusable:
      return (e.slot >= 0 ? "unusable for " + slot_words(e.slot) : std::string("unusable")) + note;
    case Fate::kCut:
      return "cut to the cell's capacity: " + slot_words(e.slot) + " kept \"" + e.kept + "\"";
    case Fate::kDuplicate: return "duplicate: " + e.by + " won (" + e.why + ")";
    case Fate::kNotAllowed: return "not allowed from this source" + note;
    case Fate::kNotSearched: return "not searched" + note;
    case Fate::kOtherId: return "passed by" + note;
  }
  return {};
}

std::string header(const SourceReport& s, const Report& r) {
  if (s.kind == "branded") return "branded values (the block of " + r.block + ")";
  std::string what = s.kind == "config" ? "configuration file" : s.kind == "user_log" ? "user log"
                     : s.kind == "variable" ? "variable" : "argument " + std::to_string(s.number);
  return what + (s.name.empty() ? "" : " " + s.name) + ": " + s.detail;
}

// Appends text as escaped gives it; printable ASCII, nearly every text, as it stands.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || host::is_control_byte(b)) {
      out += escaped(text);
      return;
    }
  }
  out += text;
}

std::string where(const EntryReport& e, const SourceReport& s) {
  if (s.kind == "branded") return "slot " + std::to_string(e.position);
  if (e.line > 0) return "line " + std::to_string(e.line);
  return "position " + std::to_string(e.position);
}

}  // namespace

void print_text(const Report& r, std::FILE* out) {
  // Lines gather in one buffer written out in large pieces: a large account is thousands of
  // lines, and the buffer stays small.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string text;
  text.reserve(kPiece + 4096);
  auto flush = [&] {
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
  };
  for (const SourceReport& s : r.sources) {
    append_escaped(text, header(s, r));
    text += '\n';
    for (const EntryReport& e : s.entries) {
      std::size_t line = text.size();
      text += "  ";
      text += where(e, s);
      if (text.size() - line < 14) text.resize(line + 14, ' ');
      text += ' ';
      std::size_t shown = text.size();
      append_escaped(text, e.text);
      if (text.size() - shown < 26) text.resize(shown + 26, ' ');
      text += "  ";
      append_escaped(text, fate_words(e));
      text += '\n';
      if (text.size() >= kPiece) flush();
    }
  }
  const Summary& m = r.summary;
  text += "summary: " + std::to_string(m.sources) + " sources, " + std::to_string(m.entries) + " entries: " +
          std::to_string(m.applied) + " applied, " + std::to_string(m.overridden) + " overridden, " +
          std::to_string(m.passed_over) + " passed over";
  if (m.files_not_read) {
    text += "; " + std::to_string(m.files_not_read) + (m.files_not_read == 1 ? " file" : " files") + " not read";
  }
  text += '\n';
  flush();
}

}  // namespace km5tool
