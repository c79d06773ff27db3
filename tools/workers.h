// Working through a long list of files in a few processes at once: each file's work is whole in
// one process (its own lock, journal and flushes), and flushes of several processes go to the
// disk together. The outcomes come back in the list's order.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace km5tool {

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
