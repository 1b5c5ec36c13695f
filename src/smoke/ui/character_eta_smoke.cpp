/*
 * Follows one character through standing still, travelling, a changed arrival day and arrival, and
 * compares the text shown at each step. Changes are made on the master object, while the texts are
 * read from the side's own copy of it. The name text is checked first by itself, then the
 * personnel finder's row, which is refreshed through the galaxy window after each change. A
 * captured character without a parent is described last, on a row of its own outside the finder.
 */
#include "smoke/ui/character_eta_smoke.h"

#include <cstdint>
#include <memory>
#include <string>

#include "app/native_settings.h"
#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/character_transit_review.h"
#include "smoke/ui/smoke_check.h"
#include "ui/dialogs/finder_window.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/dialogs/personnel_finder_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/character.h"

namespace qor::smoke {

namespace {

constexpr const char* kMissingRow = "Native ETA smoke: missing character row";
constexpr int32_t kFirstEtaDay = 413;
constexpr int32_t kChangedEtaDay = 417;

// The exact text expected on screen: a character named X with day 413 gives "X (ETA 413)".
std::string WithEta(const std::string& name, int32_t day) { return name + " (ETA " + std::to_string(day) + ")"; }

// Walks the side's characters in order and passes over those not created or whose type belongs to
// the other side. Gives null when none is left.
Character* FirstCreatedCharacterOfSide(int32_t side) {
  for (Character* character = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 1);
       character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    if (character->GetCreated() != 0 && character->GetTypeSide() == side) return character;
  }
  return nullptr;
}

// The side's copy follows its master, where the changes are made.
void SetTravel(Character& master, bool enroute, int32_t day) {
  const NotifyContext ctx{};
  master.SetEnroute(enroute ? 1 : 0, ctx);
  // The day is used only for a departure; an arrival leaves the old ETA in the master, so the
  // display has to go by the en-route flag.
  if (enroute) master.SetETA(day, ctx);
}

// Never gives null: a missing row throws. The row belongs to the finder's list, so callers look it
// up again after each refresh instead of keeping the pointer.
const ui::ObjectListItem* FinderRow(dialogs::PersonnelFinderWindow& finder, ObjectKey key) {
  for (const ui::QorListItem* item : finder.Characters().AllItems()) {
    const auto* row = dynamic_cast<const ui::ObjectListItem*>(item);
    if (row != nullptr && row->key == key) return row;
  }
  throw std::runtime_error(kMissingRow);
}

}  // namespace

void RunCharacterEtaSmoke(UiSmokeRun& run) {
  Character* found = FirstCreatedCharacterOfSide(run.Side());
  RequireSmokeCheck(found != nullptr, "character available for ETA check");
  Character& character = *found;
  // The lookup by key gives the master of the side's copy found above.
  Character* master_found = FindCharacter(character.GetKey());
  RequireSmokeCheck(master_found != nullptr, "character available for ETA check");
  Character& master = *master_found;
  const int32_t saved_enroute = master.GetEnroute();
  const int32_t saved_eta = master.GetETA();
  const ObjectKey saved_destination = master.GetDestinationLocationAtDepartureKey();
  // Registered before the first change, so a check that fails later still gets the travel fields
  // written back.
  run.Restore([&master, saved_enroute, saved_eta, saved_destination] {
    const NotifyContext ctx{};
    master.SetEnroute(saved_enroute, ctx);
    master.SetETA(saved_eta, ctx);
    master.SetDestinationLocationAtDepartureKey(saved_destination, ctx);
  });

  const std::string name = character.GetNameRef();
  SetTravel(master, false, 0);
  RequireSmokeCheck(dialogs::DescribeFleet(character) == name, "stationary name has no ETA");
  ObjectKey location = ObjectKey::Null();
  RequireSmokeCheck(character.GetLocationKey(&location) != 0 && location.IsValid(), "character has travel owner");
  // Departing from where it is, its travel estimate is its arrival day alone.
  master.SetDestinationLocationAtDepartureKey(location, NotifyContext{});
  SetTravel(master, true, kFirstEtaDay);
  RequireSmokeCheck(dialogs::DescribeFleet(character) == WithEta(name, kFirstEtaDay),
                    "en-route name shows arrival day");
  app::OverrideEnhancements(false);
  // The result is kept and the enhancements are switched on again before it is checked, so a
  // failure here does not leave them off.
  const bool original_plain = dialogs::DescribeFleet(character) == name;
  app::OverrideEnhancements(true);
  RequireSmokeCheck(original_plain, "enhancements off shows the original name");
  // A second, different day shows that the text is built from the current value and not kept from
  // the first departure.
  SetTravel(master, true, kChangedEtaDay);
  RequireSmokeCheck(dialogs::DescribeFleet(character) == WithEta(name, kChangedEtaDay), "changed ETA updates display");
  SetTravel(master, false, 0);
  RequireSmokeCheck(dialogs::DescribeFleet(character) == name, "arrival removes ETA suffix");
  RequireSmokeCheck(character.GetNameRef() == name, "ETA display preserves original name");

  map::GalaxyWindow& galaxy = *run.Galaxy();
  galaxy.OpenPersonnelFinder();
  auto* finder = dynamic_cast<dialogs::PersonnelFinderWindow*>(galaxy.Children().Find(dialogs::kPersonnelFinderId));
  // Being a child window is not enough: the finder must also be listed among the open dialogs
  // before its rows are tested.
  RequireSmokeCheck(finder != nullptr && galaxy.OpenDialogIds().count(dialogs::kPersonnelFinderId) != 0,
                    "personnel finder receives updates");
  if (finder->Categories() != nullptr) finder->Categories()->SelectTab(dialogs::kCharactersCategory, true);
  const ObjectKey key = character.GetKey();
  SetTravel(master, true, kFirstEtaDay);
  galaxy.RefreshObject(key, &character);
  // The literal day must agree with kFirstEtaDay, set just above.
  RequireSmokeCheck(FinderRow(*finder, key)->name.find("(ETA 413)") != std::string::npos,
                    "personnel row updates on travel");
  SetTravel(master, false, 0);
  galaxy.RefreshObject(key, &character);
  RequireSmokeCheck(FinderRow(*finder, key)->name.find("(ETA ") == std::string::npos,
                    "personnel row removes ETA on arrival");

  RunCharacterTransitReview(OrdinaryCharactersOfSide(run.Side()));

  // A captured character whose parent is gone: the row must still say who it is.
  const int32_t saved_captured = master.GetCaptured();
  // These two changes are not part of the restore callback, so the old values are kept here and
  // put back by hand.
  GameObj* saved_parent = character.GetParent();
  master.SetCaptured(1, NotifyContext{});
  // The parent is cut on the side's copy, whereas the captured flag is set on the master.
  character.SetParentLink(nullptr);
  std::unique_ptr<ui::ObjectListItem> row = ui::ObjectListItem::ConstructFromKey(key);
  // Starts hidden, so the check on `visible` proves that DescribePersonnel itself showed the row.
  row->visible = 0;
  dialogs::DescribePersonnel(character, *row);
  // Both values go back before the check, so its failure does not leave the character captured or
  // without a parent.
  character.SetParentLink(saved_parent);
  master.SetCaptured(saved_captured, NotifyContext{});
  RequireSmokeCheck(row->visible != 0 && row->name.find("Captured - location unknown") != std::string::npos,
                    "captured character without a visible location remains identifiable");
  galaxy.UnregisterDialog(dialogs::kPersonnelFinderId);
  galaxy.CloseChild(dialogs::kPersonnelFinderId);
}

}  // namespace qor::smoke

