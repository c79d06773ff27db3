// Working through a long list of files in a few processes at once: each file's work is whole in
// one process (its own lock, journal and flushes), and flushes of several processes go to the
// disk together. The outcomes come back in the list's order.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace km5tool {

// The system calls of the workers, behind a seam of their own so that a test can make any of
// them fail.
class WorkerOps {
 public:
  virtual ~WorkerOps() = default;
  virtual pid_t fork();
  virtual pid_t waitpid(pid_t pid, int* status, int options);
  virtual int memfd_create(const char* name, unsigned flags);
  virtual ssize_t write(int fd, const void* buf, std::size_t n);
  virtual ssize_t pread(int fd, void* buf, std::size_t n, off_t offset);
  virtual int close(int fd);
};
// Installs ops (nullptr restores the default); returns the previous one.
WorkerOps* set_worker_ops(WorkerOps* ops);

// What the work on one file came to: its exit status and the text for each stream.
struct Outcome {
  int status = 0;
  int tag = 0;  // the caller's own mark (what kind of success, say)
  std::string out, err;
};

// The number of processes worth starting for count files when the user gave none.
int default_jobs(std::size_t count);

// Runs task(0) to task(count - 1) in up to jobs processes (1: in this one, in order). An outcome
// is missing when its process ended before it had given one (a crash, a kill).
std::vector<std::optional<Outcome>> run_in_workers(std::size_t count, int jobs,
                                                   const std::function<Outcome(std::size_t)>& task);

}  // namespace km5tool
