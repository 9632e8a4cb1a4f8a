// The program's heap: a DOS-sized arena (560 KB by default) with first-fit blocks.
#pragma once

#include <cstdint>
#include <source_location>

namespace pc {

// GetMem: run-time error 203 when no free block is large enough.
void* heap_get_mem(uint32_t size, std::source_location where = std::source_location::current());
// nullptr instead of the error.
void* heap_try_get_mem(uint32_t size);
void heap_free_mem(void* block, uint32_t size);
uint32_t heap_max_avail();  // largest free block
// The bytes of the heap a block of `size` takes (it is handed out in granules).
uint64_t heap_block_bytes(uint32_t size);
uint32_t heap_mem_avail();  // all free bytes

}  // namespace pc
