// Throughput of the state checksum's CRC, which runs over the whole campaign every step: the sliced
// register steps against the one-byte-per-step table loop, over the same bytes in the same run.
#include "core/base/crc32.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/crc32_reference.h"

namespace {

std::vector<uint8_t> Bytes(int64_t size) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  uint32_t x = 12345;
  for (uint8_t& byte : bytes) {
    x = x * 1103515245u + 12345u;
    byte = uint8_t(x >> 16);
  }
  return bytes;
}

void BM_Crc32Bytes(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Bytes(state.range(0));
  for (auto _ : state) {
    qor::Crc32 crc;
    crc.AddBytes(bytes.data(), int(bytes.size()));
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Bytes)->Arg(4096)->Arg(1 << 20);

void BM_Crc32ByteAtATime(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Bytes(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(~qor::test::ReferenceCrcRegister(0xFFFFFFFFu, bytes.data(), bytes.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32ByteAtATime)->Arg(4096)->Arg(1 << 20);

// The word path the checksums of game objects take: one 32-bit field at a time.
void BM_Crc32Words(benchmark::State& state) {
  const std::vector<uint8_t> bytes = Bytes(state.range(0));
  std::vector<uint32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  for (auto _ : state) {
    qor::Crc32 crc;
    for (uint32_t word : words) crc.AddUInt32(word);
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Words)->Arg(1 << 20);

}  // namespace
