// The narrow interface between the host's virtual screen and a terminal: size, changed cells,
// cursor, keys with a time limit, bell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "host/screen/colour.h"

namespace host {

inline constexpr int kScreenCols = 80;
inline constexpr int kMinRows = 25;

// One cell of the text screen: a code page 437 byte and its attribute.
struct Cell {
  std::uint8_t ch = ' ';
  Attr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual int rows() const = 0;         // 25 at least; the screen is always 80 columns wide
  virtual bool colour() const = 0;      // what ISCOLOR() reports
  // A run of cells that changed, starting at (row, col), all on that row.
  virtual void draw(int row, int col, std::span<const Cell> cells) = 0;
  // Cursor position and shape (0 hidden, 1 normal, 2-4 the larger shapes); then show the frame.
  virtual void show(int row, int col, int shape) = 0;
  // A key in the host's codes; timeout_ms < 0 waits without limit. nullopt when time ran out.
  virtual std::optional<int> read_key(int timeout_ms) = 0;
  // Rings the bell for a tone of the given length; may return before the time is up.
  virtual void tone(double frequency, double seconds) = 0;
  // What the run leaves once it is over, after its last drawing (a headless screen's dump);
  // throws TerminalError when that cannot be written whole.
  virtual void finish() {}
};

// The screen cannot be had: the terminal cannot be used (not a terminal, unknown type, no
// cursor addressing, smaller than 80x25) or a KALIMOR_* screen setting is wrong.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A headless run needed a key and its script had none left.
class ScriptEnded : public std::runtime_error {
 public:
  ScriptEnded() : std::runtime_error("the key script has ended") {}
};

// The ncursesw backend on standard input and output; throws TerminalError.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace host
