// A battle of the flow fought end to end on the offscreen host window: the flow's live battle session over
// the host's session, with the battle screen and its command HUD, its sounds played from the tests' own
// sound libraries in a temporary install folder, and a quit asked for during the takeover handed to the
// main window when the window is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "battle/battle.h"
#include "core/base/campaign.h"
#include "flow/live_battle_session.h"
#include "install/pe_image_builder.h"
#include "install/wave_builder.h"
#include "minwin/audio_mixer.h"
#include "minwin/win32_messages.h"
#include "native/space_battle/battle_presentation_host.h"
#include "support/battle_fixture.h"
#include "support/host_window_fixture.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace qor::native::space_battle {
namespace {

constexpr minwin::WPARAM kScClose = 0xF060;

// Every sound id the battle's cues can name: the effects 13000..13065 and each side's voices.
std::vector<uint8_t> SoundLibrary(uint16_t first, uint16_t last) {
  install::PeImageBuilder library;
  const std::vector<uint8_t> clip = install::PcmWave(1, 22050, 8, 2205);
  for (uint32_t id = first; id <= last; ++id) {
    library.Add(install::PeName::Text("WAVE"), install::PeName::Id(static_cast<uint16_t>(id)), 0, clip);
  }
  return library.Build();
}

class LiveBattlePresentationTest : public test::HostWindowFixture {
 protected:
  LiveBattlePresentationTest()
      : config_file_("QORVESSAN_CONFIG", dir_.File("config.ini").c_str()), trace_("QOR_BATTLE_AUDIO_TRACE", "1") {
    dir_.Write("FRAYPICT.DLL", SoundLibrary(13000, 13065));
    dir_.Write("LEAGVOX.DLL", SoundLibrary(14001, 14160));
    dir_.Write("DOMVOX.DLL", SoundLibrary(15001, 15160));
    config_.Set("install_dir", dir_.path().string());
    config_.Set("window_scale", "1");
  }

  // The loudest sample of a mixed block.
  int MixedPeak() {
    std::vector<int16_t> out(2 * 256);
    manager_->audio_mixer->Mix(out.data(), 256);
    int peak = 0;
    for (const int16_t sample : out) peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
  }

  test::TempDir dir_;
  test::ScopedEnvironment config_file_;
  test::ScopedEnvironment trace_;
  BattlePresentationHost host_;
};

TEST_F(LiveBattlePresentationTest, TenFramesSoundTheBattleAndAQuitDuringTheTakeoverReachesTheMainWindowAsAClose) {
  ASSERT_TRUE(OpenHost());
  const minwin::HWND main = Create(minwin::WS_VISIBLE, {0, 0, 640, 480});
  ASSERT_NE(main, 0u);
  recorder_.React(main, minwin::WM_SYSCOMMAND, [](minwin::HWND, minwin::UINT, minwin::WPARAM, minwin::LPARAM) {
    return minwin::LRESULT{0};
  });
  Drain();
  double now = 50;
  host_.SetClock([&now] { return now; });
  Campaign& campaign = CurrentCampaign();
  BattlePresentation* previous = campaign.Install<BattlePresentation>(&host_);
  battle::BattleOptions options;
  options.aiControlled = {1, 1};
  std::unique_ptr<battle::Battle> battle = battle::Battle::Create(test::TwoFleetSetup(), options);
  ASSERT_NE(battle, nullptr);
  testing::internal::CaptureStderr();
  {
    LiveBattleSession session(*battle, 0, false);
    auto* screen = dynamic_cast<HostedBattleScreen*>(session.GetScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(session.OpenPresentation());
    EXPECT_EQ(manager_->host.client, &host_);
    screen->SetPaused(false);
    screen->GetScreen().SetSpeedIndex(4);
    for (int frame = 0; frame < 10; ++frame) {
      EXPECT_EQ(session.FrameStep(), 0) << frame;
      now += 0.25;
    }
    EXPECT_GT(battle->CurrentTick(), 0);
    EXPECT_EQ(screen->ViewWidth(), 640);
    // The cues sound: the mixer, driven here by hand, hears them.
    EXPECT_GT(host_.GetAudioPlayer().ActiveCount(), 0u);
    EXPECT_GT(MixedPeak(), 0);

    // The player closes the window in the middle of the battle: the session gives the window back and the
    // battle stands where it was.
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    const int64_t tick = battle->CurrentTick();
    EXPECT_EQ(session.FrameStep(), 0);
    EXPECT_FALSE(host_.IsOpen());
    EXPECT_EQ(manager_->host.client, nullptr);
    EXPECT_EQ(battle->CurrentTick(), tick);
    EXPECT_TRUE(screen->IsPaused());
    // Every sound stopped with it.
    EXPECT_EQ(host_.GetAudioPlayer().ActiveCount(), 0u);
    EXPECT_EQ(MixedPeak(), 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  bool closed = false;
  for (const minwin::MSG& msg : Drain()) {
    if (msg.message == minwin::WM_SYSCOMMAND && msg.wParam == kScClose && msg.hwnd == main) closed = true;
  }
  EXPECT_TRUE(closed);
  // Each sound that started was traced with the next handle, from the three libraries only.
  std::istringstream lines(err);
  std::string line;
  uint64_t handles = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("battle audio: start ", 0) != 0) continue;
    ++handles;
    EXPECT_NE(line.find(" handle=" + std::to_string(handles) + " "), std::string::npos) << line;
    const bool known = line.find("FRAYPICT.DLL") != std::string::npos || line.find("LEAGVOX.DLL") != std::string::npos ||
                       line.find("DOMVOX.DLL") != std::string::npos;
    EXPECT_TRUE(known) << line;
  }
  EXPECT_GT(handles, 0u) << err;
  EXPECT_EQ(err.find("battle audio: unavailable"), std::string::npos) << err;
  campaign.Install<BattlePresentation>(previous);
}

}  // namespace
}  // namespace qor::native::space_battle
