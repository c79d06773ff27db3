// The edit window: every slot in an entry field where the panel shows it, and a save that
// brands the demo's own executable.
#pragma once

#include "demo/stuff.h"
#include "host/screen/get.h"

namespace direva {

// KMGET: menu item 3.
void kmget();
// ONOFF: the entry condition of the switch fields; the space bar toggles the value.
bool onoff(host::Get& oGet);

// The edit table, built on the first kmget and kept for the run.
Stuff& stuff();
// Forgets the table, so that the next kmget builds it anew (a fresh run, for tests).
void forget_stuff();

// The executable that a save brands, in the current directory.
inline constexpr const char* kBrandedFile = "direva.exe";

}  // namespace direva
