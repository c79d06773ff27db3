// The demo's main procedure: palette, the fixed main screen, the menu loop over the four items,
// and the closing screen.
#include "demo/main.h"

#include <array>
#include <string>
#include <string_view>

#include "demo/edit.h"
#include "demo/pages.h"
#include "demo/palette.h"
#include "demo/panel.h"
#include "host/env.h"
#include "host/screen/keyboard.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"
#include "host/text.h"
#include "settings/query.h"
#include "toolkit/menu.h"
#include "toolkit/window.h"

namespace direva {
namespace {

using host::Item;

// Built on first use and shared: palette() hands out a const reference to this one object, so a
// reference taken earlier sees what set_palette writes later. Until then the colours are empty
// strings and nLastRow is 24.
Palette& mutable_palette() {
  static Palette p;
  return p;
}

// An odd space goes to the right: kTitle has 47 characters, so in 80 columns it gets 16 spaces
// before and 17 after. The size test keeps the unsigned subtraction from wrapping; text wider than
// width comes back whole, not cut.
std::string centred(const std::string& text, std::size_t width) {
  std::size_t left = text.size() < width ? (width - text.size()) / 2 : 0;
  std::string out = std::string(left, ' ') + text;
  out.resize(std::max(width, text.size()), ' ');
  return out;
}

// One credits line: "  " + 50 columns + 24 columns.
std::string credit(std::string_view left, std::string_view right) {
  return "  " + host::fit_width(left, 50) + host::fit_width(right, 24);
}

void say(int row, int col, std::string_view text) {
  host::devpos(row, col);
  host::devout(text);
}

void draw_main_screen() {
  const Palette& p = palette();
  host::setcolor(p.cTitle);
  say(0, 0, centred(kTitle, 80));
  say(1, 0, centred(notice_line(), 80));

  host::setcolor(p.cFrame);
  // The shade goes down first and the box over it, one cell in, so a shaded border stays around
  // the frame. The separator has to follow the box, because its two tees replace the box's sides
  // on row 13.
  for (int r = 2; r <= p.nLastRow; ++r) say(r, 0, std::string(80, '\xB0'));
  host::dispbox(3, 1, p.nLastRow - 1, 78, host::kBoxSingle);
  say(13, 1, "\xC3" + std::string(76, '\xC4') + "\xB4");
  say(3, 2, "Branded with Kalimor for Clipper 5.2");

  host::setcolor(p.cNormal);
  // A prefix test, so that a value padded to three characters, such as the edit form's "ON ",
  // counts as well.
  if (km5::value_of("SWAPTRACE").starts_with("ON")) swapwarnin();
  draw_labels();

  host::setcolor(p.cHilite);
  // Rows 14 to 17 are blanked and the credits fill 18 to 22. Each line is 76 columns (2 + 50 +
  // 24), so it ends at column 77, just inside the frame.
  for (int r = 14; r <= 17; ++r) say(r, 2, std::string(76, ' '));
  for (int i = 0; i < 5; ++i) say(18 + i, 2, credits()[i]);
}

void menu_loop() {
  const Palette& p = palette();
  int nOption = 1;
  // Called without arguments the block yields the current choice; with one it stores that first.
  // It holds nOption by reference, so it must not outlive this call.
  host::Block accessor = [&nOption](const std::vector<Item>& a) -> Item {
    if (!a.empty()) nOption = static_cast<int>(a[0].num());
    return Item::number(nOption);
  };
  // Choices 1 to 3 come back to the menu with that item still current; 4 or 0 matches no case and
  // ends the loop.
  while (nOption > 0 && nOption < 4) {
    host::setcolor(p.cHilite);
    draw_values();
    host::setcolor(p.cNormal);
    toolkit::xm_prompt(15, 6, " ~Kalimor Information ");
    toolkit::xm_prompt(15, 30, " ~How To Use the Demo ");
    toolkit::xm_prompt(15, 54, " ~Edit ");
    toolkit::xm_prompt(15, 64, " e~Xit ");
    nOption = toolkit::xm_menu(accessor, "nOption");
    switch (nOption) {
      case 1: promo(); break;
      case 2: help(); break;
      case 3: kmget(); break;
      default: break;
    }
  }
}

// With nLastRow 49, rows 23 to 49 scroll up by 25, which brings the frame's edge from row 48 to
// 23. The fixed row numbers below rely on this.
void closing_screen() {
  const Palette& p = palette();
  // On a taller screen the frame's bottom edge and the shaded row move up to rows 23 and 24.
  if (p.nLastRow > 24) host::scroll(23, 0, p.nLastRow, 79, p.nLastRow - 24);
  host::setcolor(p.cHilite);
  say(14, 2, " Kalimor for Clipper S'87 was a ground-breaking Clipper utility - and     ");
  say(15, 2, " Kalimor for Clipper 5 is even better.  It can solve your toughest     ");
  say(16, 2, " environment problems TODAY.  Be smart, safe and secure with Kalimor!     ");
  host::setcolor(p.cFrame);
  say(23, 26, "(press any key to continue)");
  host::setpos(23, 0);
  // Keys typed ahead are dropped, or one of them would end the wait at once; the wait lasts four
  // seconds at most. The 27 line characters written afterwards cover exactly the prompt's 27 and
  // close the frame's edge again.
  host::clear_typeahead();
  host::inkey(4);
  say(23, 26, std::string(27, '\xC4'));
  host::setpos(23, 0);
}

}  // namespace

const char* const kTitle = " Kalimor for Clipper 5.2 Demonstration Program ";

const std::string& notice_line() {
  static const std::string line = " Kalimor project: a settings library for Clipper 5.2 programs, on Linux ";
  return line;
}

const std::array<std::string, 5>& credits() {
  static const std::array<std::string, 5> lines{
      credit("Kalimor for Clipper 5.2 for Linux", "Telephone: none"),
      credit("Source, tests and documentation: see README.md", "Fax: none"),
      credit("Settings library, brander, toolkit and this demo", "Bulletin board: none"),
      std::string(76, ' '),
      credit("Written by the engineers of the Kalimor project", "")};
  return lines;
}

const Palette& palette() { return mutable_palette(); }

void set_palette(bool colour) {
  Palette& p = mutable_palette();
  if (colour) {
    // The order within the line matters: cTitle copies cHilite after it is set.
    p.cNormal = "W+/B", p.cHilite = "GR+/B", p.cFrame = "BG+/B", p.cTitle = p.cHilite;
  } else {
    p.cNormal = "W/N", p.cHilite = "W+/N", p.cFrame = "N/W", p.cTitle = p.cFrame;
  }
  p.nLastRow = host::maxrow();
}

std::string warning_colour() { return host::iscolor() ? "w+/r" : "I"; }

void swapwarnin() {
  const std::string warn = warning_colour();
  toolkit::WindowRecord w = toolkit::tw_makewnd(8, 13, 12, 59, Item{}, Item::text(warn));
  host::setcursor(0);
  host::setcolor(warn);
  say(9, 14, centred("You have enabled SwapTrace", 44));
  say(10, 14, centred("Screen Garbage may result!", 44));
  host::tone(600, 3);
  host::tone(800, 3);
  host::tone(1000, 3);
  host::inkey(0);
  toolkit::tw_closwnd(w);
}

// NO_COLOR with any value but the empty one asks for no colour: the monochrome palette, as a
// parameter gives it.
bool colour_palette(const host::Item& cArg) {
  return cArg.is_nil() && host::iscolor() && host::env_value("NO_COLOR").empty();
}

void main(const host::Item& cArg) {
  // The palette comes first, since all the drawing below takes its colours and nLastRow from it.
  set_palette(colour_palette(cArg));
  host::set(host::setting::kScoreboard, Item::logical(false));
  host::set(host::setting::kWrap, Item::logical(true));
  draw_main_screen();
  menu_loop();
  closing_screen();
}

}  // namespace direva
