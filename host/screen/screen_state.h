// Internal: the one screen state that the screen, keyboard and session code share.
#pragma once

#include <memory>
#include <vector>

#include "host/screen/backend.h"
#include "host/screen/colour.h"

namespace host::detail {

struct ScreenState {
  std::unique_ptr<Backend> backend;
  int rows = kMinRows;
  std::vector<Cell> cells, shown;  // what the program drew, what the backend has
  int row = 0, col = 0, shape = 1;
  ColourSetting colour;
};

// The state, with a headless backend of 25 rows when no session has installed one.
ScreenState& screen();
// Installs backend (or the default headless one for nullptr) with a blank screen.
void install(std::unique_ptr<Backend> backend);
void reset_keyboard();

}  // namespace host::detail
