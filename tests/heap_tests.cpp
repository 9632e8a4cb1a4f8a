// The heap: first fit, coalescing, rounding, exhaustion, zeroed blocks and the default size.
#include <cstring>

#include "machine_fixture.h"

namespace {

class HeapTest : public MachineTest {
 protected:
  pc::MachineConfig config() const override {
    pc::MachineConfig c;
    c.heap_kb = 1;  // 1024 bytes: small enough to see every block
    return c;
  }
};

TEST_F(HeapTest, FragmentationLeavesTheLargestFreeBlockAndFreesCoalesce) {
  EXPECT_EQ(pc::heap_max_avail(), 1024u);
  void* a = pc::heap_get_mem(100);  // 104 bytes at 0
  void* b = pc::heap_get_mem(200);  // 200 at 104
  void* c = pc::heap_get_mem(300);  // 304 at 304; 416 left at 608
  EXPECT_EQ(pc::heap_mem_avail(), 416u);
  pc::heap_free_mem(b, 200);
  EXPECT_EQ(pc::heap_max_avail(), 416u);
  EXPECT_EQ(pc::heap_mem_avail(), 616u);
  // First fit: a small block goes into the hole, not the tail.
  void* d = pc::heap_get_mem(50);  // 56 at 104
  EXPECT_EQ(pc::heap_max_avail(), 416u);
  EXPECT_EQ(pc::heap_mem_avail(), 560u);
  void* e = pc::heap_get_mem(416);  // the whole tail
  EXPECT_EQ(pc::heap_max_avail(), 144u);
  EXPECT_EQ(pc::heap_try_get_mem(145), nullptr);
  // Freeing a and d joins them with the hole between: 104 + 56 + 144.
  pc::heap_free_mem(a, 100);
  pc::heap_free_mem(d, 50);
  EXPECT_EQ(pc::heap_max_avail(), 304u);
  pc::heap_free_mem(e, 416);
  pc::heap_free_mem(c, 300);
  EXPECT_EQ(pc::heap_max_avail(), 1024u);
  EXPECT_EQ(pc::heap_mem_avail(), 1024u);
}

TEST_F(HeapTest, SizesRoundUpToEightBytes) {
  const struct {
    uint32_t size, taken;
  } cases[] = {{0, 8}, {1, 8}, {8, 8}, {9, 16}, {1000, 1000}};  // 0 still takes a granule
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes");
    pc::machine().reset(config());
    pc::heap_get_mem(c.size);
    EXPECT_EQ(1024u - pc::heap_mem_avail(), c.taken) << c.size;
  }
}

TEST_F(HeapTest, ExhaustedHeapEndsTheProgramWithError203) {
  pc::heap_get_mem(1000);
  try {
    pc::heap_get_mem(64);
    FAIL() << "no error";
  } catch (const pc::ProgramEnd& end) {
    EXPECT_EQ(end.code, 203);
  }
}

TEST_F(HeapTest, BlocksAreUsableZeroedMemoryAndResetReleasesThem) {
  auto* p = static_cast<uint8_t*>(pc::heap_get_mem(512));
  for (int i = 0; i < 512; ++i) EXPECT_EQ(p[i], 0);
  std::memset(p, 0xAB, 512);
  auto* q = static_cast<uint8_t*>(pc::heap_get_mem(256));
  EXPECT_EQ(q[0], 0);
  pc::machine().reset(config());
  EXPECT_EQ(pc::heap_mem_avail(), 1024u);
}

TEST(HeapDefault, DefaultHeapIs560Kilobytes) {
  pc::machine().reset({});
  EXPECT_EQ(pc::heap_max_avail(), 560u * 1024);
  // Two 64000-byte screen buffers fit easily.
  EXPECT_NE(pc::heap_try_get_mem(64000), nullptr);
  EXPECT_NE(pc::heap_try_get_mem(64000), nullptr);
}

}  // namespace
