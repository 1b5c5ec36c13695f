// Throughput of the state checksum, which runs over the whole campaign every step.
#include "core/base/crc32.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Crc32Bytes(benchmark::State& state) {
  std::vector<unsigned char> bytes(size_t(state.range(0)), 0x5A);
  for (auto _ : state) {
    qor::Crc32 crc;
    crc.AddBytes(bytes.data(), int(bytes.size()));
    benchmark::DoNotOptimize(crc.Value());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Bytes)->Arg(4096)->Arg(1 << 20);
