/*
 * Checks that a travelling character's row in the mission panel carries its arrival day and loses
 * it on arrival. RunMissionPanelSmoke finds a character on a mission, gives it a fixed name and
 * made-up travel words, and then opens the panel, so the opening text is already built from them.
 * It next changes the day and finally clears the travel flag, each time telling the panel by hand
 * and reading the row again. The travel words and the name are recorded in the run before the
 * first write.
 */
#include "smoke/ui/mission_panel_smoke.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "app/qorvessan_application.h"
#include "core/objects/child_iterator.h"
#include "core/objects/typed_lookup.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_paint.h"
#include "smoke/review/screen_capture.h"
#include "smoke/ui/character_transit_review.h"
#include "smoke/ui/object_words.h"
#include "smoke/ui/owned_window.h"
#include "smoke/ui/review_env.h"
#include "smoke/ui/screen_ppm.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/system_missions_window.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/role.h"

namespace qor::smoke {

namespace {

constexpr int32_t kPanelId = 0xFFF2;
constexpr int32_t kPanelX = 20;
constexpr int32_t kPanelY = 20;
constexpr int32_t kOpeningEta = 80641;
// It must differ from the opening day, or a panel that ignored the change would still pass.
constexpr int32_t kChangedEta = 80645;
// 14 characters: the panel's caption is then the same whatever the campaign calls the character.
constexpr const char* kFixedName = "Tavin Orsk-Vel";
// 19 characters: a seven-letter name and the longest estimate the group shows.
constexpr const char* kSampleCaption = "Marisol (ETA 80641)";
// The caption's own margins leave the row's width less these pixels to the text.
constexpr int32_t kCaptionMargin = 4;
constexpr const char* kMissingRow = "character appears in mission panel";

// The text the panel is expected to show: "Marisol" and 80641 give "Marisol (ETA 80641)".
std::string WithEta(const std::string& name, int32_t day) { return name + " (ETA " + std::to_string(day) + ")"; }

// A hidden mission is refused because the panel check needs a row that shows. Leader types are
// refused just for the transit review.
bool QualifiesAsMissionCharacter(const Role& role, int32_t side, bool transit_review) {
  return role.GetControlKind() == side && role.GetMissionKey().IsValid() && role.GetOnHiddenMission() == 0 &&
         !(transit_review && IsLeaderType(role));
}

// Finds the row by the instance part of the character's key and throws when it is absent. Callers
// ask again after every change instead of keeping the reference, as a refresh may replace the
// rows.
const ui::ObjectListItem& CharacterRow(map::SystemMissionsWindow& panel, const Role& character) {
  const auto* row = dynamic_cast<const ui::ObjectListItem*>(
      panel.ParticipantItems().FindById(static_cast<int32_t>(character.GetKey().GetInstance())));
  RequireSmokeCheck(row != nullptr, kMissingRow);
  return *row;
}

// The text of the caption laid out under the portrait must end within the row's width and its foot.
bool FitsBelowPortrait(ui::QorDragList& list, const ui::ObjectListItem& row, const std::string& text) {
  const ui::HDC dc = minwin::GetDC(list.Handle());
  // The row's own font has to be selected before measuring, since the size of the text depends on
  // it.
  list.SetFont(row.font_slot);
  list.SelectOwnFont(dc);
  const int32_t width = list.CellWidth() - kCaptionMargin;
  ui::RECT rect{0, 0, width, 0};
  // DT_CALCRECT measures without drawing. With DT_WORDBREAK the text wraps at the given width and
  // the rectangle grows downward, but a single word wider than the row pushes the right edge out.
  // That is why both edges are tested: a 64 pixel cell leaves 60, and a 70 pixel word fails.
  minwin::DrawTextA(dc, text.c_str(), -1, &rect, minwin::DT_CALCRECT | minwin::DT_WORDBREAK);
  list.RestoreFont(dc);
  minwin::ReleaseDC(list.Handle(), dc);
  return rect.right <= width && rect.bottom + row.caption_offset_y <= list.CellHeight();
}

// Paints the panel and its participant list at once, so that the capture that follows does not
// show the earlier caption.
void RepaintForCapture(map::SystemMissionsWindow& panel) {
  for (const ui::HWND window : {panel.Handle(), panel.ParticipantList()->Handle()}) {
    minwin::InvalidateRect(window, nullptr, 1);
    minwin::UpdateWindow(window);
  }
}

}  // namespace

// The parent of the role returned is the system whose child list it was found in, and that
// system's panel is the one to open.
Role* FindMissionCharacter(int32_t side, bool transit_review) {
  for (GameObj* system = SideFirstInTypeRange(side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (QualifiesAsMissionCharacter(*role, side, transit_review)) return role;
    }
  }
  return nullptr;
}

void WriteMissionEtaImage(const MissionEtaImageContext& context, const std::string& suffix) {
  const char* image = ReviewVariable("QOR_MISSION_ETA_IMAGE");
  if (image == nullptr) return;
  map::SystemMissionsWindow& panel = *context.panel;
  minwin::ShowWindow(panel.Handle(), minwin::SW_SHOW);
  minwin::UpdateWindow(context.galaxy->Handle());
  minwin::UpdateWindow(panel.Handle());
  for (ui::QorWindow* part : {static_cast<ui::QorWindow*>(panel.MissionList()),
                              static_cast<ui::QorWindow*>(panel.TabStrip()),
                              static_cast<ui::QorWindow*>(panel.ParticipantList())}) {
    // The participant list and the other parts may be absent, so each is tested before its handle
    // is used.
    if (part != nullptr) minwin::UpdateWindow(part->Handle());
  }
  // The suffix is appended to the whole value: "shot.ppm" with ".arrived.ppm" gives
  // "shot.ppm.arrived.ppm", so the second picture does not overwrite the first.
  WriteScreenPpm(std::string(image) + suffix, "mission ETA screenshot written");
}

void RunMissionPanelSmoke(UiSmokeRun& run) {
  const char* review = ReviewVariable("QOR_CHARACTER_TRANSIT_REVIEW_DIR");
  Role* found = FindMissionCharacter(run.Side(), review != nullptr);
  RequireSmokeCheck(found != nullptr, "mission character available for ETA check");
  Role& character = *found;
  GameObj* system = character.GetParent();
  RequireSmokeCheck(system != nullptr, "mission character available for ETA check");
  const TravelWords saved_travel = TravelWords::Of(character);
  // The panel lists the side's copy by its name: that copy alone is named for the group, and the own name
  // it had (none, perhaps) goes back in place.
  auto saved_name = std::make_shared<std::unique_ptr<std::string>>(
      character.ExchangeOwnName(std::make_unique<std::string>(kFixedName)));
  // The old name sits in a shared pointer because std::function needs a callable that can be
  // copied, which a captured unique_ptr would prevent.
  run.Restore([&character, saved_travel, saved_name] {
    saved_travel.WriteInto(character);
    character.ExchangeOwnName(std::move(*saved_name));
  });

  // The destination is the system the character is already in, so it counts as travelling while it
  // stays a child of the system whose panel is opened.
  DestinationWord(character) = system->GetKey();
  PutBits(StateWord(character), GameObjStateFlags::Enroute, true);
  PutEta(character, kOpeningEta);

  OwnedWindow<map::SystemMissionsWindow> owned(std::make_unique<map::SystemMissionsWindow>(
      run.Application().Module(), kPanelX, kPanelY, run.Galaxy(), kPanelId, system));
  RequireSmokeCheck(owned->Create(false), "mission panel created for ETA check");
  map::SystemMissionsWindow& panel = *owned;
  auto* mission = dynamic_cast<ui::ObjectListItem*>(
      panel.MissionItems().FindById(static_cast<int32_t>(character.GetMissionKey().GetInstance())));
  RequireSmokeCheck(mission != nullptr, "character mission appears in mission panel");
  // A decoy and a team member are listed on different tabs; on the wrong one the row would not be
  // found.
  const int32_t tab = character.GetDecoy() != 0 ? map::kDecoyTab : map::kTeamTab;
  panel.SelectMission(mission);
  panel.SelectCharacterTab(tab);
  RequireSmokeCheck(panel.ParticipantList() != nullptr, kMissingRow);
  ui::QorDragList& characters = *panel.ParticipantList();

  const std::string name = character.GetNameRef();
  RequireSmokeCheck(CharacterRow(panel, character).name == WithEta(name, kOpeningEta),
                    "mission panel shows travel ETA on opening");
  const std::string caption = CharacterRow(panel, character).name;
  // Two captions are measured: the fixed name with its estimate, 26 characters, and the 19
  // character sample.
  const bool fits = FitsBelowPortrait(characters, CharacterRow(panel, character), caption) &&
                    FitsBelowPortrait(characters, CharacterRow(panel, character), kSampleCaption);
  RequireSmokeCheck(fits, "mission name and ETA fit below portrait within row");

  PutEta(character, kChangedEta);
  // PutEta writes the word directly, so the panel is told by calling its change handler, and the
  // tab is selected again before the row is read.
  panel.OnObjectChanged(character.GetKey(), &character);
  panel.SelectCharacterTab(tab);
  RequireSmokeCheck(CharacterRow(panel, character).name == WithEta(name, kChangedEta),
                    "mission panel updates changed travel ETA");
  const MissionEtaImageContext image{&panel, run.Galaxy()};
  std::filesystem::path folder;
  ScreenCapture capture;
  if (review != nullptr) {
    folder = ReviewFolder(review);
    std::filesystem::create_directories(folder);
    minwin::ShowWindow(panel.Handle(), minwin::SW_SHOW);
    RepaintForCapture(panel);
    capture.Write(folder / "character-transit-enroute.bmp");
  }
  WriteMissionEtaImage(image, "");

  // Just the flag is cleared and the day stays at 80645, so the estimate must vanish because the
  // character no longer travels, not because the day is gone.
  PutBits(StateWord(character), GameObjStateFlags::Enroute, false);
  panel.OnObjectChanged(character.GetKey(), &character);
  panel.SelectCharacterTab(tab);
  RequireSmokeCheck(CharacterRow(panel, character).name == name, "mission panel removes ETA on arrival");
  if (review != nullptr) {
    RepaintForCapture(panel);
    capture.Write(folder / "character-transit-stationary.bmp");
  }
  WriteMissionEtaImage(image, ".arrived.ppm");
  // On the passing path the panel is destroyed here, before the run writes back the character's
  // words and name.
  owned.Destroy();
}

}  // namespace qor::smoke
