// The terminal session of a program run, and the choice of backend.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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
// is opened at the start, so that a name that cannot be written is said before anything runs;
// a dump that cannot be written or flushed at the end fails the run, since whoever reads the
// file would take what is left there for the screen.
class DumpingHeadless : public HeadlessBackend {
 public:
  DumpingHeadless(int rows, const std::string& path) : HeadlessBackend(rows), path_(path) {
    if (path.empty()) return;
    out_.reset(std::fopen(path.c_str(), "wbe"));
    if (!out_) throw failure(errno);
  }
  // A run that ended by an error of the screen itself still leaves what it showed, if it can.
  ~DumpingHeadless() override {
    if (!out_) return;
    const std::string text = dump();
    std::fwrite(text.data(), 1, text.size(), out_.get());
  }
  void finish() override {
    if (!out_) return;
    const std::string text = dump();
    std::FILE* f = out_.release();
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    written = std::fflush(f) == 0 && written;
    const int error = errno;
    if (std::fclose(f) != 0 && written) throw failure(errno);
    if (!written) throw failure(error);
  }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  TerminalError failure(int error) const {
    return TerminalError("KALIMOR_SCREEN_DUMP: cannot write \"" + path_ +
                         "\": " + std::strerror(error ? error : EIO));
  }
  std::string path_;
  std::unique_ptr<std::FILE, Closer> out_;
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

void ScreenSession::finish() {
  refresh();
  backend().finish();
}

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
  std::string message, finish_message;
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
    // What the run leaves counts for its status, after whatever ended it.
    try {
      session.finish();
    } catch (const TerminalError& e) {
      finish_message = e.what(), status = 2;
    }
  } catch (const TerminalError& e) {
    message = e.what(), status = 2;
  }
  for (const std::string& m : {message, finish_message}) {
    if (!m.empty()) std::fprintf(stderr, "%s: %s\n", program_name().c_str(), m.c_str());
  }
  return status;
}

}  // namespace host
