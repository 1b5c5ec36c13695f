// The local player's message index (MessageIndexWindow): the message notices of the notice desk, newest
// first, filtered by category tabs, a detail view of one message (title, text, pictures, sound and voice
// line) with its go-to, accept, decline and repeat buttons, and in a multiplayer game a chat line. While it
// is open the notice desk keeps every message and the advisor is quiet. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "media/sound_request.h"
#include "ui/toolkit/qor_game_window.h"

namespace qor {
class UiNotice;
}

namespace qor::ui {
class DibBitmap;
class MessageItemList;
class MessageListItem;
class QorDragList;
class QorListItem;
class QorStrobeButton;
class QorTabControl;
class TextScrollField;
}  // namespace qor::ui

namespace qor::map {
class GalaxyWindow;
}

namespace qor::dialogs {

inline constexpr int32_t kMessageIndexId = 13;
inline constexpr int32_t kMessageIndexWidth = 470;
inline constexpr int32_t kMessageIndexHeight = 331;
// Its controls.
inline constexpr int32_t kIndexClose = 40;
inline constexpr int32_t kIndexToggleView = 101;
inline constexpr int32_t kIndexAnnounce = 102;
inline constexpr int32_t kIndexGoTo = 103;
inline constexpr int32_t kIndexChat = 104;
inline constexpr int32_t kIndexList = 110;
inline constexpr int32_t kIndexTabs = 120;
inline constexpr int32_t kIndexSelectAll = 144;
inline constexpr int32_t kIndexDelete = 145;
inline constexpr int32_t kIndexNext = 150;
inline constexpr int32_t kIndexEnterGoTo = 151;
inline constexpr int32_t kIndexDecline = 152;
inline constexpr int32_t kIndexAccept = 153;
inline constexpr int32_t kIndexPrevious = 154;
inline constexpr int32_t kIndexRepeat = 155;
inline constexpr int32_t kIndexText = 160;
// The filter tabs: 121 every message but the advisor's tips, 130 the tips alone.
inline constexpr int32_t kAllMessagesTab = 121;
inline constexpr int32_t kTipsTab = 130;

// Repaints both state images of the button into a circular arrow in the face's own brightest colour, with
// a one-pixel shadow; a state image that is missing or not 8 bits a pixel is left as it is.
void PaintRepeatIcon(ui::QorStrobeButton& button);
// The same on one image; null or another depth answers null (nothing to replace).
std::unique_ptr<ui::DibBitmap> RepeatIconImage(const ui::DibBitmap* face);

// Called by the report window: closed by the player (its close command or Escape), the index reopens on
// the message it came from; sent elsewhere, it does not.
void MessageIndexReturnFromReport(int32_t window_code, uint32_t notice_id);
void MessageIndexCancelReturn(int32_t window_code);

class MessageIndexWindow : public ui::QorGameWindow {
 public:
  enum Mode : int32_t { kNoView = 0, kListView = 1, kDetailView = 2, kChatView = 3, kClosing = 40 };

  // Hidden until created; the start mode (1 list, 104 chat) and tab take effect when it is created.
  MessageIndexWindow(ui::HMODULE module, map::GalaxyWindow* galaxy, int32_t id, int32_t start_mode,
                     int32_t start_tab);
  ~MessageIndexWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void Close() override;
  void CreateControls() override;
  void Paint(ui::HDC dc) override;
  void OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) override;
  int32_t ReadyToOpen() override { return 1; }

  // 104 the chat view; 101 the detail view from the list, else the list; 1 to 3 that view. 1 when the
  // view changed.
  int32_t SetMode(int32_t mode);
  void SelectFilter(int32_t tab);
  // A message was filed.
  void Refresh();
  // Rebuilds the items from the notice desk; keeping the selection (1) or the shown message (0).
  void FillList(int32_t keep_selection);
  void ShowDetail(ui::MessageListItem* item);
  void UpdateNavButtons();
  void UpdateGoToButton();
  // From the strategy screens, else the encyclopedia's picture files; null when neither has it.
  std::unique_ptr<ui::DibBitmap> LoadPicture(int32_t id);
  void DrawPictures(int32_t subject_picture, int32_t main_picture);

  int32_t GetMode() const { return mode_; }
  int32_t FilterTab() const { return filter_tab_; }
  uint32_t CategoryMask() const { return category_mask_; }
  ui::MessageListItem* ShownMessage() const { return shown_; }
  ui::QorDragList* List() const { return list_; }
  ui::MessageItemList* Items() const { return items_.get(); }
  ui::QorTabControl* Tabs() const { return tabs_; }
  ui::TextScrollField* TextField() const { return text_field_; }
  ui::QorStrobeButton* Button(int32_t id) const;
  const ui::TextLabel* Heading() const { return heading_.get(); }
  const ui::TextLabel* CaptionLabel() const { return caption_.get(); }
  const media::SoundRequest& Sound() const { return sound_; }
  const media::SoundRequest& Voice() const { return voice_; }

 private:
  int32_t Side() const;
  void BuildBackgrounds();
  void BuildButtons();
  void BuildTabs();
  ui::QorStrobeButton* AddButton(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, uint16_t normal,
                                 uint16_t pressed, ui::DibBitmap* background, bool shown);
  void ShowControl(int32_t id, bool shown);
  void SetButtonImages(ui::QorStrobeButton* button, uint16_t normal, uint16_t pressed);
  void SetGoToFace(ui::QorStrobeButton* button, int32_t subject_kind);
  void UpdateAnnounceButton(int32_t bits);
  void ApplyVisibility();
  std::vector<ui::MessageListItem*> SelectedItems() const;
  ui::MessageListItem* Neighbour(const ui::QorListItem* item, bool after) const;
  void MarkShownRead();
  void GoToSubject();
  void DeleteMessages();
  void RefreshCaption();
  void RestoreListHeight();
  // A row's font for its notice, and its selection (or its place as the shown message) when remembered.
  void FinishRow(ui::MessageListItem& item, const UiNotice& notice, const std::vector<int32_t>& remembered,
                 int32_t keep_selection, bool* reselected);
  void ShowListControls(bool shown);
  void PlayMedia(const UiNotice& notice);

  map::GalaxyWindow* galaxy_ = nullptr;
  int32_t mode_ = kNoView;
  int32_t filter_tab_ = 0;
  int32_t start_mode_ = 0;
  int32_t start_tab_ = 0;
  ui::HMODULE art_ = nullptr;
  media::SoundRequest sound_;
  media::SoundRequest voice_;
  uint32_t category_mask_ = 0;
  ui::QorTabControl* tabs_ = nullptr;
  ui::QorDragList* list_ = nullptr;
  std::unique_ptr<ui::MessageItemList> items_;
  // The icon each listed notice's row was composed with, by notice id.
  std::unordered_map<int32_t, uint16_t> item_icons_;
  // The part of the list's background under it in the views other than the list view.
  std::unique_ptr<ui::DibBitmap> strip_;
  ui::MessageListItem* shown_ = nullptr;
  std::unique_ptr<ui::TextLabel> heading_;
  std::unique_ptr<ui::TextLabel> caption_;
  ui::TextScrollField* text_field_ = nullptr;
  bool held_ = false;
};

}  // namespace qor::dialogs
