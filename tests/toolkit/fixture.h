// A headless screen session for toolkit tests, with helpers to read it.
#pragma once

#include <gtest/gtest.h>

#include "host/screen/backend_headless.h"
#include "host/screen/screen.h"

class Headless : public ::testing::Test {
 protected:
  Headless() : owned_(new host::HeadlessBackend()), term_(*owned_), session_(std::move(owned_)) {}
  // n cells of row r from column c, as code page 437 bytes.
  std::string at(int r, int c, int n) { return term_.text(r).substr(c, n); }
  std::string colour(int r, int c) { return term_.colour_at(r, c); }
  // Fills the whole screen with a pattern of characters and colours, so that any change shows.
  void pattern() {
    for (int r = 0; r <= host::maxrow(); ++r) {
      host::setcolor(r % 2 ? "GR+/B" : "W/R");
      host::devpos(r, 0);
      std::string row;
      for (int c = 0; c < 80; ++c) row += static_cast<char>('A' + (r + c) % 26);
      host::devout(row);
    }
  }

  std::unique_ptr<host::HeadlessBackend> owned_;
  host::HeadlessBackend& term_;
  host::ScreenSession session_;
};
