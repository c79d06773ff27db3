// A fresh run of the demo in-process: a temporary folder with the demo's files as current
// directory, the variables it reads cleared, the settings core as at start, and a headless
// screen whose keys come from a script. The run ends where the script runs out.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "demo/edit.h"
#include "demo/main.h"
#include "demo/pages.h"
#include "demo/palette.h"
#include "host/extend.h"
#include "host/screen/backend_headless.h"
#include "host/screen/cp437.h"
#include "host/screen/screen.h"
#include "settings/sources.h"
#include "support/fixtures.h"

namespace demo_test {

inline const std::filesystem::path kFolder = std::filesystem::path(KALIMOR_SOURCE_DIR) / "demo/folder";

// Captures KM_BRAND calls in place of the brander, answering `result`.
struct BrandSpy {
  static inline std::vector<std::vector<host::Item>> calls;
  static inline host::Item result = host::Item::number(0);
  static void fn(host::Frame& f) {
    std::vector<host::Item> args;
    for (int i = 1; i <= f.parinfo(0); ++i) args.push_back(*f.param(i));
    calls.push_back(args);
    if (result.is_number()) f.retni(static_cast<long>(result.num()));
  }
};

// The screen as it stood at one moment, as code page 437 rows.
struct Shot {
  std::vector<std::string> rows;
  int cursor_shape = 1;
  std::string at(int r, int c, int n) const {
    return host::cp437_to_utf8(rows.at(static_cast<std::size_t>(r))
                                   .substr(static_cast<std::size_t>(c), static_cast<std::size_t>(n)));
  }
  std::string utf8() const {
    std::string out;
    for (const std::string& r : rows) out += host::cp437_to_utf8(r) + "\n";
    return out;
  }
};

class Demo : public ::testing::Test {
 public:
  Demo() {
    for (const auto& e : std::filesystem::directory_iterator(kFolder))
      std::filesystem::copy_file(e.path(), dir.path() / e.path().filename());
    real_brand_ = host::find_function("KM_BRAND");
    BrandSpy::calls.clear();
    BrandSpy::result = host::Item::number(0);
    host::register_function("KM_BRAND", BrandSpy::fn);
  }
  ~Demo() override {
    if (real_brand_) host::register_function("KM_BRAND", real_brand_);
  }

  // Runs MAIN with these keys on a screen of `rows` rows; the settings are resolved at start
  // from the files and variables in place, as the host's start-up would.
  void run(const std::string& keys, host::Item arg = {}, int rows = 25, bool colour = true,
           std::vector<std::string> args = {"direva.exe"}) {
    testing_support::fresh_start(args);
    km5::remember_sources(false);  // as direva.exe does before its start
    if (setup) setup();
    direva::forget_stuff();
    auto backend = std::make_unique<host::HeadlessBackend>(rows, colour);
    term_ = backend.get();
    session_.reset();
    session_ = std::make_unique<host::ScreenSession>(std::move(backend));
    direva::bind_help();
    term_->feed(keys);
    shots.clear();
    std::size_t next = 0;
    term_->on_empty([this, next](host::HeadlessBackend& b) mutable {
      Shot shot;
      for (int r = 0; r <= host::maxrow(); ++r) shot.rows.push_back(term_->text(r));
      shot.cursor_shape = term_->cursor_shape();
      shots.push_back(std::move(shot));
      if (next < steps.size()) b.feed(steps[next++]);
    });
    try {
      direva::main(arg);
      ended_ = true;
    } catch (const host::ScriptEnded&) {
      ended_ = false;
    }
  }

  // n cells of row r from column c as UTF-8, and a cell's colours.
  std::string at(int r, int c, int n) {
    return host::cp437_to_utf8(
        term_->text(r).substr(static_cast<std::size_t>(c), static_cast<std::size_t>(n)));
  }
  std::string colour(int r, int c) { return term_->colour_at(r, c); }
  std::string row(int r) { return term_->utf8(r); }
  // The whole screen as UTF-8 rows.
  std::string screen() {
    std::string out;
    for (int r = 0; r <= host::maxrow(); ++r) out += row(r) + "\n";
    return out;
  }
  // The screen at each point where the script had run out of keys, and what is fed there.
  std::vector<Shot> shots;
  std::vector<std::string> steps;
  // Runs after the settings core is reset, before the first query.
  std::function<void()> setup;
  host::HeadlessBackend& term() { return *term_; }
  bool ended() const { return ended_; }

  testing_support::TempDir dir;
  testing_support::ScopedEnv direva{"DIREVA", std::nullopt};
  testing_support::ScopedEnv user{"USER", std::nullopt};
  testing_support::ScopedEnv clipper{"CLIPPER", std::nullopt};

 private:
  host::Function real_brand_ = nullptr;
  host::HeadlessBackend* term_ = nullptr;
  std::unique_ptr<host::ScreenSession> session_;
  bool ended_ = false;
};

}  // namespace demo_test
