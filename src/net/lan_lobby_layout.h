// The LAN MULTIPLAYER screen's rectangles (client pixels of its 640 x 480 layout) and colours: each
// rectangle is both where an element is drawn and where a click hits it.
#pragma once

#include <cstdint>

#include "minwin/win32_types.h"

namespace qor::net::lobby {

using minwin::RECT;

// left <= x < right and top <= y < bottom.
constexpr bool Hits(const RECT& rect, int32_t x, int32_t y) {
  // GDI's Rectangle leaves out the right and bottom edges too, so the pixels drawn for an element
  // are the pixels that count as a hit. For kBack that is x 516 to 615; 616 misses.
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}
// Moves the first row's rectangle down by whole steps; index 0 gives it unchanged. For kNearbyRow
// with step 31, index 2 gives top 222 and bottom 250. The step must be at least the row's height,
// or neighbouring rows would overlap and the upper one would take the click.
constexpr RECT Row(const RECT& first, int32_t step, int32_t index) {
  return RECT{first.left, first.top + step * index, first.right, first.bottom + step * index};
}

// Common elements.
inline constexpr RECT kTitle{24, 17, 430, 48};
inline constexpr RECT kSubtitle{26, 47, 490, 65};
inline constexpr RECT kBack{516, 20, 616, 52};
inline constexpr RECT kHostTab{24, 73, 164, 108};
inline constexpr RECT kJoinTab{170, 73, 310, 108};
inline constexpr RECT kLeftPanel{24, 116, 306, 376};

// Host tab, left panel.
inline constexpr RECT kHostHeading{40, 128, 290, 151};
inline constexpr RECT kSessionLabel{40, 162, 280, 183};
inline constexpr RECT kSessionField{40, 185, 290, 221};
inline constexpr RECT kSessionText{50, 190, 280, 216};
inline constexpr RECT kHostButton{40, 236, 290, 276};
inline constexpr RECT kShareLabel{42, 283, 226, 301};
inline constexpr RECT kNextIp{230, 281, 290, 300};
inline constexpr RECT kShareText{42, 303, 230, 327};
inline constexpr RECT kCopy{234, 303, 290, 327};
// Lies over the share label and text: PaintHostPanel draws this help while not hosting and the
// share elements while hosting, not both.
inline constexpr RECT kHostHelp{42, 285, 287, 325};
inline constexpr RECT kPeerLine{42, 333, 287, 366};

// Join tab, left panel.
inline constexpr RECT kNearbyHeading{40, 128, 198, 151};
inline constexpr RECT kScan{204, 124, 290, 153};
// At a step of 31 five rows end at y 312, above the address label at 323. A sixth would end at 343
// and cover that label.
inline constexpr RECT kNearbyRow{38, 160, 292, 188};
inline constexpr RECT kNearbyCaption{46, 163, 285, 185};
inline constexpr int32_t kNearbyStep = 31;
// Shares its place with the first rows, so it is drawn just for an empty list.
inline constexpr RECT kNoGames{42, 165, 287, 222};
inline constexpr RECT kAddressLabel{40, 323, 226, 342};
inline constexpr RECT kPaste{232, 321, 290, 342};
inline constexpr RECT kAddressField{40, 346, 190, 373};
inline constexpr RECT kAddressText{48, 347, 185, 370};
inline constexpr RECT kConnect{198, 346, 290, 373};

// Settings panel.
inline constexpr RECT kSettingsPanel{318, 116, 616, 260};
inline constexpr RECT kSettingsTitle{334, 126, 600, 149};
inline constexpr RECT kFactionLabel{334, 158, 430, 180};
// The array index plus one is the setting's value, here and for the size and victory buttons: the
// second button stands for 2, and 0 means none is pressed.
inline constexpr RECT kSideButtons[2] = {{430, 153, 510, 182}, {516, 153, 600, 182}};
inline constexpr RECT kGalaxyLabel{334, 195, 430, 217};
inline constexpr RECT kSizeButtons[3] = {{430, 190, 483, 220}, {489, 190, 542, 220}, {548, 190, 600, 220}};
inline constexpr RECT kVictoryLabel{334, 231, 430, 252};
inline constexpr RECT kVictoryButtons[2] = {{430, 226, 510, 255}, {516, 226, 600, 255}};

// Lower-right panel: the guest lines and the saved campaigns.
inline constexpr RECT kLowerPanel{318, 270, 616, 376};
inline constexpr RECT kGuestHeading{334, 280, 600, 302};
inline constexpr RECT kGuestText{334, 307, 600, 351};
// Takes the place of kGuestText when the host offers a checkpoint.
inline constexpr RECT kResumeText{334, 305, 600, 348};
inline constexpr RECT kGuestReady{334, 350, 600, 372};
inline constexpr RECT kSavedHeading{334, 278, 474, 299};
inline constexpr RECT kSavedNew{478, 276, 522, 298};
inline constexpr RECT kSavedBack{530, 276, 561, 298};
inline constexpr RECT kSavedForward{567, 276, 598, 298};
// Three rows at a step of 22 end at y 366, inside the lower panel. A fourth would end at 388,
// below the panel's edge at 376.
inline constexpr RECT kSavedRow{330, 302, 606, 322};
inline constexpr RECT kSavedCaption{338, 303, 598, 320};
inline constexpr int32_t kSavedStep = 22;
inline constexpr RECT kNoSaved{334, 310, 600, 342};

// Bottom elements.
inline constexpr RECT kStatusPanel{24, 389, 616, 456};
inline constexpr RECT kStatusLine{40, 396, 382, 427};
inline constexpr RECT kSaveHint{40, 428, 382, 440};
inline constexpr RECT kPortHint{40, 441, 382, 453};
inline constexpr RECT kReadyButton{394, 399, 482, 446};
inline constexpr RECT kStartButton{490, 399, 600, 446};
// OnClick passes on a click to the bottom buttons from this x onwards, so it must not exceed
// kReadyButton's left edge.
inline constexpr int32_t kBottomButtonsLeft = 394;

// Colours (COLORREF: red in the low byte).
constexpr uint32_t Colour(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
// Packed as 0x190E07: blue 25, green 14, red 7. A colour added to this list also belongs in the
// painter's kScreenColours, or it is not realised in the palette.
inline constexpr uint32_t kBackground = Colour(7, 14, 25);
inline constexpr uint32_t kGridLine = Colour(16, 34, 49);
inline constexpr uint32_t kBrightText = Colour(222, 235, 241);
inline constexpr uint32_t kDimText = Colour(135, 159, 174);
inline constexpr uint32_t kPanelFill = Colour(13, 27, 42);
inline constexpr uint32_t kPanelBorder = Colour(42, 78, 101);
inline constexpr uint32_t kAccent = Colour(54, 213, 207);
inline constexpr uint32_t kPressedFill = Colour(19, 61, 69);
inline constexpr uint32_t kButtonFill = Colour(19, 38, 56);
inline constexpr uint32_t kDisabledFill = Colour(14, 23, 33);
inline constexpr uint32_t kDisabledText = Colour(87, 106, 118);
inline constexpr uint32_t kSelectedRowFill = Colour(20, 48, 60);
inline constexpr uint32_t kFocusedFieldFill = Colour(18, 43, 57);
inline constexpr uint32_t kFieldFill = Colour(9, 20, 31);
inline constexpr uint32_t kWarning = Colour(232, 184, 91);
inline constexpr uint32_t kError = Colour(243, 139, 127);
inline constexpr uint32_t kStatusFill = Colour(10, 22, 33);

// The grid's lines: from y 62 every 32 pixels.
inline constexpr int32_t kGridFirst = 62;
inline constexpr int32_t kGridStep = 32;

// DrawTextA formats.
inline constexpr uint32_t kTopLeft = 0x800;
// All these formats carry DT_NOPREFIX (0x800), so an ampersand in a session or campaign name is
// drawn as it is, not taken as an underline mark. This one adds word wrapping.
inline constexpr uint32_t kWrapped = 0x810;
inline constexpr uint32_t kSingle = 0x820;
// Vertical centring works just for single-line text, which is why 0x04 comes together with 0x20.
inline constexpr uint32_t kLine = 0x824;
inline constexpr uint32_t kCentred = 0x825;

// Font slots of the buttons.
inline constexpr int32_t kTitleSlot = 1;
inline constexpr int32_t kNormalSlot = 2;
inline constexpr int32_t kSmallSlot = 3;
// FontOfSlot has no case for this value; it is reached through the default.
inline constexpr int32_t kLargeSlot = 4;

}  // namespace qor::net::lobby
