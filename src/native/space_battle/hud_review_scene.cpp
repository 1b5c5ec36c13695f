/*
 * Walks the battle HUD through scripted clicks, drags, keys and camera moves, and takes a named
 * shot at each stage. HudReviewScene owns one battle, its screen, the HUD attached to it and the
 * recorder that feeds input and counts failures. Its input helpers end in Settle, so the next
 * control lookup sees the HUD as the last action left it; code that changes the screen, camera or
 * HUD directly calls Settle itself. Each phase builds its own scene and returns that scene's
 * failures, which RunHudReview adds up into an exit code of 0 or 1.
 */
#include "native/space_battle/hud_review_scene.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "battle_ui/hud/hud_control_id.h"
#include "native/space_battle/battle_presentation_host.h"

namespace qor::native::space_battle {

using battle_ui::BattleKey;
using battle_ui::HudControlId;
using battle_ui::Vec2;

namespace {

constexpr uint8_t kCapitalShip = 0;
constexpr uint8_t kSquadron = 1;
constexpr uint8_t kStation = 2;
// Counts from 1, so Digit(4) is kDigit1 + 3; this relies on the digit keys having consecutive
// values in BattleKey.
BattleKey Digit(int d) { return static_cast<BattleKey>(static_cast<uint8_t>(BattleKey::kDigit1) + (d - 1)); }

// Begins the shot names of scenes that carry their size: "hud_" at 1920 by 1080 gives
// "hud_1920x1080_". The interface scale is left out, so two sizes differing in scale alone would
// share names.
std::string SizePrefix(const char* kind, const ReviewSize& size) {
  char text[64];
  std::snprintf(text, sizeof(text), "%s%dx%d_", kind, size.width, size.height);
  return text;
}

}  // namespace

// ---- the scene ----

HudReviewScene::HudReviewScene(BattlePresentationHost& host, const std::filesystem::path& folder,
                               const ReviewSize& size, uint8_t side, std::string prefix, DemoBattle battle)
    : size_(size), side_(side), prefix_(std::move(prefix)), battle_(std::move(battle)) {
  BattleScreenOptions options;
  options.playerSide = side;
  options.startPaused = true;
  // Built from the member battle_, since the parameter was moved from in the initialiser list. The
  // source is dereferenced here and again for the demo host, so a battle without one must be
  // turned away before a scene is made.
  screen_ = std::make_unique<battle_ui::BattleScreen>(*battle_.source, host.SharedTextAtlas(),
                                                      host.SharedSpriteSource(), options);
  host_ = std::make_unique<DemoHost>(*battle_.source, side);
  hud_ = &battle_ui::AttachCommandHud(*screen_, *host_, settings_);
  BattleHostEvent layout = BattleHostEvent::OfKind(BattleHostEvent::kLayout);
  layout.viewport = {size.width, size.height, density_, size.uiScale};
  screen_->HandleEvent(layout);
  recorder_ = std::make_unique<ReviewRecorder>(host, *screen_, folder, size.width, size.height);
  // Gives the HUD a first tick and draw at the size just laid out, so a phase can look up controls
  // straight after construction.
  Settle();
}

// The recorder was given the screen by reference, so it goes first. The screen goes next, while
// the battle source, demo host and settings it was wired to are still alive, whatever order the
// members are declared in.
HudReviewScene::~HudReviewScene() {
  recorder_.reset();
  screen_.reset();
}

// A tick of zero seconds followed by a draw: the HUD takes in pending changes without battle time
// being asked to pass. The list is cleared first so that draws don't pile up in it.
void HudReviewScene::Settle() {
  screen_->Tick(0);
  settled_.Clear();
  screen_->Draw(settled_);
}

void HudReviewScene::Shot(std::string_view name) { recorder_->Shot(prefix_ + std::string(name)); }

void HudReviewScene::Hover(Vec2 point) {
  recorder_->Hover(point);
  Settle();
  // Long enough for the tooltip's delay.
  for (int i = 0; i < 16; ++i) recorder_->Step();
  Settle();
}

// Moves in eight equal parts with a settle before each, so the HUD sees a gradual drag rather than
// one jump: from x = 100 to x = 180 the moves land on 110, 120 and so on to 180. With `release`
// false the button stays down for a shot in mid-drag, and the caller must call Release afterwards.
void HudReviewScene::DragTo(Vec2 from, Vec2 to, bool release) {
  recorder_->PressButton(from, BattleHostEvent::kLeftButton, 0);
  for (int i = 1; i <= 8; ++i) {
    Settle();
    const float f = static_cast<float>(i) / 8.0f;
    recorder_->Hover({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  Settle();
  if (release) Release(to);
}

void HudReviewScene::Release(Vec2 point) {
  recorder_->ReleaseButton(point, BattleHostEvent::kLeftButton, 0);
  Settle();
  // The second pass ticks and draws from the state the first one left, so a change made during the
  // first draw still reaches the HUD before the next lookup. ClickControl and Key settle twice in
  // the same way.
  Settle();
}

// The centre of the control, so x = 200 with a width of 40 gives 220. A control that can't be
// found counts as a failure and yields a point off the screen; the script then carries on with its
// remaining shots instead of stopping.
Vec2 HudReviewScene::ControlPoint(uint64_t id) {
  const std::optional<battle_ui::Rect> rect = hud_->FindControl(id);
  if (!rect.has_value()) {
    std::printf("space battle review: control %llx not drawn\n", static_cast<unsigned long long>(id));
    recorder_->CountFailure();
    return {-100, -100};
  }
  return {rect->x + rect->w * 0.5f, rect->y + rect->h * 0.5f};
}

void HudReviewScene::ClickControl(uint64_t id) {
  recorder_->Click(ControlPoint(id), BattleHostEvent::kLeftButton, 0);
  Settle();
  Settle();
}

void HudReviewScene::Key(BattleKey key) {
  recorder_->PressKey(key);
  Settle();
  Settle();
}

void HudReviewScene::AdvanceTime(double seconds) {
  recorder_->Advance(seconds);
  Settle();
}

// A given text replaces the whole default list with its one size. The result is never empty, which
// lets RunHudReview take the front one for the scenes it runs at a single size.
std::vector<ReviewSize> HudReviewSizes(const char* sizeText) {
  if (sizeText != nullptr && *sizeText != '\0') return {ReviewSizeOf(sizeText)};
  return {{1920, 1080, 1.0f}, {1280, 720, 1.0f}, {2560, 1600, 2.0f}};
}

// ---- the phases ----

namespace {

// Each phase answers its scene's failures.
int32_t BriefingToObserving(BattlePresentationHost& host, const std::filesystem::path& folder, const ReviewSize& size) {
  HudReviewScene scene(host, folder, size, 0, SizePrefix("hud_", size), FabricatedDemoBattle(1, false));
  const float s = scene.Scale();
  // Every group's rows open, whatever the HUD folded by itself.
  for (int32_t group = 0; group <= 5; ++group) scene.Hud().SetGroupFolded(group, false);
  // The folds were set on the HUD directly and not through an input helper, so the opened rows
  // need this settle before they are shot or looked up.
  scene.Settle();
  scene.Shot("01_briefing");

  scene.Key(Digit(1));
  scene.HoverControl(HudControlId::BriefingGroup(1));
  scene.Shot("02_briefing_group");

  const Vec2 handle = scene.ControlPoint(HudControlId::BriefingGroup(0));
  // The offset is scaled with the interface: 90 left and 70 down at scale 1 become 180 and 140 at
  // scale 2.
  const Vec2 dropped{handle.x - 90 * s, handle.y + 70 * s};
  scene.DragTo(handle, dropped, false);
  scene.Shot("03_deploying");
  scene.Release(dropped);
  scene.Shot("04_deployed");

  scene.HoverControl(HudControlId::DoctrineCard(1));
  scene.Shot("05_chip_tooltip");
  scene.ClickControl(HudControlId::DoctrineCard(1));
  scene.Shot("06_range_options");
  scene.ClickControl(HudControlId::DoctrineOption(0));
  scene.ClickControl(HudControlId::DoctrineCard(4));
  scene.Shot("07_target_focus");

  // Picks from the options that the click on card 4 opened before the last shot, so the two clicks
  // must stay in this order.
  scene.ClickControl(HudControlId::DoctrineOption(1));
  scene.ClickControl(HudControlId::StartBattle);
  scene.AdvanceTime(8);
  scene.Shot("13_battle");

  scene.ClickControl(HudControlId::RosterUnitRow(3));
  scene.ClickControl(HudControlId::DoctrineCard(6));
  scene.ClickControl(HudControlId::DoctrineOption(1));
  scene.HoverControl(HudControlId::RosterUnitRow(3));
  scene.Shot("14_ship_edit");

  // Both ends are looked up before the button goes down, and the release reuses the same point, so
  // the drag doesn't depend on how the roster is drawn while a row is held.
  const Vec2 row = scene.ControlPoint(HudControlId::RosterUnitRow(4));
  const Vec2 group = scene.ControlPoint(HudControlId::RosterGroupRow(0));
  scene.DragTo(row, group, false);
  scene.Shot("15_roster_drag");
  scene.Release(group);
  scene.Shot("16_regrouped");

  scene.Key(Digit(1));
  scene.ClickControl(HudControlId::OrderButton(0));
  const int32_t enemy = FirstUnitOf(scene.Screen(), 1, kCapitalShip);
  scene.Hover(UnitScreenPoint(scene.Screen(), enemy));
  scene.Shot("17_attack_pick");

  // Sent through the recorder because ClickControl takes a control's id and passes no modifier
  // keys. The two settles that ClickControl would have made follow by hand.
  scene.Recorder().Click(UnitScreenPoint(scene.Screen(), enemy), BattleHostEvent::kLeftButton, BattleHostEvent::kControl);
  scene.Settle();
  scene.Settle();
  scene.Key(BattleKey::kEscape);
  scene.ClickControl(HudControlId::SignalButton(0));
  scene.Hover(UnitScreenPoint(scene.Screen(), enemy));
  scene.Shot("18_signal_pick");

  scene.Key(BattleKey::kEscape);
  scene.ClickControl(HudControlId::OptionsButton);
  scene.HoverControl(HudControlId::AutoPauseToggle(0));
  scene.Shot("19_options");

  scene.ClickControl(HudControlId::PaletteChoice(1));
  scene.ClickControl(HudControlId::HudSizeChoice(2));
  scene.Key(BattleKey::kEscape);
  scene.Shot("20_accessibility");

  // Moves the palette and HUD size on from the choices made for the accessibility shot, so the
  // later shots don't carry its look. Controls may shift with the HUD's size, but each click looks
  // its control up afresh.
  scene.ClickControl(HudControlId::OptionsButton);
  scene.ClickControl(HudControlId::PaletteChoice(0));
  scene.ClickControl(HudControlId::HudSizeChoice(1));
  scene.Key(BattleKey::kEscape);
  scene.ClickControl(HudControlId::WithdrawFleetButton);
  scene.Shot("21_confirm_withdraw");

  // Leaves the withdrawal unconfirmed, as the shots that follow need the battle to go on.
  scene.Key(BattleKey::kEscape);
  scene.Key(Digit(4));
  scene.ClickControl(HudControlId::DoctrineCard(10));
  scene.Shot("22_flight_card");

  scene.Key(BattleKey::kEscape);
  scene.Screen().SetSelection({0, 1, 7, 8});
  scene.Settle();
  scene.HoverControl(HudControlId::OrderButton(7));
  scene.Shot("22b_mixed_selection");

  static constexpr uint64_t kFolds[] = {HudControlId::FoldRoster, HudControlId::FoldSignals, HudControlId::FoldEventLog,
                                        HudControlId::CompactCommandPanel};
  for (const uint64_t fold : kFolds) scene.ClickControl(fold);
  scene.Shot("23_collapsed");
  // The same clicks again undo the folding. Each control is looked up anew, so it must still be
  // drawn while its panel is collapsed or the click counts as a failure.
  for (const uint64_t fold : kFolds) scene.ClickControl(fold);
  scene.ClickControl(HudControlId::TakeCommandToggle);
  scene.AdvanceTime(2);
  scene.Shot("24_observing");
  return scene.Recorder().Failures();
}

int32_t AllianceFlight(BattlePresentationHost& host, const std::filesystem::path& folder, const ReviewSize& size) {
  // Shares its prefix with RunEmpireStationScene, so the shot names of the two must stay distinct:
  // that scene uses 01 to 03b and this one 04. The prefix holds no size, which suits scenes run at
  // one size.
  HudReviewScene scene(host, folder, size, 0, "hud_ossarak_", FabricatedDemoBattle(1, true));
  scene.ClickControl(HudControlId::StartBattle);
  scene.Key(Digit(4));
  scene.AdvanceTime(2);
  scene.HoverControl(HudControlId::OrderButton(8));
  scene.Shot("04_alliance_flight");
  return scene.Recorder().Failures();
}

int32_t WholeBattle(BattlePresentationHost& host, const std::filesystem::path& folder, const ReviewSize& size,
                    DemoBattle battle) {
  // Points into `battle`, so it is good only until the move into the scene two statements below;
  // the side has to be worked out before that.
  const battle::BattleSetup* setup = battle.setup.has_value() ? &*battle.setup : nullptr;
  const uint8_t side = DemoPlayerSide(DemoSetting("QOR_SPACE_BATTLE_SIDE"), setup);
  HudReviewScene scene(host, folder, size, side, SizePrefix("hud_sim_", size), std::move(battle));
  battle_ui::BattleScreen& screen = scene.Screen();
  const float s = scene.Scale();
  scene.Shot("01_briefing");
  scene.Key(Digit(1));
  scene.Shot("02_task_force");

  scene.ClickControl(HudControlId::DoctrineCard(1));
  scene.ClickControl(HudControlId::DoctrineOption(2));
  // Asks the HUD directly instead of through ControlPoint, so a loaded battle without this group
  // skips the drag and no failure is counted.
  if (const std::optional<battle_ui::Rect> handle = scene.Hud().FindControl(HudControlId::BriefingGroup(0))) {
    const Vec2 centre{handle->x + handle->w * 0.5f, handle->y + handle->h * 0.5f};
    scene.DragTo(centre, {centre.x + 60 * s, centre.y - 40 * s}, true);
  }
  scene.Shot("03_briefing_edited");

  scene.ClickControl(HudControlId::StartBattle);
  scene.AdvanceTime(20);
  scene.Shot("04_battle");
  scene.Key(LetterKey('V'));
  scene.Shot("04a_angled");

  const int32_t own = FirstUnitOf(screen, side, kCapitalShip);
  screen.Camera().SetZoom(0.12f * s);
  screen.FocusUnit(own);
  scene.Settle();
  scene.Shot("04b_angled_close");

  // A negative index means the side has no squadron; the close shots are then left out.
  const int32_t fighter = FirstUnitOf(screen, side, kSquadron);
  if (fighter >= 0) {
    screen.Camera().SetZoom(0.6f * s);
    screen.FocusUnit(fighter);
    scene.Settle();
    scene.Shot("04c_fighter_angled_close");
    scene.Key(LetterKey('V'));
    scene.Settle();
    scene.Shot("04d_fighter_top_close");
    // Returns to the angled view that the branch was entered with. The V press after the branch
    // then ends in the top view whether or not there was a fighter.
    scene.Key(LetterKey('V'));
  }

  scene.Key(LetterKey('V'));
  scene.Key(BattleKey::kHome);
  const int32_t ship = FirstUnitOf(screen, side, kCapitalShip);
  if (ship >= 0 && scene.Hud().FindControl(HudControlId::RosterUnitRow(ship)).has_value()) {
    scene.ClickControl(HudControlId::RosterUnitRow(ship));
    scene.ClickControl(HudControlId::DoctrineCard(4));
    scene.Shot("05_ship_priorities");
    scene.Key(BattleKey::kEscape);
  }

  scene.Key(BattleKey::kEquals);
  scene.AdvanceTime(40);
  scene.Shot("06_later");

  const battle_ui::ScreenFrame& frame = screen.Snapshot();
  if (!frame.batteries.empty() && frame.batteryCoverRadius > 0) {
    const battle_ui::Rect& area = screen.Layout().planeArea;
    // Fits the cover's diameter into 85% of the plane area's shorter side: an area of 1600 by 900
    // and a radius of 450 give 900 * 0.85 / 900 = 0.85. The focus is then set six tenths of the
    // way from the origin to the planet's centre.
    screen.Camera().SetZoom(std::min(area.w, area.h) * 0.85f / (2 * frame.batteryCoverRadius));
    screen.FocusPoint(0.6f * frame.planetCentre.x, 0.6f * frame.planetCentre.y);
    scene.Settle();
    scene.Shot("07_planetary_cover");
  }

  scene.Key(BattleKey::kHome);
  scene.Key(BattleKey::kEquals);
  // At most 2400 advances of half a second, or 1200 seconds asked for, so a battle that never
  // reaches a decision can't hold the run for ever. The snapshot is fetched again at each turn to
  // see the new state.
  for (int i = 0; i < 2400 && screen.Snapshot().decided == 0; ++i) scene.AdvanceTime(0.5);
  if (screen.Snapshot().decided == 0) {
    std::printf("space battle review: the battle was not decided within the review's time\n");
    return scene.Recorder().Failures();
  }
  // A battle may be decided and finished within the same half-second advance; the shot of the
  // stage between is then skipped.
  if (screen.Snapshot().finished == 0) {
    scene.Settle();
    scene.Shot("08_decided");
  }
  for (int i = 0; i < 60 && screen.Snapshot().finished == 0; ++i) scene.AdvanceTime(1);
  scene.Settle();
  scene.Shot("09_finished");
  return scene.Recorder().Failures();
}

}  // namespace

// The player has side 1 here, so the target is looked for on side 0, the reverse of
// BriefingToObserving.
int32_t RunEmpireStationScene(BattlePresentationHost& host, const std::filesystem::path& folder,
                              const ReviewSize& size, DemoBattle battle) {
  HudReviewScene scene(host, folder, size, 1, "hud_ossarak_", std::move(battle));
  scene.ClickControl(HudControlId::StartBattle);
  scene.AdvanceTime(3);
  scene.Shot("01_empire");
  scene.ClickControl(HudControlId::FireNullbeam);
  const int32_t enemy = FirstUnitOf(scene.Screen(), 0, kCapitalShip);
  scene.Hover(UnitScreenPoint(scene.Screen(), enemy));
  scene.Shot("02_nullbeam_pick");
  // The unit's place on screen is worked out again, since the hover before it ran the recorder's
  // steps and the earlier point may no longer be right.
  scene.Recorder().Click(UnitScreenPoint(scene.Screen(), enemy), BattleHostEvent::kLeftButton, 0);
  scene.Settle();
  scene.Settle();
  scene.AdvanceTime(1);
  scene.Shot("03_fired");
  const int32_t station = FirstUnitOf(scene.Screen(), 1, kStation);
  if (station >= 0) {
    scene.Screen().Camera().SetZoom(0.04f * scene.Scale());
    scene.Screen().FocusUnit(station);
    scene.Settle();
    scene.Shot("03a_station_top_close");
    scene.Key(LetterKey('V'));
    scene.Settle();
    scene.Shot("03b_station_angled_close");
  }
  return scene.Recorder().Failures();
}

// The first phase runs at each size and the others at the front one, 1920 by 1080 unless a size
// was set. The value "fabricated" leaves out the whole battle, which needs a loaded one.
int32_t RunHudReview(BattlePresentationHost& host, const std::filesystem::path& folder, std::string_view demoValue) {
  const std::vector<ReviewSize> sizes = HudReviewSizes(DemoSetting("QOR_SPACE_BATTLE_REVIEW_SIZE"));
  int32_t failures = 0;
  for (const ReviewSize& size : sizes) failures += BriefingToObserving(host, folder, size);
  failures += RunEmpireStationScene(host, folder, sizes.front(), FabricatedDemoBattle(1, true));
  failures += AllianceFlight(host, folder, sizes.front());
  if (demoValue != "fabricated") {
    DemoBattle battle;
    LoadDemoBattle(battle, demoValue);
    // A battle that couldn't be loaded counts as one failure and is never handed to a scene, whose
    // constructor dereferences the source.
    if (battle.source == nullptr) {
      ++failures;
    } else {
      failures += WholeBattle(host, folder, sizes.front(), std::move(battle));
    }
  }
  return failures > 0 ? 1 : 0;
}

}  // namespace qor::native::space_battle
