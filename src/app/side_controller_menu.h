// The side and controller menu the D key opens on the main menu and the galaxy screen (switch sides,
// the enhancements switch, the AI kind of each side), and the side resource libraries: the local side's
// sprites in slot 9 and its briefings in slot 13, reloaded only when the side changes. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "minwin/win32_types.h"

namespace qor {
struct AiKindRow;
}

namespace qor::ui {
class GameWindowObject;
class QorWindow;
}  // namespace qor::ui

namespace qor::app {

// The menu's commands: 0xF100 + row and 0xF200 + row choose the AI kind of that row for side 1 or 2.
inline constexpr int32_t kSwitchSidesCommand = 0xF001;
inline constexpr int32_t kEnhancementsCommand = 0xF002;
inline constexpr int32_t kSide1KindCommand = 0xF100;
inline constexpr int32_t kSide2KindCommand = 0xF200;

// Opens the menu at (x, y) of the owner with the art of the resource slot; nothing while a modal window
// is open or a text field has the focus. The kinds shown are the configured ones, or with the switch
// entry (the galaxy screen) those of the running AI controllers. True when a menu opened.
bool OpenSideControllerMenu(ui::GameWindowObject* owner, int32_t x, int32_t y, int32_t art_slot,
                            bool with_switch_entry);
// An AI choice's text behind its two-character mark: the side's name, " AI: " and the kind's label, as in
// "Empire AI: Quarn Strategist".
std::string AiChoiceText(int32_t side, const AiKindRow& kind);
// One plain entry into the pending menu items.
void AddTextMenuItem(ui::QorWindow* owner, int32_t command, const char* text);
// 1 when the command is the menu's (the enhancements switch or a kind row), else 0. A failed change of a
// running controller leaves the configuration as it is.
int32_t SideControllerMenuCommand(int32_t command);
// The window is an "edit" window (any letter case), a string field or an editable text field.
bool IsTextFieldWindow(minwin::HWND window);
// The focus window is such a field.
bool IsTextFieldFocused();

void LoadSideResourceLibraries(int32_t side, int32_t with_briefings);
inline void SwitchSideResourceLibraries(int32_t side, int32_t with_briefings) {
  LoadSideResourceLibraries(side, with_briefings);
}
void UnloadSideResourceLibrary();
void UnloadSideBriefingLibrary();
// The sides the two slots were last loaded for (0: none).
int32_t LoadedSpriteSide();
int32_t LoadedBriefingSide();

}  // namespace qor::app
