#include "app/qorvessan_application.h"

#include <utility>

#include "app/native_host.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::app {

namespace {

constexpr uint32_t kWsPopup = 0x80000000u;

uint32_t ApplicationStyle(int32_t start_flags) {
  return (start_flags & kStartWindowed) != 0 ? minwin::WS_CAPTION : kWsPopup;
}

}  // namespace

QorvessanApplication::QorvessanApplication(minwin::HINSTANCE instance, int32_t start_flags, std::string command_line,
                                           ui::DirectDrawHost* direct_draw, NativeHost* host,
                                           ui::AppResources* resources)
    : ui::QorApp(instance, ui::StartupText(ui::StartupAssetId::kAppClassName), ApplicationStyle(start_flags), 0, 0,
                 640, 480, "Kelvorath: Qorvessan", 0, nullptr, nullptr, 0, 0, resources),
      start_flags_(start_flags),
      command_line_(std::move(command_line)),
      direct_draw_(direct_draw),
      host_(host) {}

QorvessanApplication::~QorvessanApplication() {
  if (host_ != nullptr) {
    if (LanSession* lan = host_->GetLanSession(); lan != nullptr) lan->Shutdown();
    host_->SetBattleFlow(nullptr);
  }
}

int32_t QorvessanApplication::Run(int32_t show_mode) {
  if (!Create(false)) return 1;
  Show(show_mode);
  minwin::MSG message{};
  while (minwin::GetMessageA(&message, 0, 0, 0) > 0) {
    if (PreTranslateMessage(&message) == 0) continue;
    minwin::TranslateMessage(&message);
    minwin::DispatchMessageA(&message);
  }
  return static_cast<int32_t>(message.wParam);
}

minwin::LRESULT QorvessanApplication::WindowProc(uint32_t message, minwin::WPARAM wParam, minwin::LPARAM lParam) {
  if (message == minwin::WM_DESTROY) {
    minwin::PostQuitMessage(0);
    return 0;
  }
  return ui::QorApp::WindowProc(message, wParam, lParam);
}

}  // namespace qor::app
