// The terminal session of a program run, and the choice of backend.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "host/screen/backend_headless.h"
#include "host/env.h"
#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/screen.h"
#include "host/screen/screen_state.h"
#include "host/screen/sets.h"

namespace host {
namespace {

// The headless backend of a program run: its last screen goes to a file at the end. The file
// is opened at the start, so that a name that cannot be written is said before anything runs.
class DumpingHeadless : public HeadlessBackend {
 public:
  DumpingHeadless(int rows, const std::string& path) : HeadlessBackend(rows) {
    if (path.empty()) return;
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_)
      throw TerminalError("KALIMOR_SCREEN_DUMP: cannot write \"" + path + "\": " +
                          std::strerror(errno));
  }
  ~DumpingHeadless() override {
    if (out_.is_open()) out_ << dump();
  }

 private:
  std::ofstream out_;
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

namespace {

// KALIMOR_ROWS: the headless screen's rows, 25 when unset.
int headless_rows() {
  std::string_view text = env("KALIMOR_ROWS");
  if (text.empty()) return kMinRows;
  int rows = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), rows);
  if (ec != std::errc() || end != text.data() + text.size() || rows < kMinRows ||
      rows > kMaxHeadlessRows)
    throw TerminalError("KALIMOR_ROWS is \"" + std::string(text) +
                        "\"; it must be a number of rows from " + std::to_string(kMinRows) +
                        " to " + std::to_string(kMaxHeadlessRows));
  return rows;
}

std::string program_name() {
  std::string name = args().empty() ? program_invocation_short_name : args().front();
  if (std::size_t slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  return name.empty() ? "program" : name;
}

}  // namespace

std::unique_ptr<Backend> make_backend_from_env() {
  std::string_view screen = env("KALIMOR_SCREEN");
  if (screen.empty() || screen == "terminal") return make_terminal_backend();
  if (screen != "headless")
    throw TerminalError("KALIMOR_SCREEN is \"" + std::string(screen) +
                        "\"; it must be \"headless\", \"terminal\" or unset");
  // A set-id program writes no file that its caller names.
  auto b = std::make_unique<DumpingHeadless>(
      headless_rows(), secure_execution() ? "" : env("KALIMOR_SCREEN_DUMP"));
  try {
    b->feed(std::string_view(env("KALIMOR_KEYS")));
  } catch (const std::invalid_argument& e) {
    throw TerminalError("KALIMOR_KEYS: " + std::string(e.what()));
  }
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
    } catch (const Cancelled&) {
      status = 1;  // the cancel key: nothing to say
    } catch (const RuntimeError& e) {
      message = e.what(), status = 1;
    } catch (const Break&) {
      message = "BREAK outside any recovery sequence", status = 1;
    } catch (const std::exception& e) {
      // A fault of the program itself: still one line after the terminal is given back.
      message = std::string("internal error: ") + e.what(), status = 1;
    }
  } catch (const TerminalError& e) {
    message = e.what(), status = 2;
  }
  if (!message.empty()) std::fprintf(stderr, "%s: %s\n", program_name().c_str(), message.c_str());
  return status;
}

}  // namespace host
