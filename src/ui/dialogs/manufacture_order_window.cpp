/*
 * Runs a modal dialog in which the player picks a type to build and a quantity, sees cost,
 * maintenance and days, and submits or drops a manufacture order. The constructor fills
 * kind_items_ from the order's buildable types, and the selection box shows them. Changes to kind
 * or quantity go through UpdateEstimate, which writes both into the order and asks it for figures.
 * Ownership of the order is the thread to follow: Open takes it and gives it back when opening
 * fails, and SubmitOrder hands it on. Submit and Cancel set done_, after which later input is
 * ignored until the window closes.
 */
#include "ui/dialogs/manufacture_order_window.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/base/check_result.h"
#include "core/base/id_map.h"
#include "core/objects/object_type_db.h"
#include "core/tables/dat_record.h"
#include "core/objects/game_root.h"
#include "minwin/input_state.h"
#include "minwin/text_draw.h"
#include "minwin/window_lifetime.h"
#include "minwin/win32_messages.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "sim/message_base.h"
#include "sim/orders/manufacture_orders.h"
#include "sim/session_facade.h"
#include "ui/dialogs/battle_dialog_art.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_list_item.h"
#include "ui/toolkit/qor_selection_box.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::dialogs {

namespace {

constexpr uint16_t kBackgroundId = 10800;
// Child, clip siblings, not yet visible.
constexpr int32_t kKindWidth = 195;
constexpr int32_t kKindHeight = 63;
constexpr int32_t kNumberCap = 9999;
constexpr uint16_t kNoEstimateText = 14358;
constexpr uint16_t kDaysText = 14357;
constexpr int32_t kRepeat = 500;
constexpr uint32_t kNumpadPlus = 107;
constexpr uint32_t kNumpadMinus = 109;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kLabelColour = 0x2ffffff;
constexpr uint32_t kCaptionColour = 0x2f0fbff;

std::string Capped(int32_t value) { return std::to_string(std::min(value, kNumberCap)); }

}  // namespace

// Picks the slot for a type code's group, as a pointer into the caller's array so that it can be
// read or overwritten in place. Code 0x3d falls in the second range of the last group and gives
// kinds[2]; 0x30 lies in none and gives null.
TypeKey* RememberedBuildKind(std::array<TypeKey, 3>& kinds, uint32_t code) {
  if (code >= 0x20 && code <= 0x2f) return &kinds[0];
  if (code >= 0x14 && code <= 0x1f) return &kinds[1];
  if ((code >= 0x10 && code <= 0x13) || (code >= 0x3c && code <= 0x3f)) return &kinds[2];
  return nullptr;
}

// A type the order may build, with its key.
struct ManufactureOrderWindow::KindItem : ui::QorListItem {
  using QorListItem::QorListItem;
  TypeKey kind;
};

// Returns 1 once the dialog is shown and 0 on failure. In each failing path the order ends up back
// in the caller's pointer, so the caller still owns it.
int32_t ManufactureOrderWindow::Open(map::GalaxyWindow* galaxy, std::unique_ptr<ManufactureOrderBase>& order) {
  if (galaxy == nullptr || order == nullptr) return 0;
  auto window = std::make_unique<ManufactureOrderWindow>(nullptr, galaxy, std::move(order));
  if (window->ReadyToOpen() == 0) {
    order = std::move(window->order_);
    return 0;
  }
  ManufactureOrderWindow* made = window.get();
  if (!galaxy->Children().Insert(made)) {
    order = std::move(window->order_);
    return 0;
  }
  // The galaxy window's child collection holds the window from here, so a failed Create is undone
  // through CloseChild and not by the unique_ptr. The order is moved out before that call because
  // made may no longer exist after it.
  window.release();
  if (!made->Create(false)) {
    order = std::move(made->order_);
    galaxy->CloseChild(kManufactureWindowId);
    return 0;
  }
  const ui::RECT& area = galaxy->MapRect();
  made->CenterIn(area.left, area.top, area.right, area.bottom);
  made->SetDragStyle(2);
  made->SetDragArea(area, galaxy->Handle());
  made->ShowDialog(minwin::SW_SHOW);
  made->FocusDefaultControl();
  return 1;
}

ManufactureOrderWindow::ManufactureOrderWindow(ui::HMODULE module, map::GalaxyWindow* galaxy,
                                               std::unique_ptr<ManufactureOrderBase> order)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, ui::kStrategyTextSlot, ui::kStrategyScreenSlot,
                    kBackgroundId, kManufactureWindowId, minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS,
                    ui::kDialogModal | ui::kDialogMovable, 0, 0),
      galaxy_(galaxy),
      order_(std::move(order)),
      pictures_(map::UnitPictureLibrary()) {
  // An early return leaves kind_items_ empty; ReadyToOpen then reports 0 and Open hands the order
  // back.
  if (order_ == nullptr || GetSide(galaxy_ != nullptr ? galaxy_->Side() : 1) == nullptr) return;
  StatusIdMap types;
  CheckResult result;
  if (order_->ListBuildableTypes(&types, &result) == 0) return;
  int32_t next = 1;
  for (const auto& [id, node] : types.GetItems()) {
    const auto* entry = dynamic_cast<const ObjectNameNode*>(node.get());
    if (entry == nullptr) continue;
    // Ids count up from 1 over the entries that pass the cast; ShownKind later finds an item again
    // by this id.
    auto item = std::make_unique<KindItem>(next++);
    item->kind = entry->GetTypeKey();
    item->name = entry->GetName();
    item->font_slot = 10;
    item->own_colours = 1;
    item->normal_colour = kGrey;
    if (const DatRecord* record = FindTypeRecord(item->kind)) {
      // The picture's resource id is the low 12 bits of the name string id, so 0x5123 loads
      // picture 0x123.
      const auto picture_id = static_cast<uint16_t>(record->GetNameStringId() & 0xFFF);
      const auto picture = ui::DibBitmap::ConstructFromResourceId(pictures_, picture_id, ui::kBitmapFromResource);
      int32_t top = 0;
      if (ui::IsLoaded(picture.get())) {
        auto cell = CentredPictureCell(*picture, kKindWidth, kKindHeight, &top);
        if (cell != nullptr) {
          auto selected = CopyOfPicture(*cell);
          item->SetBitmaps(std::move(cell), std::move(selected));
          item->caption_offset_y = picture->AbsHeight();
        }
      }
    }
    // On a nonzero result the list has taken the item and the unique_ptr must let go; on 0 it
    // still owns the item and frees it.
    if (kind_items_.Insert(item.get()) != 0) item.release();
  }
}

ManufactureOrderWindow::~ManufactureOrderWindow() = default;

int32_t ManufactureOrderWindow::ReadyToOpen() {
  return order_ != nullptr && kind_items_.FirstVisibleItem() != nullptr ? 1 : 0;
}

void ManufactureOrderWindow::FocusDefaultControl() {
  if (quantity_field_ != nullptr) minwin::SetFocus(quantity_field_->Handle());
}

void ManufactureOrderWindow::CreateControls() {
  kind_box_ = new ui::QorSelectionBox(ui::StrategyScreenLibrary(), this, 6, 22, kKindWidth, kKindHeight, 2, nullptr,
                                      ChildBackground(), 0, 0, ui::kStrategyScreenSlot, 10650, ui::kSortByName);
  if (!Children().Insert(kind_box_)) {
    delete kind_box_;
    kind_box_ = nullptr;
  } else {
    kind_box_->text_format = minwin::DT_CENTER | minwin::DT_NOCLIP;
    kind_box_->text_colour = kLabelColour;
    kind_box_->item_height = 70;
    if (const ui::QorListItem* first = kind_items_.FirstVisibleItem();
        first != nullptr && ui::IsLoaded(first->NormalBitmap())) {
      kind_box_->fill_index = first->NormalBitmap()->KeyIndex();
    }
    kind_box_->SetItems(kind_items_);
    kind_box_->Create(false);
    kind_box_->SetFont(10);
    kind_box_->SetTile(LoadBattleArt(10598));
    // Runs after SetItems because it selects by item id within the box.
    Preselect();
  }

  cost_ = AddLabel(36, 110, 64, 23, 37, 4);
  maintenance_ = AddLabel(138, 110, 64, 23, 37, 4);
  ShowCosts(false, 0, 0);
  production_days_ = AddLabel(140, 145, 60, 15, 38, 10);
  delivery_days_ = AddLabel(140, 165, 60, 15, 38, 10);
  ShowDays(false, 0, 0);

  quantity_field_ = new ui::QorStringField(nullptr, 141, 196, 45, 17, this, ChildBackground(), 0);
  quantity_field_->SetId(kManufactureQuantity);
  if (!Children().Insert(quantity_field_)) {
    delete quantity_field_;
    quantity_field_ = nullptr;
  } else {
    quantity_field_->text_colour = kLabelColour;
    quantity_field_->margin = 0;
    quantity_field_->Create(false);
    quantity_field_->SetFont(4);
    quantity_field_->SetMaxLength(25);
    ShowQuantity();
    AddTooltipFromTextRef(quantity_field_, (static_cast<TextRef>(ui::kStrategyTextSlot) << 16) | 6412);
  }
  FocusDefaultControl();
  UpdateEstimate();
}

// The labels are not inserted as child windows: the caller keeps them and Paint draws them, which
// is why changes to their text must invalidate this window.
std::unique_ptr<ui::TextLabel> ManufactureOrderWindow::AddLabel(int32_t x, int32_t y, int32_t width, int32_t height,
                                                                uint32_t format, int32_t font) {
  auto label = std::make_unique<ui::TextLabel>(ui::StartupText(ui::StartupAssetId::kSpaceString), x, y, width, height,
                                               format, ui::kLabelFixedWidth | ui::kLabelFixedHeight);
  label->SetFont(font);
  label->SetColour(kLabelColour, 0);
  return label;
}

// The first kind's type code decides which remembered slot to read, as if the whole list belonged
// to that group. Kinds are then matched by name string id instead of by key. With an empty slot,
// an unknown record or no match, the box's selection is left alone.
void ManufactureOrderWindow::Preselect() {
  const ui::QorListItem* first = kind_items_.FirstVisibleItem();
  if (galaxy_ == nullptr || first == nullptr) return;
  const TypeKey* remembered = RememberedBuildKind(galaxy_->RememberedBuildKinds(), static_cast<const KindItem*>(first)->kind.GetTypeCode());
  if (remembered == nullptr || remembered->Value() == 0) return;
  const DatRecord* wanted = FindTypeRecord(*remembered);
  if (wanted == nullptr) return;
  for (const ui::QorListItem* item : kind_items_.AllItems()) {
    const DatRecord* record = FindTypeRecord(static_cast<const KindItem*>(item)->kind);
    if (record != nullptr && record->GetNameStringId() == wanted->GetNameStringId()) {
      kind_box_->SelectItemById(item->item_id);
      return;
    }
  }
}

// Draws into the background bitmap itself, so Paint has just the changing figures left to draw.
// Side 1 gets strip 10801; another side or a missing galaxy window gets 10802.
void ManufactureOrderWindow::DrawStaticText() {
  ui::DibBitmap* background = CurrentBackground();
  if (background == nullptr) return;
  const int32_t side = galaxy_ != nullptr && galaxy_->Side() == 1 ? 1 : 2;
  if (const auto strip = LoadBattleArt(side == 1 ? 10801 : 10802)) {
    ui::DibBitmap::CopyTransparent(strip.get(), background, 2, 2);
  }
  BattleBackgroundPainter painter(Handle());
  painter.Text(background, BattleText(14352), 2, 2, 202, 5, 33, ui::kPaletteBlack);
  painter.Text(background, BattleText(14353), 20, 196, 118, 4, 34, kCaptionColour);
  painter.Text(background, BattleText(14354), 10, 145, 125, 10, 36, kCaptionColour);
  painter.Text(background, BattleText(14355), 10, 165, 125, 10, 36, kCaptionColour);
}

void ManufactureOrderWindow::AddButton(int32_t x, int32_t y, int32_t id, uint16_t up, uint16_t down, uint16_t tooltip,
                                       int32_t repeat) {
  // Each button is the size of its face.
  const auto face = LoadBattleArt(up);
  const int32_t width = face != nullptr ? face->Width() : 0;
  const int32_t height = face != nullptr ? face->AbsHeight() : 0;
  auto* button = new ui::QorStrobeButton(ui::StrategyScreenLibrary(), x, y, width, height, this, id, up, down,
                                         ChildBackground(), repeat, true);
  if (!Children().Insert(button)) {
    delete button;
    return;
  }
  button->Create(false);
  AddTooltipFromTextRef(button, (static_cast<TextRef>(ui::kStrategyTextSlot) << 16) | tooltip);
}

void ManufactureOrderWindow::CreateButtons() {
  int32_t close_width = 14;
  if (const auto face = LoadBattleArt(10108)) close_width = face->Width();
  AddButton(kWidth - close_width - 3, 3, kManufactureClose, 10108, 10109, 6403, 0);
  AddButton(79, 90, kManufactureOpenKinds, 10606, 10607, 6406, 0);
  AddButton(73, 224, kManufactureSubmit, 10594, 10595, 6409, 0);
  if (auto* submit = dynamic_cast<ui::QorStrobeButton*>(FindControl(kManufactureSubmit))) {
    submit->SetStateImage(ui::kFaceDisabled, 11620);
    submit->SetStateImage(ui::kFaceLatched, 11620);
  }
  AddButton(141, 224, kManufactureCancel, 10596, 10597, 6410, 0);
  AddButton(5, 224, kManufactureHelp, 10592, 10593, 6411, 0);
  AddButton(189, 196, kManufactureUp, 10610, 10611, 6407, kRepeat);
  AddButton(189, 205, kManufactureDown, 10612, 10613, 6408, kRepeat);
  // Repeated here because the submit button now exists and UpdateEstimate sets its enabled state.
  UpdateEstimate();
}

void ManufactureOrderWindow::Paint(ui::HDC dc) {
  for (ui::TextLabel* label : {cost_.get(), maintenance_.get(), production_days_.get(), delivery_days_.get()}) {
    if (label != nullptr) label->Draw(dc);
  }
}

// Maps the box's selection back to kind_items_ by item id. With nothing selected the default key
// is returned, and callers treat a Value() of 0 as no kind.
TypeKey ManufactureOrderWindow::ShownKind() const {
  const ui::QorListItem* shown = kind_box_ != nullptr ? kind_box_->SelectedItem() : nullptr;
  const auto* item = shown != nullptr ? dynamic_cast<const KindItem*>(kind_items_.FindById(shown->item_id)) : nullptr;
  return item != nullptr ? item->kind : TypeKey();
}

// Reads leading digits and stops at the first other character: "12a" gives 12, and an empty field
// or "abc" gives 0, which the clamp raises to 1. Capping at 1000 after each digit keeps the 25
// characters the field accepts from overflowing the number.
int32_t ManufactureOrderWindow::FieldQuantity() const {
  int32_t number = 0;
  if (quantity_field_ != nullptr) {
    for (const char c : quantity_field_->Text()) {
      if (c < '0' || c > '9') break;
      number = std::min(number * 10 + (c - '0'), 1000);
    }
  }
  return std::clamp(number, 1, kMaxQuantity);
}

// Estimate takes no count or kind, so both are stored in the order first. Without a kind, the
// figures and the submit button stay as they were.
void ManufactureOrderWindow::UpdateEstimate() {
  const TypeKey kind = ShownKind();
  if (kind.Value() == 0) return;
  bool ok = false;
  int32_t maintenance = 0;
  int32_t cost = 0;
  int32_t production = 0;
  int32_t delivery = 0;
  if (order_ != nullptr) {
    quantity_ = FieldQuantity();
    order_->SetCount(quantity_);
    order_->SetProductType(kind);
    CheckResult verdict;
    ok = order_->Estimate(&maintenance, &cost, &production, &delivery, &verdict) != 0 && !verdict.IsRefused();
  }
  ShowDays(ok, production, delivery);
  ShowCosts(ok, cost, maintenance);
  if (ui::QorWindow* submit = FindControl(kManufactureSubmit)) {
    if (ok) {
      submit->Enable();
    } else {
      submit->Disable();
    }
  }
}

void ManufactureOrderWindow::ShowCosts(bool ok, int32_t cost, int32_t maintenance) {
  const std::string none = BattleText(kNoEstimateText);
  for (const auto& [label, value] : {std::pair{cost_.get(), cost}, std::pair{maintenance_.get(), maintenance}}) {
    if (label == nullptr) continue;
    label->SetText((ok ? Capped(value) : none).c_str());
    label->Invalidate(Handle(), true);
  }
}

void ManufactureOrderWindow::ShowDays(bool ok, int32_t production_days, int32_t delivery_days) {
  const std::string none = BattleText(kNoEstimateText);
  const std::string days = BattleText(kDaysText);
  for (const auto& [label, value] :
       {std::pair{production_days_.get(), production_days}, std::pair{delivery_days_.get(), delivery_days}}) {
    if (label == nullptr) continue;
    // An estimate of 12 days reads as 12 followed at once by text 14357, so a space between them
    // has to come from that text.
    label->SetText((ok ? Capped(value) + days : none).c_str());
    label->Invalidate(Handle(), true);
  }
}

void ManufactureOrderWindow::ShowQuantity() {
  if (quantity_field_ != nullptr) quantity_field_->SetText(std::to_string(quantity_).c_str());
}

// Starts from the typed text, not from quantity_, so "7x" stepped by 1 becomes 8. A step past
// either limit stores the number read but leaves the field and the estimate alone; at 1, stepping
// down changes nothing on screen.
void ManufactureOrderWindow::Step(int32_t by) {
  const int32_t n = FieldQuantity();
  quantity_ = n;
  const int32_t next = n + by;
  if (next < 1 || next > kMaxQuantity) return;
  quantity_ = next;
  ShowQuantity();
  UpdateEstimate();
}

// Writes kind and quantity into the order again before it leaves, so it carries what the field
// holds now. An early return leaves the order with the window, for Submit to discard.
void ManufactureOrderWindow::SubmitOrder() {
  const TypeKey kind = ShownKind();
  if (order_ == nullptr || kind.Value() == 0) return;
  quantity_ = FieldQuantity();
  order_->SetCount(quantity_);
  order_->SetProductType(kind);
  if (galaxy_ != nullptr) {
    // Kept in the galaxy window so that Preselect can offer this kind the next time the dialog
    // opens for the same group.
    if (TypeKey* remembered = RememberedBuildKind(galaxy_->RememberedBuildKinds(), kind.GetTypeCode())) *remembered = kind;
  }
  // The order changes hands here: order_ becomes null and message owns it under its base type.
  std::unique_ptr<MessageBase> message(order_.release());
  HumanSubmitOrder(message, 0);
}

void ManufactureOrderWindow::Submit() {
  // Set before the order goes, so that a message arriving during the submission or the close finds
  // the window finished.
  done_ = true;
  SubmitOrder();
  // Without a kind nothing went: the order goes with the window.
  order_.reset();
  Close();
}

void ManufactureOrderWindow::Cancel() {
  done_ = true;
  order_.reset();
  Close();
}

// Enter in the quantity field submits, and a changed text refreshes the estimate. Once done_ is
// set both are swallowed, since the order has gone.
ui::LRESULT ManufactureOrderWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == ui::kStringFieldChangedMessage || message == ui::kEditEnterMessage) {
    if (done_) return 0;
    if (message == ui::kEditEnterMessage) {
      Submit();
    } else {
      UpdateEstimate();
    }
    return 0;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

void ManufactureOrderWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  // The window lives until the screen handles its close; the order has gone by then.
  if (done_ || order_ == nullptr) return;
  // The low word carries either a control id or the box's selection-changed code, so those values
  // must stay distinct.
  switch (static_cast<int32_t>(wParam & 0xFFFF)) {
    case kManufactureClose:
    case kManufactureCancel:
      Cancel();
      return;
    case kManufactureSubmit:
      Submit();
      return;
    case kManufactureHelp:
      player::GalaxyOpenEncyclopedia(ObjectKey::Null(), ShownKind());
      return;
    case kManufactureUp:
      Step(1);
      return;
    case kManufactureDown:
      Step(-1);
      return;
    case kManufactureOpenKinds:
      // The button outside the box opens its list by sending the box the command of its own arrow.
      if (kind_box_ != nullptr) kind_box_->WindowProc(minwin::WM_COMMAND, ui::kSelectionArrowClicked, 0);
      return;
    case static_cast<int32_t>(ui::kSelectionChanged):
      UpdateEstimate();
      return;
    default:
      return;
  }
}

void ManufactureOrderWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM) {
  if (done_ || order_ == nullptr) return;
  if (wParam == minwin::VK_RETURN) {
    Submit();
  } else if (wParam == minwin::VK_ESCAPE) {
    Cancel();
  } else if (wParam == kNumpadPlus) {
    Step(1);
  } else if (wParam == kNumpadMinus) {
    Step(-1);
  }
}

}  // namespace qor::dialogs
