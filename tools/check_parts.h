// Telling an account's sources in their order while the large ones are told ahead on other
// threads: each large file is thousands of entries, and the entries of one source do not depend
// on how those of another were told.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/check_fates.h"

namespace km5tool {

// A file this large is thousands of entries: told on a thread of its own when there are several.
inline constexpr std::size_t kLargePart = 16 * 1024;

struct AccountPart {
  std::function<void(Teller&)> tell;  // tells one source (or the group of arguments)
  bool large = false;                 // worth telling on another thread
};

class PartRunner;

// Threads that tell the large parts of one account. They may be started before the parts are
// known (km5 check starts them when the resolution reads a large file), so that the account
// does not wait for them to start; the threads that start them cost this thread one start.
class PartWorkers {
 public:
  // threads in all, this one included.
  explicit PartWorkers(int threads);
  // The threads end, once they have told what they took.
  ~PartWorkers();
  PartWorkers(const PartWorkers&) = delete;
  PartWorkers& operator=(const PartWorkers&) = delete;

  // Starts the other threads (once), which wait for the parts.
  void start();
  // Tells every part to teller in order. The other threads tell large parts ahead, each into a
  // part of teller's sink, joined when its turn comes; so does this thread while the part whose
  // turn it is is still being told. With one thread, or a sink that makes no parts, every part
  // is told in turn here. The parts only read what they tell. Once only.
  void tell(const std::vector<AccountPart>& parts, Teller& teller);

 private:
  void serve();  // what each other thread does: waits for the parts, tells some, ends
  void finish();

  const int threads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  // Set with mutex_ held, read without it.
  std::atomic<PartRunner*> runner_{nullptr};  // the parts to tell, once tell has them
  std::atomic<bool> over_{false};             // no parts will come
  std::jthread first_;        // starts the rest, and ends after them
};

// The threads worth telling an account with: the processors there are, at most five (one for
// each of four large files and one that joins them in order).
int account_threads();

}  // namespace km5tool
