// The command HUD's order entry: orders at once or through a pick mode whose next click on the plane picks
// the target, doctrine changes, the Withdraw order's description and the withdrawal of the whole fleet,
// and the effective doctrine of the selection that the cards and the order bar show.
#include <algorithm>
#include <string>
#include <utility>

#include "battle_ui/hud/command_hud.h"

namespace qor::battle_ui {

namespace {

using battle::CommandKind;

constexpr std::string_view kSelectFirst = "Select ships or a group first";
constexpr std::string_view kPickEnemy = "Pick an enemy unit";
constexpr std::string_view kPickCapital = "Pick an enemy capital ship";
constexpr std::string_view kPickOwn = "Pick one of your own ships or squadrons to protect";

// What an order does: the pick mode it begins, else the command kind it submits; and the word its
// left-out report begins with.
struct OrderRow {
  // kNone marks an order that needs no target, so IssueOrder submits it at once. For the other
  // rows IssueOrder uses only this field, and OnPointerEvent sets the command kind when the target
  // is clicked.
  PickMode pickMode;
  CommandKind kind;
  std::string_view word;
};
// Indexed by the numeric value of HudOrder, so the rows must stay in the enum's order. A row out
// of place would make a button send another order's command.
constexpr OrderRow kOrders[] = {
    {PickMode::kAttack, CommandKind::kAttack, "Attack"},
    {PickMode::kMove, CommandKind::kMove, "Move"},
    {PickMode::kNone, CommandKind::kHold, "Hold"},
    {PickMode::kEscort, CommandKind::kEscort, "Escort"},
    {PickMode::kTractor, CommandKind::kTractor, "Tractor"},
    {PickMode::kNone, CommandKind::kLaunch, "Launch"},
    {PickMode::kNone, CommandKind::kDock, "Dock"},
    {PickMode::kNone, CommandKind::kWithdraw, "Withdraw"},
    {PickMode::kNone, CommandKind::kStationAttackRun, "Attack Ossarak"},
};

constexpr uint8_t Kind(CommandKind kind) { return static_cast<uint8_t>(kind); }

std::string_view RefusalText(PickMode mode) {
  switch (mode) {
    case PickMode::kEscort:
    case PickMode::kProtect:
      return kPickOwn;
    case PickMode::kTractor:
    case PickMode::kNullbeam:
      return kPickCapital;
    default:
      return kPickEnemy;
  }
}

}  // namespace

// Lets the order bar find the button that belongs to the pending pick. Immediate orders and values
// past the table both give kNone.
PickMode OrderPickMode(HudOrder order) {
  const auto index = static_cast<size_t>(order);
  return index < std::size(kOrders) ? kOrders[index].pickMode : PickMode::kNone;
}

// A selected group is sent by its id alone, with the unit list left empty; otherwise the selected
// unit ids are sent. Exactly one of the two lists is filled, or neither when nothing is selected.
BattleCommand SelectionTargets(const HudSelection& selection) {
  BattleCommand command;
  if (selection.groupId >= 0) {
    command.groups = {selection.groupId};
  } else {
    command.units = selection.unitIds;
  }
  return command;
}

// The selection's kind decides which doctrine travels: kind 1 is squadrons and sends the flight
// doctrine, anything else the ship doctrine, and the other argument is ignored. The mask has to
// use the field bits of the doctrine that is sent, because ship and flight fields are numbered by
// separate enums.
BattleCommand MakeDoctrineCommand(const HudSelection& selection, const battle::ShipDoctrine& ship,
                                  const battle::FlightDoctrine& flight, uint32_t mask) {
  BattleCommand command = SelectionTargets(selection);
  if (selection.kind == 1) {
    command.kind = Kind(CommandKind::kSetFlightDoctrine);
    command.payload = battle::FlightDoctrineChange{flight, mask, 0};
  } else {
    command.kind = Kind(CommandKind::kSetShipDoctrine);
    command.payload = battle::ShipDoctrineChange{ship, mask, 0};
  }
  return command;
}

// Starts waiting for a target click. The units and groups are copied into pendingOrder here, so
// OnPointerEvent later commands what was selected when the pick began, even if the selection has
// changed since. With nothing selected it only announces that, and a pick already pending stays as
// it was.
void CommandHud::BeginPick(PickMode mode) {
  ClosePopup();
  if (mode == PickMode::kConcentrateFire) {
    // Concentrate fire goes out as a signal without units or groups, so it needs no selection.
    pendingOrder = PendingOrder{PickMode::kConcentrateFire, {}, {}, 0, {}};
    return;
  }
  if (mode == PickMode::kNullbeam) {
    PendingOrder order{PickMode::kNullbeam, {}, {}, 0, {}};
    for (const UnitFacts& row : screen->Snapshot().units) {
      // The shooters are the player's own units of kind 2, whatever is selected. This is the same
      // kind the order bar looks for on the enemy side to offer the station attack run.
      if (row.side == screen->Options().playerSide && row.kind == 2) order.units.push_back(row.id);
    }
    pendingOrder = std::move(order);
    return;
  }
  if (selection.IsEmpty()) {
    Announce(std::string(kSelectFirst));
    return;
  }
  BattleCommand targets = SelectionTargets(selection);
  // The whole selection is kept beside the id lists because the protect pick builds a doctrine
  // command from it and needs its kind.
  pendingOrder = PendingOrder{mode, std::vector<int32_t>(targets.units.begin(), targets.units.end()),
                              std::vector<int32_t>(targets.groups.begin(), targets.groups.end()), 0, selection};
}

void CommandHud::IssueOrder(HudOrder order) {
  if (selection.IsEmpty()) {
    Announce(std::string(kSelectFirst));
    return;
  }
  const auto index = static_cast<size_t>(order);
  if (index >= std::size(kOrders)) return;
  const OrderRow& row = kOrders[index];
  // Two paths: Attack, for example, has a pick mode and only begins a pick here, while Hold has
  // none and is submitted immediately.
  if (row.pickMode != PickMode::kNone) {
    BeginPick(row.pickMode);
  } else {
    BattleCommand command = SelectionTargets(selection);
    command.kind = Kind(row.kind);
    // A refused command ends here, so the player is not told which units were left out of an order
    // that never went through.
    if (!Submit(std::move(command))) return;
  }
  ReportLeftOut(order);
}

// Announces which part of the selection the order does not cover, and stays silent when nothing
// was left out. For pick orders this appears as the pick begins, before a target is chosen. The
// text has the form "Hold: name; left-out units not included", with Withdraw worded differently.
void CommandHud::ReportLeftOut(HudOrder order) {
  const std::string leftOut = LeftOutPhrase(selection);
  if (leftOut.empty()) return;
  const auto index = static_cast<size_t>(order);
  std::string head;
  if (order == HudOrder::kWithdraw) {
    head = "Withdrawing " + SelectionName();
  } else {
    head = std::string(index < std::size(kOrders) ? kOrders[index].word : "Order") + ": " + SelectionName();
  }
  Announce(head + "; " + leftOut + " not included");
}

// Handles a click on the battle plane and returns true when the HUD has used it up. An open popup
// comes first: the click closes it and does nothing else, even with a pick pending. Without a pick
// the click is passed on by returning false.
bool CommandHud::OnPointerEvent(int32_t unit, float worldX, float worldY, uint8_t modifiers) {
  if (popup.kind != 0) {
    ClosePopup();
    return true;
  }
  const PickMode mode = pendingOrder.mode;
  if (mode == PickMode::kNone) {
    // A click on empty space also drops the current group; a click on a unit leaves it alone here.
    if (unit < 0) currentGroup = -1;
    return false;
  }
  BattleCommand command;
  command.units = pendingOrder.units;
  command.groups = pendingOrder.groups;
  command.queued = (modifiers & BattleHostEvent::kShift) != 0 ? 1 : 0;
  // Move is handled before the target check because it takes the clicked world position and works
  // with no unit under the pointer. The pick ends whether or not the command is accepted.
  if (mode == PickMode::kMove) {
    command.kind = Kind(CommandKind::kMove);
    command.payload = battle::PointOrder{worldX, worldY, 0, 0};
    Submit(std::move(command));
    pendingOrder = PendingOrder{};
    return true;
  }
  // A wrong target costs nothing: the reason is announced and the pick stays active for another
  // try. The click still counts as used.
  if (!IsValidPickTarget(unit)) {
    Announce(std::string(RefusalText(mode)));
    return true;
  }
  bool stays = false;
  switch (mode) {
    case PickMode::kAttack:
      command.kind = Kind(CommandKind::kAttack);
      command.payload = std::vector<int32_t>{unit};
      // The first target replaces the current orders; every further one queues behind them.
      if (pendingOrder.picks > 0) command.queued = 1;
      // Holding Ctrl keeps the pick open for more targets. Ctrl+click on A, Ctrl+click on B and a
      // plain click on C send A unqueued, then B and C queued, and the last click ends the pick.
      stays = (modifiers & BattleHostEvent::kControl) != 0;
      break;
    case PickMode::kEscort:
      command.kind = Kind(CommandKind::kEscort);
      command.payload = unit;
      break;
    case PickMode::kTractor:
      command.kind = Kind(CommandKind::kTractor);
      command.payload = unit;
      break;
    case PickMode::kConcentrateFire:
      command.kind = Kind(CommandKind::kSignal);
      command.payload = battle::SignalOrder{0, unit};
      break;
    case PickMode::kNullbeam:
      command.kind = Kind(CommandKind::kFireNullbeam);
      command.payload = unit;
      break;
    default: {  // protect: the flight's escort target, as a doctrine change
      battle::ShipDoctrine ship;
      ship.escortTarget = unit;
      battle::FlightDoctrine flight;
      flight.escortTarget = unit;
      const bool squadrons = pendingOrder.selection.kind == 1;
      // MakeDoctrineCommand returns a fresh command, which would lose the Shift state set above,
      // so the flag is saved and put back. The targets come from the selection stored with the
      // pick, not from the current one.
      const uint8_t queued = command.queued;
      command = MakeDoctrineCommand(pendingOrder.selection, ship, flight,
                                    squadrons ? battle::FieldBit(battle::FlightDoctrineField::kEscortTarget)
                                              : battle::FieldBit(battle::ShipDoctrineField::kEscortTarget));
      command.queued = queued;
      break;
    }
  }
  // Only accepted commands count, so if the first target is refused the next one still replaces
  // the current orders. The count has to be raised before the reset below, which clears it along
  // with the pick.
  if (Submit(std::move(command))) ++pendingOrder.picks;
  if (!stays) pendingOrder = PendingOrder{};
  return true;
}

// Applies to the selection as it is now, unlike the protect pick, which uses the stored one. Only
// the fields named in the mask are meant to change.
bool CommandHud::SubmitDoctrineChange(const battle::ShipDoctrine& ship, const battle::FlightDoctrine& flight,
                                      uint32_t mask) {
  return Submit(MakeDoctrineCommand(selection, ship, flight, mask));
}

std::string CommandHud::WithdrawOrderText() const {
  const bool squadrons = selection.kind == 1;
  size_t n = selection.unitIds.size();
  const GroupView* group = selection.groupId >= 0 ? FindGroup(screen->Snapshot(), selection.groupId) : nullptr;
  // For a group the number is its members still in play, so losses are reflected; if the group is
  // no longer found, the size of the selected id list stands in.
  if (group != nullptr) n = GroupMembersInPlay(screen->Snapshot(), *group).size();
  const bool single = n == 1;
  std::string text;
  // Three forms of subject: a group gives "Name: 3 ships", a single unit just its name, and
  // several loose units "3 selected ships". The verbs added below agree with the same single flag.
  if (selection.groupId >= 0) {
    text = SelectionName() + ": " + std::to_string(n) +
           (squadrons ? (single ? " squadron" : " squadrons") : (single ? " ship" : " ships"));
  } else if (single) {
    text = SelectionName();
  } else {
    text = std::to_string(n) + (squadrons ? " selected squadrons" : " selected ships");
  }
  if (squadrons) {
    text += single ? " leaves" : " leave";
    text +=
        " the battle. Squadrons with a hyperdrive jump out on their own; fighters without one dock with a "
        "departing ship, or stay behind if none has room.";
  } else {
    text += single ? " spools its hyperdrive and jumps out as soon as it can."
                   : " spool hyperdrives and jump out as soon as they can.";
  }
  if (const std::string leftOut = LeftOutPhrase(selection); !leftOut.empty()) {
    text += " Not included: the " + leftOut + " also selected.";
  }
  return text;
}

// Orders out the player's whole side regardless of the selection. Grouped units are covered by
// their group's id, and the second loop adds only units with group -1, so nothing is addressed
// twice. That loop also skips units out of play and those of kind 2.
void CommandHud::WithdrawFleet() {
  const ScreenFrame& snapshot = screen->Snapshot();
  const uint8_t side = static_cast<uint8_t>(screen->Options().playerSide);
  BattleCommand command;
  command.kind = Kind(CommandKind::kWithdraw);
  for (const GroupView& group : snapshot.groups) {
    if (group.side == side && !group.members.empty()) command.groups.push_back(group.id);
  }
  for (const UnitFacts& row : snapshot.units) {
    if (row.side == side && row.group == -1 && row.IsInPlay() && row.kind != 2) command.units.push_back(row.id);
  }
  if (Submit(std::move(command))) Announce("Fleet withdrawing: ships jump as soon as they can");
}

// Works out what the doctrine cards and POWER segments show. A selected group reports its own
// doctrine with both masks empty, so nothing appears as mixed. For loose units the first one
// supplies the values and the others are compared with it; a setting that differs only gets its
// mixed bit, and the value kept is still the first unit's. Callers therefore have to look at
// mixedMask before trusting a value.
EffectiveDoctrine CommandHud::ComputeEffectiveDoctrine() {
  EffectiveDoctrine result;
  const ScreenFrame& snapshot = screen->Snapshot();
  if (selection.groupId >= 0) {
    if (const GroupView* group = FindGroup(snapshot, selection.groupId)) {
      result.doctrine = {group->shipDoctrine, group->flightDoctrine};
      result.groupDoctrine = result.doctrine;
      result.hasGroup = true;
    }
    return result;
  }
  if (selection.unitIds.empty()) return result;
  const bool squadrons = selection.kind == 1;
  UnitDetails details;
  screen->Source().QueryUnit(details, selection.unitIds.front());
  result.doctrine = {details.shipDoctrine, details.flightDoctrine};
  result.overrideMask = details.overrideMask;
  for (size_t i = 1; i < selection.unitIds.size(); ++i) {
    screen->Source().QueryUnit(details, selection.unitIds[i]);
    // The override masks are joined, so a field counts as overridden if one unit overrides it:
    // 0b01 and 0b10 give 0b11.
    result.overrideMask |= details.overrideMask;
    const DoctrinePair other{details.shipDoctrine, details.flightDoctrine};
    // With power values 1, 1 and 3 the second unit changes nothing and the third sets the power
    // bit. Bits are only ever added, so a later unit that agrees cannot clear one.
    const auto compare = [&](uint8_t setting) {
      if (DoctrineSettingDiffers(setting, squadrons, result.doctrine, other)) {
        result.mixedMask |= DoctrineFieldMask(setting, squadrons);
      }
    };
    if (squadrons) {
      std::for_each(kSquadronCardSettings.begin(), kSquadronCardSettings.end(), compare);
    } else {
      std::for_each(kShipCardSettings.begin(), kShipCardSettings.end(), compare);
      // The order bar's POWER segments show the shared routing, so ships that disagree select none.
      compare(static_cast<uint8_t>(DoctrineSetting::kPower));
    }
  }
  // The group doctrine offered for comparison is that of the first unit's group, even when the
  // selected units belong to different groups. hasGroup tells whether one was found.
  if (const UnitFacts* first = UnitTable::Find(snapshot.units, selection.unitIds.front())) {
    if (const GroupView* group = FindGroup(snapshot, first->group)) {
      result.groupDoctrine = {group->shipDoctrine, group->flightDoctrine};
      result.hasGroup = true;
    }
  }
  return result;
}

}  // namespace qor::battle_ui
