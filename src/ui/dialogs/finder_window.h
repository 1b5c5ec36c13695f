// What the four finders of the strategic screen share (FinderWindow): the framed backgrounds with their
// titles, the close and go-to buttons, the type-ahead field, the caption over the list, the list itself,
// the keys (HandleFinderKey), the refill when a watched object changes, and the type-count rows of the
// personnel and troop finders (TypeCountEntry, CountUnitByType, DrawTypeCounts). Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "core/base/text_ref.h"
#include "minwin/gdi_object.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
}

namespace qor::ui {
class QorDragList;
class QorStringField;
class QorTabControl;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The finders' child ids on the galaxy window.
inline constexpr int32_t kSystemFinderId = 20;
inline constexpr int32_t kFleetFinderId = 21;
inline constexpr int32_t kTroopFinderId = 22;
inline constexpr int32_t kPersonnelFinderId = 23;
inline constexpr int32_t kFinderWidth = 470;
inline constexpr int32_t kFinderHeight = 330;

// Controls every finder has.
inline constexpr int32_t kFinderTabs = 100;
inline constexpr int32_t kFinderClose = 200;
inline constexpr int32_t kFinderGoTo = 201;
inline constexpr int32_t kFinderList = 202;
inline constexpr int32_t kFinderField = 203;

// One type of a type-count row.
inline constexpr uint16_t kCountedOne = 0x1;
inline constexpr uint16_t kCountedNotUsable = 0x4;
struct TypeCountEntry {
  uint16_t count = 0;
  uint16_t flags = 0;
  TypeKey type_key{};
};

// Counts the unit into the first entry of its type; a type not in the table is not counted.
void CountUnitByType(TypeCountEntry* table, int32_t n, const GameObj& unit);

// The finders' five solid brushes: side 1, side 2, grey, side 1 dark, side 2 dark.
using FinderBrushes = std::array<minwin::HBRUSH, 5>;
FinderBrushes CreateFinderBrushes();
void DeleteFinderBrushes(FinderBrushes& brushes);

// A row of 21 x 16 count boxes 28 apart from x0 at y 2; a count of 0 is the no-forces text in white without
// a box. `label` and `scratch` are the caller's work objects.
void DrawTypeCounts(const TypeCountEntry* table, int32_t n, ui::TextLabel& label, std::string& scratch, int32_t x0,
                    int32_t side, const FinderBrushes& brushes, ui::HDC dc);

// The places of the side's view, in key order, that hold units of the range for the chosen side: a system
// with an Existing unit of the range controlled by that side, then each of its Existing fleets of that side
// whose Existing capital ships carry an Existing unit of the range of either side.
void ForEachUnitPlace(int32_t viewing_side, TypeCodeRange range, int32_t chosen_side,
                      const std::function<void(GameObj&)>& visit);
// Counts into the table the side's Existing units of the range at the place: aboard the Existing capital
// ships of a fleet, else directly under it.
void CountUnitsAt(const GameObj& place, TypeCodeRange range, int32_t side, TypeCountEntry* table, int32_t n);

// The row of counts of the side's units of the range at the place, one box per record id of the record
// type, from x0.
void DrawUnitCounts(const FinderBrushes& brushes, const GameObj& place, TypeCodeRange range, uint32_t record_type,
                    const uint32_t* record_ids, int32_t n, int32_t x0, int32_t side, ui::HDC dc);

// Selects, with its command, the nearest shown tab after (or before) the selected one in id order; nothing
// at the end. With none selected, the first tab.
void SelectNeighbourTab(ui::QorTabControl& tabs, bool forward);

// The key handling of the finders (Tab, Escape, the arrows); other keys reach the owner's window procedure
// when `forward` is set.
void HandleFinderKey(ui::QorGameWindow& finder, ui::QorTabControl* tabs, ui::QorStringField* field,
                     ui::QorDragList* list, ui::WPARAM key, ui::LPARAM key_data, bool forward);

// Where a finder's parts go.
struct FinderButtonPlaces {
  int32_t close_x, close_y, go_to_x, go_to_y;
};

class FinderWindow : public map::CustomDialogBox {
 public:
  // At (0, 0) until created, when it centres itself over the galaxy map. A modal game window.
  FinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, map::GalaxyWindow* galaxy,
               int32_t window_id, int32_t list_id, int32_t field_id, bool forward_keys);
  ~FinderWindow() override;

  // Messages the finder does not handle pass over the object dialogs' handling: a press in the list
  // activates no dialog, and Enter in the field commits no rename.
  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The commands every finder shares: a tab of control 100 fills the list for it (then, but in the personnel
  // finder, the type-ahead matches again), 200 closes, 201 and the list's double click go to the selection,
  // a chosen row becomes the selected key and the field's text.
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void Paint(ui::HDC dc) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The watched objects' changes fill the list again.
  void OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) override;
  void OnObjectChanged(ObjectKey key, GameObj* object) override;

  ObjectKey SelectedKey() const { return selected_; }
  int32_t CurrentFilter() const { return filter_; }
  ui::QorStringField* SearchField() const { return field_; }
  ui::QorDragList* List() const { return list_; }
  ui::QorTabControl* Tabs() const { return tabs_; }
  const ui::TextLabel* Caption() const { return caption_.get(); }
  map::GalaxyWindow* Galaxy() const { return galaxy_; }
  int32_t LocalSide() const;

 protected:
  // Fills again for the current filter after a watched change; the fleet finder also forgets its key.
  virtual void Refill() {}
  // The list for a tab of control 100.
  virtual void FillForTab(int32_t tab) { (void)tab; }
  // After a tab change the fleet, system and troop finders match the search text again.
  virtual bool MatchesAfterTabChange() const { return true; }
  // Button 201, Enter in the field, and a double click (after the selected key took the row's).
  virtual void OnGoToButton() = 0;
  virtual void OnFieldEnter() = 0;
  virtual void OnRowActivated() = 0;
  // A chosen row: the field shows its text.
  virtual void OnRowChosen() { TakeListSelection(true); }
  // The type-ahead match of the field's text. While typing, an empty text or no match nulls the selected
  // key; after a tab change (`keep_on_miss`) a miss leaves the key the refill left.
  void MatchSearch(bool keep_on_miss = false);
  // The selected key from the list's selection; with `copy_text` the field takes the item's text.
  void TakeListSelection(bool copy_text);
  // The selection's key is the selected key; the field is told the text.
  void SetFieldText(const std::string& text);
  // Centres the finder over the galaxy map.
  void Centre();
  // The side's frame (10335 or 10336) with the background bitmap at (12, 13) and the right panel at (412,
  // 0), the title and subtitle drawn into it, registered under the id.
  void AddFramedBackground(int32_t id, uint16_t background, uint16_t panel, TextRef title, TextRef subtitle);
  // The close and go-to buttons (tooltips 6484 and 6483, click sound 608).
  void AddFinderButtons(const FinderButtonPlaces& side1, const FinderButtonPlaces& side2, bool go_to);
  ui::QorTabControl* AddTabControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
  // A tab of the control with its tooltip; `select` with the first.
  void AddFinderTab(ui::QorTabControl* tabs, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint16_t normal, uint16_t pressed, TextRef tooltip, bool sound);
  void CreateSearchField(int32_t height);
  void CreateCaption(int32_t y);
  void CreateList(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell_width, int32_t cell_height,
                  bool centred);
  // The caption shows the tooltip text of the tab control's selected tab.
  void CaptionFromTab(ui::QorTabControl* tabs);
  void MoveCaption(int32_t x, int32_t y);
  // The list over the shown background's piece under it.
  void CopyListBackground();
  // Closes after a completed go-to.
  void GoTo(ObjectKey key);
  // The key of the list item with the id.
  ObjectKey KeyOfItem(int32_t id) const;

  // Location rows: ids count from 1 with each fill; the row's picture is width x height filled with index 0,
  // painted by `paint` through the finder's row DC; the place is watched.
  void BeginRows();
  void AddLocationRow(ui::QorListItemList& list, const GameObj& place, int32_t width, int32_t height,
                      const std::function<void(ui::HDC)>& paint);
  void EndRows();

  void SetSelectedKey(ObjectKey key) { selected_ = key; }
  void SetCurrentFilter(int32_t filter) { filter_ = filter; }
  void SetTabs(ui::QorTabControl* tabs) { tabs_ = tabs; }
  int32_t ListId() const { return list_id_; }
  int32_t FieldId() const { return field_id_; }

 private:
  map::GalaxyWindow* galaxy_ = nullptr;
  ObjectKey selected_ = ObjectKey::Null();
  int32_t filter_ = 0;
  int32_t list_id_ = kFinderList;
  int32_t field_id_ = kFinderField;
  bool forward_keys_ = true;
  ui::QorStringField* field_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  ui::QorTabControl* tabs_ = nullptr;
  std::unique_ptr<ui::TextLabel> caption_;
  int32_t row_counter_ = 0;
  ui::HDC row_dc_ = 0;
};

}  // namespace qor::dialogs
