// Memory blocks with counters; the tables and counters are part of the host state.
#include "host/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "host/state.h"

namespace host {
namespace {

void* take(std::size_t bytes) {
  detail::State& s = detail::state();
  // Zero bytes are refused before the hook runs, so such a request does not use up a count in
  // nth_allocation_fails.
  if (bytes == 0 || (s.alloc_failure && s.alloc_failure(bytes))) return nullptr;
  void* data = std::calloc(1, bytes);
  if (!data) return nullptr;
  ++s.counters.live_blocks;
  ++s.counters.allocations;
  s.counters.live_bytes += bytes;
  return data;
}

// bytes must be the size that take() counted, or live_bytes drifts and may wrap below zero.
// allocations stays as it is, being a running total.
void give(void* data, std::size_t bytes) {
  MemCounters& c = detail::state().counters;
  std::free(data);
  --c.live_blocks;
  c.live_bytes -= bytes;
}

}  // namespace

MemHandle mem_alloc(std::size_t bytes) {
  void* data = take(bytes);
  if (!data) return 0;
  detail::State& s = detail::state();
  // Numbered only once the block is had, so a failed request uses up no handle.
  MemHandle h = s.next_handle++;
  s.handles[h] = {data, bytes};
  return h;
}

void* mem_lock(MemHandle handle) {
  const auto& handles = detail::state().handles;
  auto it = handles.find(handle);
  return it == handles.end() ? nullptr : it->second.data;
}

void mem_unlock(MemHandle) {}

void mem_free(MemHandle handle) {
  auto& handles = detail::state().handles;
  auto it = handles.find(handle);
  // An unknown handle, or one already freed, changes neither memory nor counters.
  if (it == handles.end()) return;
  give(it->second.data, it->second.bytes);
  handles.erase(it);
}

void* para_alloc(std::size_t n) {
  // Without this bound n * 16 could wrap: with a 64-bit size_t, 2^60 + 1 paragraphs would become a
  // block of 16 bytes.
  if (n > std::numeric_limits<std::size_t>::max() / 16) return nullptr;
  void* data = take(n * 16);
  if (data) detail::state().paragraphs[data] = n * 16;
  return data;
}

void para_free(void* block) {
  auto& paragraphs = detail::state().paragraphs;
  auto it = paragraphs.find(block);
  // Only blocks from para_alloc are in this table; a pointer from mem_lock is ignored here.
  if (it == paragraphs.end()) return;
  give(it->first, it->second);
  paragraphs.erase(it);
}

MemCounters mem_counters() { return detail::state().counters; }

void set_alloc_failure(std::function<bool(std::size_t)> hook) {
  detail::state().alloc_failure = std::move(hook);
}

ScopedAllocFailure::ScopedAllocFailure(std::function<bool(std::size_t)> hook)
    : previous_(std::exchange(detail::state().alloc_failure, std::move(hook))) {}

ScopedAllocFailure::~ScopedAllocFailure() { detail::state().alloc_failure = std::move(previous_); }

std::function<bool(std::size_t)> nth_allocation_fails(int n) {
  // The count lives in the closure, so a copy of the hook counts on by itself. With n = 2 the
  // calls give false, true, then false.
  return [n, taken = 0](std::size_t) mutable { return n > 0 && ++taken == n; };
}

}  // namespace host
