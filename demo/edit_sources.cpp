// The values a save would brand unasked, and their lines in the edit window's question.
#include "demo/edit_sources.h"

#include <algorithm>
#include <utility>

#include "demo/fields.h"
#include "host/text.h"

namespace direva {
namespace {

// Finds the values a save would brand although the user neither typed them nor found them branded,
// and words them for the edit window's question. kmget calls untyped_values after a pass through
// the form that did not end in Esc; a list that is not empty goes through untyped_lines to the
// screen.
std::string trimmed(const std::string& s) { return std::string(host::drop_trailing_spaces(s)); }

// Where a value came from, as the question words it.
std::string from(const kalimor::Source& s) {
  using Kind = kalimor::Source::Kind;
  switch (s.kind) {
    case Kind::config: return "file " + s.name;
    case Kind::user_log: return "user log " + s.name;
    case Kind::environment: return "variable " + s.name;
    case Kind::argument: return "argument " + std::to_string(s.number);
    case Kind::branded: return "branded";
    case Kind::unknown: break;
  }
  return "unknown source";
}

}  // namespace

std::vector<Untyped> untyped_values(const Stuff& now, const Stuff& built) {
  std::vector<Untyped> out;
  for (std::size_t i = 0; i < now.size(); ++i) {
    const std::string keyword = trimmed(now[i].keyword), value = trimmed(now[i].value);
    // pair_list sends only entries with both parts non-empty, so the others, blanked values
    // included, need no question.
    if (keyword.empty() || value.empty()) continue;
    if (keyword != trimmed(built[i].keyword) || value != trimmed(built[i].value)) continue;
    // Stuff follows kFields index for index, so entry i belongs to the slot of kFields[i].
    kalimor::Source source = kalimor::source(slot_number(kFields[i]));
    if (source.kind == kalimor::Source::Kind::branded) continue;
    out.push_back({keyword, value, std::move(source)});
  }
  return out;
}

std::vector<std::string> untyped_lines(const std::vector<Untyped>& list, std::size_t width,
                                       std::size_t rows) {
  // One group a source, in the order its first value comes.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const Untyped& u : list) {
    const std::string name = from(u.source);
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
    if (it == groups.end()) it = groups.insert(groups.end(), {name, {}});
    it->second.push_back(u.keyword + "=" + u.value);
  }
  std::vector<std::string> lines;
  std::vector<std::size_t> shown;  // values on the lines so far
  std::size_t count = 0;
  for (const auto& [name, values] : groups) {
    std::string line = name + ":";
    for (const std::string& v : values) {
      // A line breaks only once it holds a value, so an overlong first value stays beside its
      // source and is cut below. With width 20, "file A.CFG:" takes F=40 (16 characters) and E=0
      // (exactly 20).
      if (line.size() + 1 + v.size() > width && line.find('=') != std::string::npos) {
        lines.push_back(line);
        shown.push_back(count);
        line = "  ";
      }
      line += " " + v;
      ++count;
    }
    lines.push_back(line);
    shown.push_back(count);
  }
  for (std::string& l : lines) l = l.substr(0, width);
  if (lines.size() > rows && rows > 0) {
    lines.resize(rows - 1);
    // The closing line takes one row. With 5 rows and 9 values, 6 of them on the 4 lines kept, it
    // says 3 more.
    const std::size_t more = list.size() - (rows > 1 ? shown[rows - 2] : 0);
    lines.push_back("... and " + std::to_string(more) + " more");
  }
  return lines;
}

}  // namespace direva
