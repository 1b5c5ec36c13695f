/*
 * Provides what dialogs on the galaxy screen share: the popup menu of orders for selected objects,
 * renaming in place, drop and minimise notices, and saving which object a window shows. A right
 * click stores selection_ and context_key_, which OnMenuCommand reads when an entry is chosen. A
 * rename keeps its order in pending_rename_ while the field is open, and CommitRename submits it
 * with the new text. The small hooks, such as CollectSelection and ObjectKeyAt, supply neutral
 * defaults. Steps that need the galaxy window are skipped when there is none.
 */
#include "ui/map/custom_dialog_box.h"

#include <string>
#include <utility>

#include "app/native_settings.h"
#include "core/base/order_type_ids.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/object_registry.h"
#include "minwin/input_state.h"
#include "minwin/message_delivery.h"
#include "minwin/message_queue.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "minwin/window_focus.h"
#include "minwin/window_position.h"
#include "sim/game_manager.h"
#include "sim/message_factory.h"
#include "sim/order_base.h"
#include "sim/orders/mission_order.h"
#include "sim/session_facade.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_drag_list.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/resource_slots.h"
#include "ui/toolkit/startup_asset_store.h"

namespace qor::map {

namespace {

constexpr uint32_t kDialogStyle =
    minwin::WS_CHILD | minwin::WS_VISIBLE | minwin::WS_CLIPCHILDREN | minwin::WS_CLIPSIBLINGS;
constexpr uint32_t kTitleFormat = 37;
constexpr uint32_t kTitleFlags = ui::kLabelFixedWidth | ui::kLabelFixedHeight;
constexpr int32_t kTitleHeight = 14;
constexpr int32_t kRenameFont = 10;
constexpr uint32_t kMenuNormal = 0x02FFFFFF;
constexpr uint32_t kMenuDisabled = 0x02808080;
// Used when the start-up values name no class, so the dialogs still have a class of their own.
constexpr const char* kFallbackClassName = "QorCustomDialogBox";
constexpr const char* kDecoyMissionLabel = "Msn w/ decoys";
constexpr size_t kMenuPositionWord = 2;

const char* DialogClassName() {
  const char* name = ui::StartupText(ui::StartupAssetId::kCustomDialogBoxClassName);
  return name[0] != '\0' ? name : kFallbackClassName;
}

// Whether the character, ordered on a mission alone, could take others of the side along as decoys.
bool DecoysPossible(int32_t side, ObjectKey character) {
  // A set with just this character keeps the rest of the selection from affecting the answer.
  ObjectKeyValueSet alone;
  alone.InsertValue(character, 0);
  ObjectOrderTable orders;
  CollectObjectOrders(side, alone, &orders);
  const auto mission_line = orders.find(kMissionOrder);
  // The order table may lack the mission or list it as not valid; either way there is no need to
  // build a trial mission.
  if (mission_line == orders.end() || mission_line->second.valid == 0) return false;
  // This message serves as a probe: it is filled in to run the mission's own search for co-located
  // objects, is not submitted, and is freed on return.
  std::unique_ptr<MessageBase> message = CreatePlayerMessage(kMissionOrder);
  auto* mission = dynamic_cast<MissionOrder*>(message.get());
  if (mission == nullptr) return false;
  mission->SetSide(side);
  mission->CopyObjects(alone);
  return mission->CollectCoLocated() != 0 && !mission->CoLocated().Empty();
}

}  // namespace

CustomDialogBox::CustomDialogBox(ui::HMODULE module, int32_t x, int32_t y, int32_t width, int32_t height,
                                 ui::QorWindow* parent, int32_t window_id, const ui::DibBitmap* background)
    : QorGameWindow(module, x, y, width, height, parent, ui::kStrategyTextSlot, ui::kStrategyScreenSlot, 0, window_id,
                    kDialogStyle, 0, 0, 0),
      title_(std::make_unique<ui::TextLabel>("", 2, 2, width, kTitleHeight, kTitleFormat, kTitleFlags)),
      title_rect_{2, 2, width - 3, 16} {
  SetClassName(DialogClassName());
  // The window takes the part of the given picture that starts at its own x and y, so the piece
  // lines up with the same picture drawn behind it.
  if (background != nullptr && background->IsLoaded()) {
    auto piece = ui::DibBitmap::ConstructBlankLike(width, height, background);
    ui::DibBitmap::CopyTo(background, piece.get(), 0, 0, x, y, width, height);
    ShowBackgroundBitmap(std::move(piece), 0);
  }
}

CustomDialogBox::~CustomDialogBox() {
  // The field's window is destroyed while its object still exists; the member itself is freed
  // after this body.
  if (rename_field_ != nullptr) rename_field_->DestroyHandle();
}

ui::LRESULT CustomDialogBox::WindowProc(uint32_t message, ui::WPARAM wParam, ui::LPARAM lParam) {
  switch (message) {
    case minwin::WM_KEYDOWN:
      if (wParam != minwin::VK_ESCAPE) break;
      Close();
      return 0;
    case ui::kEditEnterMessage:
      CommitRename();
      return 0;
    case ui::kButtonDownMessage:
      // A press reported by this message also tells the parent that the dialog was activated. It
      // then shares the path of direct mouse presses: a rename in progress is cancelled and the
      // base class still gets the message.
      AnnounceActivation();
      [[fallthrough]];
    case minwin::WM_LBUTTONDOWN:
    case minwin::WM_RBUTTONDOWN:
      if (rename_field_ != nullptr) CancelRename();
      break;
    default:
      break;
  }
  return QorGameWindow::WindowProc(message, wParam, lParam);
}

int32_t CustomDialogBox::OnRightClick(int32_t x, int32_t y, ui::QorWindow* source) {
  GalaxyWindow* owner = GetGalaxyWindow();
  // A drag in progress holds the capture: no menu over it.
  if (source == nullptr || ui::QorApp::Current() == nullptr || owner == nullptr || minwin::GetCapture() != 0) {
    return 0;
  }
  const int32_t side = owner->Side();
  // The selection is kept in a member because the menu's choice arrives later, in OnMenuCommand.
  selection_.Clear();
  CollectSelection(selection_, source);
  // The click is relative to the source window and is mapped twice: into this dialog to find the
  // object under it, and into the galaxy window to place the menu.
  minwin::POINT in_dialog{x, y};
  minwin::MapWindowPoints(source->Handle(), Handle(), &in_dialog, 1);
  context_key_ = ObjectKeyAt(in_dialog.x, in_dialog.y);
  minwin::POINT at{x, y};
  minwin::MapWindowPoints(source->Handle(), owner->Handle(), &at, 1);

  const uint32_t highlight = side == 1 ? ui::kPopupHighlightSide1 : ui::kPopupHighlightSide2;
  ObjectOrderTable orders;
  CollectObjectOrders(side, selection_, &orders);
  // Orders that are not valid now still get an entry, but a disabled one, and an order already
  // given is checked; both flags can apply at once. The order's type id doubles as the id of its
  // menu resource.
  for (const auto& [type_id, line] : orders) {
    const int32_t flags = (line.valid == 0 ? ui::kMenuItemDisabled : 0) | (line.done != 0 ? ui::kMenuItemChecked : 0);
    ui::AddMenuItemFromResource(static_cast<uint16_t>(type_id), ui::kStrategyScreenSlot, flags, at.x, at.y, owner,
                                highlight, kMenuNormal, kMenuDisabled);
  }
  ui::MenuResourceWords mission{};
  // The decoy entry needs the enhancements, a person under the pointer and a readable mission
  // resource, for which the reader returns 0. Its position is derived from that resource.
  if (app::EnhancementsEnabled() && type_range::kPersons.Contains(context_key_) &&
      ui::ReadMenuResource(static_cast<uint16_t>(kMissionOrder), ui::kStrategyScreenSlot, mission) == 0) {
    const bool possible = DecoysPossible(side, context_key_);
    // Filed right after the mission entry.
    const auto id = static_cast<int32_t>(mission[kMenuPositionWord]) + 1;
    // With the mission entry at position 12, this one gets 13. It is added even when no decoys are
    // possible, but then disabled.
    auto* entry = new ui::MenuItem(kDecoyMissionCommand, possible ? 0 : ui::kMenuItemDisabled, nullptr, nullptr, 0,
                                   0, 0, 0, 0, 0, 0, 0, id, owner, possible, false);
    entry->Label().SetText(kDecoyMissionLabel);
    entry->MeasureLabel();
    entry->SetColours(highlight, kMenuNormal, kMenuDisabled);
    // A result of 0 means the entry was not taken and is still owned here.
    if (ui::PendingMenuItems().Add(entry) == 0) delete entry;
  }
  return ui::OpenPopupMenu(at.x, at.y, ui::StrategyScreenLibrary(), owner, this) != nullptr ? 1 : 0;
}

void CustomDialogBox::OnMenuCommand(int32_t command, int32_t first, int32_t second) {
  (void)first, (void)second;
  // A decoy mission starts from the character that was under the pointer, so the stored key is
  // used in place of the whole selection.
  if (command == kDecoyMissionCommand) {
    ObjectKeyValueSet alone;
    alone.InsertValue(context_key_, 0);
    HumanCommand(command, alone, ObjectKey::Null(), nullptr);
    return;
  }
  HumanCommand(command, selection_, ObjectKey::Null(), nullptr);
}

// With this default nothing is selected: FirstSelectedKey returns 0, and the popup menu collects
// its orders for an empty set.
void CustomDialogBox::CollectSelection(ObjectKeyValueSet& keys, ui::QorWindow* source) { (void)keys, (void)source; }
void CustomDialogBox::OnChildObjectAdded(ObjectKey key, GameObj* object) { (void)key, (void)object; }
void CustomDialogBox::OnObjectMoved(ObjectKey key, GameObj* object, ObjectKey other, ObjectKey system) {
  (void)key, (void)object, (void)other, (void)system;
}
void CustomDialogBox::OnObjectChanged(ObjectKey key, GameObj* object) { (void)key, (void)object; }
ObjectKey CustomDialogBox::ObjectKeyAt(int32_t x, int32_t y) {
  (void)x, (void)y;
  return ObjectKey::Null();
}
void CustomDialogBox::FocusObject(ObjectKey key) { (void)key; }
// Drops use the same hit test as the popup menu, so a change to ObjectKeyAt affects both.
ObjectKey CustomDialogBox::DropKeyAt(int32_t x, int32_t y) { return ObjectKeyAt(x, y); }
uint16_t CustomDialogBox::IconBitmapId() { return 0; }
ui::RECT CustomDialogBox::RenameFieldRect() { return ui::RECT{0, 0, 75, 20}; }
void CustomDialogBox::Refresh() {}

void CustomDialogBox::BeginRename(std::unique_ptr<OrderBase> order) {
  const GalaxyWindow* galaxy = GetGalaxyWindow();
  if (galaxy == nullptr || order == nullptr || order->Objects().Empty()) return;
  // The field starts with the name of the order's first object, as the local side sees it.
  const GameObj* object = FindObjectView(order->Objects().GetItems().begin()->first, galaxy->Side());
  if (object == nullptr) return;
  // The new order replaces an unfinished one. CancelRename removes the old field but leaves
  // pending_rename_ alone, so it can run after this line without losing the order.
  pending_rename_ = std::move(order);
  CancelRename();
  const ui::RECT rect = RenameFieldRect();
  auto field = std::make_unique<ui::QorStringField>(Module(), rect.left, rect.top, rect.right - rect.left,
                                                     rect.bottom - rect.top, this, ChildBackground(), 0);
  // Without a field the order stays pending, but CommitRename does nothing until a field exists.
  if (!field->Create(false)) return;
  field->SetFont(kRenameFont);
  const std::string name = object->GetName();
  field->SetText(name.c_str());
  // The whole name is selected, 0 to 7 for one of seven characters, so typing replaces it at once.
  field->SetSelection(0, static_cast<int32_t>(name.size()));
  // The flags keep position and size, so this call changes just the stacking order and puts the
  // field above the dialog's other controls.
  minwin::SetWindowPos(field->Handle(), minwin::HWND_TOP, 0, 0, 0, 0, minwin::SWP_NOMOVE | minwin::SWP_NOSIZE);
  minwin::SetFocus(field->Handle());
  rename_field_ = std::move(field);
}

void CustomDialogBox::CommitRename() {
  minwin::SetFocus(Handle());
  auto* named = dynamic_cast<TextMessage*>(pending_rename_.get());
  // The cast gives null for a missing order and for one that carries no text. An empty name also
  // ends here, with the field still open and the order still pending, so the player can go on
  // typing.
  if (rename_field_ == nullptr || named == nullptr || rename_field_->Text().empty()) return;
  named->SetText(rename_field_->Text());
  // Ownership moves out of pending_rename_ into the message type that HumanSubmitOrder takes; a
  // second commit then finds no order and returns.
  std::unique_ptr<MessageBase> order(pending_rename_.release());
  HumanSubmitOrder(order, 0);
  rename_field_->DestroyHandle();
  rename_field_.reset();
}

void CustomDialogBox::CancelRename() {
  minwin::SetFocus(Handle());
  if (rename_field_ == nullptr) return;
  rename_field_->DestroyHandle();
  rename_field_.reset();
}

int32_t CustomDialogBox::FirstSelectedKey(ObjectKey& out) {
  ObjectKeyValueSet keys;
  // The source is null here, so a CollectSelection that uses it must allow for that. The caller's
  // key is written just when something is selected.
  CollectSelection(keys, nullptr);
  if (keys.Empty()) return 0;
  out = keys.GetItems().begin()->first;
  return 1;
}

void CustomDialogBox::Watch(ObjectKey key) {
  auto node = std::make_unique<ui::ObjectKeyIdNode>();
  node->SetKey(key);
  // The node ties the object's key to this dialog's window id, so the id must be final before an
  // object is watched.
  node->AddId(static_cast<uint32_t>(Id()));
  watched_.AddNode(std::move(node), 0);
}

void CustomDialogBox::AnnounceActivation() {
  if (Parent() != nullptr) {
    // Posted and not sent, so the parent reacts after the current press has been handled.
    minwin::PostMessageA(Parent()->Handle(), kDialogActivatedMessage, static_cast<ui::WPARAM>(Handle()), 0);
  }
}

void CustomDialogBox::ForwardDrop(ui::LPARAM screen_point) {
  const GalaxyWindow* galaxy = GetGalaxyWindow();
  if (galaxy == nullptr) return;
  // Packed like a control's notification: the notice in the high word, the dialog's id in the low
  // one. The mask keeps a negative or large id from spilling into the notice.
  const ui::WPARAM command = (ui::WPARAM{ui::kNotifyDrop} << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF);
  // Sent and not posted, so the galaxy window has dealt with the drop when this returns.
  minwin::SendMessageA(galaxy->Handle(), minwin::WM_COMMAND, command, screen_point);
}

void CustomDialogBox::MinimiseToIconBar() {
  GalaxyWindow* galaxy = GetGalaxyWindow();
  if (galaxy == nullptr) return;
  // Posted, so the galaxy window acts on it after this dialog's own handler has returned.
  minwin::PostMessageA(galaxy->Handle(), minwin::WM_COMMAND,
                       (ui::WPARAM{kNotifyMinimise} << 16) | (static_cast<uint32_t>(Id()) & 0xFFFF), 0);
}

void CustomDialogBox::OpenSectorWindowOf(const GameObj* system) {
  GalaxyWindow* galaxy = GetGalaxyWindow();
  ObjectKey sector;
  // The order of the tests matters: the sector key is looked at after GetParentKey has reported
  // success in filling it.
  if (system != nullptr && galaxy != nullptr && system->GetParentKey(&sector) != 0 && sector.IsValid()) {
    galaxy->OpenObjectWindow(sector);
  }
}

void CustomDialogBox::SaveObjectState(io::ostream& out, ObjectKey key) const {
  // Key first, then id: ReadObjectState reads them back in this order.
  key.Write(out);
  WriteInt32(out, Id());
}

bool CustomDialogBox::ReadObjectState(io::istream& in, int32_t kind, TypeCodeRange subjects, ObjectKey* key,
                                      int32_t* id) {
  ObjectKey read_key;
  read_key.Read(in);
  int32_t read_id = 0;
  ReadInt32(in, read_id);
  // One test of the stream covers both reads, as a failed stream stays failed. The saved id must
  // also equal the one computed from the key and the kind, so a record of another kind of window
  // is refused. The outputs are written after every test has passed.
  if (!in || !read_key.IsValid() || !subjects.Contains(read_key) || read_id != ObjectWindowId(read_key, kind)) {
    return false;
  }
  *key = read_key;
  *id = read_id;
  return true;
}

bool CustomDialogBox::LoadObjectState(io::istream& in, int32_t kind, TypeCodeRange subjects, ObjectKey* key) {
  ObjectKey read_key;
  int32_t id = 0;
  // On failure the window keeps its present id and the caller's key is left as it was.
  if (!ReadObjectState(in, kind, subjects, &read_key, &id)) return false;
  SetId(id);
  *key = read_key;
  return true;
}

}  // namespace qor::map
