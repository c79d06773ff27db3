// The terminal session of a program run, and the choice of backend.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "host/backend_headless.h"
#include "host/keyboard.h"
#include "host/recover.h"
#include "host/screen.h"
#include "host/screen_state.h"
#include "host/sets.h"

namespace host {
namespace {

// The headless backend of a program run: its last screen goes to a file at the end.
class DumpingHeadless : public HeadlessBackend {
 public:
  DumpingHeadless(int rows, std::string path) : HeadlessBackend(rows), path_(std::move(path)) {}
  ~DumpingHeadless() override {
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << dump();
  }

 private:
  std::string path_;
};

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void reset_runtime(std::unique_ptr<Backend> backend) {
  detail::install(std::move(backend));
  detail::reset_keyboard();
  reset_sets();
  clear_memvars();
  errorblock(Block{});
}

}  // namespace

ScreenSession::ScreenSession(std::unique_ptr<Backend> b) { reset_runtime(std::move(b)); }

ScreenSession::~ScreenSession() {
  try {
    refresh();
  } catch (...) {
    // the terminal is given back below whatever happened to the last drawing
  }
  detail::screen().backend.reset();
}

Backend& ScreenSession::backend() { return *detail::screen().backend; }

std::unique_ptr<Backend> make_backend_from_env() {
  if (std::string_view(env("KALIMOR_SCREEN")) != "headless") return make_terminal_backend();
  int rows = std::atoi(env("KALIMOR_ROWS"));
  auto b = std::make_unique<DumpingHeadless>(rows > 0 ? rows : kMinRows, env("KALIMOR_SCREEN_DUMP"));
  b->feed(std::string_view(env("KALIMOR_KEYS")));
  return b;
}

int screen_main(const std::function<void()>& body) {
  std::string message;
  int status = 0;
  try {
    ScreenSession session(make_backend_from_env());
    try {
      body();
    } catch (const ScriptEnded&) {
    } catch (const RuntimeError& e) {
      message = e.what(), status = 1;
    } catch (const Break&) {
      message = "BREAK outside any recovery sequence", status = 1;
    }
  } catch (const TerminalError& e) {
    message = e.what(), status = 2;
  }
  if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

}  // namespace host
