// The AI-controller group of the interface self-test and the two AI-menu operations that the groups share.
// In a game a human plays against the computer, the galaxy screen's AI menu (key D) must mark the
// controller that really runs even when the saved preference names another kind, and a change of the
// opponent's kind through it must replace the live controller without losing what was queued for it; the
// group then gives the opponent back the kind it had. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace qor::ui {
class MenuItemBase;
}

namespace qor::smoke {

class UiSmokeRun;

inline constexpr int32_t kAiControllersGroup = 15;

// The first choice of the open popup menu, in its order, whose label text ends with the text. Throws
// "Native AI menu smoke: AI menu is open" without a popup, and "Native AI menu smoke: missing " + the
// text + " among " + each other label's text followed by "; " when none matches (choices without a text
// are passed over and not listed).
ui::MenuItemBase& FindAiMenuChoice(std::string_view wanted);
// Lets the left button go over the choice's top-left corner as the popup's mouse hook would see it, which
// runs the choice's command, then closes the popup. Throws "Native AI menu smoke: clickable menu choice"
// for a choice without height or with no popup open.
void ClickMenuChoice(ui::MenuItemBase* choice);

void RunAiControllers(UiSmokeRun& run);

}  // namespace qor::smoke
