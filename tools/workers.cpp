// Worker processes, each with an anonymous file of its outcomes that the parent reads after it.
#include "tools/workers.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace km5tool {

pid_t WorkerOps::fork() { return ::fork(); }
pid_t WorkerOps::waitpid(pid_t pid, int* status, int options) {
  return ::waitpid(pid, status, options);
}
int WorkerOps::memfd_create(const char* name, unsigned flags) {
  return ::memfd_create(name, flags);
}
ssize_t WorkerOps::write(int fd, const void* buf, std::size_t n) { return ::write(fd, buf, n); }
ssize_t WorkerOps::pread(int fd, void* buf, std::size_t n, off_t offset) {
  return ::pread(fd, buf, n, offset);
}
int WorkerOps::close(int fd) { return ::close(fd); }

namespace {

WorkerOps default_ops;
WorkerOps* ops = &default_ops;

// A results file, closed through the seam on every way out.
class ResultsFile {
 public:
  explicit ResultsFile(int fd) : fd_(fd) {}
  ResultsFile(ResultsFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ResultsFile(const ResultsFile&) = delete;
  ResultsFile& operator=(const ResultsFile&) = delete;
  ~ResultsFile() {
    if (fd_ >= 0) ops->close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

constexpr int kMaxJobs = 16;
constexpr std::size_t kFilesPerJob = 32;  // fewer files are not worth a process

// One outcome in the results file: its index, status, tag and the two texts' lengths, then the
// texts.
struct RecordHead {
  std::uint64_t index, status, tag, out_size, err_size;
};

bool put(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t put = ops->write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

bool put_outcome(int fd, std::size_t index, const Outcome& o) {
  RecordHead head{index, static_cast<std::uint64_t>(o.status), static_cast<std::uint64_t>(o.tag),
                  o.out.size(), o.err.size()};
  return put(fd, &head, sizeof head) && put(fd, o.out.data(), o.out.size()) &&
         put(fd, o.err.data(), o.err.size());
}

// The child's part: every jobs-th file from first, then an exit that runs no handlers of the
// parent's (its buffered output stays the parent's to print).
[[noreturn]] void work(std::size_t first, std::size_t count, int jobs, int fd,
                       const std::function<Outcome(std::size_t)>& task) {
  for (std::size_t i = first; i < count; i += static_cast<std::size_t>(jobs)) {
    if (!put_outcome(fd, i, task(i))) ::_exit(1);
  }
  ::_exit(0);
}

// Reads the outcomes a child left; a record cut short ends the reading.
void collect(int fd, std::size_t count, std::vector<std::optional<Outcome>>& outcomes) {
  off_t at = 0;
  auto get = [&](void* into, std::size_t n) {
    char* p = static_cast<char*>(into);
    while (n > 0) {
      ssize_t got = ops->pread(fd, p, n, at);
      if (got <= 0) return false;
      p += got;
      at += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  };
  RecordHead head{};
  while (get(&head, sizeof head)) {
    if (head.index >= count || head.out_size > (1u << 30) || head.err_size > (1u << 30)) return;
    Outcome o;
    o.status = static_cast<int>(head.status);
    o.tag = static_cast<int>(head.tag);
    o.out.resize(head.out_size);
    o.err.resize(head.err_size);
    if (!get(o.out.data(), o.out.size()) || !get(o.err.data(), o.err.size())) return;
    outcomes[head.index] = std::move(o);
  }
}

}  // namespace

WorkerOps* set_worker_ops(WorkerOps* next) {
  return std::exchange(ops, next ? next : &default_ops);
}

int default_jobs(std::size_t count) {
  // Not held to the number of cores: a brand spends its time waiting for its flushes.
  const std::size_t worth = (count + kFilesPerJob - 1) / kFilesPerJob;
  return static_cast<int>(std::max<std::size_t>(1, std::min(worth, std::size_t{kMaxJobs})));
}

std::vector<std::optional<Outcome>> run_in_workers(
    std::size_t count, int jobs, const std::function<Outcome(std::size_t)>& task) {
  std::vector<std::optional<Outcome>> outcomes(count);
  jobs =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), count));
  struct Child {
    pid_t pid = -1;
    ResultsFile results;
  };
  std::vector<Child> children;
  std::fflush(nullptr);  // nothing buffered is written twice
  for (int j = 0; j < jobs && jobs > 1; ++j) {
    ResultsFile results(ops->memfd_create("km5-results", MFD_CLOEXEC));
    pid_t pid = results.ok() ? ops->fork() : -1;
    if (pid == 0) work(static_cast<std::size_t>(j), count, jobs, results.get(), task);
    if (pid < 0) break;  // the files left over are done here
    children.push_back({pid, std::move(results)});
  }
  const int started = static_cast<int>(children.size());
  if (started < jobs) {
    // Without the processes that could not be started, this one does their files.
    for (std::size_t i = 0; i < count; ++i) {
      if (started == 0 || static_cast<int>(i % static_cast<std::size_t>(jobs)) >= started) {
        outcomes[i] = task(i);
      }
    }
  }
  for (Child& c : children) {
    int status = 0;
    while (ops->waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    collect(c.results.get(), count, outcomes);
  }
  return outcomes;
}

}  // namespace km5tool
