// Telling an account's parts in order, the large ones ahead on other threads.
#include "tools/check_parts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace km5tool {
namespace {

// Waits until ready() holds: spinning for a while first, as a thread put to sleep may take a
// tenth of a millisecond to run again once woken (more in a virtual machine), longer than telling
// a large part takes on a busy machine; then asleep on cv. ready() reads atomics, which are set
// with m held before cv is notified.
template <class Ready>
void await(std::mutex& m, std::condition_variable& cv, Ready ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, ready);
      return;
    }
    std::this_thread::yield();
  }
}

// One large part told apart: by whichever thread takes it first, into its own part sink.
struct Apart {
  std::atomic<bool> taken{false};
  std::atomic<bool> done{false};
  std::unique_ptr<AccountSink> sink;
  Summary summary;
  std::exception_ptr failure;
};

}  // namespace

class PartRunner {
 public:
  PartRunner(const std::vector<AccountPart>& parts, Teller& teller)
      : parts_(parts), teller_(teller), apart_(parts.size()) {}

  // Makes a part sink for every large part; false when the sink makes none.
  bool prepare() {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (!parts_[i].large) continue;
      apart_[i].sink = teller_.sink().part();
      if (!apart_[i].sink) return false;
    }
    prepared_ = true;
    return true;
  }
  bool prepared() const { return prepared_; }

  // What another thread does: takes large parts in order until none is left.
  void work() {
    for (std::size_t i = 0; (i = take(i)) < parts_.size(); ++i) tell_apart(i);
  }

  void run() {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (!parts_[i].large || !apart_[i].taken.exchange(true)) {
        parts_[i].tell(teller_);  // its turn has come and nobody took it: told straight out
        continue;
      }
      // Another thread tells it: tell a later one meanwhile, or wait for it.
      while (!done(i)) {
        std::size_t later = take(i + 1);
        if (later == parts_.size()) {
          wait(i);
          break;
        }
        tell_apart(later);
      }
      Apart& a = apart_[i];
      if (a.failure) std::rethrow_exception(a.failure);
      teller_.join(*a.sink, a.summary);
    }
  }

 private:
  // The first large part from `from` on that nobody has taken, now taken; the count when none.
  std::size_t take(std::size_t from) {
    for (std::size_t i = from; i < parts_.size(); ++i) {
      if (parts_[i].large && !apart_[i].taken.exchange(true)) return i;
    }
    return parts_.size();
  }

  void tell_apart(std::size_t i) {
    Apart& a = apart_[i];
    try {
      Teller teller(*a.sink);
      parts_[i].tell(teller);
      a.summary = teller.summary();
    } catch (...) {
      a.failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      a.done = true;
    }
    told_.notify_all();
  }

  bool done(std::size_t i) const { return apart_[i].done.load(); }

  void wait(std::size_t i) {
    await(mutex_, told_, [&] { return done(i); });
  }

  const std::vector<AccountPart>& parts_;
  Teller& teller_;
  std::vector<Apart> apart_;
  bool prepared_ = false;
  std::mutex mutex_;
  std::condition_variable told_;
};

int account_threads() {
  return static_cast<int>(std::min(5u, std::max(1u, std::thread::hardware_concurrency())));
}

PartWorkers::PartWorkers(int threads) : threads_(threads) {}

PartWorkers::~PartWorkers() { finish(); }

void PartWorkers::start() {
  if (threads_ <= 1 || first_.joinable()) return;
  try {
    first_ = std::jthread([this] {
      std::vector<std::jthread> rest;  // joined when this thread ends
      try {
        for (int t = 2; t < threads_; ++t) rest.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        // Fewer threads: the parts are told all the same.
      }
      serve();
    });
  } catch (const std::system_error&) {
    // No other thread: every part is told here.
  }
}

void PartWorkers::serve() {
  await(mutex_, ready_, [&] { return runner_.load() || over_.load(); });
  if (PartRunner* runner = runner_.load()) runner->work();
}

void PartWorkers::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    over_ = true;
  }
  ready_.notify_all();
  if (first_.joinable()) first_.join();
}

void PartWorkers::tell(const std::vector<AccountPart>& parts, Teller& teller) {
  PartRunner runner(parts, teller);
  const bool large = std::any_of(parts.begin(), parts.end(), [](const AccountPart& p) { return p.large; });
  if (threads_ > 1 && large && runner.prepare()) start();
  if (!first_.joinable() || !runner.prepared()) {
    for (const AccountPart& p : parts) p.tell(teller);
    finish();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    runner_ = &runner;
  }
  ready_.notify_all();
  try {
    runner.run();
  } catch (...) {
    finish();  // the other threads are done with runner before it goes
    throw;
  }
  finish();
}

}  // namespace km5tool
