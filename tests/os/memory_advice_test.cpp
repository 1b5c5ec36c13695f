#include "os/memory_advice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::os {
namespace {

// Advice never changes what a buffer holds, whatever its size or alignment, written before or after.
TEST(MemoryAdviceTest, AdvisedBuffersKeepTheirContents) {
  const size_t sizes[] = {0, 100, (size_t{4} << 20) - 1, size_t{4} << 20, (size_t{9} << 20) + 12345};
  for (const size_t size : sizes) {
    std::vector<uint8_t> buffer(size);
    for (size_t i = 0; i < size; ++i) buffer[i] = static_cast<uint8_t>(i * 7 + 3);
    AdviseHugePages(buffer.data(), buffer.size());
    // Offsets that leave no whole huge page inside, too.
    if (size > 1) AdviseHugePages(buffer.data() + 1, size - 1);
    bool same = true;
    for (size_t i = 0; i < size; ++i) same = same && buffer[i] == static_cast<uint8_t>(i * 7 + 3);
    EXPECT_TRUE(same) << size;
  }
  AdviseHugePages(nullptr, size_t{8} << 20);
}

TEST(MemoryAdviceTest, AnAdvisedBufferIsWrittenAndReadAsAnyOther) {
  std::vector<uint8_t> buffer;
  buffer.reserve(size_t{40} << 20);
  AdviseHugePages(buffer.data(), buffer.capacity());
  buffer.resize(size_t{40} << 20, 0x5A);
  size_t sum = 0;
  for (size_t i = 0; i < buffer.size(); i += 4096) sum += buffer[i];
  EXPECT_EQ(sum, size_t{0x5A} * (buffer.size() / 4096));
}

}  // namespace
}  // namespace qor::os
