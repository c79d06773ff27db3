// Naming the source of a slot for km5 query --explain.
#include "tools/explain.h"

namespace km5tool {

std::string Explainer::describe(const km5::Source& s) {
  switch (s.kind) {
    case km5::Source::kConfig: return "cfg:" + s.name + ":" + std::to_string(s.number);
    case km5::Source::kUserLog: return "log:" + s.name + ":" + std::to_string(s.number);
    case km5::Source::kEnvironment: return "env:" + s.name;
    case km5::Source::kArgument: return "arg:" + std::to_string(s.number);
    default: return "branded";
  }
}

}  // namespace km5tool
