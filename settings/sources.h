// Remembers, per slot, the source that set it last, for kalimor::source. Nothing is remembered
// until a program asks for it: the resolution then tells this recorder as it runs.
#pragma once

#include "settings/observer.h"

namespace km5 {

// Starts remembering, for the next resolution; with_lines asks the files for their lines. Does
// nothing once the slots are resolved.
void remember_sources(bool with_lines);
// Whether remember_sources was called.
bool remembering_sources();
// Stops remembering and removes the recorder, for a fresh start in tests.
void forget_sources();
// The source that set slot index i last; kBranded when nothing did.
const Source& remembered_source(int i);

}  // namespace km5
