// The installed window manager and the release of what it still holds.
#include "minwin/window_manager.h"

#include "minwin/audio_mixer.h"
#include "minwin/gdi_state.h"
#include "minwin/host_audio_output.h"
#include "minwin/window.h"

namespace qor::minwin {
namespace {

std::atomic<WindowManager*> g_window_manager{nullptr};

}  // namespace

WindowManager::WindowManager()
    : gdi(std::make_unique<mwgdi::GdiState>()),
      audio_mixer(std::make_unique<AudioMixer>()),
      audio_output(std::make_unique<HostAudioOutput>(*audio_mixer)),
      ui_thread_(std::this_thread::get_id()) {}

WindowManager::~WindowManager() {
  // Every live record holds a slot, so the slots find them all, linked or not.
  for (uint32_t slot = 0; slot < handles.SlotsEverUsed(); ++slot) {
    delete handles.RecordAt(static_cast<int32_t>(slot));
  }
}

WindowManager* InstallWindowManager(WindowManager* manager) {
  return g_window_manager.exchange(manager, std::memory_order_acq_rel);
}

WindowManager* CurrentWindowManager() { return g_window_manager.load(std::memory_order_acquire); }

}  // namespace qor::minwin
