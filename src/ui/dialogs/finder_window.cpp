/*
 * Builds the shared frame, controls and list rows of the finder dialogs and keeps one selected
 * object key in step with them. A derived finder creates its parts through the helpers here and
 * fills its list between BeginRows and EndRows, and each location row is watched so that a later
 * change to its object calls Refill. Typed text, a tab change or a chosen row updates the selected
 * key, and the derived hooks then decide what a go-to does with it. The free functions walk
 * systems and fleets for places holding units, count those units by type and paint the counts
 * through the row DC.
 */
#include "ui/dialogs/finder_window.h"

#include <string>
#include <utility>
#include <vector>

#include "core/objects/child_iterator.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/input_state.h"
#include "minwin/palette.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/toolkit_state.h"
#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "ui/map/galaxy_window.h"
#include "ui/player/player_host.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_tab_control.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::dialogs {

namespace {

// Indexed by LocalSide() - 1, which is why LocalSide may return only 1 or 2.
constexpr uint16_t kFrame[2] = {10335, 10336};
// The first index is the side minus 1, the second picks the normal (0) or the pressed (1) face.
constexpr uint16_t kCloseFace[2][2] = {{10514, 10515}, {10516, 10517}};
constexpr uint16_t kGoToFace[2][2] = {{10518, 10519}, {10520, 10521}};
constexpr uint32_t kCloseTooltip = 6484;
constexpr uint32_t kGoToTooltip = 6483;
constexpr uint16_t kClickSound = 608;
constexpr uint16_t kScrollBar = 10653;
constexpr int32_t kBoxWidth = 21;
constexpr int32_t kBoxHeight = 16;
// With boxes 21 wide, a step of 28 leaves a gap of 7 pixels between neighbours.
constexpr int32_t kBoxStep = 28;

// The tabs of the control in id order.
std::vector<ui::QorStrobeButton*> TabsInOrder(ui::QorTabControl& tabs) {
  std::vector<ui::QorStrobeButton*> out;
  tabs.Children().ForEach([&](ui::QorWindow& child) {
    // Children that are not strobe buttons fail the cast and are left out, so callers can use the
    // result as tabs without checking for null.
    if (auto* button = dynamic_cast<ui::QorStrobeButton*>(&child); button != nullptr) out.push_back(button);
  });
  return out;
}

// The tab and every window above it shown.
bool TabVisible(const ui::QorStrobeButton& tab) { return minwin::IsWindowVisible(tab.Handle()) != 0; }

}  // namespace

// Lists the buttons afresh on each call, finds the selected one and walks outward from it,
// skipping tabs that are not visible. It does not wrap round: with no visible tab in that
// direction the selection stays as it is.
void SelectNeighbourTab(ui::QorTabControl& tabs, bool forward) {
  const std::vector<ui::QorStrobeButton*> order = TabsInOrder(tabs);
  if (order.empty()) return;
  ui::QorStrobeButton* selected = tabs.SelectedTab();
  if (selected == nullptr) {
    tabs.SelectTab(order.front()->Id(), true);
    return;
  }
  size_t at = 0;
  while (at < order.size() && order[at] != selected) ++at;
  // A selected tab that is not among the children gives no starting point, so nothing changes.
  if (at == order.size()) return;
  if (forward) {
    for (size_t i = at + 1; i < order.size(); ++i) {
      if (TabVisible(*order[i])) {
        tabs.SelectTab(order[i]->Id(), true);
        return;
      }
    }
    return;
  }
  // The index is unsigned, so the test comes before the decrement: from position 2 the loop visits
  // 1 and 0, and from position 0 it does not run at all.
  for (size_t i = at; i-- > 0;) {
    if (TabVisible(*order[i])) {
      tabs.SelectTab(order[i]->Id(), true);
      return;
    }
  }
}

// The not-usable flag is never cleared here, so a single such unit marks the whole type. Three
// units of one type with one not usable leave count 3 and flags 0x5 in an entry that started at
// zero.
void CountUnitByType(TypeCountEntry* table, int32_t n, const GameObj& unit) {
  const TypeKey type = unit.GetTypeKey();
  for (int32_t i = 0; i < n; ++i) {
    if (table[i].type_key != type) continue;
    ++table[i].count;
    table[i].flags |= kCountedOne;
    if (unit.GetUsable() == 0) table[i].flags |= kCountedNotUsable;
    return;
  }
}

FinderBrushes CreateFinderBrushes() {
  // The order matters, since DrawTypeCounts picks by index. The values are Win32 COLORREFs with
  // red in the low byte: 0x20000FF is red and 0x200FF00 green, both with the high byte 2 that asks
  // for the nearest palette colour, while the other three are plain RGB.
  return {minwin::CreateSolidBrush(0x20000FF), minwin::CreateSolidBrush(0x200FF00), minwin::CreateSolidBrush(0x808080),
          minwin::CreateSolidBrush(0x000080), minwin::CreateSolidBrush(0x008000)};
}

void DeleteFinderBrushes(FinderBrushes& brushes) {
  for (minwin::HBRUSH& brush : brushes) {
    if (brush != 0) minwin::DeleteObject(brush);
    // Clearing the handle makes a second call on the same array harmless.
    brush = 0;
  }
}

// The caller's label is moved and given new text for each box, so its font, place, text and colour
// are changed on return.
void DrawTypeCounts(const TypeCountEntry* table, int32_t n, ui::TextLabel& label, std::string& scratch, int32_t x0,
                    int32_t side, const FinderBrushes& brushes, ui::HDC dc) {
  label.SetFont(10);
  for (int32_t i = 0; i < n; ++i) {
    // For x0 = 100 the boxes start at 100, 128, 156 and so on.
    const int32_t x = x0 + kBoxStep * i;
    scratch = std::to_string(table[i].count);
    label.MoveTo(x, 2);
    label.SetText(scratch.c_str());
    uint32_t colour = 0xFFFFFF;
    if (table[i].count == 0) {
      label.SetText(ui::StartupText(ui::StartupAssetId::kNoForcesText));
    } else {
      const bool dark = (table[i].flags & kCountedNotUsable) != 0;
      // Side 1 takes brush 0, or 3 when a unit of the type is not usable; the other side takes 1
      // or 4. The grey brush at index 2 is not used here.
      const minwin::HBRUSH brush = brushes[side == 1 ? (dark ? 3 : 0) : (dark ? 4 : 1)];
      colour = side == 1 ? 0xFFFFFF : 0;
      const minwin::HGDIOBJ previous = minwin::SelectObject(dc, brush);
      minwin::PatBlt(dc, x, 2, kBoxWidth, kBoxHeight, minwin::PATCOPY);
      // The brush belongs to the caller and must not stay selected in the DC, because GDI will not
      // delete a brush that is still selected.
      minwin::SelectObject(dc, previous);
    }
    label.SetColour(colour, 0);
    label.Measure(dc);
    label.Draw(dc);
  }
}

// A system and its fleets are tested separately, so one system can give several visits: one for
// itself and one for each fleet that carries units. The system's own test looks only at its direct
// children and therefore does not see units aboard ships.
void ForEachUnitPlace(int32_t viewing_side, TypeCodeRange range, int32_t chosen_side,
                      const std::function<void(GameObj&)>& visit) {
  for (GameObj* system = SideFirstInTypeRange(viewing_side, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    if (ChildIterator::Existing(system, range).Controlled(chosen_side).Any() != 0) visit(*system);
    for (GameObj* fleet : FleetIterator::Existing(system).Controlled(chosen_side)) {
      // One carrying ship is enough. Stopping at the first keeps a fleet with several such ships
      // to a single visit.
      bool carries = false;
      for (GameObj* ship : CapShipIterator::Existing(fleet)) {
        if (ChildIterator::Existing(ship, range).Any() != 0) {
          carries = true;
          break;
        }
      }
      if (carries) visit(*fleet);
    }
  }
}

void CountUnitsAt(const GameObj& place, TypeCodeRange range, int32_t side, TypeCountEntry* table, int32_t n) {
  // Units of a fleet sit two levels down, under its capital ships, so they need the extra loop.
  // For any other place only direct children count, which keeps units aboard a system's fleets out
  // of the system's own row.
  if (place.GetKey().GetTypeCode() == type_code::kFleet) {
    for (GameObj* ship : CapShipIterator::Existing(&place)) {
      for (GameObj* unit : ChildIterator::Existing(ship, range).Controlled(side)) CountUnitByType(table, n, *unit);
    }
    return;
  }
  for (GameObj* unit : ChildIterator::Existing(&place, range).Controlled(side)) CountUnitByType(table, n, *unit);
}

// Builds a zeroed table whose order is that of record_ids, so that order is also the order of the
// boxes from left to right. A repeated id would stay at 0, because CountUnitByType stops at the
// first match.
void DrawUnitCounts(const FinderBrushes& brushes, const GameObj& place, TypeCodeRange range, uint32_t record_type,
                    const uint32_t* record_ids, int32_t n, int32_t x0, int32_t side, ui::HDC dc) {
  std::vector<TypeCountEntry> table(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) table[static_cast<size_t>(i)].type_key = TypeKey::Make(record_type, record_ids[i]);
  CountUnitsAt(place, range, side, table.data(), n);
  ui::TextLabel label(nullptr, 0, 0, kBoxStep, kBoxHeight, minwin::DT_CENTER | minwin::DT_SINGLELINE,
                      ui::kLabelFixedWidth);
  std::string scratch;
  DrawTypeCounts(table.data(), n, label, scratch, x0, side, brushes, dc);
}

// The tab control, field and list may each be null, for instance before they are created; their
// keys then do nothing.
void HandleFinderKey(ui::QorGameWindow& finder, ui::QorTabControl* tabs, ui::QorStringField* field,
                     ui::QorDragList* list, ui::WPARAM key, ui::LPARAM key_data, bool forward) {
  switch (key) {
    // Tab is swallowed, so it is not forwarded to the parent either.
    case minwin::VK_TAB: return;
    case minwin::VK_ESCAPE: finder.Close(); return;
    case minwin::VK_LEFT:
    case minwin::VK_RIGHT:
      if (tabs != nullptr) SelectNeighbourTab(*tabs, key == minwin::VK_RIGHT);
      return;
    case minwin::VK_UP:
      if (field != nullptr) minwin::SetFocus(field->Handle());
      return;
    case minwin::VK_DOWN:
      // Focus moves only when the list shows an item, so the user is not left in an empty list.
      if (list != nullptr && list->FirstVisibleItem() != nullptr) {
        minwin::SetFocus(list->Handle());
        // The key is posted on to the list, so the same press that leaves the field also acts in
        // the list instead of only moving the focus.
        minwin::PostMessageA(list->Handle(), minwin::WM_KEYDOWN, minwin::VK_DOWN, key_data);
      }
      return;
    default:
      if (forward && finder.Parent() != nullptr) finder.Parent()->WindowProc(minwin::WM_KEYDOWN, key, key_data);
      return;
  }
}

FinderWindow::FinderWindow(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                           map::GalaxyWindow* galaxy, int32_t window_id, int32_t list_id, int32_t field_id,
                           bool forward_keys)
    : CustomDialogBox(module, x, y, width, height, galaxy, window_id, nullptr),
      galaxy_(galaxy),
      list_id_(list_id),
      field_id_(field_id),
      forward_keys_(forward_keys) {
  SetDialogFlags(DialogFlags() | ui::kDialogModal);
}

// Frees the row DC when a fill was begun but not ended.
FinderWindow::~FinderWindow() { EndRows(); }

int32_t FinderWindow::LocalSide() const {
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : player::AppGetPlayerSide();
  // Every value other than 2 becomes 1, so that side - 1 stays a valid index into the two-entry
  // resource tables.
  return side == 2 ? 2 : 1;
}

ui::LRESULT FinderWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == minwin::WM_SETFOCUS) {
    // Focus given to the finder is handed to the field, so typing searches straight away. Until
    // the field exists the message is simply consumed.
    if (field_ != nullptr) minwin::SetFocus(field_->Handle());
    return 0;
  }
  if (message == ui::kStringFieldChangedMessage && static_cast<int32_t>(wParam) == field_id_) {
    MatchSearch();
    return 0;
  }
  if (message == ui::kEditEnterMessage && static_cast<int32_t>(wParam) == field_id_) {
    OnFieldEnter();
    return 0;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

void FinderWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM lParam) {
  // The low word is the control and the high word its notification code. For the tab control the
  // code is the tab id: wParam 0x00010064 is control 100 with tab 1.
  const int32_t control = static_cast<int32_t>(wParam & 0xFFFF);
  const auto code = static_cast<uint32_t>(wParam >> 16);
  if (control == kFinderTabs) {
    FillForTab(static_cast<int32_t>(code));
    // The match must follow the fill, because it searches the rows of the new tab. A miss keeps
    // the key that the fill left.
    if (MatchesAfterTabChange()) MatchSearch(true);
  } else if (control == kFinderClose) {
    Close();
  } else if (control == kFinderGoTo) {
    OnGoToButton();
  } else if (control == list_id_ && code == ui::kNotifySelectionChanged) {
    OnRowChosen();
  } else if (control == list_id_ && code == ui::kNotifyActivate) {
    // The row's key is taken before the hook runs, so OnRowActivated acts on the row that was
    // double-clicked. The field's text is left alone.
    TakeListSelection(false);
    OnRowActivated();
  } else {
    CustomDialogBox::OnCommand(wParam, lParam);
  }
}

void FinderWindow::Paint(ui::HDC dc) {
  if (caption_ != nullptr) caption_->Draw(dc);
}

void FinderWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  HandleFinderKey(*this, tabs_, field_, list_, wParam, lParam, forward_keys_);
}

void FinderWindow::OnObjectMoved(ObjectKey key, GameObj*, ObjectKey other, ObjectKey) {
  // Either key being watched is enough, and the list is refilled once even when both are. An
  // invalid second key is not looked up.
  if (Watched().Find(key) != nullptr || (other.IsValid() && Watched().Find(other) != nullptr)) Refill();
}

void FinderWindow::OnObjectChanged(ObjectKey key, GameObj*) {
  if (Watched().Find(key) != nullptr) Refill();
}

void FinderWindow::MatchSearch(bool keep_on_miss) {
  const std::string text = field_ != nullptr ? field_->Text() : std::string();
  // Id 0 stands for no match, which also covers a missing list and an empty text. Location rows
  // are numbered from 1, so none of them can be mistaken for it.
  const int32_t id = list_ != nullptr && !text.empty() ? list_->SelectByPrefix(text.c_str(), false, false) : 0;
  if (id != 0) {
    selected_ = KeyOfItem(id);
  } else if (!keep_on_miss) {
    selected_ = ObjectKey::Null();
  }
}

ObjectKey FinderWindow::KeyOfItem(int32_t id) const {
  ui::QorListItemList* items = list_ != nullptr ? list_->Items() : nullptr;
  // An unknown id, or an item that carries no object key, gives the null key.
  const auto* item = items != nullptr ? dynamic_cast<const ui::ObjectListItem*>(items->FindById(id)) : nullptr;
  return item != nullptr ? item->key : ObjectKey::Null();
}

void FinderWindow::TakeListSelection(bool copy_text) {
  ui::QorListItemList* items = list_ != nullptr ? list_->Items() : nullptr;
  if (items == nullptr) return;
  for (ui::QorListItem* item : items->AllItems()) {
    // Takes the first item that is both selected and visible; a selected but hidden row is passed
    // over. With none, the selected key and the field keep their values.
    if ((item->flags & ui::kItemSelected) == 0 || !item->IsVisible()) continue;
    if (const auto* object = dynamic_cast<const ui::ObjectListItem*>(item); object != nullptr) {
      selected_ = object->key;
    }
    if (copy_text) SetFieldText(item->name);
    return;
  }
}

void FinderWindow::SetFieldText(const std::string& text) {
  if (field_ == nullptr) return;
  field_->SetText(text.c_str());
  // An empty selection at the end puts the caret after the text, so further typing appends: a text
  // of five characters gives 5, 5.
  field_->SetSelection(static_cast<int32_t>(text.size()), static_cast<int32_t>(text.size()));
}

void FinderWindow::Centre() {
  if (galaxy_ == nullptr) return;
  const ui::RECT& area = galaxy_->MapRect();
  CenterIn(area.left, area.top, area.right, area.bottom);
}

// Layers the picture from the bottom up: background, frame, panel, then the texts. Without the
// frame or the composed bitmap nothing is registered under the id, while a missing background or
// panel only leaves its area out.
void FinderWindow::AddFramedBackground(int32_t id, uint16_t background, uint16_t panel, TextRef title,
                                       TextRef subtitle) {
  const auto frame = ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), kFrame[LocalSide() - 1],
                                                            ui::kBitmapFromResource);
  if (!ui::IsLoaded(frame.get())) return;
  const ui::HDC dc = minwin::GetDC(Handle());
  auto made = ui::DibBitmap::ConstructDibSectionLike(frame->Width(), frame->AbsHeight(), frame.get(), dc);
  minwin::ReleaseDC(Handle(), dc);
  if (!ui::IsLoaded(made.get())) return;
  const auto inner =
      ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), background, ui::kBitmapFromResource);
  if (ui::IsLoaded(inner.get())) ui::DibBitmap::CopyTo(inner.get(), made.get(), 12, 13, 0, 0, 0, 0);
  // The frame goes on after the background and is copied transparently, so the background shows
  // through its transparent parts. In the other order the background would cover the frame.
  ui::DibBitmap::CopyTransparent(frame.get(), made.get(), 0, 0);
  const auto right =
      ui::DibBitmap::ConstructFromResourceId(ui::StrategyScreenLibrary(), panel, ui::kBitmapFromResource);
  if (ui::IsLoaded(right.get())) ui::DibBitmap::CopyTo(right.get(), made.get(), 412, 0, 0, 0, 0, 0);
  if (BeginOffscreenDraw(made.get())) {
    // The low 16 bits of a text reference are used as the string's resource id.
    DrawStringResource(title & 0xFFFF, ui::RECT{36, 14, 386, 34}, 5, ui::kPaletteWhite,
                       minwin::DT_CENTER | minwin::DT_SINGLELINE);
    DrawStringResource(subtitle & 0xFFFF, ui::RECT{36, 48, 386, 64}, 4, ui::kPaletteWhite, minwin::DT_SINGLELINE);
    EndOffscreenDraw();
  }
  AddBackgroundBitmap(std::move(made), id);
}

void FinderWindow::AddFinderButtons(const FinderButtonPlaces& side1, const FinderButtonPlaces& side2, bool go_to) {
  const int32_t side = LocalSide();
  const FinderButtonPlaces& at = side == 1 ? side1 : side2;
  AddStrobeButton(at.close_x, at.close_y, kCloseFace[side - 1][0], kCloseFace[side - 1][1], kFinderClose,
                  kCloseTooltip, 0, 0, 0, 0, 0, true);
  if (go_to) {
    AddStrobeButton(at.go_to_x, at.go_to_y, kGoToFace[side - 1][0], kGoToFace[side - 1][1], kFinderGoTo,
                    kGoToTooltip, 0, 0, 0, 0, 0, true);
  }
  for (const int32_t id : {kFinderClose, kFinderGoTo}) {
    // When no go-to button was added the lookup gives no button, the cast yields null and the loop
    // passes on.
    if (auto* button = dynamic_cast<ui::QorStrobeButton*>(FindControl(id)); button != nullptr) {
      button->SetClickSound(kClickSound);
    }
  }
}

// The control gets the background current at the time of the call, so the finder's background
// should be chosen first.
ui::QorTabControl* FinderWindow::AddTabControl(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  auto* tabs = new ui::QorTabControl(ui::StrategyScreenLibrary(), x, y, width, height, id, this, CurrentBackground());
  if (!Children().Insert(tabs)) {
    // A refused insert leaves the control with this function. Its window has not been created yet,
    // so deleting the object is enough.
    delete tabs;
    return nullptr;
  }
  tabs->Create(false);
  return tabs;
}

void FinderWindow::AddFinderTab(ui::QorTabControl* tabs, int32_t id, int32_t x, int32_t y, int32_t width,
                                int32_t height, uint16_t normal, uint16_t pressed, TextRef tooltip, bool sound) {
  if (tabs == nullptr) return;
  auto* tab = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, y, width, height, tabs, id, normal, pressed,
                                      tabs->BackgroundCopy(), 0, true);
  tab->Create(false);
  // The latched face reuses the pressed image, so the selected tab goes on looking pressed.
  tab->SetStateImage(ui::kFaceLatched, pressed);
  if (sound) tab->SetClickSound(kClickSound);
  if (tabs->AddTab(tab, false, false) == nullptr) {
    // Unlike in AddTabControl, the window already exists here, so its handle is destroyed before
    // the object is deleted.
    tab->DestroyHandle();
    delete tab;
    return;
  }
  tabs->AddTooltipFromTextRef(tab, tooltip);
}

void FinderWindow::CreateSearchField(int32_t height) {
  auto* field = new ui::QorStringField(nullptr, 143, 45, 250, height, this, CurrentBackground(), 0);
  field->SetId(field_id_);
  if (!Children().Insert(field)) {
    delete field;
    return;
  }
  field->Create(false);
  field->text_colour = 0xFFFFFF;
  field->Clear();
  // Set last, so field_ is either null or a field whose window creation has been run; the other
  // methods rely on that null check.
  field_ = field;
}

void FinderWindow::CreateCaption(int32_t y) {
  caption_ = std::make_unique<ui::TextLabel>(nullptr, 40, y, 283, 16, minwin::DT_SINGLELINE,
                                             ui::kLabelFixedWidth | ui::kLabelFixedHeight);
  caption_->SetFont(5);
  caption_->SetColour(ui::kPaletteWhite, 0);
  const ui::HDC dc = minwin::GetDC(Handle());
  caption_->Measure(dc);
  minwin::ReleaseDC(Handle(), dc);
}

// The list is inserted among the children before its window is created, and list_ is set only at
// the end, so a refused insert leaves list_ unchanged.
void FinderWindow::CreateList(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cell_width,
                              int32_t cell_height, bool centred) {
  auto* list = new ui::QorDragList(nullptr, x, y, width, height, this, CurrentBackground(), list_id_, cell_width,
                                   cell_height, 0, 1, nullptr);
  if (!Children().Insert(list)) {
    delete list;
    return;
  }
  // Single selection suits the finder's one selected key, and rows cannot be dragged out.
  list->flags |= ui::kDragSingleSelection | ui::kDragDisabled;
  list->Create(false);
  list->SetItemTextColour(0xFFFFFF);
  list->SetSelectedTextColour(0xFFFFFF);
  list->SetCaptionFormat(minwin::DT_SINGLELINE | (centred ? minwin::DT_VCENTER : 0));
  list->SetCaptionOffset(5, 0);
  list->AttachVerticalScrollBar(ui::StrategyScreenLibrary(), list, ui::kStrategyScreenSlot, kScrollBar, height, 0,
                                height, 0, nullptr);
  list_ = list;
}

void FinderWindow::CaptionFromTab(ui::QorTabControl* tabs) {
  if (caption_ == nullptr) return;
  ui::QorStrobeButton* tab = tabs != nullptr ? tabs->SelectedTab() : nullptr;
  const char* text = tab != nullptr ? tab->TooltipText() : nullptr;
  // The tooltip doubles as the caption, so a tab needs only one text. No selected tab, or a tab
  // without a tooltip, empties the caption.
  caption_->SetText(text != nullptr ? text : "");
  caption_->Invalidate(Handle(), false);
}

void FinderWindow::MoveCaption(int32_t x, int32_t y) {
  if (caption_ == nullptr) return;
  // Invalidated before and after the move, so the old place is repainted as well as the new one.
  caption_->Invalidate(Handle(), false);
  caption_->MoveTo(x, y);
  caption_->Invalidate(Handle(), false);
}

void FinderWindow::CopyListBackground() {
  // The piece is taken at the list's own position, so this has to be repeated after the background
  // or the list's place changes.
  if (list_ != nullptr && CurrentBackground() != nullptr) list_->CopyBackground(CurrentBackground(), list_->X(), list_->Y());
}

void FinderWindow::BeginRows() {
  row_counter_ = 0;
  // Releases a DC left from an earlier fill before a new one is made, so that repeated fills do
  // not leak handles.
  EndRows();
  const ui::HDC dc = minwin::GetDC(Handle());
  row_dc_ = minwin::CreateCompatibleDC(dc);
  minwin::ReleaseDC(Handle(), dc);
}

void FinderWindow::EndRows() {
  if (row_dc_ != 0) minwin::DeleteDC(row_dc_);
  // Zeroing the handle lets BeginRows, the destructor and a normal end of a fill call this in any
  // order.
  row_dc_ = 0;
}

// Needs BeginRows first, since the picture is made and painted through the row DC. If the picture
// cannot be made the row is still added, with its name and key but no bitmap.
void FinderWindow::AddLocationRow(ui::QorListItemList& list, const GameObj& place, int32_t width, int32_t height,
                                  const std::function<void(ui::HDC)>& paint) {
  const ObjectKey key = place.GetKey();
  auto* item = new ui::ObjectListItem(++row_counter_, key);
  item->flags |= ui::kItemDisabled;
  item->name = DescribeFleet(place);
  // Watching the place is what lets OnObjectMoved and OnObjectChanged refill the list when it
  // changes.
  Watch(key);
  auto picture = ui::DibBitmap::ConstructDibSectionLike(width, height, CurrentBackground(), row_dc_);
  if (ui::IsLoaded(picture.get()) && row_dc_ != 0) {
    ui::DibBitmap::FillRect(picture.get(), 0, 0, width, height, 0);
    const minwin::HGDIOBJ previous = minwin::SelectObject(row_dc_, picture->DibSectionHandle());
    const ui::HPALETTE palette = minwin::SelectPalette(row_dc_, ui::Toolkit().game_palette, 0);
    // Text is drawn without a background fill, so a count does not blot out the coloured box
    // beneath it.
    minwin::SetBkMode(row_dc_, minwin::TRANSPARENT);
    paint(row_dc_);
    minwin::SelectPalette(row_dc_, palette, 0);
    // The bitmap is taken out of the DC before the item receives it: the next row reuses this DC,
    // and GDI will not delete a bitmap that is still selected.
    minwin::SelectObject(row_dc_, previous);
    item->SetBitmaps(std::move(picture), nullptr);
  }
  // A refused item still belongs to this function; an accepted one is left to the list.
  if (list.Insert(item) == 0) delete item;
}

void FinderWindow::GoTo(ObjectKey key) {
  if (galaxy_ != nullptr) galaxy_->ShowObject(key);
  // Closing comes last, so nothing here touches the finder afterwards. It closes even when there
  // is no galaxy window to show the object.
  Close();
}

}  // namespace qor::dialogs
