// The two read-only pages below the separator: product information and how to use the demo.
#pragma once

namespace direva {

// PROMO: the information page (menu item 1).
void promo();
// HELP: the how-to page (menu item 2, and F1 wherever a wait state runs key handlers).
void help();
// Binds F1 to HELP, as the run time does at start for a program that defines one.
void bind_help();

}  // namespace direva
