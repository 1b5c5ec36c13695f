// The HUD review: after a good live review, small battle scenes with the command HUD attached are clicked
// through by the HUD's control ids and each named moment is written as a PNG into the review folder. A
// capture that fails or a control the HUD did not draw makes the review's result 1. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/canvas.h"
#include "battle_ui/hud/command_hud.h"
#include "battle_ui/hud_preferences.h"
#include "native/space_battle/review_recorder.h"
#include "native/space_battle/space_battle_demo.h"

namespace qor::native::space_battle {

class BattlePresentationHost;

// One scene of the review: a battle, its screen with the HUD, and a recorder at the scene's size.
class HudReviewScene {
 public:
  // Takes the battle over; the screen starts paused on the side, laid out for the size and settled once.
  HudReviewScene(BattlePresentationHost& host, const std::filesystem::path& folder, const ReviewSize& size,
                 uint8_t side, std::string prefix, DemoBattle battle);
  ~HudReviewScene();
  HudReviewScene(const HudReviewScene&) = delete;
  HudReviewScene& operator=(const HudReviewScene&) = delete;

  // A zero tick and a drawing thrown away: the HUD lays out and records the controls it drew.
  void Settle();
  // The recorder's shot named by the prefix and the name.
  void Shot(std::string_view name);
  void Hover(battle_ui::Vec2 point);
  void DragTo(battle_ui::Vec2 from, battle_ui::Vec2 to, bool release);
  void Release(battle_ui::Vec2 point);
  // The centre of the control in the HUD's last drawing; one failure, said on standard output, and
  // (-100, -100) when it was not drawn.
  battle_ui::Vec2 ControlPoint(uint64_t id);
  void ClickControl(uint64_t id);
  void HoverControl(uint64_t id) { Hover(ControlPoint(id)); }
  void Key(battle_ui::BattleKey key);
  // Script time, then one settle.
  void AdvanceTime(double seconds);

  battle_ui::BattleScreen& Screen() { return *screen_; }
  battle_ui::CommandHud& Hud() { return *hud_; }
  ReviewRecorder& Recorder() { return *recorder_; }
  const DemoBattle& Battle() const { return battle_; }
  float Scale() const { return size_.uiScale; }
  uint8_t Side() const { return side_; }

 private:
  ReviewSize size_;
  float density_ = 1.0f;
  uint8_t side_ = 0;
  std::string prefix_;
  DemoBattle battle_;
  battle_ui::MemorySettingsStore settings_;
  std::unique_ptr<DemoHost> host_;
  std::unique_ptr<battle_ui::BattleScreen> screen_;
  battle_ui::CommandHud* hud_ = nullptr;
  std::unique_ptr<ReviewRecorder> recorder_;
  battle_ui::Canvas settled_;  // the settling draws', cleared each time, its room kept
};

// The review's sizes: QOR_SPACE_BATTLE_REVIEW_SIZE's alone when given, else 1920 x 1080 and 1280 x 720 at
// scale 1 and 2560 x 1600 at scale 2.
std::vector<ReviewSize> HudReviewSizes(const char* sizeText);

// The Empire's scene of the station phase: its nullbeam at the first Alliance capital ship, then close
// views of its station while one is in play; the scene's failures.
int32_t RunEmpireStationScene(BattlePresentationHost& host, const std::filesystem::path& folder,
                              const ReviewSize& size, DemoBattle battle);

// The whole HUD review into the folder, over the battle QOR_SPACE_BATTLE_DEMO names (the value) for its
// last phase; 0 when every control was drawn and every capture written, else 1.
int32_t RunHudReview(BattlePresentationHost& host, const std::filesystem::path& folder, std::string_view demoValue);

}  // namespace qor::native::space_battle
