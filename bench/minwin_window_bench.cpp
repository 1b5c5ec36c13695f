// Window churn: records made, admitted, checked and released 100,000 times over, with a few long-lived
// windows beside them, as a session of opening and closing dialogs does. A stale pointer's liveness test
// after every release shows whether misses stay short probes however many windows have come and gone.
#include <benchmark/benchmark.h>

#include <vector>

#include "minwin/window.h"
#include "minwin/window_manager.h"

namespace {

using qor::minwin::Window;
using qor::minwin::WindowRef;

Window* MakeTopLevel() {
  auto* window = new Window{};
  qor::minwin::LinkWindow(window, nullptr, nullptr);
  if (!qor::minwin::AdmitWindow(window)) {
    qor::minwin::UnlinkWindow(window);
    delete window;
    return nullptr;
  }
  return window;
}

void BM_WindowCreateDestroyCycles(benchmark::State& state) {
  qor::minwin::WindowManager manager;
  qor::minwin::WindowManager* previous = qor::minwin::InstallWindowManager(&manager);
  std::vector<Window*> resident;
  for (int i = 0; i < 64; ++i) resident.push_back(MakeTopLevel());
  const int64_t cycles = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < cycles; ++i) {
      Window* window = MakeTopLevel();
      const WindowRef ref = WindowRef::Of(window);
      qor::minwin::ReleaseWindowRecord(window);
      benchmark::DoNotOptimize(ref.Alive());
    }
  }
  state.SetItemsProcessed(state.iterations() * cycles);
  for (Window* window : resident) qor::minwin::ReleaseWindowRecord(window);
  qor::minwin::InstallWindowManager(previous);
}
BENCHMARK(BM_WindowCreateDestroyCycles)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
