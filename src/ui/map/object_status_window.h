// The galaxy screen's status panel for one game object (ObjectStatusWindow): its large picture, title and
// one-line description over a scrolling page of label and value rows; for the game root a tally of the
// side's forces by type, and without an object the side's victory conditions. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/base/object_key.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item_list.h"

namespace qor {
class GameObj;
}

namespace qor::ui {
class QorDragList;
}

namespace qor::map {

class GalaxyWindow;
class StatusPage;

// The window id and the notice code it opens for.
inline constexpr int32_t kObjectStatusWindowId = 26;

// Control ids.
inline constexpr int32_t kStatusCloseButton = 101;
inline constexpr int32_t kStatusEncyclopediaButton = 102;
inline constexpr int32_t kStatusDetailList = 103;

// The side's view of the object under the key while the side sees it (a view parked under its SideRoot
// is one the side cannot see); null otherwise.
const GameObj* SeenView(ObjectKey key, int32_t side);

// One group of the game-root tally: the units sharing a type record name.
struct StatusTallyNode {
  int32_t count = 0;
  int32_t maintenance = 0;
  ObjectKey first = ObjectKey::Null();
};

// A victory condition's row: its item, picture, the VictoryConditions mask that meets it and its texts.
struct VictoryConditionEntry {
  int32_t item_id;
  int32_t picture_id;
  int32_t mask;
  uint16_t open_text;
  uint16_t met_text;
};

// One laid-out row of a detail page.
struct DetailRowPlace {
  ui::TextLabel label;
  ui::TextLabel value;
  int32_t height = 0;
};

class ObjectStatusWindow : public ui::QorGameWindow {
 public:
  static constexpr int32_t kWidth = 379;
  static constexpr int32_t kHeight = 272;

  // A hidden child of the galaxy window for the object under `key` (the null key: the victory conditions;
  // the game root: the tally). The caller creates and shows it.
  ObjectStatusWindow(ui::HMODULE module, GalaxyWindow* galaxy, int32_t id, ObjectKey key);
  ~ObjectStatusWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  // The window keeps no state across saves.
  void SaveState(io::ostream& out) override;
  bool LoadState(io::istream& in) override;
  void CreateControls() override;
  void DrawStaticText() override;
  void CreateButtons() override;
  void Paint(ui::HDC dc) override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  // Escape closes; other keys go to the galaxy window.
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void FocusDefaultControl() override;

  // The description line follows the subject; a call about another object changes nothing.
  void RefreshObject(ObjectKey key, const GameObj* object);

  ObjectKey SubjectKey() const { return subject_key_; }
  const GameObj* Subject() const { return subject_; }
  uint16_t BackgroundArtId() const { return background_art_id_; }
  const ui::TextLabel& TitleLabel() const { return title_; }
  const ui::TextLabel& DescriptionLabel() const { return description_; }
  ui::QorDragList* DetailList() const { return detail_list_; }
  const ui::QorListItemList& DetailItems() const { return *detail_items_; }

  // The page's rows placed from the top: each label at x 0 and its value beside it, one row below the
  // other, measured with the DC's device.
  static std::vector<DetailRowPlace> LayOutDetailRows(StatusPage& page, ui::HDC dc);
  // The rows' total height.
  static int32_t MeasureDetailRows(StatusPage& page, ui::HDC dc);
  static void DrawDetailRows(StatusPage& page, ui::HDC dc);

 private:
  bool IsGameRootKey() const;
  ui::HMODULE Art() const;
  void ChooseBackground();
  void CreateDetailList();
  void SetDescription();
  // The subject's picture and page; false when its kind has none.
  bool ShowSubjectPage();
  std::unique_ptr<ui::DibBitmap> SubjectPicture() const;
  void ShowTally();
  void TallyUnits(TypeCodeRange range);
  void AddTallyItems();
  void ShowVictoryConditions();
  void AddVictoryConditionItems(const VictoryConditionEntry* entries, size_t count);
  void PutPicture(std::unique_ptr<ui::DibBitmap> picture);

  GalaxyWindow* galaxy_ = nullptr;
  ui::QorDragList* detail_list_ = nullptr;
  std::unique_ptr<ui::QorListItemList> detail_items_;
  ObjectKey subject_key_;
  TypeKey subject_type_key_;
  const GameObj* subject_ = nullptr;
  ui::TextLabel title_;
  ui::TextLabel description_;
  ui::HMODULE pictures_ = nullptr;
  ui::HDC memory_dc_ = 0;
  uint16_t background_art_id_ = 0;
  std::map<uint32_t, StatusTallyNode> tally_;
};

}  // namespace qor::map
