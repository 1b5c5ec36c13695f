// The strategic screen (GalaxyWindow): one full-size window with the galaxy map of the local side, the
// resource counters, the day, the display-mode and message-category buttons, the legend button, the two
// animated stages and every dialog the player opens over the map; its picture fits any window width. The
// map views that colour each system's icon live in galaxy_map_views.cpp. At most one exists. Main thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/base/object_key.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/qor_game_window.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_list_item_list.h"
#include "ui/map/galaxy_background.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/player/galaxy_screen.h"

namespace qor {
class GameObj;
class OrderBase;
class Sector;
class System;
class UiNotice;
class MissionOrder;
}  // namespace qor

namespace qor::ui {
class ChildWindowState;
class QorStrobeButton;
class QorFrameButton;
class PanelDragButton;
class MenuWindowBase;
}  // namespace qor::ui

namespace qor::app {
class GidMenuWindow;
}

namespace qor::player {
class SpriteStage;
}

namespace qor::map {

class GalaxyDialogMaker;
using player::SpriteStage;
class CustomDialogBox;

// The window's own id, by side: the application knows the strategic screen by it.
inline constexpr int32_t kGalaxyWindowId[2] = {7, 8};
inline constexpr int32_t kLegendButtonId = 308;
inline constexpr int32_t kNoView = 128;
inline constexpr int32_t kLegendPanelId = 67;
// The most child windows a saved screen state may name: far more than a screen can hold (four dialogs for
// each system, one for each sector and the fixed windows); a larger count is damage, and the state is
// refused before any of it is read.
inline constexpr int32_t kMaxSavedScreenWindows = 4096;
// System item flags.
inline constexpr uint32_t kItemUnexplored = 0x80;
inline constexpr uint32_t kItemHeadquarters = 8;

// A sector on the map: its label at its position and the rectangle over all its systems.
struct SectorItem : ui::ObjectListItem {
  using ObjectListItem::ObjectListItem;
  int32_t x = 0;
  int32_t y = 0;
  ui::RECT rect{};
  bool hovered = false;
};

// A system's icon on the map: the piece of background under it is kept so the icon can be redrawn
// without rebuilding the picture.
struct SystemItem : ui::ObjectListItem {
  using ObjectListItem::ObjectListItem;
  int32_t x = 0;
  int32_t y = 0;
  uint16_t icon_id = 0;
  std::unique_ptr<ui::DibBitmap> icon;
  std::unique_ptr<ui::DibBitmap> under;
  int32_t last_value = 0;
  uint32_t item_flags = 0;
};

// A minimised-dialog slot of the icon bar.
struct IconSlot {
  std::unique_ptr<ui::DibBitmap> image;
  uint32_t icon_id = 0;
  ui::RECT rect{};
  uint32_t window_id = 0;
};

class GalaxyWindow : public ui::GameWindowObject, public player::GalaxyScreen {
 public:
  GalaxyWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height, ui::QorWindow* application,
               int32_t side, int32_t returning_from_battle);
  ~GalaxyWindow() override;

  ui::LRESULT WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) override;
  void OnIdle() override;
  // The number keys '0'-'4' with enhancements on (also typed into other windows of the screen): true when
  // the key is the screen's; it then gives the pause or speed command unless the key may not act now.
  bool HandleNumberKey(ui::WPARAM key, ui::LPARAM lParam);

  // (client width - 640) / 2 above 640, else 0.
  int32_t CentringOffset() const;
  int32_t DialogColumnX(int32_t right) const;
  void EnableControls();
  void DisableControls();
  // Rebuilds the window's picture for the current width; bright when a map view is on.
  ui::DibBitmap* BuildBackground(int32_t bright);

  // ---- map views (galaxy_map_views.cpp) ----
  void SelectView(int32_t view, const std::set<uint32_t>* keys, int32_t from_layout);
  void UpdateSystemIcon(ObjectKey key, System* system, int32_t redraw_sector);
  void RedrawSectorSystems(Sector* sector);
  void BuildSectorItems();
  uint16_t IconForLevel(int32_t value, int32_t side_code, int32_t b, int32_t c, int32_t d, int32_t e,
                        int32_t f) const;
  ui::DibBitmap* SystemIconBitmap(const System* system) const;
  // The display-mode menu over the map; the other children hide while it is open.
  void OpenViewMenu();
  app::GidMenuWindow* ViewMenu() const { return view_menu_.get(); }
  // The map position (x low 16 bits, y high, both signed, in 1/1024 of the map) on the screen.
  MapPoint ScreenPoint(int32_t position) const;

  int32_t Side() const override { return side_; }
  // The side whose view the screens show; the review of both sides' panels sets it for a moment. A panel
  // takes it when its window is created.
  void SetSide(int32_t side) { side_ = side == 2 ? 2 : 1; }
  // ---- the game's calls (galaxy_entry_points.cpp) ----
  void PostMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
  void SendCommand(uintptr_t wparam, intptr_t lparam) override;
  bool IsReady() const override;
  int32_t EndOfGamePhase() const override { return game_end_phase_; }
  void SetEndOfGamePhase(int32_t phase) override { game_end_phase_ = phase; }
  bool InNoticeLoop() const override { return modal_wait_ != 0; }
  // The self-test of the keys holds the screen as a notice's wait does, where key D opens nothing.
  void SetNoticeLoopWord(int32_t waiting) { modal_wait_ = waiting; }
  bool ResumePending() const override { return options_requested_ != 0; }
  void ClearResumePending() override { options_requested_ = 0; }
  bool ResumeSuppressed() const override { return suppress_options_ != 0; }
  void SuppressResume() override { suppress_options_ = 1; }
  void SetResourceCounter(int32_t counter, int32_t value, int32_t total) override;
  void SetDayAndSpeed(int32_t day, int32_t speed) override;
  void ObjectChanged(ObjectKey key, GameObj* object) override;
  void ObjectMoved(ObjectKey key, GameObj* object, ObjectKey from, ObjectKey from_system) override;
  void RefreshObject(ObjectKey key, GameObj* object) override;
  void RefreshObjectWindows() override;
  void SectorSystemStatus(ObjectKey system, int32_t value, int32_t maximum) override;
  void SectorSystemProgress(ObjectKey system, int32_t value, int32_t maximum) override;
  void SetProductionItem(ObjectKey queue, ObjectKey deployment) override;
  void SetProductionText(ObjectKey queue, const std::string& text) override;
  void RefreshProductionRow(ObjectKey queue) override;
  void SetProductionProgress(ObjectKey queue, int32_t value) override;
  void BeginOrderTargeting(std::unique_ptr<OrderBase> order) override;
  void EndOrderTargeting() override;
  void OrderIssued(std::unique_ptr<OrderBase> order) override;
  int32_t OpenManufactureOrderWindow(std::unique_ptr<OrderBase> order) override;
  void OpenEncyclopedia(ObjectKey object, TypeKey type) override;
  void CloseChild(int32_t child_id) override;
  void OpenBattleWindow(UiNotice* result) override;
  void UpdateVoteWindow(int32_t which, int32_t disable) override;
  void KeepAlertNotice(UiNotice* alert) override { pending_alert_ = alert; }
  void RefreshMessageIndex() override;
  void StoreMapValue(int32_t value) override { title_override_ = static_cast<TextRef>(value); }
  void StrobeButtons(int32_t category_bits) override;
  void StopStrobeButtons(int32_t category_bits) override;
  void PlayScript(int32_t animator, uint32_t step, int32_t kind, int32_t p1, int32_t p2) override;
  void StopAdvisorAnimations() override;
  // Messages 1128 and 1154: waits until no capture or modal window is left, stepping the game, then
  // opens the notice's window, plays its movie or switches the phase.
  void OnNoticeMessage(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam);
  // The window of a notice code, created but not yet shown; null for codes without one.
  ui::QorGameWindow* CreateNoticeWindow(uint32_t code, ui::LPARAM data);
  // ---- object dialogs (galaxy_dialogs.cpp) ----
  // 1 when the window's id was not yet among the open dialogs.
  int32_t RegisterDialog(ui::QorWindow* window);
  // 1 when the id was among the open dialogs, which it leaves.
  int32_t UnregisterDialog(int32_t id);
  // 1-12 for the icon-bar slot holding the id, else 0.
  int32_t IconSlotOfWindow(int32_t id) const;
  // Hides the dialog into the icon bar; answers its slot.
  int32_t MinimiseDialog(ui::QorWindow* window);
  void RestoreDialogFromIcon(int32_t slot);
  // kDialogActivatedMessage: null lets the screen choose the top open dialog.
  void ActivateDialog(ui::QorWindow* target);
  void CycleDialogs(int32_t id, int32_t backwards);
  // Message 1029 from a closing dialog.
  void OnChildClosed(int32_t id);
  // The view word (view, game-end phase), the open child windows from the bottom of the z-order up, each
  // with its own state.
  void SaveScreenState(io::ostream& out);
  // Reopens the saved windows over this screen. A window whose state is refused is left out and the rest
  // come back; false when the state itself is refused (more windows than kMaxSavedScreenWindows, or a
  // stream that ends inside it), and then no window is made past that point.
  bool LoadScreenState(io::istream& in);
  // Reads a saved screen state of a screen of `side` as LoadScreenState does, making nothing: the same
  // bytes, the same answer. For a save checked before it loads, and one loaded without a screen.
  static bool CheckScreenState(io::istream& in, int32_t side);
  // Reopens one saved window; false when the stream can no longer be followed.
  bool RestoreDialog(io::istream& in, const ui::ChildWindowState& state);
  const std::set<int32_t>& OpenDialogIds() const { return open_dialog_ids_; }
  // Each open dialog's own refresh, in id order.
  void RefreshOpenDialogs();
  const std::vector<int32_t>& MinimisedOrder() const { return minimised_order_; }
  int32_t ActiveDialogId() const { return active_dialog_; }
  // ---- dialog openers, saved dialogs, targeting and drops (galaxy_dialogs.cpp, galaxy_targeting.cpp) ----
  // The maker of the windows whose classes the screen does not define; not owned. The screen starts with
  // its own maker of the sector and fleet windows.
  void SetDialogMaker(GalaxyDialogMaker* maker) { dialog_maker_ = maker; }
  // The sector's window, opened in a column when needed; null for no sector of the side's view.
  ui::QorGameWindow* OpenObjectWindow(ObjectKey sector);
  // Opens the sector window (and the sub-dialog) that shows the object: 1 when done or nothing to show.
  int32_t ShowObject(ObjectKey key);
  void OpenSystemFinder();
  void OpenFleetFinder();
  void OpenTroopFinder();
  void OpenPersonnelFinder();
  void OpenMessageIndex(int32_t mode, int32_t category);
  // The mission selection window for an order with targets to choose, else the order goes at once.
  void ConfirmMissionOrder(std::unique_ptr<MissionOrder> order);
  void OnLeftButtonUp(ui::WPARAM wParam, ui::LPARAM lParam);
  void OnTargetClick(ui::WPARAM wParam, ui::LPARAM lParam);
  void OnDoubleClick(ui::WPARAM wParam, ui::LPARAM lParam);
  // A drag from the source dialog let go at the screen point (x low 16 bits, y high).
  void DropOnDialog(ui::QorWindow* source, ui::LPARAM screen_point);

  // ---- object dialogs' watched objects and icons (galaxy_dialog_routing.cpp) ----
  // The open dialog registered under the id when it is an object dialog, else null.
  CustomDialogBox* OpenObjectDialog(int32_t id);
  // The minimised dialog's icon-bar picture: its icon over the screen behind the slot and the name of the
  // system it shows; nothing when its icon is unchanged or it has none.
  void DrawDialogIcon(ui::QorWindow* window);

  const OrderBase* PendingOrder() const { return pending_order_.get(); }
  // Deletes the waiting order alone, the mouse mode, cursor and capture left as they are: a self-test that
  // starts targeting puts the screen's own state back itself.
  void DropPendingOrder();
  void SetMouseMode(int32_t mode) { mouse_mode_ = mode; }
  ui::HCURSOR CurrentCursor() const { return current_cursor_; }
  void SetCurrentCursor(ui::HCURSOR cursor) { current_cursor_ = cursor; }
  UiNotice* PendingAlert() const { return pending_alert_; }
  // The movie of the pending alert has ended: the session hears it once, the notice is forgotten, and the
  // music and sound output come back. Nothing without a pending alert.
  void AcknowledgeAlertNotice();
  int32_t MusicPending() const { return music_pending_; }
  void SetMusicPending(int32_t pending) { music_pending_ = pending; }
  // The pending title (taken by the next view chosen) and the active title of the view shown.
  TextRef TitleOverride() const { return title_override_; }
  TextRef LastTitle() const { return last_title_; }
  void SetLastTitle(TextRef title) { last_title_ = title; }
  int32_t SpeedLevel() const { return speed_level_; }

  int32_t ViewCode() const { return view_code_; }
  const ui::RECT& MapRect() const { return map_rect_; }
  // The build orders' last submitted kinds, one per product category.
  std::array<TypeKey, 3>& RememberedBuildKinds() { return remembered_build_kinds_; }
  bool Created() const { return created_ != 0; }
  int32_t LaidOutWidth() const { return laid_out_width_; }
  int32_t MouseMode() const { return mouse_mode_; }
  int32_t LegendX() const { return legend_x_; }
  int32_t LegendY() const { return legend_y_; }
  const std::set<uint32_t>& MarkedSystems() const { return marked_systems_; }
  void SetMarkedSystems(const std::set<uint32_t>& keys) { marked_systems_ = keys; }
  const std::map<int32_t, std::unique_ptr<SectorItem>>& SectorItems() const { return sector_items_; }
  const std::map<int32_t, std::unique_ptr<SystemItem>>& SystemItems() const { return system_items_; }
  const SystemItem* FindSystemItem(uint32_t instance) const;
  // The first system icon in item order that is drawn and holds the client point; null when none.
  const SystemItem* SystemItemAt(int32_t x, int32_t y) const;
  const IconSlot& Slot(int32_t index) const { return icon_slots_[static_cast<size_t>(index)]; }
  ui::QorStrobeButton* ViewButton(int32_t index) const { return view_buttons_[static_cast<size_t>(index)]; }
  ui::QorFrameButton* MessageButton(int32_t index) const { return message_buttons_[static_cast<size_t>(index)]; }
  ui::PanelDragButton* LegendButton() const { return legend_button_; }
  const ui::TextLabel& DayLabel() const { return day_label_; }
  const ui::TextLabel& CounterLabel(int32_t index) const { return counter_labels_[static_cast<size_t>(index)]; }
  SpriteStage* AdvisorStage() const { return advisor_stage_.get(); }
  SpriteStage* SecondStage() const { return second_stage_.get(); }
  // The counter tooltips' texts as given to the tooltip control.
  const std::array<std::string, 3>& CounterTooltips() const { return counter_tooltips_; }
  ui::DibBitmap* OffscreenBitmap() const { return offscreen_bitmap_.get(); }
  // The indicator icons' shapes, shared by the sector windows opened over the screen.
  IndicatorIconMasks& IndicatorMasks() { return indicator_masks_; }

  // ---- sound, music and the cursors of the screen (galaxy_window.cpp) ----
  // Plays the local human's track once after creation or the end of a movie; nothing while none is due.
  void PlayPendingMusic();
  // The order-targeting cursor: cursor 1002 of the library the screen was made with (null without one).
  ui::HCURSOR TargetCursor() const { return target_cursor_; }

  // ---- the status panel and the commands (galaxy_status_panel.cpp, galaxy_keys.cpp) ----
  // The counters from the local side, the sector items again, the topic list on the first call; then the
  // controls may be used.
  void RefreshStatusPanel();
  // The multiplayer status line: the start-up latency text and the classic link's last round trip.
  void UpdateLatencyLabel();
  // The LAN game's status line; a null text counts as empty and an unchanged one repaints nothing.
  void SetLanStatusText(const char* text);
  const ui::TextLabel& LanStatusLabel() const { return lan_status_label_; }
  void OnKeyDown(ui::WPARAM key, ui::LPARAM lParam);
  // app::kAcceleratorCommandMessage: the accelerator commands 3001-3031.
  void OnMenuBarCommand(int32_t id);
  void IssueActiveDialogOrder(int32_t order);
  void OpenFromCommand(int32_t command);
  // The legend panel of the view shown from its button (308) and hidden behind it again (1029).
  void OpenLegendPanel();
  void CloseLegendPanel();
  // Every popup menu of the screen ends here: the side menu's commands, the side switch, else the human.
  void OnMenuCommand(int32_t command, int32_t first, int32_t second) override;
  void OnRightButtonUp(ui::WPARAM wParam, ui::LPARAM lParam);
  void OpenSpeedMenu(int32_t x, int32_t y);
  void OpenStageMenu(int32_t x, int32_t y, int32_t animator);
  void OpenControllerMenu();
  // The encyclopedia's topics, sorted by name; null before the first panel refresh.
  const ui::QorListItemList* TopicList() const { return topic_list_.get(); }
  ui::QorListItemList* TopicList() { return topic_list_.get(); }
  // The list the encyclopedia shows itself and selects in. Opened before the first panel refresh (F7 while a
  // new game still sets up), it has the list made then: the index it took empty stayed empty.
  ui::QorListItemList* EncyclopediaTopics() {
    if (topic_list_ == nullptr) BuildTopicList();
    return topic_list_.get();
  }

 private:
  void BuildTopicList();
  std::unique_ptr<ui::QorListItemList> topic_list_;

 private:
  void OnCreate();
  void OnSize(int32_t width, int32_t height);
  void OnPaint();
  void OnShowWindow(bool shown);
  void OnMouseMove(ui::WPARAM keys, int32_t x, int32_t y);
  // The hover walk of a move: the sector under (x, y) becomes the hovered one, a sector left loses it.
  void HoverSectorAt(int32_t x, int32_t y);
  void ComputeMapRect();
  void ComputeIconSlots();
  void CreateLabels();
  void AddLabelTooltips();
  void RemoveLabelTooltips();
  void CreateButtons();
  void FinishButtons();
  void LoadIconBitmaps();
  void CreateSpriteStages();
  void PlaceStages();
  void RemakeOffscreen();
  void ClampChildren(int32_t shift);
  // Destroys the open legend panel; its place is kept for the next one (only a visible one's when asked).
  void DropLegendPanel(bool only_when_visible);
  void ShowLegendPanel(int32_t view);
  void DrawViewTitle(TextRef title, ui::DibBitmap& background);
  void HideViewMenu();
  void OnCommand(ui::WPARAM wParam);
  // The day label and the speed level; force takes the level even when unchanged.
  void ShowDayAndSpeed(int32_t day, int32_t level, int32_t force);
  // Map views.
  void ClearSystemItems();
  void EvaluateSystem(System& system, SystemItem& item, bool& changed);

  int32_t side_ = 1;
  int32_t laid_out_width_ = 0;
  int32_t returning_from_battle_ = 0;
  int32_t music_pending_ = 1;
  int32_t game_end_phase_ = 0;
  int32_t options_requested_ = 0;
  int32_t suppress_options_ = 0;
  int32_t modal_wait_ = 0;
  std::unique_ptr<OrderBase> pending_order_;
  UiNotice* pending_alert_ = nullptr;
  ui::HCURSOR target_cursor_ = nullptr;
  std::set<int32_t> open_dialog_ids_;
  std::vector<int32_t> minimised_order_;
  // Ids of the active and the previously active dialog (0: none).
  int32_t active_dialog_ = 0;
  int32_t previous_dialog_ = 0;
  int32_t mouse_mode_ = 1;
  int32_t view_code_ = kNoView;
  ui::RECT map_rect_{};
  std::array<TypeKey, 3> remembered_build_kinds_{};
  int32_t created_ = 0;
  int32_t speed_level_ = -1;
  int32_t legend_x_ = 150;
  int32_t legend_y_ = 120;
  TextRef title_override_ = 0;
  TextRef last_title_ = 0;

  ui::TextLabel day_label_{nullptr, 0, 0, 0, 0, 0, 0};
  // Placed only in a LAN game (or one started for it); its rectangle stays empty otherwise.
  ui::TextLabel lan_status_label_{nullptr, 0, 0, 0, 0, 0, 0};
  std::array<ui::TextLabel, 3> counter_labels_{ui::TextLabel{nullptr, 0, 0, 0, 0, 0, 0},
                                               ui::TextLabel{nullptr, 0, 0, 0, 0, 0, 0},
                                               ui::TextLabel{nullptr, 0, 0, 0, 0, 0, 0}};
  ui::TextLabel hover_label_{nullptr, 0, 0, 0, 0, 0, 0};
  std::array<std::string, 3> counter_tooltips_;
  std::string day_tooltip_;

  // Children: owned by the window's children map once created.
  std::array<ui::QorStrobeButton*, 7> view_buttons_{};
  std::array<ui::QorFrameButton*, 9> message_buttons_{};
  ui::PanelDragButton* legend_button_ = nullptr;

  std::unique_ptr<app::GidMenuWindow> view_menu_;
  // The children the open display-mode menu hid.
  std::vector<ui::HWND> hidden_for_menu_;
  std::unique_ptr<SpriteStage> advisor_stage_;
  std::unique_ptr<SpriteStage> second_stage_;

  std::map<int32_t, std::unique_ptr<SectorItem>> sector_items_;
  std::map<int32_t, std::unique_ptr<SystemItem>> system_items_;
  SectorItem* hovered_sector_ = nullptr;
  std::array<std::array<uint16_t, 4>, 4> icon_ids_{};
  std::unique_ptr<ui::DibBitmap> unexplored_marker_;
  std::unique_ptr<ui::DibBitmap> hq_marker_;
  std::set<uint32_t> marked_systems_;
  std::array<IconSlot, 12> icon_slots_{};
  std::unique_ptr<ui::DibBitmap> offscreen_bitmap_;
  IndicatorIconMasks indicator_masks_;
  ui::HDC offscreen_dc_ = 0;
  ui::HCURSOR arrow_cursor_ = nullptr;
  ui::HCURSOR current_cursor_ = nullptr;

  // Dialog openers, saved dialogs and targeting.
  // Files a made window among the children, creates and shows it; false (the window gone) when refused.
  bool AddDialog(std::unique_ptr<ui::QorGameWindow> window, bool open_dialog);
  void OpenFinder(int32_t id);
  static void PlayScreenSound(int32_t id);
  GalaxyDialogMaker* dialog_maker_ = nullptr;
  // The maker of this folder's object windows, in place until another is set.
  std::unique_ptr<GalaxyDialogMaker> own_maker_;
};

// The single galaxy window, or null.
GalaxyWindow* GetGalaxyWindow();

// The four rectangles a zoom from `from` to `target` shows, in order.
std::array<ui::RECT, 4> ZoomSteps(const ui::RECT& target, const ui::RECT& from);
// Draws and erases `from`, then each step, held 50 ms on the host clock, in XOR on the window's DC: the
// window's picture is as it was afterwards.
void ZoomRectangles(ui::HWND window, const ui::RECT& target, const ui::RECT& from);
// The child's rectangle in its parent's client area.
ui::RECT RectInParent(const ui::QorWindow& child);

}  // namespace qor::map
