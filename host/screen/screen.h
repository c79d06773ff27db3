// The host's screen services on the virtual 80-column text screen: device and direct output,
// cursor, boxes, scrolling, saved images, colours, and the terminal session that shows it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/screen/backend.h"
#include "host/screen/colour.h"

namespace host {

// Device output: DEVPOS places, DEVOUT writes in the standard colour (or the first entry of
// colour) and moves the cursor on. Without a printer, the device is the screen.
void devpos(int row, int col);
void devout(std::string_view text, std::string_view colour = "");
// Direct screen output at the cursor, whatever the device setting says.
void dispout(std::string_view text, std::string_view colour = "");
void setpos(int row, int col);
int row();
int col();

// DISPBOX: eight frame characters clockwise from the top-left corner, and a ninth that fills
// the inside (with eight, the inside is left alone). Leaves the cursor at top + 1, left + 1.
void dispbox(int top, int left, int bottom, int right, std::string_view frame,
             std::string_view colour = "");
inline constexpr std::string_view kBoxSingle = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";
inline constexpr std::string_view kBoxDouble = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// SCROLL: up by vert rows (down when negative), left by horiz columns (right when negative);
// both 0 clears the region. New cells are blanks in the standard colour.
void scroll(int top, int left, int bottom, int right, int vert = 0, int horiz = 0);
void cls();  // the whole screen cleared, cursor at 0, 0

// SAVESCREEN and RESTSCREEN of a rectangle (whole screen by default); the image is two bytes a
// cell, character then attribute. Rectangles are cut to the screen the same way in both.
std::string savescreen(int top = 0, int left = 0, int bottom = -1, int right = -1);
void restscreen(int top, int left, int bottom, int right, std::string_view image);

// SETCOLOR: the colour setting in force; with an argument, applies it and returns the previous
// one.
std::string setcolor();
std::string setcolor(std::string_view setting);
const ColourSetting& colour_setting();
// SETCURSOR: 0 hidden, 1 normal, 2 insert, 3 and 4 special; returns the previous shape.
int setcursor();
int setcursor(int shape);

bool iscolor();
int maxrow();
int maxcol();
// TONE: frequency in Hz, duration in clock ticks (1/18.2 second).
void tone(double frequency, double ticks);

// Sends what changed since the last refresh to the terminal, and the cursor. Reading a key
// does this first.
void refresh();
// The virtual screen itself, for checks: one row as code page 437 bytes, one cell.
std::string screen_row(int row);
Cell screen_cell(int row, int col);

// One run of the screen: installs a backend with the host's state reset (screen blank, default
// colours, cursor, settings, keys, handlers, public variables), and on the way out shows the
// last drawing and gives the terminal back.
class ScreenSession {
 public:
  explicit ScreenSession(std::unique_ptr<Backend> backend);
  ~ScreenSession();
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;
  Backend& backend();
  // The last drawing shown and handed to the backend's finish(), whose TerminalError comes out.
  void finish();
};

// The backend a program asks for: KALIMOR_SCREEN=headless gives the headless one, KALIMOR_ROWS
// rows (25 to kMaxHeadlessRows, 25 when unset), its keys from the script in KALIMOR_KEYS, its last
// screen written to the file KALIMOR_SCREEN_DUMP at the end; unset, empty or "terminal" gives
// the terminal. Any other value, an unknown key name or a wrong row count throws TerminalError.
inline constexpr int kMaxHeadlessRows = 200;
std::unique_ptr<Backend> make_backend_from_env();

// Runs body in a session of make_backend_from_env() and gives the exit status: 0 when body
// returns (or a headless key script ends), 1 after the cancel key (nothing said), a run-time
// error that nothing recovered or any other exception, 2 when the terminal or the screen
// settings cannot be used.
// Messages go to standard error as one line "PROGRAM: MESSAGE", after the terminal is given
// back.
int screen_main(const std::function<void()>& body);

}  // namespace host
