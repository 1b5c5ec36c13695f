// The command HUD's own widgets, shared by all its panels: the icon-and-label button and its width, the
// text chip, the fold toggle, the section header and the popup frame, and the icons of doctrine settings
// and signals. Each records its drawing into the Ui's canvas and answers its click in the same call.
#pragma once

#include <cstdint>
#include <string_view>

#include "battle_ui/hud/hud_icon.h"
#include "battle_ui/ui.h"

namespace qor::battle_ui {

// True when clicked in this frame; a disabled button never is. The label may be empty (icon alone); a
// label too wide for the button with its icon is drawn alone.
bool IconButton(Ui& ui, uint64_t id, const Rect& rect, HudIcon icon, std::string_view label, bool enabled,
                bool selected);
// The width an IconButton with this label needs, measured bold so that selecting it changes nothing.
float IconButtonWidth(const Ui& ui, std::string_view label, bool withIcon);
bool ChipButton(Ui& ui, uint64_t id, const Rect& rect, std::string_view label, bool selected, bool enabled);
// The square at the rectangle's right end.
Rect TrailingSquare(const Rect& rect);
// A chevron in the row's trailing square; the subject names what it shows or hides ("Show " / "Hide ").
bool FoldToggle(Ui& ui, uint64_t id, const Rect& rect, bool collapsed, std::string_view subject);
// Muted bold text with an etched rule after it when there is room for one.
void SectionHeader(Ui& ui, const Rect& rect, std::string_view text);
// Shadow, frame and title bar; answers the content rectangle. Its region keeps clicks from going through.
Rect PopupFrame(Ui& ui, uint64_t id, const Rect& rect, std::string_view title);
// The icon of a doctrine setting: its own kind for 1..13, else Role.
HudIcon DoctrineIcon(int32_t setting);
// The icon of a signal: ConcentrateFire + signal for 0..3, else ConcentrateFire.
HudIcon SignalIcon(int32_t signal);

}  // namespace qor::battle_ui
