// LAN link benchmark: one 40 MiB frame over loopback, from SendFrame until the other side pops it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "net/lan_transport.h"

namespace {

using qor::net::LanLinkState;
using qor::net::LanTransport;

void BM_LanFrame40MiBOverLoopback(benchmark::State& state) {
  auto host = LanTransport::Create();
  auto guest = LanTransport::Create();
  if (!host->Host("Bench", 0) || !guest->Connect("127.0.0.1", host->ListenPort())) {
    state.SkipWithError("no loopback link");
    return;
  }
  while (host->State() != LanLinkState::Connected || guest->State() != LanLinkState::Connected) {
    host->Poll();
    guest->Poll();
    if (guest->State() == LanLinkState::Failed) {
      state.SkipWithError("the loopback link failed");
      return;
    }
  }
  const size_t size = 40u << 20;
  const qor::net::Bytes payload(size, 0x5A);
  int64_t polls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    guest->SendFrame(7, payload);
    for (;;) {
      guest->Poll();
      host->Poll();
      ++polls;
      if (std::optional<qor::net::LanFrame> frame = host->PopFrame()) {
        benchmark::DoNotOptimize(frame->payload.data());
        break;
      }
      if (host->State() != LanLinkState::Connected) {
        state.SkipWithError("the link closed");
        return;
      }
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
  // The guest's polls move the frame's 40 MiB out and the host's move them in: the frame's time (its
  // encoding by SendFrame included) over those 80 MiB bounds what a poll costs per MiB it moves (goal
  // under 1 ms).
  state.counters["poll_ms_per_MiB"] = ms / static_cast<double>(state.iterations()) / 80.0;
  // A pass polls both ends; each end moves at most 1 MiB of the frame per poll.
  state.counters["polls_per_frame"] = benchmark::Counter(static_cast<double>(polls) / state.iterations());
}
BENCHMARK(BM_LanFrame40MiBOverLoopback)->Unit(benchmark::kMillisecond);

}  // namespace
