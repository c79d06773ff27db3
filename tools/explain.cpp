// Naming the source of a slot for km5 query --explain.
#include "tools/explain.h"

namespace km5tool {

std::string Explainer::describe(const km5::Source& s) { return s.str(); }

}  // namespace km5tool
