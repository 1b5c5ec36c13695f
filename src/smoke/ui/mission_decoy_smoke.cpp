/*
 * Checks which characters a mission order gathers as decoys, then that an object dialog's
 * right-click menu starts targeting with them. CheckMissionWithDecoys picks two characters and two
 * systems, has the run record the characters' words, and makes both available at the first system.
 * CheckOrderSteps takes one order holding just the agent through sixteen numbered steps, changing
 * the candidate, the placements or the agent and collecting again each time. CheckContextMenu
 * comes last because it needs both characters back at the first system and available, which is how
 * the order steps leave them when they pass.
 */
#include "smoke/ui/mission_decoy_smoke.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/qorvessan_application.h"
#include "core/base/object_key_set.h"
#include "core/base/order_type_ids.h"
#include "core/objects/typed_lookup.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "sim/orders/mission_order.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/object_words.h"
#include "smoke/ui/owned_window.h"
#include "smoke/ui/review_env.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

constexpr int32_t kDialogId = 0xF301;
constexpr int32_t kMenuSlot = 7;
// Index of the word in the ordinary mission's menu resource from which the expected id of the
// decoy entry is worked out.
constexpr size_t kMenuPositionWord = 2;
constexpr const char* kDecoyLabel = "Msn w/ decoys";
constexpr const char* kFixtureLabel = "mission decoy smoke has two characters and two systems";

// An object dialog whose selection is the agent and the candidate and whose every point shows the agent.
class ContextMenuDialog : public map::CustomDialogBox {
 public:
  // The two keys are held by value, so the dialog reports the same selection and the same hit
  // however the characters' words change.
  ContextMenuDialog(ui::HMODULE module, map::GalaxyWindow* galaxy, ObjectKey agent, ObjectKey candidate)
      : CustomDialogBox(module, 12, 12, 100, 80, galaxy, kDialogId, nullptr), agent_(agent), candidate_(candidate) {}

  // Both characters are selected on purpose: the ordinary command must take the two as a team,
  // while the decoy command must take the agent alone and find the candidate by itself.
  void CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow*) override {
    keys.InsertValue(agent_, 0);
    keys.InsertValue(candidate_, 0);
  }
  ObjectKey ObjectKeyAt(int32_t, int32_t) override { return agent_; }

 private:
  ObjectKey agent_;
  ObjectKey candidate_;
};

// FindFixture leaves all four pointers null when it lacks a system or a character, so the caller
// tests them together and fails with one label.
struct Fixture {
  GameObj* a = nullptr;
  GameObj* b = nullptr;
  Character* agent = nullptr;
  Character* candidate = nullptr;
};

// The side's first two characters of its own control, and its first two systems; their masters.
Fixture FindFixture(int32_t side) {
  Fixture found;
  // Starting b at a makes the search below step on at least once, so the second system differs
  // from the first; with no system at all both stay null.
  GameObj* a = FirstSystemView(side);
  GameObj* b = a;
  while (b != nullptr && b == a) b = NextObjectInTypeRange(b, lookup_range::kSystem, 1);
  Character* characters[2] = {};
  int32_t count = 0;
  for (Character* view = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 0);
       view != nullptr && count < 2; view = NextObjectInTypeRange<Character>(view, lookup_range::kCharacter, 0)) {
    // A character seen by the side but controlled by another is passed over without being counted.
    // The view is exchanged for its master through its key, because the later writes must reach
    // the object the order reads.
    if (view->GetControlKind() == side) characters[count++] = FindCharacter(view->GetKey());
  }
  if (a == nullptr || b == nullptr || characters[0] == nullptr || characters[1] == nullptr) return found;
  found.a = FindGameObj(a->GetKey());
  found.b = FindGameObj(b->GetKey());
  found.agent = characters[0];
  found.candidate = characters[1];
  return found;
}

// A character at A of the side, existing and free for a mission.
void MakeAvailable(Character& character, GameObj& a, int32_t side) {
  // Every condition that the exclusion steps later break is first put in its accepted state here.
  // Without that, a character the campaign had left injured or on a mission would be refused for a
  // reason the step is not testing.
  character.SetParentLink(&a);
  PutControlKind(character, side);
  uint32_t& state = StateWord(character);
  PutBits(state, GameObjStateFlags::Usable | GameObjStateFlags::Created | GameObjStateFlags::Completed |
                     GameObjStateFlags::Existing,
          true);
  PutBits(state, GameObjStateFlags::Destroyed | GameObjStateFlags::Enroute, false);
  PutBits(RoleFlagWord(character), RoleFlags::MovingBetweenMissions | RoleFlags::OnMission, false);
  PutBits(CharacterFlagWord(character), CharacterFlags::Captured, false);
  PutInjury(character, 0);
  PutCommandKind(character, 0);
  // The mission key is cleared along with the OnMission flag, so no link to an earlier mission
  // stays behind while the flag says there is none.
  MissionKeyWord(character) = ObjectKey::Null();
}

bool Holds(const ObjectKeyValueSet& set, ObjectKey key) { return set.Find(key) != nullptr; }

void ExpectDecoyExcluded(MissionOrder& order, ObjectKey candidate, const char* label) {
  // The collection itself must still succeed. Otherwise an order that refused its agent and
  // gathered nobody would pass the absence check below without testing the candidate.
  RequireSmokeCheck(order.CollectCoLocated() != 0, "mission decoy helper remains available during eligibility checks");
  RequireSmokeCheck(!Holds(order.CoLocated(), candidate), label);
}

// One row of the exclusion table: the change to make and the label of the check that follows it.
// The function gets the fixture for a second place and the other side's number, which most rows
// ignore.
struct Exclusion {
  const char* label;
  void (*change)(Character& candidate, const Fixture& fixture, int32_t other_side);
};

// Steps 4 to 10: one field of the candidate at a time, undone before the next.
constexpr Exclusion kExclusions[] = {
    {"character on command duty is excluded from decoys",
     [](Character& c, const Fixture&, int32_t) { PutCommandKind(c, 1); }},
    {"injured character is excluded from decoys",
     [](Character& c, const Fixture&, int32_t) {
       PutInjury(c, 1);
       // MakeAvailable and the write-back after each row already leave the command kind at 0;
       // setting it again keeps the injury as the sole reason for refusal even if the rows are
       // reordered.
       PutCommandKind(c, 0);
     }},
    {"captured character is excluded from decoys",
     [](Character& c, const Fixture&, int32_t) { PutBits(CharacterFlagWord(c), CharacterFlags::Captured, true); }},
    {"transiting character is excluded from decoys",
     [](Character& c, const Fixture&, int32_t) { PutBits(StateWord(c), GameObjStateFlags::Enroute, true); }},
    {"character already on a mission is excluded from decoys",
     [](Character& c, const Fixture&, int32_t) { PutBits(RoleFlagWord(c), RoleFlags::OnMission, true); }},
    {"foreign-side character is excluded from decoys",
     [](Character& c, const Fixture&, int32_t other) { PutControlKind(c, other); }},
    {"character at another planet is excluded from decoys",
     [](Character& c, const Fixture& f, int32_t) { c.SetParentLink(f.b); }},
};

// Steps 11 to 15 move the two characters between ships, fleets and the planet to show that sharing
// a system is not enough: both must be in the same fleet, or both outside one. It expects both
// characters available at the first system and puts them back there at its end.
void CheckFleetPlacements(MissionOrder& order, const Fixture& f, const std::function<void(int32_t)>& before) {
  Character& agent = *f.agent;
  Character& candidate = *f.candidate;
  const ObjectKey key = candidate.GetKey();
  // Free-standing objects, known to no registry: the order meets them only as the characters' parents.
  const auto f1 = std::make_unique<Fleet>();
  const auto f2 = std::make_unique<Fleet>();
  const auto c1 = std::make_unique<CapitalShip>();
  const auto c2 = std::make_unique<CapitalShip>();
  c1->SetParentLink(f1.get());
  c2->SetParentLink(f1.get());
  f1->SetParentLink(f.a);
  f2->SetParentLink(f.a);
  // Agent and candidate get different ships of one fleet, so a comparison of direct parents would
  // fail and the fleet above them has to be compared.
  agent.SetParentLink(c1.get());
  candidate.SetParentLink(c2.get());
  before(11);
  RequireSmokeCheck(order.CollectCoLocated() != 0 && Holds(order.CoLocated(), key),
                    "characters on different ships of one fleet are included as decoys");
  // The fleet stands at this same system, so the candidate shares the system with the agent but
  // not the fleet.
  candidate.SetParentLink(f.a);
  before(12);
  ExpectDecoyExcluded(order, key, "planet characters are excluded from a fleet mission");
  candidate.SetParentLink(f2.get());
  before(13);
  ExpectDecoyExcluded(order, key, "characters in a different fleet at the same planet are excluded");
  candidate.SetParentLink(c2.get());
  // Only the fleet under way: its passengers, each still available, are refused for their place alone.
  PutBits(StateWord(*f1), GameObjStateFlags::Enroute, true);
  before(14);
  // The answer is kept and the fleet's flag cleared before the check, so the following step starts
  // from a stationary fleet.
  const bool refused = order.CollectCoLocated() == 0;
  PutBits(StateWord(*f1), GameObjStateFlags::Enroute, false);
  RequireSmokeCheck(refused, "characters in an en-route fleet cannot start the shortcut");
  // This is step 12 the other way round: the candidate is still aboard C2 while the agent now
  // stands at the planet.
  agent.SetParentLink(f.a);
  before(15);
  ExpectDecoyExcluded(order, key, "fleet characters are excluded from a planet mission");
  // Nobody is left aboard when the ships and fleets go, in the order C2, C1, F2, F1.
  candidate.SetParentLink(f.a);
}

// The same order object serves all the steps, so each CollectCoLocated call must replace what the
// call before it gathered. A candidate left over from step 2 would fail the first exclusion.
void CheckOrderSteps(MissionOrder& order, const Fixture& f, int32_t side,
                     const std::function<void(int32_t)>& before) {
  const ObjectKey agent = f.agent->GetKey();
  const ObjectKey candidate = f.candidate->GetKey();
  before(1);
  RequireSmokeCheck(order.CollectCoLocated() != 0, "mission decoy helper accepts an available character agent");
  before(2);
  RequireSmokeCheck(Holds(order.CoLocated(), candidate), "healthy same-system character is listed as a decoy");
  before(3);
  RequireSmokeCheck(!Holds(order.CoLocated(), agent) && order.Objects().Size() == 1,
                    "agent stays the only mission team member and is not its own decoy");
  // Side 1 gets 2 as its opponent and any other value gets 1, so the foreign-side row never writes
  // the candidate's own side.
  const int32_t other = side == 1 ? 2 : 1;
  // The seven rows use numbers 4 to 10 and the fleet steps go on from a literal 11. Adding or
  // removing a row means renumbering those and step 16 too.
  int32_t step = 4;
  for (const Exclusion& exclusion : kExclusions) {
    // The snapshot is taken anew for each row and written back after its check, so no refusal can
    // come from an earlier row's change. When a check throws, the write-back here is skipped and
    // the run's own record does the work.
    const CharacterWords found = CharacterWords::Of(*f.candidate);
    exclusion.change(*f.candidate, f, other);
    before(step++);
    ExpectDecoyExcluded(order, candidate, exclusion.label);
    found.WriteInto(*f.candidate);
  }
  CheckFleetPlacements(order, f, before);
  // The last step spoils the agent instead of the candidate, so here the whole collection must
  // fail, not just leave one character out. The injury is taken back before the check, since the
  // menu checks need a healthy agent.
  PutInjury(*f.agent, 1);
  before(16);
  const bool refused = order.CollectCoLocated() == 0;
  PutInjury(*f.agent, 0);
  RequireSmokeCheck(refused, "an unavailable clicked agent cannot start the shortcut");
}

ui::PopupMenuWindow* OpenMenu() { return ui::PopupMenus().open; }

// Gives null both when nothing is pending and when the pending order is of another kind, so one
// null test covers the two failures.
const MissionOrder* PendingMission(const map::GalaxyWindow& galaxy) {
  return dynamic_cast<const MissionOrder*>(galaxy.PendingOrder());
}

// Opens the real menu over a small dialog, inspects its decoy entry, then sends the two commands
// straight to the dialog and compares the orders left pending in the galaxy window. It needs a
// live galaxy window.
void CheckContextMenu(UiSmokeRun& run, const Fixture& f) {
  map::GalaxyWindow& galaxy = *run.Galaxy();
  const ObjectKey agent = f.agent->GetKey();
  const ObjectKey candidate = f.candidate->GetKey();
  OwnedWindow<ContextMenuDialog> owned(
      std::make_unique<ContextMenuDialog>(run.Application().Module(), &galaxy, agent, candidate));
  RequireSmokeCheck(owned->Create(false), "decoy context-menu fixture created");
  ContextMenuDialog& dialog = *owned;
  // The point lies inside the 100 x 80 dialog, and ObjectKeyAt answers with the agent for whatever
  // point is asked.
  dialog.OnRightClick(8, 8, &dialog);
  // A failed check leaves by throwing: the menu it opened must not outlive the game it was opened over.
  struct MenuCloser {
    ~MenuCloser() { ui::ClosePopupMenu(); }
  } menu_closer;
  RequireSmokeCheck(dialog.ContextKey() == agent, "context menu remembers only the character under the click");
  ui::MenuItem* entry = OpenMenu() != nullptr ? FindDecoyMenuEntry(*OpenMenu()) : nullptr;
  RequireSmokeCheck(entry != nullptr, "right-click menu contains the decoy mission entry");
  ui::MenuResourceWords mission{};
  // Both the module of the menu slot and the resource must be there; otherwise the words stay zero
  // and the comparison below would run against a made-up position.
  const bool record = ui::QorApp::ResourceModuleIfRunning(kMenuSlot) != nullptr &&
                      ui::ReadMenuResource(static_cast<uint16_t>(kMissionOrder), kMenuSlot, mission) == 0;
  // The decoy entry's id must be one more than the position word of the ordinary mission: if that
  // word were 6, the entry would need id 7.
  RequireSmokeCheck(record && entry->GetId() == static_cast<int32_t>(mission[kMenuPositionWord]) + 1,
                    "decoy mission entry is placed beside the ordinary mission entry");
  const char* label = entry->Label().Text();
  RequireSmokeCheck(label != nullptr && std::string(label) == kDecoyLabel, "decoy shortcut uses the requested label");
  if (const char* review = ReviewVariable("QOR_MISSION_DECOYS_REVIEW_DIR")) {
    const std::filesystem::path folder = ReviewFolder(review);
    std::filesystem::create_directories(folder);
    // The menu is invalidated and painted at once, because the capture reads the screen and would
    // otherwise show whatever was there before the pending paint.
    minwin::InvalidateRect(OpenMenu()->Handle(), nullptr, 1);
    minwin::UpdateWindow(OpenMenu()->Handle());
    WriteScreenCapture(folder / "menu.bmp");
  }
  // The menu is closed before the commands are sent; the closer above calls this once more when
  // the function ends.
  ui::ClosePopupMenu();

  // An order already pending here would make the checks below judge something the menu command did
  // not start.
  RequireSmokeCheck(galaxy.PendingOrder() == nullptr, "no targeting command is pending before menu dispatch");
  const int32_t saved_mode = galaxy.MouseMode();
  const ui::HCURSOR saved_cursor = galaxy.CurrentCursor();
  dialog.OnMenuCommand(map::kDecoyMissionCommand, 0, 0);
  const MissionOrder* decoys = PendingMission(galaxy);
  // Three things are told apart: the agent is the whole team, the candidate is not in the team,
  // and the candidate is among the co-located decoys.
  RequireSmokeCheck(decoys != nullptr && decoys->Objects().Size() == 1 && Holds(decoys->Objects(), agent) &&
                        !Holds(decoys->Objects(), candidate) && Holds(decoys->CoLocated(), candidate),
                    "decoy menu dispatch starts targeting with the clicked agent and its decoy");
  // The first order is dropped so that the next lookup can only find what the ordinary command
  // started; the decoys pointer must not be used after this.
  galaxy.DropPendingOrder();
  dialog.OnMenuCommand(kMissionOrder, 0, 0);
  const MissionOrder* team = PendingMission(galaxy);
  RequireSmokeCheck(team != nullptr && team->Objects().Size() == 2 && team->CoLocated().Empty(),
                    "ordinary mission command keeps the selected team and starts without decoys");
  galaxy.DropPendingOrder();
  // Starting to target changes the mouse mode and the cursor, and dropping the order is not relied
  // on to undo that. Mouse capture is released only when the galaxy window is the one holding it.
  galaxy.SetMouseMode(saved_mode);
  galaxy.SetCurrentCursor(saved_cursor);
  if (minwin::GetCapture() == galaxy.Handle()) minwin::ReleaseCapture();
}

}  // namespace

ui::MenuItem* FindDecoyMenuEntry(const ui::MenuWindowBase& menu) {
  for (const auto& [id, node] : menu.Entries().GetItems()) {
    auto* entry = dynamic_cast<ui::MenuItem*>(node.get());
    if (entry == nullptr) continue;
    // The entry's own command is tested before its cascade is entered, and a cascade without a
    // match lets the search go on with the next entry.
    if (entry->Command() == map::kDecoyMissionCommand) return entry;
    if (entry->Submenu() != nullptr) {
      if (ui::MenuItem* found = FindDecoyMenuEntry(*entry->Submenu())) return found;
    }
  }
  return nullptr;
}

void CheckMissionWithDecoys(UiSmokeRun& run, const std::function<void(int32_t step)>& before_check) {
  const int32_t side = run.Side();
  const Fixture f = FindFixture(side);
  RequireSmokeCheck(f.agent != nullptr && f.candidate != nullptr && f.a != nullptr && f.b != nullptr, kFixtureLabel);
  // Registered agent first, so the candidate's record is written back first.
  for (Character* character : {f.agent, f.candidate}) {
    // The words are copied into the record before MakeAvailable touches them, so the campaign's
    // own values come back whether the group passes or throws.
    const CharacterWords found = CharacterWords::Of(*character);
    run.Restore([character, found] { found.WriteInto(*character); });
  }
  MakeAvailable(*f.agent, *f.a, side);
  MakeAvailable(*f.candidate, *f.a, side);

  // The order is given the agent alone, so a candidate found later in CoLocated can only have been
  // gathered by the order itself.
  ObjectKeyValueSet alone;
  alone.InsertValue(f.agent->GetKey(), 0);
  const auto order = std::make_unique<MissionOrder240>();
  order->SetSide(side);
  order->CopyObjects(alone);
  // Calling an empty std::function throws, so a missing callback is replaced by one that does
  // nothing and the steps can call it without testing.
  const std::function<void(int32_t)> before = before_check != nullptr ? before_check : [](int32_t) {};
  CheckOrderSteps(*order, f, side, before);
  CheckContextMenu(run, f);
}

}  // namespace qor::smoke
