/*
 * Fills a popup menu with the AI kinds of both sides, turns a chosen command back into a setting
 * or a change to the running game, and loads the libraries that belong to a side. Opening the menu
 * puts its entries into the toolkit's shared pending list before the popup is asked for. The
 * command handler describes the kind table afresh and picks a row by number, so the rows must keep
 * their order while the menu is up. The sides last loaded are kept in the toolkit state, where the
 * unload functions set them back to 0.
 */
#include "app/side_controller_menu.h"

#include <cctype>
#include <optional>
#include <string>

#include "ai/ai_kinds.h"
#include "app/app_globals.h"
#include "app/native_settings.h"
#include "minwin/window_class.h"
#include "minwin/window_focus.h"
#include "sim/game_session.h"
#include "sim/game_step_driver.h"
#include "sim/player_controller.h"
#include "ui/toolkit/game_window_object.h"
#include "ui/toolkit/installation_folders.h"
#include "ui/toolkit/menu_window_base.h"
#include "ui/toolkit/popup_menu_window.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/qor_string_field.h"
#include "ui/toolkit/qor_window.h"
#include "ui/toolkit/startup_asset_store.h"
#include "ui/toolkit/text_scroll_field.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::app {

namespace {

constexpr int32_t kSpriteSlot = 9;
constexpr int32_t kBriefingSlot = 13;
constexpr int32_t kEntryWidth = 250;
constexpr int32_t kEntryHeight = 20;
// The row has only the low byte of the command: row 256 of side 1 would be 0xF100 + 256 = 0xF200,
// which is side 2's first row.
constexpr int32_t kMaxKindRows = 256;

// Both strings must end together, so "EDIT" matches, "Edi" stops short at the 't' and "EditBox"
// leaves its 'B' against the terminator.
bool IsEditClass(const char* name) {
  const char* word = "edit";
  for (; *name != '\0' && *word != '\0'; ++name, ++word) {
    // The cast keeps characters above 127 from reaching tolower as negative numbers, for which its
    // result is undefined.
    if (std::tolower(static_cast<unsigned char>(*name)) != *word) return false;
  }
  return *name == *word;
}

// The kind the menu marks for the side: the configured one, or on the galaxy screen the running AI
// controller's.
int32_t ShownKind(int32_t side, bool running) {
  int32_t kind = GetConfiguredAiKind(side);
  if (!running) return kind;
  if (GameSession* session = CurrentGameSession()) {
    const PlayerController* controller = session->GetController(side);
    if (controller != nullptr && AiKindName(controller->Kind()) != nullptr) kind = controller->Kind();
  }
  return kind;
}

// The slot is emptied before the new library goes in, and any side other than 1 takes the second
// name. loaded_side refers to the toolkit's own field, so writing it here is what makes the next
// call for the same side return early.
void LoadSlot(int32_t slot, int32_t& loaded_side, int32_t side, ui::StartupAssetId side1, ui::StartupAssetId other) {
  if (side == loaded_side) return;
  // A library that does not load is not tried again for the same side.
  loaded_side = side;
  ui::QorApp::UnloadResourceModuleIfRunning(slot);
  const std::optional<std::string> folder = ui::ReadDllLocation();
  ui::QorApp::LoadResourceModuleIfRunning(folder.has_value() ? folder->c_str() : nullptr,
                                          ui::StartupText(side == 1 ? side1 : other), slot);
}

}  // namespace

bool IsTextFieldWindow(minwin::HWND window) {
  if (window == 0) return false;
  ui::QorWindow* target = ui::QorWindow::FromHandle(window);
  if (dynamic_cast<ui::QorStringField*>(target) != nullptr) return true;
  if (auto* field = dynamic_cast<ui::TextScrollField*>(target);
      field != nullptr && (field->Flags() & ui::kTextFieldEditing) != 0) {
    return true;
  }
  // A failed call leaves the zeroed buffer as an empty name, which does not match.
  char class_name[65] = {};
  minwin::GetClassNameA(window, class_name, 64);
  return IsEditClass(class_name);
}

bool IsTextFieldFocused() { return IsTextFieldWindow(minwin::GetFocus()); }

std::string AiChoiceText(int32_t side, const AiKindRow& kind) {
  return std::string(side == 1 ? "Alliance" : "Empire") + " AI: " + kind.display_label;
}

void AddTextMenuItem(ui::QorWindow* owner, int32_t command, const char* text) {
  auto* entry = new ui::MenuItem(command, 0, nullptr, nullptr, 0, 0, kEntryWidth, kEntryHeight, 0, 0, 0, 0, command,
                                 owner, true, false);
  entry->Label().SetText(text);
  entry->MeasureLabel();
  entry->SetColours(0x02FFFFFF, 0x02000000, 0x02808080);
  // Add returning 0 means the list did not take the entry, so it is deleted here; otherwise it
  // must not be touched again.
  if (ui::PendingMenuItems().Add(entry) == 0) delete entry;
}

bool OpenSideControllerMenu(ui::GameWindowObject* owner, int32_t x, int32_t y, int32_t art_slot,
                            bool with_switch_entry) {
  if (owner == nullptr || !ui::Toolkit().modal_stack.empty() || IsTextFieldFocused()) return false;
  // An open popup and any entries still pending go first, so that the new menu holds only what is
  // added below.
  ui::ClosePopupMenu();
  ui::PendingMenuItems().Reset();
  if (with_switch_entry) AddTextMenuItem(owner, kSwitchSidesCommand, "Switch sides");
  AddTextMenuItem(owner, kEnhancementsCommand, EnhancementsEnabled() ? "* Enhancements: on" : "  Enhancements: off");
  AiKindList kinds;
  DescribeAiKindTable(&kinds);
  for (int32_t side = 1; side <= 2; ++side) {
    const int32_t current = ShownKind(side, with_switch_entry);
    for (int32_t row = 0; row < kinds.count && row < kMaxKindRows; ++row) {
      const AiKindRow& kind = kinds.rows[row];
      const std::string text = std::string(kind.kind == current ? "* " : "  ") + AiChoiceText(side, kind);
      // Row 3 of side 2 becomes 0xF203, which the command handler splits again into side and row.
      AddTextMenuItem(owner, (side == 1 ? kSide1KindCommand : kSide2KindCommand) + row, text.c_str());
    }
  }
  return ui::OpenPopupMenu(x, y, ui::QorApp::ResourceModuleIfRunning(art_slot), owner, owner) != nullptr;
}

// The switch-sides command, 0xF001, lies below the kind rows and gets 0 here, so the caller has to
// handle it.
int32_t SideControllerMenuCommand(int32_t command) {
  if (command == kEnhancementsCommand) {
    SetEnhancements(!EnhancementsEnabled());
    return 1;
  }
  if (command < kSide1KindCommand || command > kSide2KindCommand + 0xFF) return 0;
  AiKindList kinds;
  DescribeAiKindTable(&kinds);
  const int32_t row = command & 0xFF;
  // A row beyond the table still counts as the menu's command, but changes nothing.
  if (row >= kinds.count) return 1;
  const int32_t kind = kinds.rows[row].kind;
  const int32_t side = command < kSide2KindCommand ? 1 : 2;
  if (AppGetGameMode() == 1) {
    GameSession* session = CurrentGameSession();
    const PlayerController* controller = session != nullptr ? session->GetController(side) : nullptr;
    // In game mode 1 a running AI controller is changed first. With no controller, or one whose
    // kind has no name, only the configuration is written.
    if (controller != nullptr && AiKindName(controller->Kind()) != nullptr && session->ChangeAiKind(side, kind) == 0) {
      return 1;
    }
  }
  SetConfiguredAiKind(side, kind);
  return 1;
}

void LoadSideResourceLibraries(int32_t side, int32_t with_briefings) {
  ui::ToolkitState& state = ui::Toolkit();
  LoadSlot(kSpriteSlot, state.sprite_library_side, side, ui::StartupAssetId::kLeagpictDllName,
           ui::StartupAssetId::kDompictDllName);
  // Asking for no briefings also gives up those already loaded, and a later call that wants them
  // loads them again.
  if (with_briefings == 0) {
    UnloadSideBriefingLibrary();
    return;
  }
  LoadSlot(kBriefingSlot, state.briefing_library_side, side, ui::StartupAssetId::kLeagtalkDllName,
           ui::StartupAssetId::kDomtalkDllName);
}

void UnloadSideResourceLibrary() {
  ui::QorApp::UnloadResourceModuleIfRunning(kSpriteSlot);
  // Without this reset LoadSlot would take the side as still loaded and leave the slot empty.
  ui::Toolkit().sprite_library_side = 0;
}

void UnloadSideBriefingLibrary() {
  ui::QorApp::UnloadResourceModuleIfRunning(kBriefingSlot);
  ui::Toolkit().briefing_library_side = 0;
}

int32_t LoadedSpriteSide() { return ui::Toolkit().sprite_library_side; }
int32_t LoadedBriefingSide() { return ui::Toolkit().briefing_library_side; }

}  // namespace qor::app
