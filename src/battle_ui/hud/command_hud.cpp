/*
 * Keeps the command HUD's state in step with the battle screen and holds the operations its panels
 * call. Every Draw first runs UpdateFrame, which refreshes group slots, the current group and the
 * selection in that order, and then draws the panels from the result. Key events leave work behind
 * for that step: a digit stores a pending recall, which is settled against the screen's selection
 * on the next update. Pending orders, popups and drags are modes that CancelPendingMode backs out
 * of one at a time.
 */
#include "battle_ui/hud/command_hud.h"

#include <algorithm>
#include <utility>

#include "battle_ui/hud/hud_control_id.h"
#include "battle_ui/theme.h"

namespace qor::battle_ui {

namespace {

// Takes a copy so the caller's order survives. Sorting both sides lets two id lists be compared
// regardless of order.
std::vector<int32_t> Sorted(std::vector<int32_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

bool IsSquadron(const UnitFacts& row) { return row.kind == 1; }

}  // namespace

const GroupView* FindGroup(const ScreenFrame& snapshot, int32_t id) {
  for (const GroupView& group : snapshot.groups) {
    if (group.id == id) return &group;
  }
  return nullptr;
}

std::string_view PickModePrompt(PickMode mode) {
  switch (mode) {
    case PickMode::kAttack:
      return "ATTACK: click an enemy to attack it. Ctrl+click adds further targets in order.";
    case PickMode::kMove:
      return "MOVE: click a point on the battle plane.";
    case PickMode::kEscort:
      return "ESCORT: click a friendly ship or squadron to escort.";
    case PickMode::kTractor:
      return "TRACTOR: click an enemy capital ship within 2 km to lock it.";
    case PickMode::kConcentrateFire:
      return "CONCENTRATE FIRE: click the enemy every ship in range should fire on.";
    case PickMode::kNullbeam:
      return "NULLBEAM: click an enemy capital ship to destroy it.";
    case PickMode::kProtect:
      return "PROTECT: click the friendly ship or squadron this flight should escort.";
    default:
      return {};
  }
}

// Keeps the group's member order, and drops ids that have no row in the snapshot as well as units
// no longer in play.
std::vector<int32_t> GroupMembersInPlay(const ScreenFrame& snapshot, const GroupView& group) {
  std::vector<int32_t> members;
  for (const int32_t id : group.members) {
    const UnitFacts* row = UnitTable::Find(snapshot.units, id);
    if (row != nullptr && row->IsInPlay()) members.push_back(id);
  }
  return members;
}

std::string GroupDisplayName(const GroupView& group) {
  if (!group.name.empty()) return group.name;
  // Ids count from zero but are shown from one, so an unnamed flight with id 0 reads "Flight 1".
  // Widening to 64 bits first keeps the addition from overflowing at the largest id.
  return (group.isFlight != 0 ? "Flight " : "Task Force ") + std::to_string(static_cast<int64_t>(group.id) + 1);
}

std::string CountPhrase(int64_t n, std::string_view singular, std::string_view plural) {
  return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

std::string SelectionNoun(const HudSelection& selection) {
  const bool squadrons = selection.kind == 1;
  if (selection.groupId >= 0) return squadrons ? "flight" : "task force";
  if (selection.unitIds.size() == 1) return squadrons ? "squadron" : "ship";
  return squadrons ? CountPhrase(static_cast<int64_t>(selection.unitIds.size()), "squadron", "squadrons")
                   : CountPhrase(static_cast<int64_t>(selection.unitIds.size()), "ship", "ships");
}

// The units left out are of the opposite sort to the selection, hence the swapped nouns: a
// squadron selection that left out two units yields "2 ships".
std::string LeftOutPhrase(const HudSelection& selection) {
  if (selection.leftOut <= 0) return {};
  return selection.kind == 1 ? CountPhrase(selection.leftOut, "ship", "ships")
                             : CountPhrase(selection.leftOut, "squadron", "squadrons");
}

// Resolves in order of preference: the tracked current group if it is the player's, then a group
// whose units in play match the selection exactly, and finally loose units of the same sort as the
// first one. An empty selection, or a first id without a row, gives a default result.
HudSelection BuildSelection(const BattleScreen& screen, const std::vector<int32_t>& selection, int32_t currentGroup) {
  const ScreenFrame& snapshot = screen.Snapshot();
  const uint8_t side = static_cast<uint8_t>(screen.Options().playerSide);
  HudSelection result;
  // A group result carries the id and leaves unitIds empty; SelectedUnitIds looks the members up
  // when they are needed.
  const auto asGroup = [&](const GroupView& group) {
    result.kind = group.isFlight != 0 ? 1 : 0;
    result.groupId = group.id;
    return result;
  };
  if (const GroupView* group = FindGroup(snapshot, currentGroup); group != nullptr && group->side == side) {
    return asGroup(*group);
  }
  if (selection.empty()) return result;
  const UnitFacts* first = UnitTable::Find(snapshot.units, selection.front());
  if (first == nullptr) return result;
  // One selected unit stays a single unit here, even when it is the last of its group in play.
  if (selection.size() > 1) {
    if (const GroupView* group = FindGroup(snapshot, first->group);
        group != nullptr && Sorted(GroupMembersInPlay(snapshot, *group)) == Sorted(selection)) {
      return asGroup(*group);
    }
  }
  result.kind = IsSquadron(*first) ? 1 : 0;
  for (const int32_t id : selection) {
    const UnitFacts* row = UnitTable::Find(snapshot.units, id);
    if (row == nullptr || row->kind == 2) continue;
    // The first unit decides the sort. Ship, squadron, ship gives two unitIds and leftOut = 1;
    // units of kind 2 are skipped without being counted.
    if (IsSquadron(*row) != IsSquadron(*first)) {
      ++result.leftOut;
    } else {
      result.unitIds.push_back(id);
    }
  }
  return result;
}

// ---- construction ----

CommandHud::CommandHud(BattleScreen& screen_, BattleHost& host_, SettingsStore& settings_)
    : screen(&screen_), host(&host_), settings(&settings_) {
  prefs = LoadHudPreferences(*settings);
  // Deployment applies to a battle that has not ticked, is paused and is not finished. A HUD
  // attached later starts straight in the battle phase.
  deploymentPhase = screen->Snapshot().tick == 0 && screen->IsPaused() && !screen->Source().IsFinished();
  screen->GetUi().SetTheme(Theme::Build(screen->Options().playerSide, prefs.colourBlind != 0));
  screen->SetUserScale(prefs.scale);
}

CommandHud& AttachCommandHud(BattleScreen& screen, BattleHost& host, SettingsStore& settings) {
  auto hud = std::make_unique<CommandHud>(screen, host, settings);
  // The reference is taken before ownership moves to the screen, so it is valid for as long as the
  // screen keeps the panel.
  CommandHud& raw = *hud;
  screen.AddPanel(std::move(hud));
  screen.SetInputHook(&raw);
  screen.SetInfoBoxShown(false);
  return raw;
}

void CommandHud::ApplyPreferences(const HudPreferences& next) {
  prefs = next;
  SaveHudPreferences(prefs, *settings);
  screen->GetUi().SetTheme(Theme::Build(screen->Options().playerSide, prefs.colourBlind != 0));
  screen->SetUserScale(prefs.scale);
}

// ---- frame ----

void CommandHud::Draw(Ui& frameUi, BattleScreen&) {
  ui = &frameUi;
  controlMap.clear();
  // A cancelled drag sets suppressClicks; it is lifted once no control is active, which means the
  // press that began the drag is over.
  if (ui->ActiveId() == 0) suppressClicks = false;
  UpdateFrame();
  if (deploymentPhase) DrawDeploymentLayer();
  DrawPickOverlay();
  DrawObservingBanner();
  DrawFleetRoster();
  DrawRightColumn();
  DrawCommandPanel();
  DrawPopup();
  DrawDragLabel();
  DrawNotices();
}

void CommandHud::UpdateFrame() {
  if (deploymentPhase && (screen->Snapshot().tick > 0 || screen->Source().IsFinished())) deploymentPhase = false;
  SyncGroupSlots();
  TrackCurrentGroup();
  // Must follow TrackCurrentGroup, which can change both currentGroup and the screen's selection.
  selection = BuildSelection(*screen, screen->CommandSelection(), currentGroup);
  if (!deploymentPhase) CheckAutoPause();
  const double now = screen->Clock();
  std::erase_if(notices, [&](const HudNotice& notice) { return now - notice.time > kNoticeSeconds; });
}

void CommandHud::SyncGroupSlots() {
  const ScreenFrame& snapshot = screen->Snapshot();
  const uint8_t side = static_cast<uint8_t>(screen->Options().playerSide);
  const auto& controls = screen->ControlGroups();
  // Runs once to adopt control groups that were already filled. It numbers task forces first and
  // then flights, so two task forces and one flight are expected in slots 1, 2 and 3. A slot is
  // linked if its list equals the group's members, order included.
  if (!slotsLinked) {
    slotsLinked = true;
    size_t number = 0;
    for (const uint8_t flights : {uint8_t{0}, uint8_t{1}}) {
      for (const GroupView& group : snapshot.groups) {
        if (group.side != side || group.isFlight != flights || group.members.empty()) continue;
        ++number;
        if (number < 10 && controls[number] == group.members) {
          groupSlots[number] = group.id;
          slotMembers[number] = group.members;
        }
      }
    }
  }
  for (size_t k = 1; k <= 9; ++k) {
    if (groupSlots[k] < 0) continue;
    const GroupView* group = FindGroup(snapshot, groupSlots[k]);
    // A control group that differs from the list last written here was changed elsewhere, so the
    // link is dropped and that assignment stands. Testing this before the membership update keeps
    // the update from overwriting it.
    if (group == nullptr || screen->ControlGroups()[k] != slotMembers[k]) {
      groupSlots[k] = -1;
    } else if (group->members != slotMembers[k]) {
      slotMembers[k] = group->members;
      screen->SetControlGroup(static_cast<int32_t>(k), group->members);
    }
  }
  for (const GroupView& group : snapshot.groups) {
    if (group.side != side || group.members.empty() || SlotOfGroup(group.id).has_value()) continue;
    // An unlinked group takes the lowest slot that has no link and whose control group is empty.
    // If none of the nine is free, it stays without a slot.
    for (size_t a = 1; a <= 9; ++a) {
      if (groupSlots[a] >= 0 || !screen->ControlGroups()[a].empty()) continue;
      screen->SetControlGroup(static_cast<int32_t>(a), group.members);
      groupSlots[a] = group.id;
      slotMembers[a] = group.members;
      break;
    }
  }
}

void CommandHud::TrackCurrentGroup() {
  const ScreenFrame& snapshot = screen->Snapshot();
  const uint8_t side = static_cast<uint8_t>(screen->Options().playerSide);
  const std::vector<int32_t> s = Sorted(screen->CommandSelection());
  if (pendingRecall.has_value()) {
    // The recall is consumed whatever the outcome. It takes effect when the screen's selection
    // already equals the group's units in play, so a stale request cannot claim a later selection.
    const int32_t recall = *std::exchange(pendingRecall, std::nullopt);
    if (const GroupView* group = FindGroup(snapshot, recall); group != nullptr && group->side == side) {
      std::vector<int32_t> members = Sorted(GroupMembersInPlay(snapshot, *group));
      if (members == s) {
        currentGroup = recall;
        currentGroupMembers = std::move(members);
      }
    }
  }
  if (currentGroup < 0) return;
  const GroupView* group = FindGroup(snapshot, currentGroup);
  if (group == nullptr || group->side != side) {
    currentGroup = -1;
    return;
  }
  std::vector<int32_t> members = Sorted(GroupMembersInPlay(snapshot, *group));
  // Separates a change in the group from a change in the selection. If {4, 7, 9} was recorded and
  // the group gains 12, the selection still equals the record and is widened to {4, 7, 9, 12}. If
  // the selection has become {4}, it matches neither list and the group is let go.
  if (members == s) {
    currentGroupMembers = std::move(members);
  } else if (s != currentGroupMembers) {
    currentGroup = -1;
  } else {
    screen->SetSelection(members);
    currentGroupMembers = std::move(members);
  }
}

// ---- operations ----

void CommandHud::Announce(std::string text) {
  eventLog.push_back(text);
  loggedEvents.push_back({screen->Snapshot().time, static_cast<uint8_t>(screen->Options().playerSide), text, -1});
  // The text is moved here, so this has to stay after the two logs that copy it. Beyond
  // kMaxNotices the oldest notice goes; the rest expire in UpdateFrame.
  notices.push_back({std::move(text), screen->Clock()});
  if (static_cast<int32_t>(notices.size()) > kMaxNotices) notices.erase(notices.begin());
}

// Queries a unit once and caches the two capability flags, but refreshes the name on every call.
// Use the reference before calling again: a higher id can resize the storage, and a repeat call
// rewrites the name. Negative ids share one empty record.
const HudUnitFacts& CommandHud::FactsOf(int32_t unit) {
  static const HudUnitFacts kNone;
  if (unit < 0) return kNone;
  const auto index = static_cast<size_t>(unit);
  if (unitFacts.size() <= index) unitFacts.resize(index + 1);
  std::optional<HudUnitFacts>& entry = unitFacts[index];
  if (!entry.has_value()) {
    UnitDetails details;
    screen->Source().QueryUnit(details, unit);
    entry = HudUnitFacts{{}, details.hangarCapacity > 0, details.tractorRange > 0};
  }
  const std::vector<UnitLabel>& labels = screen->Labels();
  entry->name = index < labels.size() ? labels[index].name : std::string();
  return *entry;
}

std::optional<Rect> CommandHud::FindControl(uint64_t id) const {
  const auto at = controlMap.find(id);
  if (at == controlMap.end()) return std::nullopt;
  return at->second;
}

// Pass a real group id: -1 marks a free slot and would match the first of those.
std::optional<int32_t> CommandHud::SlotOfGroup(int32_t group) const {
  for (int32_t k = 1; k <= 9; ++k) {
    if (groupSlots[static_cast<size_t>(k)] == group) return k;
  }
  return std::nullopt;
}

void CommandHud::SelectGroup(int32_t id) {
  const GroupView* group = FindGroup(screen->Snapshot(), id);
  if (group == nullptr || group->side != screen->Options().playerSide) return;
  std::vector<int32_t> members = GroupMembersInPlay(screen->Snapshot(), *group);
  screen->SetSelection(members);
  // Recording the members now gives TrackCurrentGroup the right baseline, and rebuilding the
  // selection below lets code later in the same frame see the new group.
  currentGroupMembers = Sorted(std::move(members));
  currentGroup = id;
  selection = BuildSelection(*screen, screen->CommandSelection(), id);
}

void CommandHud::SetObserving(bool on) {
  if (on == observing) return;
  observing = on;
  host->SetPlayerAiControl(on);
  if (on) {
    // A half-given order is dropped when the AI takes over, so no target pick stays open.
    pendingOrder = PendingOrder{};
    Announce("Observing: the AI commands your fleet with your doctrines");
  } else {
    Announce("You have command");
  }
}

// Reached from both the ENGAGE button and the Enter key. It clears the drag and closes a popup of
// kind 3 before the battle is unpaused.
void CommandHud::EndDeployment() {
  deploymentPhase = false;
  deploymentDragGroup = -1;
  if (popup.kind == 3) ClosePopup();
  screen->SetPaused(false);
}

void CommandHud::TogglePopup(uint8_t kind, const Rect& anchor, uint8_t variant) {
  // Asking for the open popup again closes it; the same kind with another variant replaces it. The
  // new popup stores the selection as it was when opened.
  if (kind != 0 && popup.kind == kind && popup.variant == variant) {
    ClosePopup();
    return;
  }
  pendingOrder = PendingOrder{};
  popup = HudPopup{kind, variant, selection, anchor, {}};
}

void CommandHud::ClosePopup() { popup = HudPopup{}; }

Rect CommandHud::PopupRect(const Ui& frameUi, float w, float h) const {
  const float m = 4 * frameUi.Scale();
  const ScreenLayout& layout = screen->Layout();
  const float top = layout.topBar.y + layout.topBar.h;
  const Rect& anchor = popup.anchor;
  float x = anchor.x;
  float y = anchor.y - m - h;
  // Prefers the space above the anchor and drops below it when that would cross the top bar. With
  // m = 4, top = 40, h = 80 and an anchor at y = 100 of height 20, y would be 16, so it becomes
  // 124.
  if (y < top) y = anchor.y + anchor.h + m;
  // std::clamp needs its lower bound not to exceed the upper. The inner max ensures that for a
  // popup larger than the screen, which is then pinned to the left margin and, below, to the top.
  x = std::clamp(x, m, std::max(m, layout.screen.x + layout.screen.w - w - m));
  y = std::clamp(y, top, std::max(top, layout.screen.y + layout.screen.h - h));
  return {x, y, w, h};
}

void CommandHud::SetGroupFolded(int32_t group, bool folded) {
  foldStateSettled = true;
  if (folded) {
    foldedGroups.insert(group);
  } else {
    foldedGroups.erase(group);
  }
}

// For a group this returns the full member list without the in-play filter, unlike
// GroupMembersInPlay. A group that has vanished gives an empty list.
std::vector<int32_t> CommandHud::SelectedUnitIds() const {
  if (selection.groupId < 0) return selection.unitIds;
  const GroupView* group = FindGroup(screen->Snapshot(), selection.groupId);
  return group != nullptr ? group->members : std::vector<int32_t>{};
}

std::string CommandHud::SelectionName() const {
  if (selection.groupId >= 0) {
    if (const GroupView* group = FindGroup(screen->Snapshot(), selection.groupId)) return GroupDisplayName(*group);
  } else if (selection.unitIds.size() == 1) {
    const auto index = static_cast<size_t>(selection.unitIds.front());
    if (selection.unitIds.front() >= 0 && index < screen->Labels().size()) return screen->Labels()[index].name;
  }
  return SelectionNoun(selection);
}

bool CommandHud::AnySelectedUnit(const std::function<bool(const HudUnitFacts&)>& predicate) {
  for (const int32_t id : SelectedUnitIds()) {
    if (predicate(FactsOf(id))) return true;
  }
  return false;
}

bool CommandHud::Submit(BattleCommand command) {
  const bool accepted = screen->SubmitCommand(command);
  if (!accepted) Announce("The order was not accepted");
  return accepted;
}

bool CommandHud::IsValidPickTarget(int32_t unit) const {
  const PickMode mode = pendingOrder.mode;
  // The range test relies on kProtect being the highest mode that picks a unit; a new picking mode
  // placed after it would be rejected here.
  if (unit < 0 || mode == PickMode::kNone || mode == PickMode::kMove || mode > PickMode::kProtect) return false;
  const ScreenFrame& snapshot = screen->Snapshot();
  const UnitFacts* row = UnitTable::Find(snapshot.units, unit);
  if (row == nullptr || !row->IsInPlay()) return false;
  const bool enemy = row->side != screen->Options().playerSide;
  switch (mode) {
    case PickMode::kAttack:
    case PickMode::kConcentrateFire:
      return enemy;
    case PickMode::kTractor:
    case PickMode::kNullbeam:
      // Kind 0 is required, so squadrons and units of kind 2 are refused for these two modes.
      return enemy && row->kind == 0;
    default: {  // escort and protect: an own unit not among those ordered
      if (enemy) return false;
      if (std::find(pendingOrder.units.begin(), pendingOrder.units.end(), unit) != pendingOrder.units.end()) {
        return false;
      }
      // Ordered units can be listed directly or through their group, so both lists are searched to
      // keep a unit from being told to escort itself or its own group.
      for (const int32_t id : pendingOrder.groups) {
        const GroupView* group = FindGroup(snapshot, id);
        if (group != nullptr && std::find(group->members.begin(), group->members.end(), unit) != group->members.end()) {
          return false;
        }
      }
      return true;
    }
  }
}

// ---- input ----

bool CommandHud::CancelPendingMode() {
  if (pendingOrder.mode != PickMode::kNone) {
    pendingOrder = PendingOrder{};
    return true;
  }
  if (popup.kind != 0) {
    ClosePopup();
    return true;
  }
  if (rosterDragActive || deploymentDragGroup >= 0) {
    rosterDragActive = false;
    deploymentDragGroup = -1;
    suppressClicks = true;
    return true;
  }
  return false;
}

bool CommandHud::OnKeyEvent(const BattleHostEvent& event) {
  // Reacts to the first press alone; releases and auto-repeats are left unhandled.
  if (event.kind != BattleHostEvent::kKey || event.down == 0 || event.repeat != 0) return false;
  const uint8_t key = event.key;
  if (key >= static_cast<uint8_t>(BattleKey::kDigit1) && key <= static_cast<uint8_t>(BattleKey::kDigit9) &&
      (event.modifiers & BattleHostEvent::kControl) == 0) {
    const int32_t slot = groupSlots[static_cast<size_t>(key - static_cast<uint8_t>(BattleKey::kDigit0))];
    // Notes the recall without consuming the key, because TrackCurrentGroup accepts it only once
    // the screen's own selection holds that group's units. Digit 3 minus digit 0 reads slot 3; an
    // unlinked slot leaves any earlier request untouched.
    if (slot >= 0) pendingRecall = slot;
    return false;
  }
  if (key == static_cast<uint8_t>(BattleKey::kEnter) && deploymentPhase) {
    EndDeployment();
    return true;
  }
  return false;
}

// Ends observing with the same steps as SetObserving(false). The command passed in is not
// examined, and nothing happens when the player already has command.
void CommandHud::ResumeCommand(const BattleCommand&) {
  if (!observing) return;
  observing = false;
  host->SetPlayerAiControl(false);
  Announce("You have command");
}

}  // namespace qor::battle_ui
