// The in-game encyclopedia (EncyclopediaWindow): an index of the galaxy screen's encyclopedia entries under
// seven topic tabs, searchable by name, and an article view of one entry's picture and text with steps to
// its neighbours; and the encyclopedia's picture files, which the message index also falls back on.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/object_key.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor {
class GameObj;
}

namespace qor::ui {
class DibBitmap;
class QorDragList;
class QorListItem;
class QorListItemList;
class QorStrobeButton;
class QorStringField;
class QorTabControl;
class TextScrollField;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

// The resource-library slots of the encyclopedia's texts and of its picture file names.
inline constexpr int32_t kEncyclopediaTextSlot = 4;
inline constexpr int32_t kEncyclopediaPictureSlot = 5;

// The folder of the picture files, ending with a backslash, or empty: the installation's registry value
// up to its first zero byte, else the start-up default.
std::string EncyclopediaDataFolder();
// The picture library's module, opened into its slot when no window holds it open (the encyclopedia
// closes the slot when it goes, while the message index may still want pictures); null when it cannot be.
ui::HMODULE EncyclopediaPictureLibrary();
// The picture file named by string `id` of the module; a bitmap without an image when the string or the
// file is missing.
std::unique_ptr<ui::DibBitmap> LoadEncyclopediaPicture(int32_t id, ui::HMODULE module);

inline constexpr int32_t kEncyclopediaId = 25;
inline constexpr int32_t kEncyclopediaWidth = 470;
inline constexpr int32_t kEncyclopediaHeight = 330;
// Its controls.
inline constexpr int32_t kEncyclopediaSearch = 100;
inline constexpr int32_t kEncyclopediaList = 101;
inline constexpr int32_t kEncyclopediaModes = 102;
inline constexpr int32_t kEncyclopediaArticleTab = 103;
inline constexpr int32_t kEncyclopediaIndexTab = 104;
inline constexpr int32_t kEncyclopediaTopics = 110;
inline constexpr int32_t kEncyclopediaPrevious = 131;
inline constexpr int32_t kEncyclopediaNext = 132;
inline constexpr int32_t kEncyclopediaClose = 251;
// The topic tabs: 111 every entry, then systems, ships, facilities, missions, troops and characters.
inline constexpr int32_t kAllEntriesTopic = 111;

// An entry's picture: a system's by its picture number, a mission's (or a type 0x08 entry's) by its number
// and the side, any other the entry number; 0 for none.
int32_t EncyclopediaPictureId(int32_t entry_number, ObjectKey key, int32_t side);

class EncyclopediaWindow : public ui::QorGameWindow {
 public:
  enum Mode : int32_t { kIndexView = 1, kArticleView = 2 };

  // Starts at the entry of the object's type (or of the type key when there is no object), in the article
  // view; without one, at the index of all entries.
  EncyclopediaWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                     map::GalaxyWindow* galaxy, int32_t id, ObjectKey object, TypeKey type);
  ~EncyclopediaWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void Close() override;
  void CreateControls() override;
  void Paint(ui::HDC dc) override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;

  void SelectTopic(int32_t topic, bool force);
  void SetMode(int32_t mode);
  void ShowEntry();
  void UpdateEntryButtons(const ui::QorListItem* entry);

  int32_t GetMode() const { return mode_; }
  int32_t Topic() const { return topic_; }
  const ui::QorListItem* CurrentEntry() const { return current_; }
  const ui::DibBitmap* Picture() const { return picture_.get(); }
  ui::QorDragList* List() const { return list_; }
  ui::QorStringField* SearchField() const { return search_; }
  ui::TextScrollField* TextField() const { return text_field_; }
  ui::QorTabControl* TopicTabs() const { return topics_; }
  ui::QorTabControl* ModeTabs() const { return modes_; }
  const ui::TextLabel* TitleLabel() const { return title_.get(); }
  ui::QorStrobeButton* Button(int32_t id) const;

 private:
  int32_t Side() const;
  ui::QorListItemList* Entries() const;
  ui::QorListItem* EntryOfRecordOf(const GameObj* object) const;
  void BuildBackgrounds();
  void BuildModeTabs();
  void BuildTopicTabs();
  ui::QorTabControl* AddTabControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height,
                                   ui::DibBitmap* background);
  void MatchSearch(const std::string& text);
  void Step(bool forward);
  void ShowControl(ui::QorWindow* control, bool shown);

  int32_t mode_ = kIndexView;
  int32_t topic_ = 0;
  ui::QorTabControl* modes_ = nullptr;
  std::unique_ptr<ui::TextLabel> title_;
  ui::QorTabControl* topics_ = nullptr;
  ui::QorStringField* search_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  std::unique_ptr<ui::TextLabel> caption_;
  std::unique_ptr<ui::QorListItemList> topic_list_;
  ui::TextScrollField* text_field_ = nullptr;
  ui::QorListItem* current_ = nullptr;
  std::unique_ptr<ui::DibBitmap> picture_;
  map::GalaxyWindow* galaxy_ = nullptr;
};

}  // namespace qor::dialogs
