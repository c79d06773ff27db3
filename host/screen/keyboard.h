// The host's keyboard: key codes, INKEY, LASTKEY, NEXTKEY, the type-ahead buffer that KEYBOARD
// fills, SETKEY bindings, and the key reader of wait states that runs bound handlers.
#pragma once

#include <functional>
#include <optional>
#include "host/source_location.h"
#include <string_view>

#include "host/item.h"

namespace host {

namespace key {
inline constexpr int kEnter = 13, kEsc = 27, kUp = 5, kDown = 24, kLeft = 19, kRight = 4,
                     kHome = 1, kEnd = 6, kPgUp = 18, kPgDn = 3, kSpace = 32, kIns = 22,
                     kDel = 7, kBackspace = 8, kTab = 9, kShiftTab = 271, kCtrlEnter = 10,
                     kCtrlHome = 29, kCtrlEnd = 23, kCtrlPgUp = 31, kCtrlPgDn = 30,
                     kCtrlLeft = 26, kCtrlRight = 2, kF1 = 28;
// The cancel key; terminals send Alt-C as Esc then "c", and Ctrl-Break as a break, which the
// terminal backend gives as this code too.
inline constexpr int kAltC = 302;
// Ctrl-C as a backend reads it from the terminal. The classic keyboard gives it the code of PgDn
// (3), and so does the host, unless a screen asks for another reading (CtrlCReadsAs); no program
// ever sees this code itself.
inline constexpr int kCtrlC = 0x10003;
// F2 to F10 are -1 to -9.
constexpr int f(int n) { return n == 1 ? kF1 : 1 - n; }
}  // namespace key

// The cancel key was read: the program ends at once with status 1. Not derived from
// std::exception, so that no handler on the way mistakes it for a run-time error.
struct Cancelled {};

// The next key: from the type-ahead buffer, else from the keyboard. No argument: do not wait;
// 0: wait without limit; n > 0: wait at most n seconds. 0 when no key came. Bound handlers
// are not run. Every read from the keyboard (here, in nextkey and in clear_typeahead) throws
// Cancelled on the cancel key, as the classic run time ends the program on it.
int inkey(std::optional<double> seconds = std::nullopt);
// The last key that inkey (or a wait state) took; 0 before the first.
int lastkey();
// The next key without taking it; 0 when there is none.
int nextkey();
// Replaces the type-ahead buffer by the bytes of text, one key each.
void keyboard(std::string_view text);
// CLEAR TYPEAHEAD: drops every pending key, typed ones included.
void clear_typeahead();

// While one lives, Ctrl-C typed on the keyboard reads as `key` (a screen where a user presses it
// to get out, not to page on); it reads as PgDn again once the last one is gone. Keys put in by
// KEYBOARD are never read otherwise.
class CtrlCReadsAs {
 public:
  explicit CtrlCReadsAs(int key);
  ~CtrlCReadsAs();
  CtrlCReadsAs(const CtrlCReadsAs&) = delete;
  CtrlCReadsAs& operator=(const CtrlCReadsAs&) = delete;

 private:
  int previous_;
};

// SETKEY: the handler bound to key (an empty Block when none), and binding one (an empty Block
// unbinds); the second form returns the handler it replaced.
Block setkey(int key);
Block setkey(int key, Block handler);

// The key reader of wait states (menu, form editor, viewer): waits for a key without limit;
// while the key has a bound handler, runs it with (procedure name, line, readvar) of `caller`
// and waits again. Returns the first key without a handler.
// `after_handler` runs after each handler, so that the wait state can repaint what the handler
// drew over.
int wait_key(std::string_view readvar = "",
             host::source_location caller = host::source_location::current(),
             const std::function<void()>& after_handler = {});

}  // namespace host
