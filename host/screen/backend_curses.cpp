// The ncursesw backend: code page 437 as Unicode, the 16 DOS colours on the terminal's colours,
// terminal keys as host key codes (the cancel key among them), repainting after a resize, and
// the terminal given back on every way out.
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <thread>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include <curses.h>

#include "host/screen/backend.h"
#include "host/screen/backend_probe.h"
#include "host/screen/cp437.h"
#include "host/screen/keyboard.h"
#include "host/screen/size_keeper.h"

namespace host {
namespace {

// Terminal restoring, shared by the destructor, exit and the signal handlers.
std::atomic<bool> g_active{false};

void restore_terminal() {
  if (g_active.exchange(false)) {
    curs_set(1);
    endwin();
  }
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                            SIGABRT, SIGBUS, SIGFPE, SIGPIPE};
struct sigaction g_previous[std::size(kSignals)];

void on_signal(int sig) {
  restore_terminal();
  // SA_RESETHAND put the default action back: raising again ends the program as the signal does.
  raise(sig);
}

void install_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
}

void remove_signals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
}

void ensure_utf8_locale() {
  if (!std::setlocale(LC_ALL, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "C.utf8");
  }
}

// DOS colour order (black, blue, green, cyan, red, magenta, brown, white) to curses colours.
constexpr short kDosToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette { kMono, kEight, kSixteen };

int map_named(const char* name) {
  if (!name) return 0;
  std::string n(name);
  if (n == "kHOM5") return key::kCtrlHome;
  if (n == "kEND5") return key::kCtrlEnd;
  if (n == "kPRV5") return key::kCtrlPgUp;
  if (n == "kNXT5") return key::kCtrlPgDn;
  if (n == "kLFT5") return key::kCtrlLeft;
  if (n == "kRIT5") return key::kCtrlRight;
  return 0;
}

// A function key of curses as a host key code; 0 for keys the host does not know.
int map_function_key(int code) {
  switch (code) {
    case KEY_UP: return key::kUp;
    case KEY_DOWN: return key::kDown;
    case KEY_LEFT: return key::kLeft;
    case KEY_RIGHT: return key::kRight;
    case KEY_HOME: case KEY_A1: case KEY_FIND: return key::kHome;
    case KEY_END: case KEY_C1: case KEY_SELECT: return key::kEnd;
    case KEY_PPAGE: case KEY_A3: return key::kPgUp;
    case KEY_NPAGE: case KEY_C3: return key::kPgDn;
    case KEY_IC: return key::kIns;
    case KEY_DC: return key::kDel;
    case KEY_BACKSPACE: return key::kBackspace;
    case KEY_BTAB: return key::kShiftTab;
    case KEY_ENTER: return key::kEnter;
    default: break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(10)) return key::f(code - KEY_F(0));
  if (code == KEY_F(11)) return -40;
  if (code == KEY_F(12)) return -41;
  if (code >= KEY_F(13) && code <= KEY_F(22)) return -10 - (code - KEY_F(13));  // Shift-F1..F10
  if (code >= KEY_F(25) && code <= KEY_F(34)) return -20 - (code - KEY_F(25));  // Ctrl-F1..F10
  return map_named(keyname(code));
}

// A typed character as a host key code; 0 for characters code page 437 cannot show.
int map_char(wint_t ch) {
  if (ch == 127) return key::kBackspace;
  if (ch == 3) return key::kCtrlC;  // the host's keyboard decides what it reads as
  if (ch < 128) return static_cast<int>(ch);
  std::optional<std::uint8_t> b = unicode_to_cp437(static_cast<char32_t>(ch));
  return b ? *b : 0;
}

constexpr const char* kHeadlessHint = "; for a run without a terminal set KALIMOR_SCREEN=headless";

// How long the program has waited at the size notice, so that a timed wait does not run out
// while the terminal is too small.
class PausedClock {
 public:
  using clock = std::chrono::steady_clock;
  void pause() { since_ = clock::now(); }
  clock::duration resume() { return clock::now() - since_; }

 private:
  clock::time_point since_{};
};

class CursesBackend : public Backend, private Surface {
 public:
  CursesBackend() {
    if (g_active) throw TerminalError("the terminal is already in use by this program");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
      throw TerminalError(std::string("standard input and output must be a terminal") +
                          kHeadlessHint);
    const char* term = std::getenv("TERM");
    if (std::optional<std::string> why = unusable_terminal(term))
      throw TerminalError(*why + kHeadlessHint);
    ensure_utf8_locale();
    install_signals();  // before curses, which then leaves SIGINT and SIGTERM to us
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
      remove_signals();
      throw TerminalError(std::string("unknown terminal type \"") + (term ? term : "") + "\"" +
                          kHeadlessHint);
    }
    g_active = true;
    static bool registered = std::atexit(restore_terminal) == 0;
    (void)registered;
    if (LINES < kMinRows || COLS < kScreenCols) {
      std::string size = std::to_string(COLS) + "x" + std::to_string(LINES);
      shutdown();
      throw TerminalError("the terminal is " + size + "; this program needs at least 80x25");
    }
    rows_ = LINES;
    keeper_.emplace(rows_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(kEscDelayMs);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    setup_colours();
    erase();
    refresh();
  }

  ~CursesBackend() override { shutdown(); }

  int rows() const override { return rows_; }
  bool colour() const override { return palette_ != Palette::kMono; }

  void draw(int row, int col, std::span<const Cell> cells) override {
    keeper_->draw(row, col, cells, *this);
  }

  void show(int row, int col, int shape) override { keeper_->show(row, col, shape, *this); }

  std::optional<int> read_key(int timeout_ms) override {
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    PausedClock paused;
    for (;;) {
      bool waits = timeout_ms < 0 || !keeper_->fits();
      std::optional<int> k = next_key(waits ? -1 : ms_until(deadline));
      if (k == kResized) {
        bool fitted = keeper_->fits();
        keeper_->resized(LINES, COLS, *this);
        if (fitted && !keeper_->fits()) paused.pause();
        if (!fitted && keeper_->fits()) deadline += paused.resume();
        continue;
      }
      if (k == key::kAltC) return k;  // the cancel key counts at the size notice too
      if (!keeper_->fits()) continue;  // keys typed at the notice are dropped
      if (k && *k != 0) return k;
      if (timeout_ms >= 0 && clock::now() >= deadline) return std::nullopt;
    }
  }

  void tone(double, double seconds) override {
    beep();
    refresh();
    if (seconds > 0)
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(seconds, 10.0)));
  }

 private:
  static constexpr int kEscDelayMs = 25;
  static constexpr int kResized = INT_MIN;

  static int ms_until(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
  }

  // One key from curses: a host key code, 0 for a key the host does not know, kResized, or
  // nothing when the time ran out or the wait was interrupted.
  std::optional<int> next_key(int timeout_ms) {
    int r = 0;
    wint_t ch = 0;
    if (pending_) {
      std::tie(r, ch) = *pending_;
      pending_.reset();
    } else {
      timeout(timeout_ms);
      r = get_wch(&ch);
    }
    if (r == ERR) return std::nullopt;
    if (r == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) return kResized;
      if (ch == KEY_BREAK) return key::kAltC;
      return map_function_key(static_cast<int>(ch));
    }
    if (ch == 0) return key::kAltC;  // a break on the line reads as a zero byte in raw mode
    if (ch == 27) return escape_or_alt_c();
    return map_char(ch);
  }

  // Esc, or Alt-C when "c" came within the Esc delay: curses waited that long for a key
  // sequence and keeps what came, so a read that does not wait finds it.
  int escape_or_alt_c() {
    timeout(0);
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == OK && (ch == 'c' || ch == 'C')) return key::kAltC;
    if (r != ERR) pending_.emplace(r, ch);
    return key::kEsc;
  }

  void shutdown() {
    if (!screen_) return;
    restore_terminal();
    delscreen(screen_);
    screen_ = nullptr;
    remove_signals();
  }

  // The surface that the size keeper paints on.
  void put_cell(int row, int col, const Cell& cell) override;
  void blank() override { ::clear(); }
  void say(int row, int col, std::string_view text) override {
    attrset(A_NORMAL);
    mvaddnstr(row, col, text.data(), static_cast<int>(text.size()));
  }
  void place_cursor(int row, int col, int shape) override {
    bool visible = shape != 0 && row >= 0 && row < rows_ && col >= 0 && col < kScreenCols;
    curs_set(visible ? (shape == 1 ? 1 : 2) : 0);
    if (visible) move(row, col);
    refresh();
  }

  void setup_colours() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 129)
      palette_ = Palette::kSixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 64)
      palette_ = Palette::kEight;
    else
      return;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < (palette_ == Palette::kSixteen ? 16 : 8); ++fg) {
        int pair = pair_number(fg, bg);
        if (pair == 0) continue;
        short f = static_cast<short>(kDosToCurses[fg & 7] + (fg & 8));
        init_pair(static_cast<short>(pair), f, kDosToCurses[bg]);
      }
    }
  }

  // Sixteen colours: one pair for each of the 128 combinations, pair 0 unused. Eight colours
  // (64 pairs): white on black takes pair 0, the terminal's own default.
  int pair_number(int fg, int bg) const {
    if (palette_ == Palette::kSixteen) return 1 + bg * 16 + fg;
    return bg * 8 + (7 - (fg & 7));
  }

  SCREEN* screen_ = nullptr;
  int rows_ = kMinRows;
  Palette palette_ = Palette::kMono;
  std::optional<SizeKeeper> keeper_;
  std::optional<std::pair<int, wint_t>> pending_;  // the key read after a lone Esc
};

void CursesBackend::put_cell(int row, int col, const Cell& cell) {
  if (row < 0 || row >= rows_ || col < 0 || col >= kScreenCols) return;
  int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 7;
  attr_t a = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  char32_t u = cp437_to_unicode(cell.ch);
  if (palette_ == Palette::kMono) {
    if (bg != 0) a |= A_REVERSE;
    else if ((fg & 7) == 1) a |= A_UNDERLINE;
    if (fg & 8) a |= A_BOLD;
    if ((fg & 7) == bg && !(fg & 8)) u = U' ';  // blank attribute
  } else {
    if (palette_ == Palette::kEight && (fg & 8)) a |= A_BOLD;
    pair = static_cast<short>(pair_number(palette_ == Palette::kSixteen ? fg : fg & 7, bg));
  }
  wchar_t text[2] = {static_cast<wchar_t>(u), 0};
  cchar_t cc;
  setcchar(&cc, text, a, pair, nullptr);
  mvadd_wch(row, col, &cc);  // the bottom-right cell reports ERR yet is drawn
}

}  // namespace

std::unique_ptr<Backend> make_terminal_backend() { return std::make_unique<CursesBackend>(); }

}  // namespace host
