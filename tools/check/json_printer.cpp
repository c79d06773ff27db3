// km5 check --json: the account as one JSON document.
#include "tools/check/json_printer.h"

#include <string>

#include "settings/query.h"
#include "tools/check/fates.h"
#include "tools/json.h"

namespace km5tool {
namespace {

// Builds the account as one string, by appending only, so its calls must come in order: begin
// opens the document and its list of sources, source opens a source with its list of entries,
// entry adds to that list, and end closes what is open and adds the summary. A source stays open
// between calls, and two flags tell what must still be closed or parted by a comma. Object writes
// its braces on construction and destruction, so its string is whole only once the block around it
// has ended.
class Object {
 public:
  explicit Object(std::string& out) : out_(out) { out_ += "{"; }
  ~Object() { out_ += "}"; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  void text(const char* key, const std::string& value) { member(json::text_member(key, value)); }
  void number(const char* key, long long value) { raw(key, std::to_string(value)); }
  void raw(const char* key, const std::string& value) { member(json::quoted(key) + ": " + value); }

 private:
  void member(const std::string& m) {
    out_ += (first_ ? "" : ", ") + m;
    first_ = false;
  }

  std::string& out_;
  bool first_ = true;
};

std::string entry_json(const EntryReport& e, const SourceReport& s) {
  std::string out;
  {
    Object o(out);
    // A branded entry gets neither member, as its slot number already tells its place.
    if (s.kind != "branded")
      o.number(e.line > 0 ? "line" : "position", e.line > 0 ? e.line : e.position);
    o.text("text", std::string(e.text));
    o.text("keyword", e.keyword);
    o.text("fate", fate_name(e.fate));
    if (e.slot >= 0) {
      // Slots count from 0 in the code and from 1 in the document, so slot 0 is given as 1.
      o.number("slot", e.slot + 1);
      o.text("slot_name", *km5::short_name(e.slot));
    }
    if (!e.by.empty()) o.text("by", e.by);
    if (e.fate == Fate::kCut) o.text("kept", e.kept);
    if (!e.why.empty()) o.text("why", e.why);
    if (!e.nearest.empty()) o.text("nearest", e.nearest);
  }
  return out;
}

// A source's members before its entries, with the entries' list opened.
std::string source_head(const SourceReport& s) {
  std::string out;
  {
    Object o(out);
    o.text("source", s.kind);
    if (!s.role.empty()) o.text("role", s.role);
    if (!s.name.empty()) o.text("name", s.name);
    if (s.kind == "argument") o.number("number", s.number);
    o.text("status", s.status);
    o.text("detail", s.detail);
    // A negative count means there is none to give; a file read with 0 lines still says so.
    if (s.lines >= 0) o.number("lines", s.lines);
    if (s.lf_only) o.raw("lf_only", "true");
    if (!s.tried.empty()) o.text("tried", s.tried);
    if (!s.named) o.raw("named", "false");
  }
  // Takes off the brace that Object's destructor has just written, so this must stay after the
  // block; close_source puts it back.
  out.pop_back();  // the entries follow before the object closes
  return out + ", \"entries\": [";
}

}  // namespace

void JsonPrinter::begin(const std::string& block) {
  doc_ += "{" + json::text_member("block", block) + ", \"sources\": [";
}

void JsonPrinter::close_source() {
  // Before the first source there is nothing open, so nothing is closed.
  if (any_source_) doc_ += "]}";
}

void JsonPrinter::source(const SourceReport& s) {
  close_source();
  doc_ += any_source_ ? ",\n  " : "\n  ";
  doc_ += source_head(s);
  any_source_ = true;
  // The new list is empty, so its first entry goes in without a comma.
  any_entry_ = false;
}

void JsonPrinter::entry(const SourceReport& s, const EntryReport& e) {
  if (any_entry_) doc_ += ", ";
  doc_ += entry_json(e, s);
  any_entry_ = true;
}

void JsonPrinter::end(const Summary& m) {
  close_source();
  doc_ += "]";
  std::string summary;
  {
    Object s(summary);
    s.number("sources", m.sources);
    s.number("entries", m.entries);
    s.number("applied", m.applied);
    s.number("overridden", m.overridden);
    s.number("passed_over", m.passed_over);
    s.number("not_needed", m.not_needed);
    s.number("files_passed_over", m.files_passed_over);
    s.number("files_not_read", m.files_not_read);
    s.number("read_otherwise", m.read_otherwise);
  }
  doc_ += ", \"summary\": " + summary + ", \"status\": " + std::to_string(account_status(m)) + "}";
}

}  // namespace km5tool
