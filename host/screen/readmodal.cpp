// READMODAL: the walk over the fields, and the keys of one field.
#include <string>

#include "host/screen/get.h"
#include "host/screen/keyboard.h"
#include "host/screen/screen.h"
#include "host/screen/sets.h"
#include "host/screen/keyboard.h"
#include "host/text.h"

namespace host {
namespace {

// How the cursor left a field.
enum class Exit { kUp, kDown, kEnter, kTop, kWrite, kEscape };

constexpr int kScoreRow = 0, kScoreCol = 60;
constexpr int kCursorNormal = 1, kCursorInsert = 2;

bool insert_mode() { return set_on(setting::kInsert); }

void show_insert_state() {
  setcursor(insert_mode() ? kCursorInsert : kCursorNormal);
  if (!set_on(setting::kScoreboard)) return;
  int r = row(), c = col();
  setpos(kScoreRow, kScoreCol);
  dispout(insert_mode() ? "Ins" : "   ");
  setpos(r, c);
}

void bell() {
  if (set_on(setting::kBell)) tone(1000, 1);
}

std::optional<Exit> exit_key(int k) {
  switch (k) {
    case key::kUp: case key::kShiftTab: return Exit::kUp;
    case key::kDown: case key::kTab: return Exit::kDown;
    case key::kEnter: return Exit::kEnter;
    case key::kCtrlHome: return Exit::kTop;
    case key::kPgUp: case key::kPgDn: case key::kCtrlEnd /* Ctrl-W */: return Exit::kWrite;
    case key::kEsc:
      if (set_on(setting::kEscape)) return Exit::kEscape;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Runs one key on the field; an exit when the key leaves it.
std::optional<Exit> apply_key(Get& get, int k) {
  if (std::optional<Exit> e = exit_key(k)) return e;
  FieldBuffer& b = *get.buffer();
  switch (k) {
    case key::kIns:
      set(setting::kInsert, Item::logical(!insert_mode()));
      show_insert_state();
      return std::nullopt;
    case key::kLeft: b.left(); break;
    case key::kRight: b.right(); break;
    case key::kHome: b.home(); break;
    case key::kEnd: b.end(); break;
    case key::kDel: b.del(); break;
    case key::kBackspace: b.backspace(); break;
    default:
      if (k < 32 || k > 255) return std::nullopt;
      b.type(k, insert_mode());
      if (b.full()) {
        bell();
        if (!set_on(setting::kConfirm)) {
          get.display();
          return Exit::kEnter;
        }
      }
  }
  get.display();
  return std::nullopt;
}

// Edits one field until a key leaves it; assigns it unless that was Esc.
Exit edit(Get& get, host::source_location caller) {
  get.set_focus();
  show_insert_state();
  std::string readvar = ascii_upper(get.name());
  std::optional<Exit> e;
  while (!e) {
    get.place_cursor();
    int k = wait_key(readvar, caller, [&] {
      get.display();
      show_insert_state();
    });
    e = apply_key(get, k);
  }
  if (*e != Exit::kEscape) get.assign();
  get.kill_focus();
  return *e;
}

class Form {
 public:
  explicit Form(GetList& gets) : gets_(gets) {}

  void run(host::source_location caller) {
    std::optional<std::size_t> pos = find(0, +1);
    while (pos) {
      Exit e = edit(gets_[*pos], caller);
      pos = next(*pos, e);
    }
  }

 private:
  bool enterable(std::size_t i) {
    Get& g = gets_[i];
    return g.var_get().is_text() && g.pre_validate();
  }

  // The first enterable field from `from` on in the direction step.
  std::optional<std::size_t> find(std::size_t from, int step) {
    for (std::size_t i = from; i < gets_.size(); i += static_cast<std::size_t>(step))
      if (enterable(i)) return i;  // a negative step wraps i past the end
    return std::nullopt;
  }

  std::optional<std::size_t> next(std::size_t pos, Exit e) {
    switch (e) {
      case Exit::kEscape:
      case Exit::kWrite: return std::nullopt;
      case Exit::kTop: return bounce(find(0, +1), pos, +1);
      case Exit::kUp: {
        std::optional<std::size_t> up = pos ? find(pos - 1, -1) : std::nullopt;
        if (up) return up;
        return set_on(setting::kExit) ? std::nullopt : bounce(std::nullopt, pos, +1);
      }
      case Exit::kDown:
      case Exit::kEnter: {
        if (std::optional<std::size_t> down = find(pos + 1, +1)) return down;
        if (e == Exit::kEnter || set_on(setting::kExit)) return std::nullopt;
        return bounce(std::nullopt, pos, -1);
      }
    }
    return std::nullopt;
  }

  // Nothing enterable that way: the cursor stays where it was, when that field still takes
  // it, else goes the other way.
  std::optional<std::size_t> bounce(std::optional<std::size_t> found, std::size_t pos, int other) {
    if (found) return found;
    if (enterable(pos)) return pos;
    if (other < 0) return pos ? find(pos - 1, -1) : std::nullopt;
    return find(pos + 1, +1);
  }

  GetList& gets_;
};

}  // namespace

void readmodal(GetList& gets, host::source_location caller) {
  int shape = setcursor();
  struct RestoreCursor {
    int shape;
    ~RestoreCursor() { setcursor(shape); }
  } restore{shape};
  Form(gets).run(caller);
}

}  // namespace host
