// The program's heap: an arena of the configured size, handed out first fit in
// 8-byte granules with free neighbours joined again. The arena is bookkeeping only:
// every block is backed by its own host allocation of exactly the requested size,
// so that memory checkers see an overrun, while the offsets in the arena decide
// which requests fit, as they would in the real heap.
#include "platform/heap.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/runtime.h"
#include "platform/subsystems.h"

namespace pc {

namespace {

constexpr uint32_t kGranule = 8;
constexpr uint16_t kErrorHeapOverflow = 203;
constexpr uint16_t kErrorInvalidPointer = 204;

struct UsedBlock {
  uint32_t offset;
  uint32_t size;  // in the arena, rounded up to the granule
  std::unique_ptr<uint8_t[]> memory;
};

struct HeapState {
  uint32_t arena_bytes = 0;
  std::map<uint32_t, uint32_t> free_blocks;  // offset -> size, in address order
  std::unordered_map<const void*, UsedBlock> used;
} g_heap;

uint64_t rounded_size(uint32_t size) {
  const uint64_t granules = (static_cast<uint64_t>(size) + kGranule - 1) / kGranule;
  return granules == 0 ? kGranule : granules * kGranule;
}

}  // namespace

void reset_heap(const MachineConfig& config) {
  g_heap = {};  // releases every block still held
  g_heap.arena_bytes = config.heap_kb * 1024;
  if (g_heap.arena_bytes > 0) g_heap.free_blocks[0] = g_heap.arena_bytes;
}

void* heap_try_get_mem(uint32_t size) {
  const uint64_t need = rounded_size(size);
  for (auto it = g_heap.free_blocks.begin(); it != g_heap.free_blocks.end(); ++it) {
    if (it->second < need) continue;
    const uint32_t offset = it->first;
    const uint32_t left = it->second - static_cast<uint32_t>(need);
    g_heap.free_blocks.erase(it);
    if (left > 0) g_heap.free_blocks[offset + static_cast<uint32_t>(need)] = left;
    // Zero-filled, so that a run does not depend on what the host left in memory.
    auto memory = std::make_unique<uint8_t[]>(size == 0 ? 1 : size);
    void* address = memory.get();
    g_heap.used.emplace(address, UsedBlock{offset, static_cast<uint32_t>(need), std::move(memory)});
    return address;
  }
  return nullptr;
}

void* heap_get_mem(uint32_t size, std::source_location where) {
  void* block = heap_try_get_mem(size);
  if (block == nullptr) run_error(kErrorHeapOverflow, where);
  return block;
}

void heap_free_mem(void* block, uint32_t size) {
  (void)size;  // the block keeps the size it was given with
  const auto it = g_heap.used.find(block);
  if (it == g_heap.used.end()) run_error(kErrorInvalidPointer);
  uint32_t offset = it->second.offset;
  uint32_t length = it->second.size;
  g_heap.used.erase(it);
  // Join the free neighbours on either side.
  auto next = g_heap.free_blocks.lower_bound(offset);
  if (next != g_heap.free_blocks.end() && next->first == offset + length) {
    length += next->second;
    next = g_heap.free_blocks.erase(next);
  }
  if (next != g_heap.free_blocks.begin()) {
    const auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      offset = previous->first;
      length += previous->second;
      g_heap.free_blocks.erase(previous);
    }
  }
  g_heap.free_blocks[offset] = length;
}

uint32_t heap_max_avail() {
  uint32_t largest = 0;
  for (const auto& block : g_heap.free_blocks) largest = std::max(largest, block.second);
  return largest;
}

uint64_t heap_block_bytes(uint32_t size) {
  return rounded_size(size);
}

uint32_t heap_mem_avail() {
  uint32_t total = 0;
  for (const auto& block : g_heap.free_blocks) total += block.second;
  return total;
}

}  // namespace pc
