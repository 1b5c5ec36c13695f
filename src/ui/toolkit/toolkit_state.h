// What the window toolkit keeps for the whole program: the live window objects, the modal stack and its
// mouse hook, the shared tooltip control, the dialog text module, the application's cursor, the game
// palette's realisation, the application object, the timer period and the start-up values. The program
// installs one before its first window; each test installs its own. Main (UI) thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "minwin/message_hook.h"
#include "minwin/win32_types.h"

namespace qor::minwin {
class Module;
}

namespace qor::ui {

class QorWindow;
class QorApp;
class StartupAssetStore;
class TextTemplateEngine;
struct HwndNode;
struct PopupMenuState;

struct ToolkitState {
  ToolkitState();
  ~ToolkitState();
  ToolkitState(const ToolkitState&) = delete;
  ToolkitState& operator=(const ToolkitState&) = delete;

  // The addresses of every live QorWindow: a window word naming anything else is stale.
  std::set<const QorWindow*> window_registry;
  // Newest last; each entry names the modal window and its handle.
  std::vector<std::unique_ptr<HwndNode>> modal_stack;
  minwin::HHOOK modal_mouse_hook = 0;

  minwin::HWND tooltip_control = 0;
  minwin::HHOOK tooltip_message_hook = 0;

  minwin::HMODULE dialog_text_module = nullptr;
  minwin::HCURSOR app_cursor = nullptr;

  minwin::HPALETTE game_palette = 0;
  minwin::HPALETTE displaced_palette = 0;
  minwin::HPALETTE last_realized_palette = 0;

  // The one application window while it lives.
  QorApp* application = nullptr;
  // The one strategic screen while it lives.
  QorWindow* galaxy_window = nullptr;

  // A selection box's drop-down is being closed: focus and capture messages of that close must not close
  // it again.
  bool drop_down_closing = false;

  bool timer_period_active = false;
  uint32_t timer_resolution = 0;

  // Set once by InstallTextRefLoader: text references then resolve through the application's libraries.
  bool text_loader_installed = false;

  // Owned by the program's entry for the whole run; null before the start-up values are loaded.
  const StartupAssetStore* startup_assets = nullptr;

  // --- The shell's values that every screen reads ---
  // The self-tests' override of the enhancements setting.
  bool enhancements_override_set = false;
  bool enhancements_override = false;
  // Set once at start-up: the strategy-text library has no version or a version whose minor fields are 0.
  int32_t uses_built_in_texts = 0;
  std::string text_library_language;
  // The sides whose sprite (slot 9) and briefing (slot 13) libraries are loaded; 0: none.
  int32_t sprite_library_side = 0;
  int32_t briefing_library_side = 0;
  // The strategy-text library opened once for texts a slot-2 reference lacks (owned by the module cache).
  bool fallback_text_module_tried = false;
  const minwin::Module* fallback_text_module = nullptr;

  // The message-template engine of the strategy-text library; none until a screen sets its module.
  std::unique_ptr<TextTemplateEngine> text_templates;

  // The one popup menu and the entries the next one takes; made on first use.
  std::unique_ptr<PopupMenuState> popup_menus;
};

// Makes the state the one the toolkit uses (not owned; null removes it) and answers the previous one.
ToolkitState* InstallToolkitState(ToolkitState* state);
// The installed state; stops the program with a message when none is installed.
ToolkitState& Toolkit();
// The installed state, or null.
ToolkitState* CurrentToolkitState();

}  // namespace qor::ui
