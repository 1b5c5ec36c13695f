/*
 * Builds a small child window that shows one of three things, chosen by the object key given at
 * construction. A valid key other than the game root gives that object's page, the game root key
 * gives a count of the side's own units, and an invalid key gives the victory conditions.
 * CreateControls drives the work: it makes a memory DC, then the background, then a hidden list,
 * then fills the list and shows it. The Show methods put their rows in detail_items_, which the
 * window owns and the list only displays, and copy the picture straight into the background
 * bitmap. After that only the description follows changes, through RefreshObject.
 */
#include "ui/map/object_status_window.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/objects/game_obj.h"
#include "core/objects/game_root.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "core/objects/unit_obj_data.h"
#include "core/tables/dat_record.h"
#include "minwin/device_context.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/message_queue.h"
#include "minwin/palette.h"
#include "minwin/text_draw.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_lifetime.h"
#include "minwin/window_focus.h"
#include "minwin/window_paint.h"
#include "sim/game_manager.h"
#include "ui/dialogs/fleet_description.h"
#include "ui/map/custom_dialog_box.h"
#include "ui/map/galaxy_window.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/map/object_status_pages.h"
#include "ui/player/galaxy_calls.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_strobe_button.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/toolkit_state.h"
#include "world/side.h"

namespace qor::map {

namespace {

constexpr uint32_t kModal = ui::kDialogModal;
constexpr uint32_t kWhite = ui::kPaletteWhite;
constexpr uint8_t kResourceArt = ui::kBitmapFromResource;
constexpr uint8_t kCallerArt = ui::kBitmapFromResource | ui::kBitmapCallerFlag;
constexpr int32_t kBackgroundSlotId = 10;
constexpr uint16_t kFirstBackground = 11554;
constexpr uint16_t kPageArt = 11590;
constexpr uint16_t kGameRootDisabledFace = 11612;
constexpr uint32_t kGameRootDescription = 12563;
constexpr uint32_t kNoSubjectDescription = 12564;
// Layout.
constexpr int32_t kListX = 18;
constexpr int32_t kListY = 47;
constexpr int32_t kListWidth = 208;
constexpr int32_t kListHeight = 204;
constexpr int32_t kCellHeight = 35;
constexpr int32_t kRowWidth = 207;
constexpr int32_t kColumnWidth = 103;
constexpr int32_t kMinimumRowHeight = 10;
constexpr int32_t kRowFont = 10;
constexpr int32_t kPictureX = 307;
constexpr int32_t kPictureY = 64;
constexpr uint16_t kScrollRecord = 10650;
constexpr uint32_t kCaptionCentreBottom = 9;
constexpr uint32_t kCaptionCentreLine = 36;
constexpr int32_t kCaptionIndent = 40;
constexpr uint32_t kDetailListState = 0xA0000;

// The tally's type ranges, in the order they are counted.
constexpr TypeCodeRange kTallyRanges[] = {
    {0x20, 0x22}, {0x2A, 0x2B}, {0x18, 0x1C}, {0x25, 0x26}, {0x1C, 0x20}, {0x22, 0x23}, {0x2C, 0x2D}, {0x24, 0x25},
    {0x2D, 0x2E}, {0x28, 0x29}, {0x3C, 0x40}, {0x14, 0x18}, {0x29, 0x2A}, {0x10, 0x14}, {0x23, 0x24},
};
// Every range in the tally table lies inside this one, so as the tables stand each counted unit
// also adds its maintenance. The check starts to matter once a range outside 0x10 to 0x40 is
// added.
constexpr TypeCodeRange kMaintainedCodes{0x10, 0x40};

// Head, first pair, single, second pair.
constexpr VictoryConditionEntry kAllianceConditions[6] = {
    {1, 10234, 0x300, 34689, 34690}, {2, 11013, 0x2000, 34697, 34698}, {3, 11055, 0x1000, 34701, 34702},
    {4, 904, 0x1, 34692, 34695},     {5, 11028, 0x10, 34708, 34711},   {6, 11032, 0x20, 34704, 34707},
};
// Pictures and masks stand at the same indexes as in the Alliance table, because
// AddVictoryConditionItems treats indexes 0 and 3 specially. Only the item ids and texts differ,
// and the ids make the sorted list show the two halves the other way round.
constexpr VictoryConditionEntry kEmpireConditions[6] = {
    {4, 10234, 0x300, 34688, 34691}, {5, 11013, 0x2000, 34696, 34699}, {6, 11055, 0x1000, 34700, 34703},
    {1, 904, 0x1, 34693, 34694},     {2, 11028, 0x10, 34709, 34710},   {3, 11032, 0x20, 34705, 34706},
};

// Gives the control kind that TallyUnits compares objects with. A side other than 1 or 2 gives 0,
// so the tally then counts objects of control kind 0.
int32_t OwnSide(int32_t side) { return side == 1 ? 1 : side == 2 ? 2 : 0; }

// The digit count is a minimum: 7 with 3 digits gives "007", while 1234 with 3 digits stays
// "1234".
std::string Padded(int32_t value, int32_t digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*d", digits, value);
  return text;
}

// A copy of the picture (both list pictures own theirs).
std::unique_ptr<ui::DibBitmap> CopyOf(const ui::DibBitmap& picture) {
  auto copy = ui::DibBitmap::ConstructBlankLike(picture.Width(), picture.AbsHeight(), &picture);
  ui::DibBitmap::CopyTo(&picture, copy.get(), 0, 0, 0, 0, 0, 0);
  return copy;
}

}  // namespace

// Folds two cases into one null result: no view for this side, and a view whose IsUnderSideRoot is
// not zero. Callers need a single null test.
const GameObj* SeenView(ObjectKey key, int32_t side) {
  const GameObj* view = FindObjectView(key, side);
  return view != nullptr && view->IsUnderSideRoot() == 0 ? view : nullptr;
}

ObjectStatusWindow::ObjectStatusWindow(ui::HMODULE module, GalaxyWindow* galaxy, int32_t id, ObjectKey key)
    : QorGameWindow(module, 0, 0, kWidth, kHeight, galaxy, ui::kStrategyTextSlot, ui::kStrategyScreenSlot, 0, id,
                    minwin::WS_CHILD | minwin::WS_CLIPSIBLINGS | minwin::WS_CLIPCHILDREN, kModal, 0, 0),
      galaxy_(galaxy),
      subject_key_(key),
      title_(nullptr, 15, 18, 211, 18, minwin::DT_CENTER | minwin::DT_SINGLELINE,
             ui::kLabelFixedWidth | ui::kLabelFixedHeight),
      description_(nullptr, 242, 137, 130, 44, minwin::DT_CENTER | minwin::DT_WORDBREAK,
                   ui::kLabelFixedWidth | ui::kLabelFixedHeight) {
  // Without a galaxy window the side falls back to 1. The same fallback is repeated wherever this
  // class needs the side, so a change must be made in all of those places.
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  // The subject can be null even when the key is valid, so the two have to be tested separately.
  subject_ = key.IsValid() ? SeenView(key, side) : nullptr;
  // Kept apart from the subject so that the encyclopedia command needs only this copy and does not
  // have to reach through the object pointer later.
  if (subject_ != nullptr) subject_type_key_ = subject_->GetTypeKey();
  // The picture library is opened only when its slot holds no module yet. If no folder can be
  // read, a null folder is passed on.
  pictures_ = ui::FindResourceModule(ui::kUnitPictureSlot);
  if (pictures_ == nullptr) {
    const std::optional<std::string> folder = ui::ReadDllLocation();
    pictures_ = ui::OpenResourceModule(folder.has_value() ? folder->c_str() : nullptr,
                                       ui::StartupText(ui::StartupAssetId::kUnitpictDllName), ui::kUnitPictureSlot);
  }
}

ObjectStatusWindow::~ObjectStatusWindow() {
  // CreateControls deletes this DC and zeroes the handle when it runs to its end. It is still set
  // here when CreateControls left early because the subject had no page.
  if (memory_dc_ != 0) minwin::DeleteDC(memory_dc_);
  // The drag list (a child) stops showing the items before they go.
  if (detail_list_ != nullptr) detail_list_->UseExternalList(nullptr);
}

bool ObjectStatusWindow::IsGameRootKey() const { return subject_key_.GetTypeCode() == type_code::kGameRoot; }

ui::HMODULE ObjectStatusWindow::Art() const { return ui::StrategyScreenLibrary(); }

void ObjectStatusWindow::SaveState(io::ostream&) {}
// Reports success without reading from the stream, which matches SaveState writing nothing. If one
// of them starts to use the stream, the other must follow.
bool ObjectStatusWindow::LoadState(io::istream&) { return true; }
void ObjectStatusWindow::DrawStaticText() {}
void ObjectStatusWindow::FocusDefaultControl() {}

ui::LRESULT ObjectStatusWindow::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (message == ui::kCancelModeMessage) {
    Close();
    return 0;
  }
  if (message == minwin::WM_CREATE) {
    if (galaxy_ != nullptr) {
      // Posted rather than sent, so the galaxy window handles the notice from its message queue
      // and not in the middle of this window's creation.
      minwin::PostMessageA(galaxy_->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(Handle()), 0);
    }
    // The base class's answer is dropped. Returning 0 from WM_CREATE lets the creation go on,
    // while -1 would make Windows destroy the window.
    QorGameWindow::WindowProc(message, wParam, lParam);
    return 0;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

void ObjectStatusWindow::CreateButtons() {
  AddStrobeButton(258, 218, 11552, 11553, kStatusEncyclopediaButton, 5381, 0, 0, 0, 0, 0, true);
  // The same test guards the command in OnCommand. Neither the game root nor an invalid key has a
  // type to look up, so the button gets its disabled face and style; keep both tests alike.
  if (!subject_key_.IsValid() || IsGameRootKey()) {
    if (auto* button = dynamic_cast<ui::QorStrobeButton*>(FindControl(kStatusEncyclopediaButton))) {
      button->SetStateImage(ui::kFaceDisabled, kGameRootDisabledFace);
      button->SetStyleFlags(ui::kButtonDisabled);
    }
  }
  AddStrobeButton(324, 218, 10370, 10371, kStatusCloseButton, 6484, 0, 0, 0, 0, 0, true);
}

// Only the labels are drawn here, because the picture is already part of the background bitmap and
// the list and buttons are controls of their own.
void ObjectStatusWindow::Paint(ui::HDC dc) {
  title_.Draw(dc);
  description_.Draw(dc);
}

void ObjectStatusWindow::OnCommand(ui::WPARAM wParam, ui::LPARAM) {
  // The low word of wParam in a command message is the control id; the high word carries the
  // notification code and is masked off.
  switch (static_cast<int32_t>(wParam & 0xFFFF)) {
    case kStatusEncyclopediaButton: {
      if (!subject_key_.IsValid() || IsGameRootKey()) return;
      // Copied to a local before Close, so that the call after it needs no member of this window.
      const TypeKey type = subject_type_key_;
      Close();
      player::GalaxyOpenEncyclopedia(ObjectKey::Null(), type);
      return;
    }
    case kStatusCloseButton:
      Close();
      return;
    default:
      return;
  }
}

void ObjectStatusWindow::OnKeyDown(ui::WPARAM wParam, ui::LPARAM lParam) {
  if (wParam == minwin::VK_ESCAPE) {
    Close();
    return;
  }
  QorGameWindow::OnKeyDown(wParam, lParam);
}

// Reads the state from the object passed in, not from subject_. Title, rows and picture keep what
// CreateControls built. Before the window has a handle the text is only stored, and the first
// paint shows it.
void ObjectStatusWindow::RefreshObject(ObjectKey key, const GameObj* object) {
  if (!subject_key_.IsValid() || object == nullptr || key != subject_key_) return;
  description_.SetText(dialogs::DescribeFleet(*object).c_str());
  if (Handle() != 0) description_.Invalidate(Handle(), false);
}

void ObjectStatusWindow::ChooseBackground() {
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  if (subject_key_.IsValid() && !IsGameRootKey()) {
    const int32_t allegiance = subject_ != nullptr ? subject_->GetControlKind() : 0;
    // Three backgrounds per side lie one after another: control kind 1, kind 2, then anything
    // else, including a null subject, which counts as 0. Side 2 looking at a kind 2 object gives
    // 11554 + 3 + 1 = 11558.
    background_art_id_ = static_cast<uint16_t>(kFirstBackground + 3 * (side != 1 ? 1 : 0) +
                                               (allegiance == 1 ? 0 : allegiance == 2 ? 1 : 2));
  } else {
    // Without a subject the side's own variant is used: 11554 for side 1, and 11558 for the
    // others, the same one a kind 2 object gets there.
    background_art_id_ = side == 1 ? kFirstBackground : kFirstBackground + 4;
  }
  const auto art = ui::DibBitmap::ConstructFromResourceId(Art(), background_art_id_, kResourceArt);
  if (ui::IsLoaded(art.get())) {
    // The art is copied into a DIB section, which needs memory_dc_ to exist already. PutPicture
    // later draws into the window's background, so this has to run before any of the Show methods.
    auto background = ui::DibBitmap::ConstructDibSectionLike(art->Width(), art->AbsHeight(), art.get(), memory_dc_);
    ui::DibBitmap::CopyTo(art.get(), background.get(), 0, 0, 0, 0, 0, 0);
    ShowBackgroundBitmap(std::move(background), kBackgroundSlotId);
  }
  minwin::SetFocus(Handle());
}

void ObjectStatusWindow::CreateDetailList() {
  detail_list_ = new ui::QorDragList(Art(), kListX, kListY, kListWidth, kListHeight, this, ChildBackground(),
                                     kStatusDetailList, kListWidth, kCellHeight, 10, 1, nullptr);
  // The tally and the victory conditions keep their items by id, a page in the order it was built.
  const bool by_id = !subject_key_.IsValid() || IsGameRootKey();
  // Made before the list control and kept even if that fails, so the Show methods can insert items
  // without testing for it.
  detail_items_ = std::make_unique<ui::QorListItemList>(by_id ? ui::kSortById : 4);
  detail_list_->flags |= kDetailListState;
  detail_list_->SetFont(4);
  detail_list_->SetCaptionFormat(kCaptionCentreBottom);
  detail_list_->SetItemTextColour(kWhite);
  if (galaxy_ != nullptr) detail_list_->SetDragHostWindow(galaxy_->Handle());
  // Until Insert succeeds nobody else owns the list, so a failure at either step deletes it here.
  // The pointer then stays null, which is why later uses in the Show methods test it.
  if (!detail_list_->Create(false) || !Children().Insert(detail_list_)) {
    delete detail_list_;
    detail_list_ = nullptr;
    return;
  }
  // Hidden until its content is in.
  detail_list_->Hide();
  detail_list_->UseExternalList(detail_items_.get());
  detail_list_->AttachVerticalScrollBar(Module(), detail_list_, ui::kStrategyScreenSlot, kScrollRecord,
                                        detail_list_->ClientHeight(), 0, detail_list_->ClientHeight(), 0, nullptr);
}

void ObjectStatusWindow::CreateControls() {
  const ui::HDC dc = minwin::GetDC(Handle());
  memory_dc_ = minwin::CreateCompatibleDC(dc);
  minwin::ReleaseDC(Handle(), dc);
  // The background comes first because the list takes it as a constructor argument.
  ChooseBackground();
  CreateDetailList();
  title_.SetColour(kWhite, 0);
  title_.SetFont(5);
  description_.SetColour(kWhite, 0);
  description_.SetFont(app::EnhancementsEnabled() ? 8 : 5);
  if (galaxy_ != nullptr) {
    const ui::RECT& map = galaxy_->MapRect();
    CenterIn(map.left, map.top, map.right, map.bottom);
  }
  if (subject_key_.IsValid() && !IsGameRootKey()) {
    // Leaving here keeps the list hidden and the memory DC alive; the destructor then frees the
    // DC.
    if (!ShowSubjectPage()) return;
  } else if (subject_key_.IsValid()) {
    ShowTally();
  } else {
    SetDescription();
    ShowVictoryConditions();
  }
  if (detail_list_ != nullptr) {
    detail_list_->Refresh();
    detail_list_->Show(minwin::SW_SHOW);
  }
  // Nothing of ours is still selected into the DC at this point, since ShowSubjectPage puts the
  // former bitmap and palette back before it returns.
  minwin::DeleteDC(memory_dc_);
  memory_dc_ = 0;
}

void ObjectStatusWindow::SetDescription() {
  if (!subject_key_.IsValid()) {
    // A text reference packs the slot into the high 16 bits and the text number into the low ones.
    // With slot 2, number 12564 (0x3114) becomes 0x23114.
    description_.SetTextRef(static_cast<TextRef>((ui::kStrategyTextSlot << 16) | kNoSubjectDescription));
  } else if (IsGameRootKey()) {
    description_.SetTextRef(static_cast<TextRef>((ui::kStrategyTextSlot << 16) | kGameRootDescription));
  } else if (subject_ != nullptr) {
    description_.SetText(dialogs::DescribeFleet(*subject_).c_str());
  }
}

std::unique_ptr<ui::DibBitmap> ObjectStatusWindow::SubjectPicture() const {
  const uint32_t code = subject_key_.GetTypeCode();
  if (type_range::kManuMgrs.Contains(code)) {
    // The ranges are tested from the bottom up, so each limit is exclusive: 0xA1 gives 263, 0xA3
    // gives 262 and 0xA4 gives 264.
    const uint16_t id = code < 0xA2 ? 263 : code < 0xA4 ? 262 : 264;
    return ui::DibBitmap::ConstructFromResourceId(pictures_, id, kResourceArt);
  }
  if (code >= 0x50 && code < 0x80) {
    if (subject_ == nullptr) return nullptr;
    const DatRecord* record = subject_->GetTypeRecord();
    // The low 12 bits of the name text number are the picture number, so it stays below 0x1000 and
    // the offset for other control kinds cannot run into it. A name text of 0x5123 gives 0x123 for
    // control kind 1 and 0x1123 for the rest.
    const uint16_t number = record != nullptr ? static_cast<uint16_t>(record->GetNameText() & 0xFFF) : 0;
    const uint16_t offset = subject_->GetControlKind() != 1 ? 0x1000 : 0;
    return ui::DibBitmap::ConstructFromResourceId(pictures_, static_cast<uint16_t>(number + offset), kResourceArt);
  }
  return BuildObjectListItem(pictures_, subject_key_, subject_, 1, 1);
}

bool ObjectStatusWindow::ShowSubjectPage() {
  std::unique_ptr<ui::DibBitmap> picture = SubjectPicture();
  StatusPage page;
  // Fails before the title, list or background has been touched; the picture built above is simply
  // dropped.
  if (subject_ == nullptr || !BuildStatusPage(*subject_, galaxy_ != nullptr ? galaxy_->Side() : 1, page)) {
    return false;
  }
  title_.SetText(page.title.c_str());
  if (page.two_line_title) {
    // The label from the constructor is one line and 18 high, so a two-line title needs a new one,
    // 36 high with word breaks. The assignment replaces the whole label, so colour and font have
    // to be set again.
    title_ = ui::TextLabel(page.title.c_str(), 15, 18, 211, 36, minwin::DT_CENTER | minwin::DT_WORDBREAK,
                           ui::kLabelFixedWidth | ui::kLabelFixedHeight);
    title_.SetColour(kWhite, 0);
    title_.SetFont(5);
  }
  SetDescription();
  // The whole page is one list item whose bitmap holds all rows. A page without rows still gets
  // its item, only without a bitmap.
  auto* item = new ui::QorListItem(1);
  // Measured first because the bitmap must be created with its final height.
  const int32_t height = MeasureDetailRows(page, memory_dc_);
  if (height != 0) {
    auto rows = ui::DibBitmap::ConstructDibSectionLike(kRowWidth, height, ChildBackground(), memory_dc_);
    if (ui::IsLoaded(rows.get())) {
      ui::DibBitmap::FillRect(rows.get(), 0, 0, kRowWidth, height, 0);
      const minwin::HGDIOBJ previous = minwin::SelectObject(memory_dc_, rows->DibSectionHandle());
      const ui::HPALETTE previous_palette = minwin::SelectPalette(memory_dc_, ui::Toolkit().game_palette, 0);
      DrawDetailRows(page, memory_dc_);
      minwin::SelectPalette(memory_dc_, previous_palette, 0);
      // The rows bitmap must be out of the DC before it is handed on, as GDI does not delete a
      // bitmap that is still selected.
      minwin::SelectObject(memory_dc_, previous);
      auto selected = CopyOf(*rows);
      item->SetBitmaps(std::move(rows), std::move(selected));
      // The single item is as tall as all rows together, so it replaces the 35 pixel cell height
      // the list was created with.
      if (detail_list_ != nullptr) detail_list_->SetItemSize(kRowWidth, height);
    }
  }
  detail_items_->Insert(item);
  PutPicture(std::move(picture));
  return true;
}

void ObjectStatusWindow::PutPicture(std::unique_ptr<ui::DibBitmap> picture) {
  if (!ui::IsLoaded(picture.get())) return;
  // The constants name the picture's centre, not its corner: an 80 by 60 picture lands at 307 - 40
  // = 267 and 64 - 30 = 34. It becomes part of the background and cannot be taken out again.
  ui::DibBitmap::CopyTransparent(picture.get(), CurrentBackground(), kPictureX - picture->Width() / 2,
                                 kPictureY - picture->AbsHeight() / 2);
}

// Measuring and drawing both go through this layout, so the bitmap height and the drawn rows agree
// as long as both get the same page and DC.
std::vector<DetailRowPlace> ObjectStatusWindow::LayOutDetailRows(StatusPage& page, ui::HDC dc) {
  std::vector<DetailRowPlace> places;
  const uint32_t format = minwin::DT_WORDBREAK;
  auto text_of = [&](const ui::QorListItem& item, int32_t x, int32_t y) {
    // The label starts with height 0 and a fixed width; Measure then finds the height that the
    // wrapped text needs.
    ui::TextLabel text(item.name.c_str(), x, y, kColumnWidth, 0, format, ui::kLabelFixedWidth);
    text.SetFont(item.font_slot != 0 ? item.font_slot : kRowFont);
    text.SetColour(kWhite, 0);
    text.Measure(dc);
    return text;
  };
  int32_t y = 0;
  auto l = page.Labels().AllItems().begin();
  auto v = page.Values().AllItems().begin();
  // Labels and values are paired by position, not by id, and the walk ends with the shorter list.
  for (; l != page.Labels().AllItems().end() && v != page.Values().AllItems().end(); ++l, ++v) {
    DetailRowPlace place{text_of(**l, 0, y), text_of(**v, kColumnWidth, y), 0};
    const int32_t label_height = place.label.Rect().bottom - place.label.Rect().top;
    const int32_t value_height = place.value.Rect().bottom - place.value.Rect().top;
    // A value lower than its label stands at the label's bottom.
    if (value_height < label_height) place.value.MoveTo(kColumnWidth, y + label_height - value_height);
    // The minimum keeps a row with two empty texts from collapsing. The height is also the step to
    // the next row, so rows cannot overlap.
    place.height = std::max({kMinimumRowHeight, label_height, value_height});
    y += place.height;
    places.push_back(std::move(place));
  }
  return places;
}

int32_t ObjectStatusWindow::MeasureDetailRows(StatusPage& page, ui::HDC dc) {
  int32_t height = 0;
  for (const DetailRowPlace& place : LayOutDetailRows(page, dc)) height += place.height;
  return height;
}

void ObjectStatusWindow::DrawDetailRows(StatusPage& page, ui::HDC dc) {
  for (DetailRowPlace& place : LayOutDetailRows(page, dc)) {
    place.label.Draw(dc);
    place.value.Draw(dc);
  }
}

void ObjectStatusWindow::ShowTally() {
  SetDescription();
  PutPicture(ui::DibBitmap::ConstructFromResourceId(Art(), kPageArt, kResourceArt));
  for (const TypeCodeRange& range : kTallyRanges) {
    // TallyUnits clears the tally on each call, so its items must be added before the next range
    // is counted.
    TallyUnits(range);
    AddTallyItems();
  }
  // The list's fill index is taken from the key index of the first visible picture. When nothing
  // was counted or that item has no picture, the list keeps its default.
  const ui::QorListItem* first = detail_items_->FirstVisibleItem();
  if (detail_list_ != nullptr && first != nullptr && first->NormalBitmap() != nullptr) {
    detail_list_->SetFillIndex(first->NormalBitmap()->KeyIndex());
  }
}

void ObjectStatusWindow::TallyUnits(TypeCodeRange range) {
  tally_.clear();
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  const int32_t own = OwnSide(side);
  for (const GameObj* object = FirstViewInTypeRange(range, side, 1); object != nullptr;
       object = NextObjectInTypeRange(object, range, 1)) {
    if (object->GetExisting() == 0 || object->GetControlKind() != own) continue;
    const DatRecord* record = object->GetTypeRecord();
    // Units are grouped by the name text of their type, and those without a type record share
    // group 0. Looking up a new name creates its node, which the count of 0 below detects.
    StatusTallyNode& node = tally_[record != nullptr ? record->GetNameText() : 0];
    // The first unit found stands for the whole group; AddTallyItems uses its key for the item id
    // and the picture.
    if (node.count == 0) node.first = object->GetKey();
    ++node.count;
    if (kMaintainedCodes.Contains(object->GetKey())) node.maintenance += GetMaintenanceCost(*object);
  }
}

void ObjectStatusWindow::AddTallyItems() {
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  const std::string separator = ui::StartupText(ui::StartupAssetId::kTallySeparator);
  for (const auto& [name, node] : tally_) {
    const GameObj* object = FindObjectView(node.first, side);
    // A group whose first unit can no longer be found gets no row, even if it counted others.
    if (object == nullptr) continue;
    // The item id is the type code and the list sorts by id, so the rows follow the type codes and
    // not the order of the range table.
    auto* item = new ui::QorListItem(static_cast<int32_t>(node.first.GetTypeCode()));
    // Keeps the low 12 bits of the name number and sets 0x4000, so 0x5123 becomes picture 0x4123.
    const auto number = static_cast<uint16_t>((object->GetNameTextId() & 0xFFF) | 0x4000);
    item->SetBitmaps(ui::DibBitmap::ConstructFromResourceId(pictures_, number, kCallerArt), nullptr);
    item->flags = ui::kItemDisabled;
    // Three units costing 12 each show as "003", the separator and "0036".
    item->name = Padded(node.count, 3) + separator + Padded(node.maintenance, 4);
    detail_items_->Insert(item);
  }
}

void ObjectStatusWindow::ShowVictoryConditions() {
  PutPicture(ui::DibBitmap::ConstructFromResourceId(Art(), kPageArt, kResourceArt));
  if (detail_list_ != nullptr) {
    detail_list_->SetCaptionFormat(kCaptionCentreLine);
    detail_list_->SetCaptionOffset(kCaptionIndent, 0);
  }
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  // The count has to match the length of both tables, since the pointer carries no size.
  AddVictoryConditionItems(side == 1 ? kAllianceConditions : kEmpireConditions, 6);
}

// Needs at least one entry, because the head is read without looking at the count.
void ObjectStatusWindow::AddVictoryConditionItems(const VictoryConditionEntry* entries, size_t count) {
  const int32_t side = galaxy_ != nullptr ? galaxy_->Side() : 1;
  const Side* own = FindSideView(side, side);
  // Without a view of the own side no bit is set, so every condition shows its open text.
  const uint32_t met = own != nullptr ? static_cast<uint32_t>(own->GetVictoryConditions()) : 0;
  GameSettings settings;
  CopyCurrentGameSettings(&settings);
  // Mode 0 lists all entries; any other mode lists just the head and the entry at index 3.
  const bool every_condition = settings.victory_mode == 0;
  auto text_of = [met](const VictoryConditionEntry& entry) {
    // One shared bit is enough: with the mask 0x300, a met value of 0x100 already selects the met
    // text.
    return StrategyText((met & static_cast<uint32_t>(entry.mask)) != 0 ? entry.met_text : entry.open_text);
  };
  const VictoryConditionEntry& head = entries[0];
  auto head_picture =
      ui::DibBitmap::ConstructFromResourceId(Art(), static_cast<uint16_t>(head.picture_id), kCallerArt);
  // Size and key index are read now because the picture is moved into the item below, which leaves
  // head_picture null.
  const int32_t width = ui::IsLoaded(head_picture.get()) ? head_picture->Width() : 0;
  const int32_t height = ui::IsLoaded(head_picture.get()) ? head_picture->AbsHeight() : 0;
  const uint8_t head_key = ui::IsLoaded(head_picture.get()) ? head_picture->KeyIndex() : 0;
  auto* head_item = new ui::QorListItem(head.item_id);
  head_item->flags = ui::kItemDisabled;
  head_item->name = text_of(head);
  head_item->SetBitmaps(std::move(head_picture), nullptr);
  detail_items_->Insert(head_item);
  const ui::DibBitmap* model = head_item->NormalBitmap();
  for (size_t i = 1; i < count; ++i) {
    const VictoryConditionEntry& entry = entries[i];
    const bool single = i == 3;
    if (!single && !every_condition) continue;
    // The single's art is loaded as the caller's own on the Alliance side only.
    const uint8_t kind = single && side == 1 ? kCallerArt : kResourceArt;
    auto art = ui::DibBitmap::ConstructFromResourceId(Art(), static_cast<uint16_t>(entry.picture_id), kind);
    auto* item = new ui::QorListItem(entry.item_id);
    item->flags = ui::kItemDisabled;
    item->name = text_of(entry);
    // The other pictures are brought to the head's size. If the head's art did not load there is
    // no size to follow, so the items carry text only.
    if (ui::IsLoaded(model) && width > 0 && height > 0) {
      auto picture = ui::DibBitmap::ConstructBlankLike(width, height, model);
      const uint8_t fill = single && ui::IsLoaded(art.get()) ? art->KeyIndex() : head_key;
      ui::DibBitmap::FillRect(picture.get(), 0, 0, width, height, fill);
      if (ui::IsLoaded(art.get())) {
        // Centres the art on the blank: 40 by 30 art on a 60 by 40 picture starts at 10, 5.
        ui::DibBitmap::CopyTo(art.get(), picture.get(), (width - art->Width()) / 2, (height - art->AbsHeight()) / 2,
                              0, 0, 0, 0);
      }
      // The key index must equal the fill used above, so that the border around the centred art
      // counts as transparent.
      picture->SetKeyIndex(fill);
      item->SetBitmaps(std::move(picture), nullptr);
    }
    detail_items_->Insert(item);
  }
}

}  // namespace qor::map
