// The LAN lobby self-test.
#include "smoke/lan/lan_lobby_smoke.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/qorvessan_application.h"
#include "core/base/campaign.h"
#include "minwin/message_delivery.h"
#include "minwin/screen_presentation.h"
#include "minwin/win32_messages.h"
#include "minwin/win32_types.h"
#include "net/lan_game.h"

namespace qor::smoke {

namespace {

// The Host page's Host button and the Join tab, in the lobby's client coordinates.
constexpr minwin::LPARAM kHostButton = (255 << 16) | 160;
constexpr minwin::LPARAM kJoinTab = (90 << 16) | 220;

void Capture(const std::filesystem::path& path, const char* failure) {
  if (!minwin::SaveRenderTargetBmp(path.string().c_str())) throw std::runtime_error(failure);
}

void Click(app::QorvessanApplication& application, minwin::LPARAM point) {
  ui::QorWindow* lobby = application.MainChild();
  if (lobby != nullptr) minwin::SendMessageA(lobby->Handle(), minwin::WM_LBUTTONUP, 0, point);
}

}  // namespace

void PumpLanSmokeFrames(app::QorvessanApplication& application) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
  while (std::chrono::steady_clock::now() < end) {
    minwin::MSG message{};
    int32_t quit = 0;
    application.PumpMessages(&message, &quit);
    if (net::LanGame* lan = net::CurrentLanGame()) lan->PollFrame(application);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int32_t RunLanLobbySmoke(app::QorvessanApplication& application) {
  const char* value = std::getenv("QOR_LAN_LOBBY_SMOKE");
  const std::filesystem::path folder = value != nullptr ? value : "";
  // An empty value names the current folder; only a real name is made.
  if (!folder.empty()) std::filesystem::create_directories(folder);
  // The opening movies' end brings up the main menu, which reads the campaign.
  CampaignScope scope(application.GetCampaign());
  if (!application.Create(false)) throw std::runtime_error("Could not create the LAN lobby smoke window");
  application.Show(5);
  // Showing the window starts the opening movies; one that ends by a message to the application would
  // move it on to the main menu after the lobby is up, so their messages are delivered first.
  minwin::MSG message{};
  int32_t quit = 0;
  application.PumpMessages(&message, &quit);
  application.QuitQorvessan(kPhaseLobby);

  PumpLanSmokeFrames(application);
  Capture(folder / "host.bmp", "Could not capture the Host lobby");
  Click(application, kHostButton);
  PumpLanSmokeFrames(application);
  Capture(folder / "hosting.bmp", "Could not capture the active Hosting lobby");
  Click(application, kJoinTab);
  PumpLanSmokeFrames(application);
  Capture(folder / "join.bmp", "Could not capture the Join lobby");

  if (net::LanGame* lan = net::CurrentLanGame()) lan->Shutdown();
  application.CloseChildWindows();
  application.DestroyHandle();
  return 0;
}

}  // namespace qor::smoke
