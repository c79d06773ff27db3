// Try the toolkit by hand: a window and a four-item menu bar on the terminal (or headless with
// KALIMOR_SCREEN=headless). F1 opens a help window from the menu; Esc or eXit ends.
#include <string>

#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace {

using host::Item;

// Paints a backdrop, opens a window and runs a menu bar in a loop until item 4 or Esc ends it. The
// help window is reached in two ways, through the F1 handler while the menu waits and by a direct
// call when item 3 is chosen. The handler is removed and the window closed before the demo
// returns.
const char* const kBar = "W+/B,N/W,N,N,GR+/B";

Item show_help(const std::vector<Item>&) {
  toolkit::WindowRecord w = toolkit::tw_makewnd(16, 20, 20, 59, Item::text("Help"),
                                                Item::text("W+/R"));
  // Opening the window switched the cursor on, so it is hidden only now; closing restores the
  // earlier shape.
  host::setcursor(0);
  host::devpos(17, 22);
  host::devout("Arrows move, Enter chooses, Esc ends.");
  host::devpos(18, 22);
  host::devout("Press any key to go back.");
  host::inkey(0);
  toolkit::tw_closwnd(w);
  return {};
}

void tkdemo() {
  host::set(host::setting::kWrap, Item::logical(true));
  host::set(host::setting::kMessage, Item::number(host::maxrow()));
  host::set(host::setting::kMcenter, Item::logical(true));
  host::setcolor("BG+/B");
  host::dispbox(0, 0, host::maxrow(), host::maxcol(), std::string(9, '\xB0'));
  host::setcolor("GR+/B");
  host::devpos(0, 0);
  // 31 blanks, 13 letters of title and 36 blanks fill 80 columns.
  host::devout(std::string(31, ' ') + "Toolkit trial" + std::string(36, ' '));
  toolkit::WindowRecord w = toolkit::tw_makewnd(3, 10, 12, 69, Item::text("Kalimor toolkit"),
                                                Item::text("W+/B"));
  host::devpos(5, 12);
  host::devout("Choose an item of the menu bar below.");
  host::setkey(host::key::kF1, show_help);

  int choice = 1;
  // The menu calls this without an argument to find its starting item, and with a number before it
  // runs a key handler. It holds choice by reference, so it must not outlive it.
  host::Block accessor = [&choice](const std::vector<Item>& a) -> Item {
    if (!a.empty()) choice = static_cast<int>(a[0].num());
    return Item::number(choice);
  };
  const char* items[] = {" ~Open ", " ~Save ", " ~Help ", " e~Xit "};
  const char* messages[] = {"Open something", "Save something", "Show the help window",
                            "Leave the trial"};
  while (choice > 0 && choice < 4) {
    host::setcolor(kBar);
    // Each round declares the items afresh because xm_menu takes the list away; they stand at
    // columns 14, 28, 42 and 56. The colour is set first, as each item records the one in force.
    for (int i = 0; i < 4; ++i) toolkit::xm_prompt(10, 14 + 14 * i, items[i], messages[i]);
    choice = toolkit::xm_menu(accessor, "choice");
    host::setcolor("W+/B");
    host::devpos(7, 12);
    host::devout("Last choice: " + std::to_string(choice) + "  ");
    if (choice == 3) show_help({});
  }
  host::setkey(host::key::kF1, {});
  toolkit::tw_closwnd(w);
}

}  // namespace

int main() { return host::screen_main(tkdemo); }
