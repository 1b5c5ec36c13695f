#include "support/ui_smoke_fixture.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/app_globals.h"
#include "app/qorvessan_application.h"
#include "app/saved_game.h"
#include "app/side_controller_menu.h"
#include "core/base/campaign.h"
#include "support/delta_frame_bytes.h"
#include "support/finder_art.h"
#include "support/object_picture_art.h"
#include "support/sector_window_art.h"
#include "support/strategy_screen_art.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/delta_frame.h"
#include "ui/player/human_player.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::test {

QuillitArt QuillitArt::Standard() {
  QuillitArt art;
  art.width = 12;
  art.height = 8;
  art.base.assign(static_cast<size_t>(art.width * art.height), 0);
  for (int32_t y = 2; y < 6; ++y) {
    for (int32_t x = 3; x < 9; ++x) art.base[static_cast<size_t>(y * art.width + x)] = 90;
  }
  art.delta_width = static_cast<uint16_t>(art.width);
  for (int32_t y = 0; y < art.height; ++y) art.delta_rows.push_back({4, 4, 7, 7, 7, 7});
  return art;
}

std::unique_ptr<PlayerController> UiSmokeExtensions::CreateHumanController(app::QorvessanApplication&, int32_t side) {
  return player::MakeHumanPlayer(side, parts);
}

bool UiSmokeExtensions::RunNativeUiSmoke(app::QorvessanApplication& application) {
  if (smoke == nullptr) return ShellExtensions::RunNativeUiSmoke(application);
  smoke->RunNativeUiSmoke(application);
  return true;
}

UiSmokeFixture::UiSmokeFixture(const UiSmokeArt& art) {
  if (!sim_.ok()) return;
  AddStrategyScreenArt(strategy_art_, strategy_texts_);
  AddSectorWindowArt(strategy_art_, strategy_texts_);
  AddObjectMarkArt(strategy_art_);
  AddFleetListArt(strategy_art_);
  // A frame of nothing but its transparent index adds nothing to a selected cell.
  if (!art.contents_frame) strategy_art_.Bitmap(10420, SolidGreyDib(123, 48, 0));
  AddFleetWindowArt(strategy_art_);
  if (art.strategy_template) strategy_art_.Bitmap(11101, SolidGreyDib(4, 4, 0));
  if (art.forces_art) AddForcesAndMissionsArt(strategy_art_, strategy_texts_);
  for (uint16_t id = 9001; art.facility_icons && id <= 9033; ++id) {
    std::vector<uint8_t> icon(20 * 16, 0);
    for (int32_t y = 4; y < 12; ++y) {
      for (int32_t x = 5; x < 15; ++x) icon[static_cast<size_t>(y * 20 + x)] = static_cast<uint8_t>(100 + id % 64);
    }
    strategy_art_.Bitmap(id, GreyDib(20, 16, icon));
  }
  strategy_texts_.String(5654, "Custom title");
  if (art.pending_title) strategy_texts_.String(5655, "Pending title");
  const std::string& install = sim_.install();
  bool written = strategy_art_.Open(install, ui::StartupText(ui::StartupAssetId::kOrbviewDllName)) != nullptr &&
                 // The name the HD palette group opens slot 7 by.
                 strategy_art_.Open(install, "orbview.dll") != nullptr &&
                 strategy_texts_.Open(install, ui::StartupText(ui::StartupAssetId::kOrbwordDllName)) != nullptr &&
                 // The name the resize regression opens slot 2 by when nothing holds it yet.
                 strategy_texts_.Open(install, "orbword.dll") != nullptr;
  const ui::StartupAssetId sprite_names[2] = {ui::StartupAssetId::kLeagpictDllName,
                                              ui::StartupAssetId::kDompictDllName};
  for (int32_t side = 0; side < 2; ++side) {
    const QuillitArt& quillit = art.quillit[side];
    sprites_[side]
        .Bitmap(2001, GreyDib(quillit.width, quillit.height, quillit.base))
        .Resource(player::DeltaFrame::kResourceType, 2002, DeltaFrameBytes(quillit.delta_width, quillit.delta_rows));
    written = written && sprites_[side].Open(install, ui::StartupText(sprite_names[side])) != nullptr;
  }
  if (!written) failure_ = "the strategy screens' libraries could not be written into the installation";
}

void UiSmokeGroupTest::SetUp() {
  ASSERT_TRUE(fixture_.ok()) << fixture_.failure();
  ASSERT_TRUE(fixture_.StartGame(1));
}

Campaign& UiSmokeGroupTest::campaign() { return fixture_.application().GetCampaign(); }

std::string UiSmokeGroupTest::RunGroups(std::vector<smoke::UiSmokeGroup> groups) {
  smoke::NativeUiSmoke smoke(std::move(groups));
  return ThrownText([&] { smoke.RunNativeUiSmoke(fixture_.application()); });
}

std::string ThrownText(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return std::string();
}

void RunAppFrame(app::QorvessanApplication& application) {
  application.OpenTickLatch();
  minwin::MSG message{};
  int32_t quit = 0;
  application.RunFrame(&message, &quit);
}

bool UiSmokeFixture::StartGame(int32_t side) {
  app::QorvessanApplication& app = application();
  if (!app.Create(false)) return false;
  app::AppSetGameParameters(side, 1, 1, 77, 1, side == 1 ? 2 : 5);
  app::LoadSideResourceLibraries(side, 1);
  app::AppQuitQorvessan(app::kPhaseNewGame);
  for (int32_t frame = 0; frame < 20000; ++frame) {
    if (app.GetUiPhase() == app::kPhaseGalaxy && Galaxy() != nullptr && app::AppBattleFlowState() == 2) {
      smoke::ShowApplicationWindow(app);
      return true;
    }
    RunAppFrame(app);
  }
  return false;
}

bool UiSmokeFixture::SaveGame(const std::string& path) {
  app::SavedGameInfo info;
  info.name = "ui smoke";
  return app::SaveGame(application(), info, path) == 1;
}

map::GalaxyWindow* UiSmokeFixture::Galaxy() { return dynamic_cast<map::GalaxyWindow*>(application().GalaxyScreen()); }

}  // namespace qor::test
