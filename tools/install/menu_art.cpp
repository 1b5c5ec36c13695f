#include "install/menu_art.h"

#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/art_palette.h"
#include "install/canvas.h"
#include "install/pe_image_builder.h"

namespace qor::install {

namespace {

// The check mark of the checkable entries (its id is the records' check word).
constexpr uint16_t kCheckMark = 12001;
constexpr uint16_t kStrategyTextModule = 2;
constexpr uint16_t kStrategyArtSlot = 7;

struct MenuEntry {
  uint16_t command;
  uint16_t position;
  bool checkable;
  const char* text;
};

// The commands the order menus, the speed menus, the advisor's and the options menus offer: the order
// type ids (an order's menu record is its type id), the speed levels of each side's menu, the advisor's
// commands and the category announcements. Positions order each menu's entries.
constexpr MenuEntry kEntries[] = {
    {32, 1, false, "Pause"},           {33, 2, false, "Slow"},           {34, 3, false, "Normal speed"},
    {35, 4, false, "Fast"},            {36, 5, false, "Fastest"},        {37, 1, false, "Pause"},
    {38, 2, false, "Slow"},            {39, 3, false, "Normal speed"},   {40, 4, false, "Fast"},
    {41, 5, false, "Fastest"},
    {256, 90, false, "Read about it"}, {259, 91, false, "Show its status"},
    {272, 1, false, "Suggest an attack"}, {273, 2, false, "Suggest a defence"}, {274, 3, false, "Suggest a mission"},
    {275, 4, false, "The state of the war"}, {276, 5, false, "The advisor's notes"},
    {277, 6, true, "Advisor builds"},  {278, 7, true, "Advisor runs missions"}, {283, 8, true, "Talkative advisor"},
    {286, 9, true, "Advisor on"},      {284, 1, false, "Message index"},
    {369, 2, true, "Announce systems"},  {370, 3, true, "Announce fleets"},  {371, 4, true, "Announce personnel"},
    {372, 5, true, "Announce events"},   {373, 6, true, "Announce production"}, {374, 7, true, "Announce forces"},
    {375, 8, true, "Announce battles"},  {376, 9, true, "Announce tips"},    {377, 10, true, "Announce chat"},
    {512, 80, false, "Scrap"},         {513, 10, false, "Move"},         {514, 11, false, "Move, confirmed"},
    {515, 70, false, "Rename"},        {516, 12, false, "Move aboard"},  {517, 81, false, "Decommission"},
    {528, 20, false, "Build"},         {529, 21, false, "Build here"},   {530, 22, false, "Research"},
    {531, 23, false, "Stop building"}, {533, 71, false, "Rename"},       {534, 24, false, "Hold production"},
    {544, 50, false, "Bombard"},       {545, 51, false, "Blockade"},     {546, 52, false, "Attack"},
    {547, 53, false, "Fire the main gun"}, {564, 54, false, "Land the troops"}, {577, 41, false, "Travel"},
    {578, 42, false, "Take a role"},   {592, 43, false, "Mission activity"}, {608, 60, false, "Relieve of duty"},
    {609, 61, false, "Make admiral"},  {610, 62, false, "Make general"}, {611, 63, false, "Make commander"},
    {616, 64, false, "Send home"},     {624, 65, false, "Offer the place"},
};

Canvas CheckMark() {
  Canvas mark(10, 10);
  const uint8_t ink = Shade(Hue::kGreen, 28);
  for (int32_t i = 0; i < 3; ++i) mark.Line(1, 5 + i - 1, 3, 7 + i - 1, ink);
  for (int32_t i = 0; i < 2; ++i) mark.Line(3, 7 + i, 8, 2 + i, ink);
  return mark;
}

// The display-mode menu's pictures: an icon of each view in each side's hue, the same shape in both.
struct ViewIcon {
  uint16_t side1;
  uint16_t side2;
  int32_t shape;
};
constexpr ViewIcon kViewIcons[] = {
    {10110, 10119, 5}, {10111, 10120, 3}, {10112, 10121, 0}, {10113, 10122, 2}, {10114, 10123, 1},
    {10115, 10124, 4}, {10140, 10127, 6}, {10141, 10126, 7}, {10138, 0, 8},     {11608, 11609, 9},
    {11613, 11614, 10},
};
// The views whose icon is the same in both sides' menus, in the grey of neither.
constexpr std::pair<uint16_t, int32_t> kSharedViewIcons[] = {
    {10131, 1}, {10132, 2}, {10133, 3}, {10134, 0}, {10135, 11}, {10136, 4}, {10137, 5},
    {10142, 6}, {10143, 7}, {11610, 8},
};
constexpr int32_t kViewIconWidth = 20;
constexpr int32_t kViewIconHeight = 18;

// The menu's words, by text id; the cascades' texts are the map's titles of the views they choose. The
// loyalty view's 5653 and the fleet view's 5655 are the strategy screen's own.
constexpr std::pair<uint16_t, const char*> kViewWords[] = {
    {5632, "Loyalty"},           {5633, "Fleets"},           {5634, "Personnel"},
    {5637, "Resources"},         {5642, "Manufacturing"},    {5647, "Defences"},
    {5652, "No view"},           {5654, "Uprisings"},        {5656, "Fleets en route"},
    {5638, "Energy"},            {5639, "Raw materials"},    {5640, "Mines"},
    {5641, "Refineries"},        {5644, "Shipyards"},        {5645, "Training facilities"},
    {5646, "Construction yards"}, {5658, "Idle construction yards"}, {5659, "Idle training facilities"},
    {5660, "Idle shipyards"},    {5648, "Troops"},           {5649, "Squadrons"},
    {5650, "Shields"},           {5651, "Batteries"},        {5657, "Defence posts"},
    {5661, "Personnel ready"},   {5662, "Personnel on duty"},
};

// The arrow a cascading entry shows at its left, where its cascade opens.
Canvas CascadeArrow(Hue hue, int32_t level) {
  Canvas arrow(6, 18);
  const uint8_t ink = Shade(hue, level);
  for (int32_t i = 0; i < 4; ++i) arrow.Line(1 + i, 9 - i, 1 + i, 9 + i, ink);
  return arrow;
}

void BuildViewMenuArt(ResourceLibrary& art, ResourceLibrary& texts) {
  for (const ViewIcon& icon : kViewIcons) {
    art.Bitmap(icon.side1, ShapeIcon(kViewIconWidth, kViewIconHeight, icon.shape, SideHue(1)).Dib());
    if (icon.side2 == 0) continue;
    art.Bitmap(icon.side2, ShapeIcon(kViewIconWidth, kViewIconHeight, icon.shape, SideHue(2)).Dib());
  }
  for (const auto& [id, shape] : kSharedViewIcons) {
    art.Bitmap(id, ShapeIcon(kViewIconWidth, kViewIconHeight, shape, Hue::kGrey, 26).Dib());
  }
  art.Bitmap(10117, CascadeArrow(SideHue(1), 30).Dib()).Bitmap(10118, CascadeArrow(SideHue(1), 20).Dib());
  art.Bitmap(10128, CascadeArrow(SideHue(2), 30).Dib()).Bitmap(10129, CascadeArrow(SideHue(2), 20).Dib());
  for (const auto& [id, word] : kViewWords) texts.String(id, word);
}

// A frame piece, 6 x 6: the line along the sides it lies on (its top, bottom, left, right), two pixels wide
// one pixel in from that edge; a corner piece lies on two. Its first pixel stays keyed, as the frame's key.
Canvas FramePiece(bool top, bool bottom, bool left, bool right) {
  Canvas piece(6, 6);
  const uint8_t ink = Shade(Hue::kSteel, 24);
  const int32_t from_x = left ? 1 : 0;
  const int32_t to_x = right ? 5 : 6;
  const int32_t from_y = top ? 1 : 0;
  const int32_t to_y = bottom ? 5 : 6;
  if (top) piece.FillRect(from_x, 1, to_x - from_x, 2, ink);
  if (bottom) piece.FillRect(from_x, 3, to_x - from_x, 2, ink);
  if (left) piece.FillRect(1, from_y, 2, to_y - from_y, ink);
  if (right) piece.FillRect(3, from_y, 2, to_y - from_y, ink);
  return piece;
}

void BuildMenuArt(ResourceLibrary& art, ResourceLibrary& texts) {
  for (const MenuEntry& entry : kEntries) {
    const uint16_t text = static_cast<uint16_t>(kMenuTextBase + entry.command);
    art.RcData(entry.command, U16Bytes({0, 0, entry.position, 0, 0, text, 0, 0, 0, 0,
                                        static_cast<uint16_t>(entry.checkable ? kCheckMark : 0), kStrategyTextModule,
                                        kStrategyArtSlot}));
    texts.String(text, entry.text);
  }
  art.Bitmap(kCheckMark, CheckMark().Dib());
  BuildViewMenuArt(art, texts);
}

}  // namespace

void AddMenuArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildMenuArt>(art, texts); }

void AddMenuFrameArt(ResourceLibrary& art) {
  art.Bitmap(10100, FramePiece(true, false, false, true).Dib()).Bitmap(10101, FramePiece(true, false, true, false).Dib());
  art.Bitmap(10102, FramePiece(false, true, false, true).Dib()).Bitmap(10103, FramePiece(false, true, true, false).Dib());
  art.Bitmap(10104, FramePiece(false, false, false, true).Dib()).Bitmap(10105, FramePiece(true, false, false, false).Dib());
  art.Bitmap(10106, FramePiece(false, true, false, false).Dib()).Bitmap(10107, FramePiece(false, false, true, false).Dib());
}

void AddGalaxyAccelerators(ResourceLibrary& common_texts) {
  constexpr uint8_t kVirtual = 0x01;
  constexpr uint8_t kShift = 0x04;
  constexpr uint8_t kControl = 0x08;
  constexpr uint16_t kAcceleratorType = 9;
  // Ctrl and a letter for the window and advisor commands, the keypad's signs for the speed, Ctrl with F2
  // to F10 for the map views (F1 to F7 alone are the screen's own keys), Ctrl+Tab through the open windows.
  std::vector<AccelSpec> keys = {
      {kVirtual | kControl, 'W', 3001},  {kVirtual, 0x6B, 3002},           {kVirtual, 0xBB, 3002},
      {kVirtual, 0x6D, 3003},            {kVirtual, 0xBD, 3003},           {kVirtual, 0x13, 3004},
      {kVirtual | kControl, 'P', 3004},  {kVirtual | kControl, 'M', 3005}, {kVirtual | kControl, 'B', 3006},
      {kVirtual | kControl, 'I', 3007},  {kVirtual | kControl, 'K', 3008}, {kVirtual | kControl, '1', 3009},
      {kVirtual | kControl, '2', 3010},  {kVirtual | kControl, '3', 3011}, {kVirtual | kControl, '4', 3012},
      {kVirtual | kControl, '5', 3013},  {kVirtual | kControl, '6', 3014}, {kVirtual | kControl, '7', 3016},
      {kVirtual | kControl, '8', 3017},  {kVirtual | kControl, '9', 3031}, {kVirtual | kControl, 0x09, 3027},
      {kVirtual | kControl | kShift, 0x09, 3028}, {kVirtual | kControl, 'Q', 3029},
  };
  for (uint16_t view = 0; view < 9; ++view) {
    keys.push_back({kVirtual | kControl, static_cast<uint16_t>(0x71 + view), static_cast<uint16_t>(3018 + view)});
  }
  keys.back().flags |= 0x80;
  common_texts.Resource(kAcceleratorType, 11, AcceleratorResource(keys));
}

}  // namespace qor::install
