/*
 * Guards picture choice, list filling, text layout and victory evaluation with fixed inputs and
 * expected results. The picture and label checks need no running game, while the others take the
 * application, a template bitmap or the restore list from the run. The status row check measures,
 * lays out and draws the same page on one memory DC, so the three results can be compared. The
 * victory check writes directly into live game objects; it therefore saves their words and
 * registers the write-back before its first change.
 */
#include "smoke/ui/battle_ui_regressions.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/qorvessan_application.h"
#include "core/base/notify_context.h"
#include "core/base/object_key.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "data/rules/victory.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/text_draw.h"
#include "smoke/ui/force_list_fixture.h"
#include "smoke/ui/native_ui_smoke.h"
#include "smoke/ui/object_words.h"
#include "smoke/ui/smoke_check.h"
#include "ui/dialogs/battle_window.h"
#include "ui/map/object_status_pages.h"
#include "ui/map/object_status_window.h"
#include "ui/player/battle_notices.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/toolkit/qor_tab_control.h"
#include "world/character.h"
#include "world/system.h"

namespace qor::smoke {

namespace {

constexpr const char* kBattleUiFailure = "Native UI smoke: battle UI regression";
constexpr std::string_view kLabelPrefix = "Native UI smoke: ship status label layout regression: ";

void Require(bool condition) { RequireWholeText(condition, kBattleUiFailure); }

void RequireLabel(bool condition, std::string_view label) { RequireCheck(condition, kLabelPrefix, label); }

// ---- force tabs ----

constexpr int32_t kForceTabsTransparentIndex = 127;

const ForceListSpec& BattleForceSpec() {
  static const ForceListSpec spec{dialogs::kBattleForceList,  100, 40, 10, 10, dialogs::kBattlePageTabs,
                                  {dialogs::kAlliancePage, dialogs::kEmpirePage}};
  return spec;
}

// ---- text label ----

constexpr int32_t kLabelLeft = 13;
// Left and top are both nonzero and differ from each other, so an origin that falls back to 0 or
// has its parts swapped is caught.
constexpr int32_t kLabelTop = 40;
constexpr int32_t kResetFont = 10;
// A library slot and a string number that do not exist.
constexpr TextRef kMissingTextRef = 0x7FFF7FFF;

// Only the left and top edges must match exactly. The right and bottom edges just may not lie
// before them, so a label without text may shrink to zero size.
void RequireOrigin(const ui::TextLabel& label, std::string_view check) {
  const ui::RECT& rect = label.Rect();
  RequireLabel(rect.left == kLabelLeft && rect.right >= kLabelLeft && rect.top == kLabelTop &&
                   rect.bottom >= kLabelTop,
               check);
}

// ---- status rows ----

struct StatusRowText {
  const char* label;
  const char* value;
};
// Covers each mix of filled and empty label and value: both, label only, value only and neither.
// The row constants below are indexes into this table and must change with its order.
constexpr StatusRowText kStatusRows[] = {
    {"Hull", "120"},
    {"Shields", ""},
    {"", "This longer value should wrap across more than one line in the status panel."},
    {"", ""},
    {"Hyperdrive", "Online"},
    {"Crew", ""},
    {"Capacity", "This second deliberately long value should wrap too."},
};
constexpr int32_t kBlankRow = 3;
constexpr int32_t kWrappedRow = 2;
constexpr int32_t kBlankRowHeight = 10;
constexpr int32_t kStatusCanvasWidth = 207;

// Goes through StorageRow and the stride because the rows in memory need not lie in screen order
// or be exactly as wide as the picture. Only the first `width` bytes of a row are read, one
// palette index per pixel, so padding cannot count as drawing.
bool AnyPixelBut(const ui::DibBitmap& canvas, int32_t width, int32_t height, uint8_t index) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row =
        canvas.Pixels() + static_cast<size_t>(canvas.StorageRow(y)) * static_cast<size_t>(canvas.RowStride());
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] != index) return true;
    }
  }
  return false;
}

// ---- victory conditions ----

constexpr int32_t kSide2Won = VictoryBits::Side2Won;
constexpr int32_t kSide1Won = VictoryBits::Side1Won;
// The order matters: the first two are the side-1 leaders whose capture completes the mode 0
// victory in CheckVictoryConditions.
constexpr ObjectKey kLeaders[4] = {kTarvoKey, kMajorChar30Key, kMajorChar35Key, kMajorChar34Key};

// The words the fixture writes straight into the masters that decide the victory, and the root's context
// of the last change of its victory word.
struct VictoryFixture {
  // Pointers to the game's own objects, not owned here. All of them must be set before Save or
  // WriteBack, which use them without a check.
  GameRoot* root = nullptr;
  GameObj* headquarters = nullptr;
  System* capital = nullptr;
  Character* leaders[4] = {};

  GameSettings settings;
  int32_t victory_word = 0;
  NotifyContext context;
  uint32_t headquarters_state = 0;
  uint32_t capital_state = 0;
  int32_t capital_side = 0;
  uint32_t leader_flags[4] = {};

  // Must run before the first change, since WriteBack returns to whatever was read here.
  void Save() {
    settings = root->GetSettings();
    victory_word = root->GetVictoryWord();
    context = root->GetVictoryContext();
    headquarters_state = StateWord(*headquarters);
    capital_state = StateWord(*capital);
    capital_side = capital->GetControlKind();
    for (size_t i = 0; i < 4; ++i) leader_flags[i] = CharacterFlagWord(*leaders[i]);
  }
  void WriteBack() const {
    root->CopySettingsIn(settings);
    root->SetVictoryWord(victory_word);
    // Written after the victory word, so anything that setting the word leaves in the context is
    // replaced by the saved one.
    root->GetVictoryContext() = context;
    StateWord(*headquarters) = headquarters_state;
    StateWord(*capital) = capital_state;
    PutControlKind(*capital, capital_side);
    for (size_t i = 0; i < 4; ++i) CharacterFlagWord(*leaders[i]) = leader_flags[i];
  }

  // Copies the whole settings and changes one field, so the other settings stay as the game had
  // them.
  void SetMode(int32_t mode) {
    GameSettings changed = root->GetSettings();
    changed.victory_mode = mode;
    root->CopySettingsIn(changed);
  }
  void SetHeadquartersDestroyed(bool on) { PutBits(StateWord(*headquarters), GameObjStateFlags::Destroyed, on); }
  // The word that the evaluation, which must succeed, leaves.
  int32_t Evaluate() const {
    Require(EvaluateVictoryConditions(NotifyContext{}) != 0);
    return root->GetVictoryWord();
  }
};

}  // namespace

// In these cases the side does not alter the picture. With `first` and `second` both 0 it is
// 11619. When `second` is a side other than `first`, it is 10756 + `second`, so 1 and 2 give
// 10758; otherwise it is 10758 + `first`, so 2 and 0 give 10760.
void CheckBattleOutcomePictureIds() {
  struct Case {
    int32_t side, first, second;
    uint16_t id;
  };
  static constexpr Case kCases[] = {
      {1, 0, 0, 11619}, {2, 0, 0, 11619}, {1, 0, 1, 10757}, {2, 0, 2, 10758}, {1, 1, 2, 10758}, {1, 1, 1, 10759},
      {2, 2, 1, 10757}, {2, 2, 2, 10760}, {1, 2, 2, 10760}, {2, 1, 1, 10759}, {1, 2, 0, 10760}, {2, 1, 0, 10759},
  };
  for (const Case& c : kCases) Require(dialogs::BattleOutcomePictureId(c.side, c.first, c.second) == c.id);
}

void CheckBattleForceTabs(UiSmokeRun& run) {
  // Declared before the dialog, so it is destroyed after the window that was given its address.
  player::Notice1 record;
  ForceListDialog<dialogs::BattleWindow> dialog(
      std::make_unique<dialogs::BattleWindow>(run.Application().Module(), nullptr, dialogs::kBattleWindowId, &record),
      run.StrategyTemplate(), BattleForceSpec());
  ui::QorDragList& list = *dialog.Controls().List();
  for (const int32_t button : {dialogs::kAlliancePage, dialogs::kEmpirePage}) {
    dialog.Controls().Tabs()->SelectTab(button, false);
    for (const int32_t tab :
         {dialogs::kShipsKind, dialogs::kSquadronsKind, dialogs::kTroopsKind, dialogs::kCharactersKind}) {
      // Set again before each fill, so the check at the end of the pass shows whether this very
      // fill changed it.
      list.SetFillIndex(kForceTabsTransparentIndex);
      dialog->FillForceList(tab, 1);
      const ui::QorListItemList& items = dialog->Items();
      // Even a default record yields rows: three for characters and two for each other kind, none
      // of them with a normal bitmap.
      Require(items.Count() == (tab == dialogs::kCharactersKind ? 3u : 2u));
      for (const ui::QorListItem* item : items.AllItems()) Require(item->NormalBitmap() == nullptr);
      Require(list.FillIndex() == kForceTabsTransparentIndex);
    }
  }
}

// The label starts at 0,0 and is then moved, so keeping the origin differs visibly from resetting
// it. Each way of losing or restyling the text is followed by the same origin check.
void CheckTextLabelOrigin() {
  ui::TextLabel label("existing text", 0, 0, 0, 0, minwin::DT_WORDBREAK, 0);
  label.MoveTo(kLabelLeft, kLabelTop);
  label.SetText("");
  RequireOrigin(label, "empty string clear preserves nonzero origin");
  label.SetText(nullptr);
  RequireOrigin(label, "nullptr clear preserves nonzero origin");
  label.SetText("font reset");
  // Moved again so that the font check starts from the known origin, whatever the new text did to
  // the rectangle.
  label.MoveTo(kLabelLeft, kLabelTop);
  label.SetFont(kResetFont);
  RequireOrigin(label, "font reset preserves nonzero origin");
  label.SetTextRef(kMissingTextRef);
  RequireOrigin(label, "resource clear preserves nonzero origin");
  RequireLabel(label.Text() == nullptr || label.Text()[0] == '\0', "missing resource resolves to empty text");
}

void CheckStatusRows(UiSmokeRun& run) {
  map::StatusPage page;
  int32_t row = 0;
  for (const StatusRowText& text : kStatusRows) page.Add(row++, text.label, text.value);
  const ui::HDC dc = minwin::CreateCompatibleDC(0);
  RequireLabel(dc != 0, "compatible DC created");
  // Deletes the DC on every way out, including a failed check that throws.
  struct DcHolder {
    ui::HDC dc;
    ~DcHolder() { minwin::DeleteDC(dc); }
  } holder{dc};
  const int32_t total = map::ObjectStatusWindow::MeasureDetailRows(page, dc);
  RequireLabel(total >= 1, "total layout height is positive");
  const std::vector<map::DetailRowPlace> places = map::ObjectStatusWindow::LayOutDetailRows(page, dc);
  // Gives 0 for a row that was not laid out instead of reading past the end.
  const auto top = [&places](int32_t r) {
    return static_cast<size_t>(r) < places.size() ? places[static_cast<size_t>(r)].label.Rect().top : 0;
  };
  // Starts below 0 so that a first row at the very top still counts as increasing.
  int32_t previous_top = -1;
  int32_t wrapped_height = 0;
  int32_t single_height = 0;
  const int32_t rows = static_cast<int32_t>(std::size(kStatusRows));
  for (int32_t r = 0; r < rows; ++r) {
    RequireLabel(page.Labels().FindById(r) != nullptr && page.Values().FindById(r) != nullptr &&
                     static_cast<size_t>(r) < places.size(),
                 "matching label and value rows exist");
    const map::DetailRowPlace& place = places[static_cast<size_t>(r)];
    RequireLabel(place.label.Rect().top > previous_top, "label row positions increase");
    RequireLabel(place.value.Rect().top >= place.label.Rect().top, "value row is aligned within its label row");
    // The row after the blank one is laid out too: its top ends the blank row.
    if (r + 1 < rows && static_cast<size_t>(r + 1) < places.size()) {
      // A row's height is the distance to the next row's top: with row 3 at 60, row 4 must start
      // at 70.
      if (r == kBlankRow) {
        RequireLabel(top(r + 1) - top(r) == kBlankRowHeight, "fully blank status row receives minimum line height");
      }
      if (r == kWrappedRow) wrapped_height = top(r + 1) - top(r);
      if (r == 0) single_height = top(r + 1) - top(r);
    }
    previous_top = place.label.Rect().top;
  }
  // Strictly less, so the measured total must leave room below the top of the last row.
  RequireLabel(previous_top < total, "total height includes all status rows");
  // The first row, with its short texts, is the measure of a single line.
  RequireLabel(single_height < wrapped_height, "long value wraps to multiple lines");

  std::unique_ptr<ui::DibBitmap> canvas =
      ui::DibBitmap::ConstructDibSectionLike(kStatusCanvasWidth, total, run.StrategyTemplate(), dc);
  RequireLabel(canvas != nullptr && canvas->IsLoaded() && canvas->Pixels() != nullptr &&
                   canvas->DibSectionHandle() != 0,
               "DIB section canvas created");
  // A uniform background of index 0 makes any other index in the canvas proof that something was
  // drawn.
  ui::DibBitmap::FillRect(canvas.get(), 0, 0, kStatusCanvasWidth, total, 0);
  // The new memory DC holds only a one-pixel bitmap, so the canvas must be selected before
  // drawing. The old bitmap goes back afterwards because the canvas is destroyed before the DC,
  // and GDI does not delete a bitmap that is still selected.
  const minwin::HGDIOBJ previous = minwin::SelectObject(dc, canvas->DibSectionHandle());
  map::ObjectStatusWindow::DrawDetailRows(page, dc);
  minwin::SelectObject(dc, previous);
  RequireLabel(AnyPixelBut(*canvas, kStatusCanvasWidth, total, 0), "status labels render into the canvas");
}

void CheckVictoryConditions(UiSmokeRun& run) {
  // Shared with the restore callback, which runs after this function's own reference is gone.
  auto fixture = std::make_shared<VictoryFixture>();
  VictoryFixture& f = *fixture;
  f.root = GetGameRoot();
  f.headquarters = FirstAllFacility<GameObj>();
  f.capital = FindSystem(kCapitalSystemKey);
  bool found = f.root != nullptr && f.headquarters != nullptr && f.capital != nullptr;
  for (size_t i = 0; i < 4; ++i) {
    f.leaders[i] = FindCharacter(kLeaders[i]);
    found = found && f.leaders[i] != nullptr;
  }
  // Checked once for all lookups, and before Save, which reads through every pointer.
  Require(found);
  f.Save();
  run.Restore([fixture] { fixture->WriteBack(); });

  // A neutral start: no victory bits, headquarters and capital intact, the capital's control kind
  // 0 and no leader captured. The first evaluation must then leave side 2's bit clear, so the lost
  // headquarters alone accounts for it in the second.
  f.root->SetVictoryWord(0);
  f.SetHeadquartersDestroyed(false);
  PutBits(StateWord(*f.capital), GameObjStateFlags::Destroyed, false);
  PutControlKind(*f.capital, 0);
  for (Character* leader : f.leaders) PutBits(CharacterFlagWord(*leader), CharacterFlags::Captured, false);
  f.SetMode(1);
  Require((f.Evaluate() & kSide2Won) == 0);
  f.SetHeadquartersDestroyed(true);
  Require((f.Evaluate() & kSide2Won) != 0);

  f.SetHeadquartersDestroyed(false);
  PutControlKind(*f.capital, 1);
  // Cleared because the evaluation before left side 2's bit in the word, and the next check
  // requires that bit to be off.
  f.root->SetVictoryWord(0);
  const int32_t held = f.Evaluate();
  Require((held & kSide1Won) != 0 && (held & kSide2Won) == 0);

  // Mode 0: the lost headquarters alone no longer decides; the two side-1 leaders' capture completes it.
  f.SetMode(0);
  // Takes back the control kind that gave side 1 its victory, so only the headquarters and the
  // leaders are in play here.
  PutControlKind(*f.capital, 0);
  f.SetHeadquartersDestroyed(true);
  f.root->SetVictoryWord(0);
  Require((f.Evaluate() & kSide2Won) == 0);
  for (size_t i = 0; i < 2; ++i) PutBits(CharacterFlagWord(*f.leaders[i]), CharacterFlags::Captured, true);
  Require((f.Evaluate() & kSide2Won) != 0);
}

void RunBattleUiRegressions(UiSmokeRun& run) {
  CheckBattleOutcomePictureIds();
  CheckBattleForceTabs(run);
  CheckTextLabelOrigin();
  CheckStatusRows(run);
  CheckVictoryConditions(run);
}

}  // namespace qor::smoke
