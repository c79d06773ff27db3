// Memory blocks of the host: handles for the brander's work buffer, paragraph blocks for the
// settings files, counters so that tests can see that everything taken was given back, and a
// seam that makes an allocation fail.
#pragma once

#include <cstddef>
#include <functional>

namespace host {

using MemHandle = unsigned;

// A block of bytes, zero-filled; 0 when it cannot be had.
MemHandle mem_alloc(std::size_t bytes);
void* mem_lock(MemHandle handle);  // nullptr for an unknown handle
void mem_unlock(MemHandle handle);
void mem_free(MemHandle handle);

// A block of paragraphs of 16 bytes, as the settings files take it; nullptr when it cannot be had.
void* para_alloc(std::size_t paragraphs);
void para_free(void* block);

struct MemCounters {
  std::size_t live_blocks = 0;
  std::size_t live_bytes = 0;
  std::size_t allocations = 0;
};
MemCounters mem_counters();

// Test seam: when set, an allocation of n bytes fails whenever the hook returns true.
void set_alloc_failure(std::function<bool(std::size_t)> hook);

// The seam for a scope: the hook before it is back when the scope ends, however it ends.
class ScopedAllocFailure {
 public:
  explicit ScopedAllocFailure(std::function<bool(std::size_t)> hook);
  ~ScopedAllocFailure();
  ScopedAllocFailure(const ScopedAllocFailure&) = delete;
  ScopedAllocFailure& operator=(const ScopedAllocFailure&) = delete;

 private:
  std::function<bool(std::size_t)> previous_;
};

// A hook under which the n-th allocation after it is made fails, and no other (n = 0: none).
std::function<bool(std::size_t)> nth_allocation_fails(int n);

}  // namespace host
