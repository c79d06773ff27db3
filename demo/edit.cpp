// KMGET and ONOFF: the edit form over the upper half of the framed area, the save through
// KM_BRAND and its result windows.
#include "demo/edit.h"

#include <optional>
#include <string>
#include <vector>

#include "demo/edit_sources.h"
#include "demo/fields.h"
#include "demo/palette.h"
#include "demo/panel.h"
#include "host/extend.h"
#include "host/screen/keyboard.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"
#include "settings/query.h"
#include "toolkit/window.h"

namespace direva {
namespace {

using host::Item;

using toolkit::tw_closwnd;
using toolkit::WindowRecord;

constexpr const char* kTitle = "Branded with Kalimor for Clipper 5.2";

std::optional<Stuff>& table() {
  static std::optional<Stuff> t;
  return t;
}

// The table as it was built from the slots, to tell the values the user typed from those the
// program started with.
std::optional<Stuff>& built() {
  static std::optional<Stuff> t;
  return t;
}

// SETCOLOR of a host value: anything but a string leaves the colours as they are.
void setcolor_item(const Item& colour) {
  if (colour.is_text()) host::setcolor(colour.str());
}

// The toolkit's window with an opening of the demo's own, which stays private: it applies any
// colour argument that is not nil, and its title follows the device setting (DEVOUT) where the
// toolkit's goes to the screen.
WindowRecord tw_makewnd(int top, int left, int bottom, int right, const Item& title,
                        const Item& colour) {
  WindowRecord w = toolkit::window_record(top, left, bottom, right);
  if (!colour.is_nil()) setcolor_item(colour);
  host::setcursor(1);
  host::dispbox(top, left, bottom, right, toolkit::kDoubleFrame);
  if (title.is_text()) {
    host::devpos(top, left + 1);
    host::devout("[" + title.str() + "]");
  }
  return w;
}

void say(int row, int col, std::string_view text) {
  host::devpos(row, col);
  host::devout(text);
}

std::function<Item(const Item*)> bind(std::string& s) {
  return [&s](const Item* v) {
    if (v) s = v->str();
    return Item::text(s);
  };
}

// The 33 fields in the order the form visits them: one for each entry of the table, two (name,
// then value) for each user keyword.
host::GetList define_fields(Stuff& s) {
  host::GetList gets;
  auto add = [&gets](Place at, std::string& var, const Field& f, const std::string& name) {
    std::function<bool(host::Get&)> when;
    if (f.entry == Entry::kSwitch) when = onoff;
    if (f.entry == Entry::kShown) when = [](host::Get&) { return false; };
    gets.emplace_back(at.row, at.col, bind(var), std::string(f.picture), when, name);
    gets.back().display();
  };
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const Field& f = kFields[i];
    if (is_user_keyword(f)) add(f.name_at, s[i].keyword, f, "UDK");
    add(f.at, s[i].value, f, s[i].keyword);
  }
  return gets;
}

// KM_BRAND's result; anything but the number 0 is a failure, a missing brander included.
bool brand(const Stuff& s) {
  Item result = host::call("KM_BRAND", {Item::text(kBrandedFile), pair_list(s),
                                        Item::text(km5::name_of(Item::number(24))),
                                        Item::logical(true)});
  return result.is_number() && result.num() == 0;
}

// Rows and columns of the question inside the edit window, and its keys.
constexpr int kAskTop = 4, kAskLeft = 3, kAskBottom = 12, kAskRight = 76;
constexpr std::size_t kAskRows = 5;
constexpr const char* kAskHead =
    " Saving also brands these, which you neither typed nor found branded:";
constexpr const char* kAskKeys = " Enter: brand them with the rest        Esc: back to the edit";

// Lists the values a save would brand unasked, with their sources, and waits for Enter (brand)
// or Esc (back to the edit); true for Enter.
bool brand_untyped(const std::vector<Untyped>& list) {
  const std::string warn = warning_colour();
  const int cursor = host::setcursor();
  WindowRecord w = tw_makewnd(kAskTop, kAskLeft, kAskBottom, kAskRight, Item{}, Item::text(warn));
  host::setcursor(0);
  host::setcolor(warn);
  const std::size_t width = static_cast<std::size_t>(kAskRight - kAskLeft - 3);
  say(kAskTop + 1, kAskLeft + 1, kAskHead);
  int row = kAskTop + 2;
  for (const std::string& line : untyped_lines(list, width, kAskRows))
    say(row++, kAskLeft + 2, line);
  say(kAskBottom - 1, kAskLeft + 1, kAskKeys);
  int key = 0;
  while (key != host::key::kEnter && key != host::key::kEsc) key = host::inkey(0);
  tw_closwnd(w);
  host::setcursor(cursor);
  return key == host::key::kEnter;
}

void show_result(bool ok) {
  const std::string warn = warning_colour();
  if (!ok) {
    tw_makewnd(5, 29, 9, 51, Item{}, Item::text(warn));
    host::setcolor(warn);
    say(7, 33, "Branding failed");
  } else {
    tw_makewnd(4, 27, 13, 53, Item{}, Item::text(warn));
    host::setcolor(warn);
    say(7, 31, "Sucessfully Branded");
    say(8, 31, " Quit and re-start");
    say(9, 31, "  to see changes");
  }
}

}  // namespace

Stuff& stuff() {
  if (!table()) {
    table() = build_stuff();
    built() = table();
  }
  return *table();
}

void forget_stuff() {
  table().reset();
  built().reset();
}

void kmget() {
  WindowRecord w = tw_makewnd(3, 1, 13, 78, Item::text(kTitle), Item{});
  Stuff& s = stuff();
  blank_unusable(s);
  host::set(host::setting::kConfirm, Item::logical(true));
  draw_edit_labels();
  // A user presses Ctrl-C to get out, so here it leaves as Esc does rather than save as PgDn.
  host::CtrlCReadsAs leaves(host::key::kEsc);
  for (;;) {
    {
      host::GetList gets = define_fields(s);
      host::readmodal(gets);
    }
    if (host::lastkey() == host::key::kEsc) break;
    // Values the program merely started with would reach every later user once branded.
    std::vector<Untyped> unasked = untyped_values(s, *built());
    if (!unasked.empty() && !brand_untyped(unasked)) continue;
    show_result(brand(s));
    host::inkey(2);
    break;
  }
  // Closing the edit window also takes away the result window inside it.
  tw_closwnd(w);
}

bool onoff(host::Get& oGet) {
  const std::string setting = oGet.colorspec();
  const std::string warn = warning_colour();
  const int cursor = host::setcursor();
  WindowRecord w = tw_makewnd(10, 23, 12, 49, Item{}, Item::text(warn));
  host::setcursor(0);
  host::setcolor(warn);
  say(11, 24, " Space bar toggles entry ");
  int key = 0;
  for (;;) {
    oGet.colordisp(host::iscolor() ? "w+/r" : "U");
    key = host::inkey(0);
    if (key == host::key::kSpace) {
      oGet.var_put(Item::text(oGet.var_get().str() == "OFF" ? "ON " : "OFF"));
    } else if (key == host::key::kUp || key == host::key::kDown || key == host::key::kEnter) {
      break;
    } else if (key == host::key::kPgUp || key == host::key::kPgDn || key == host::key::kEsc) {
      oGet.colordisp(setting);
      tw_closwnd(w);
      host::setcursor(cursor);
      host::keyboard(std::string(1, static_cast<char>(key)));
      return true;
    }
  }
  oGet.colordisp(setting);
  tw_closwnd(w);
  host::setcursor(cursor);
  // The form types the value in again, unchanged (in insert mode too: each character pushes the
  // last one off), and moves on as the key said.
  host::keyboard(oGet.var_get().str() + (key == host::key::kUp ? '\x05' : '\r'));
  return true;
}

}  // namespace direva
