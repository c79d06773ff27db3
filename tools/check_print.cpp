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

std::string where(const EntryReport& e, const SourceReport& s) {
  if (s.kind == "branded") return "slot " + std::to_string(e.position);
  if (e.line > 0) return "line " + std::to_string(e.line);
  return "position " + std::to_string(e.position);
}

}  // namespace

void print_text(const Report& r, std::FILE* out) {
  for (const SourceReport& s : r.sources) {
    std::fprintf(out, "%s\n", escaped(header(s, r)).c_str());
    for (const EntryReport& e : s.entries) {
      std::string text = escaped(e.text);
      if (text.size() < 26) text.resize(26, ' ');
      std::fprintf(out, "  %-12s %s  %s\n", where(e, s).c_str(), text.c_str(),
                   escaped(fate_words(e)).c_str());
    }
  }
  const Summary& m = r.summary;
  std::fprintf(out, "summary: %d sources, %d entries: %d applied, %d overridden, %d passed over", m.sources,
               m.entries, m.applied, m.overridden, m.passed_over);
  if (m.files_not_read) {
    std::fprintf(out, "; %d %s not read", m.files_not_read, m.files_not_read == 1 ? "file" : "files");
  }
  std::fprintf(out, "\n");
}

}  // namespace km5tool
