// The command HUD: one object that is both a panel of the battle screen (drawn after the screen's own
// panels, saved with the screen's state) and the screen's input hook (it sees clicks and keys first). It
// keeps what the HUD remembers between frames: its view of the selection, the nine number-key group slots,
// the pick mode, the open popup, notices and the event log, observing and deployment, its panels' folds,
// a cache of per-unit facts and the rectangles of the controls drawn in the last frame. The HUD's panels
// read and write its members directly. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle_ui/battle_screen.h"
#include "battle_ui/battle_screen_contracts.h"
#include "battle_ui/hud/doctrine_catalogue.h"
#include "battle_ui/hud_preferences.h"

namespace qor::battle_ui {

// What the next order or doctrine edit applies to: a whole group, or a list of units of one kind.
struct HudSelection {
  uint8_t kind = 0;  // 0 ships, 1 squadrons
  int32_t groupId = -1;
  std::vector<int32_t> unitIds;  // empty for a group
  int32_t leftOut = 0;           // selected units of the other kind
  bool IsEmpty() const { return groupId < 0 && unitIds.empty(); }
  friend bool operator==(const HudSelection&, const HudSelection&) = default;
};

// The HUD's cached facts of one unit (the snapshot's row is UnitFacts).
struct HudUnitFacts {
  std::string name;
  bool carrier = false;
  bool tractor = false;
};

struct HudNotice {
  std::string text;
  double time = 0;  // screen clock when announced
};

struct HudPopup {
  uint8_t kind = 0;  // 0 none, 1 doctrine option list, 2 options, 3 withdraw confirmation
  uint8_t variant = 0;
  HudSelection snapshot;
  Rect anchor;
  Rect rect;
};

// What the next click on the battle plane picks. Concentrate fire is a fleet-wide signal; protect picks a
// flight's escort target.
enum class PickMode : uint8_t {
  kNone = 0,
  kAttack = 1,
  kMove = 2,
  kEscort = 3,
  kTractor = 4,
  kConcentrateFire = 5,
  kNullbeam = 6,
  kProtect = 7,
};

// The active target pick.
struct PendingOrder {
  PickMode mode = PickMode::kNone;
  std::vector<int32_t> units;
  std::vector<int32_t> groups;
  int32_t picks = 0;
  HudSelection selection;
};

// The pick mode's prompt; empty for kNone and unknown modes.
std::string_view PickModePrompt(PickMode mode);

// The order bar's orders.
enum class HudOrder : uint8_t {
  kAttack = 0,
  kMove = 1,
  kHold = 2,
  kEscort = 3,
  kTractor = 4,
  kLaunch = 5,
  kDock = 6,
  kWithdraw = 7,
  kAttackOssarak = 8,
};

// The pick mode an order begins; kNone for one submitted at once.
PickMode OrderPickMode(HudOrder order);

// One auto-pause alert of a frame: its AutoPauseEvent kind, the unit (-1 for the nullbeam) and its text.
struct HudAlert {
  uint8_t kind = 0;
  int32_t unit = -1;
  std::string text;
  friend bool operator==(const HudAlert&, const HudAlert&) = default;
};

// What the auto-pause alerts compared with last frame, so each alert fires once, on the frame its change
// is first seen.
struct AlertScanState {
  struct UnitSeen {
    bool seen = false;
    bool destroyed = false;
    float hull = 1;
    float shields = 1;
  };
  std::vector<UnitSeen> previousUnits;
  std::vector<int32_t> previousWells;  // projectors of the enemy wells
  float previousCharge = -1;
  bool primed = false;  // the first scan only records

  // This frame's alerts, in the order found. The callbacks give a unit's name and carrier flag and its
  // withdrawal rule (asked only for an own capital ship that crossed a mark).
  std::vector<HudAlert> Scan(const ScreenFrame& snapshot, uint8_t playerSide,
                             const std::function<const HudUnitFacts&(int32_t)>& facts,
                             const std::function<battle::WithdrawRule(int32_t)>& withdrawRule);
};

class CommandHud final : public HudPanel, public ScreenInputHook {
 public:
  static constexpr int32_t kMaxNotices = 3;
  static constexpr double kNoticeSeconds = 3.5;
  static constexpr double kNoticeFadeSeconds = 0.6;

  CommandHud(BattleScreen& screen, BattleHost& host, SettingsStore& settings);

  // HudPanel.
  void Draw(Ui& ui, BattleScreen& screen) override;
  // "QOR_HUD 1 ..."; RestoreState accepts only that form and otherwise changes nothing.
  std::string SaveState() const override;
  bool RestoreState(std::string_view text) override;
  // While deploying, the handles over the player's groups.
  void AddPlaneOverlays(const BattleScreen& owner, std::vector<Rect>& out) const override;

  // ScreenInputHook.
  bool OnPointerEvent(int32_t unit, float worldX, float worldY, uint8_t modifiers) override;
  bool CancelPendingMode() override;
  bool OnKeyEvent(const BattleHostEvent& event) override;
  void ResumeCommand(const BattleCommand& command) override;

  void ApplyPreferences(const HudPreferences& prefs);
  void Announce(std::string text);
  const HudUnitFacts& FactsOf(int32_t unit);
  void RegisterControl(uint64_t id, const Rect& rect) { controlMap[id] = rect; }
  std::optional<Rect> FindControl(uint64_t id) const;
  std::optional<int32_t> SlotOfGroup(int32_t group) const;
  uint8_t EnemySide() const { return screen->Options().playerSide == 0 ? 1 : 0; }
  void SelectGroup(int32_t group);
  void SetObserving(bool on);
  void EndDeployment();
  void TogglePopup(uint8_t kind, const Rect& anchor, uint8_t variant);
  void ClosePopup();
  Rect PopupRect(const Ui& ui, float width, float height) const;
  void SetGroupFolded(int32_t group, bool folded);
  std::vector<int32_t> SelectedUnitIds() const;
  std::string SelectionName() const;
  bool AnySelectedUnit(const std::function<bool(const HudUnitFacts&)>& predicate);
  EffectiveDoctrine ComputeEffectiveDoctrine();

  // Orders: a pick mode for those that need a target, else a command at once.
  void IssueOrder(HudOrder order);
  // Arms a pick mode, kAttack to kProtect; all but concentrate fire and the nullbeam need a selection.
  void BeginPick(PickMode mode);
  // Through the screen's submission; a refusal is announced.
  bool Submit(BattleCommand command);
  bool SubmitDoctrineChange(const battle::ShipDoctrine& ship, const battle::FlightDoctrine& flight, uint32_t mask);
  // Every own group and every own loose unit in play out of the battle.
  void WithdrawFleet();
  // What the Withdraw order will do for the selection.
  std::string WithdrawOrderText() const;
  // Tells the player which selected units of the other kind the order left out.
  void ReportLeftOut(HudOrder order);
  // The valid targets of the active pick mode; false with none or in the move mode.
  bool IsValidPickTarget(int32_t unit) const;
  // Pauses on the first alert of the frame whose kind the player asked to pause for.
  void CheckAutoPause();

  // The frame's steps, in CommandHud::Draw's order.
  void UpdateFrame();
  void SyncGroupSlots();
  void TrackCurrentGroup();
  void DrawPickOverlay();
  void DrawObservingBanner();
  void DrawNotices();

  // The HUD's other panels and the helpers they share.
  // Zones, the drop of a finished drag and the group handles; only in the deployment phase.
  void DrawDeploymentLayer();
  void DrawDeploymentZones();
  // The deployment phase's card over the whole right-hand column.
  void DrawBriefingCard(const Rect& column);
  void DrawFleetRoster();
  // The briefing card while deploying, else the COMMAND panel above the event log.
  void DrawRightColumn();
  // The column's COMMAND panel; answers its height.
  float DrawCommandPanel(const Rect& column);
  void DrawEventLog(const Rect& area);
  void DrawCommandPanel();
  void DrawSelectionLine(const Rect& rect);
  void DrawDoctrineCards(const Rect& row, const EffectiveDoctrine& doctrine);
  void DrawOrderBar(const Rect& row, const EffectiveDoctrine& doctrine);
  void DrawIntentLine(const Rect& row);
  // The open popup above the panels, closed first when its selection or an outside press ends it.
  void DrawPopup();
  void DrawDragLabel();
  // The battle buttons in order: the observe toggle, the immediate result, the fleet withdrawal.
  static constexpr size_t kWithdrawFleetButtonIndex = 2;
  // Mode 0 counts every battle button with its label, mode 1 only the fleet withdrawal.
  float OrderBarWidth(float powerGroupWidth, const std::vector<std::string_view>& orderLabels, float gap,
                      const std::array<std::string_view, 3>& battleLabels, int32_t mode) const;

  // Members (the HUD's panels read and write them).
  BattleScreen* screen = nullptr;
  BattleHost* host = nullptr;
  SettingsStore* settings = nullptr;
  HudPreferences prefs;
  Ui* ui = nullptr;
  HudSelection selection;
  int32_t currentGroup = -1;
  std::vector<int32_t> currentGroupMembers;
  std::optional<int32_t> pendingRecall;
  std::array<int32_t, 10> groupSlots{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  std::array<std::vector<int32_t>, 10> slotMembers;
  bool slotsLinked = false;
  bool foldStateSettled = false;
  PendingOrder pendingOrder;
  HudPopup popup;
  bool rosterDragActive = false;
  std::vector<int32_t> rosterDragUnits;
  uint8_t rosterDragKind = 0;
  bool suppressClicks = false;
  std::set<int32_t> foldedGroups;
  int32_t deploymentDragGroup = -1;
  Vec2 deploymentGrabOffset;
  bool deploymentPhase = false;
  bool observing = false;
  bool rosterFolded = false;
  bool signalsFolded = false;
  bool eventLogFolded = false;
  bool commandPanelCompact = false;
  AlertScanState alertScan;
  std::vector<std::optional<HudUnitFacts>> unitFacts;
  std::vector<HudNotice> notices;
  std::vector<std::string> eventLog;
  std::vector<EventView> loggedEvents;  // the announcements, as the event log shows them
  std::unordered_map<uint64_t, Rect> controlMap;
  std::unordered_map<uint64_t, Rect> secondControlMap;
};

// Builds the HUD over the screen: appended to its panels (which own it), made its input hook, and the
// screen's own info box switched off.
CommandHud& AttachCommandHud(BattleScreen& screen, BattleHost& host, SettingsStore& settings);

// The selection's view for the screen's selection (own units in play, ascending) and the current group.
HudSelection BuildSelection(const BattleScreen& screen, const std::vector<int32_t>& selection, int32_t currentGroup);
// The snapshot's group row with the id; null when none has it.
const GroupView* FindGroup(const ScreenFrame& snapshot, int32_t id);
// The group's member ids that have a row in play, in the row's order.
std::vector<int32_t> GroupMembersInPlay(const ScreenFrame& snapshot, const GroupView& group);
std::string GroupDisplayName(const GroupView& group);
std::string CountPhrase(int64_t n, std::string_view singular, std::string_view plural);
std::string SelectionNoun(const HudSelection& selection);
std::string LeftOutPhrase(const HudSelection& selection);
// A command addressed to the selection: its group, else its units.
BattleCommand SelectionTargets(const HudSelection& selection);
// A doctrine change of the selection's kind (12 ships, 13 squadrons) carrying the masked fields.
BattleCommand MakeDoctrineCommand(const HudSelection& selection, const battle::ShipDoctrine& ship,
                                  const battle::FlightDoctrine& flight, uint32_t mask);

}  // namespace qor::battle_ui
