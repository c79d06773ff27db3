// Memory blocks with counters.
#include "host/memory.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace host {
namespace {

struct Block {
  void* data;
  std::size_t bytes;
};

std::map<MemHandle, Block>& handles() {
  static std::map<MemHandle, Block> table;
  return table;
}
std::map<void*, std::size_t>& paragraphs() {
  static std::map<void*, std::size_t> table;
  return table;
}
MemCounters counters;
MemHandle next_handle = 1;
std::function<bool(std::size_t)> failure;

void* take(std::size_t bytes) {
  if (bytes == 0 || (failure && failure(bytes))) return nullptr;
  void* data = std::calloc(1, bytes);
  if (!data) return nullptr;
  ++counters.live_blocks;
  ++counters.allocations;
  counters.live_bytes += bytes;
  return data;
}

void give(void* data, std::size_t bytes) {
  std::free(data);
  --counters.live_blocks;
  counters.live_bytes -= bytes;
}

}  // namespace

MemHandle mem_alloc(std::size_t bytes) {
  void* data = take(bytes);
  if (!data) return 0;
  MemHandle h = next_handle++;
  handles()[h] = {data, bytes};
  return h;
}

void* mem_lock(MemHandle handle) {
  auto it = handles().find(handle);
  return it == handles().end() ? nullptr : it->second.data;
}

void mem_unlock(MemHandle) {}

void mem_free(MemHandle handle) {
  auto it = handles().find(handle);
  if (it == handles().end()) return;
  give(it->second.data, it->second.bytes);
  handles().erase(it);
}

void* para_alloc(std::size_t n) {
  if (n > std::numeric_limits<std::size_t>::max() / 16) return nullptr;
  void* data = take(n * 16);
  if (data) paragraphs()[data] = n * 16;
  return data;
}

void para_free(void* block) {
  auto it = paragraphs().find(block);
  if (it == paragraphs().end()) return;
  give(it->first, it->second);
  paragraphs().erase(it);
}

MemCounters mem_counters() { return counters; }

void set_alloc_failure(std::function<bool(std::size_t)> hook) { failure = std::move(hook); }

}  // namespace host
