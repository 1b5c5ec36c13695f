// Window churn: records made, admitted, checked and released 100,000 times over, with a few long-lived
// windows beside them, as a session of opening and closing dialogs does. A stale pointer's liveness test
// after every release shows whether misses stay short probes however many windows have come and gone.
#include <benchmark/benchmark.h>

#include <vector>

#include "minwin/window.h"
#include "minwin/window_class.h"
#include "minwin/window_lifetime.h"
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

// The same churn through CreateWindowExA and DestroyWindow, with their whole message sequences, for child
// windows of one long-lived parent.
void BM_CreateWindowDestroyWindowCycles(benchmark::State& state) {
  qor::minwin::WindowManager manager;
  qor::minwin::WindowManager* previous = qor::minwin::InstallWindowManager(&manager);
  qor::minwin::WNDCLASSA panel{};
  panel.lpszClassName = "BenchPanel";
  qor::minwin::RegisterClassA(&panel);
  const qor::minwin::HWND parent = qor::minwin::CreateWindowExA(0, "BenchPanel", nullptr, qor::minwin::WS_VISIBLE,
                                                                0, 0, 640, 480, 0, 0, nullptr, nullptr);
  const int64_t cycles = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < cycles; ++i) {
      const qor::minwin::HWND child =
          qor::minwin::CreateWindowExA(0, "BenchPanel", nullptr, qor::minwin::WS_CHILD | qor::minwin::WS_VISIBLE,
                                       10, 10, 100, 50, parent, 1, nullptr, nullptr);
      benchmark::DoNotOptimize(qor::minwin::DestroyWindow(child));
    }
  }
  state.SetItemsProcessed(state.iterations() * cycles);
  qor::minwin::DestroyWindow(parent);
  qor::minwin::InstallWindowManager(previous);
}
BENCHMARK(BM_CreateWindowDestroyWindowCycles)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
