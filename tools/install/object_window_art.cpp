#include "install/object_window_art.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/pe_image_builder.h"

namespace qor::install {

namespace {

constexpr int32_t kWindowWidth = 226;
constexpr int32_t kWindowHeight = 304;
constexpr int32_t kRowWidth = 166;
constexpr int32_t kRowHeight = 79;
constexpr int32_t kTabWidth = 36;
constexpr int32_t kTabHeight = 33;
constexpr int32_t kCellWidth = 69;
constexpr int32_t kCellHeight = 40;
// The counts column: drawn over the background at (6, 71), a count label 46 wide under each row's emblem.
constexpr int32_t kCountsWidth = 46;
constexpr int32_t kCountsHeight = 228;
constexpr int32_t kCountsTop = 71;
constexpr int32_t kRowTops[3] = {57, 138, 219};

// The system window's background: a grey panel with the wells the tabs, the counts and the rows sit in.
Canvas SystemBackground() {
  Canvas background = Panel(kWindowWidth, kWindowHeight, Hue::kGrey);
  PaintWell(background, 2, 20, kWindowWidth - 4, kTabHeight + 2, Hue::kGrey);
  PaintWell(background, 4, 55, 49, kWindowHeight - 59, Hue::kGrey);
  for (const int32_t top : kRowTops) PaintWell(background, 53, top - 2, kRowWidth + 4, kRowHeight + 4, Hue::kGrey);
  return background;
}

// The counts column: above each row's count an emblem of what the row builds (a ship, a helmet, a yard).
Canvas CountsPanel() {
  Canvas panel(kCountsWidth, kCountsHeight);
  const uint8_t ink = Shade(Hue::kGold, 24);
  const uint8_t dark = Shade(Hue::kGold, 12);
  for (int32_t row = 0; row < 3; ++row) {
    const int32_t top = kRowTops[row] - kCountsTop + 6;
    const int32_t cx = kCountsWidth / 2;
    switch (row) {
      case 0:
        for (int32_t y = 0; y < 18; ++y) panel.FillRect(cx - y / 2, top + y, y + 1, 1, y % 6 == 5 ? dark : ink);
        break;
      case 1:
        panel.Disc(cx, top + 10, 9, ink);
        panel.FillRect(cx - 11, top + 10, 23, 8, kKeyIndex);
        panel.FillRect(cx - 10, top + 10, 21, 3, dark);
        break;
      default:
        panel.FillRect(cx - 12, top + 8, 24, 10, ink);
        for (int32_t i = 0; i < 3; ++i) panel.FillRect(cx - 12 + 8 * i, top + 2, 4, 6, ink);
        panel.FillRect(cx - 3, top + 12, 6, 6, dark);
        break;
    }
  }
  return panel;
}

// A production row's face: a sunken plate in the side's hue, brighter when the row is selected.
Canvas RowFace(int32_t side, bool selected) {
  Canvas row(kRowWidth, kRowHeight);
  const Hue hue = SideHue(side);
  row.Bevel(0, 0, kRowWidth, kRowHeight, hue, selected ? 13 : 6, Relief::kSunken);
  if (selected) row.Frame(3, 3, kRowWidth - 6, kRowHeight - 6, Shade(Hue::kGold, 26));
  return row;
}

// The frame drawn over every row: a thin rim, keyed inside.
Canvas RowFrame() {
  Canvas frame(kRowWidth, kRowHeight);
  frame.Frame(0, 0, kRowWidth, kRowHeight, Shade(Hue::kGrey, 22));
  frame.Frame(1, 1, kRowWidth - 2, kRowHeight - 2, Shade(Hue::kGrey, 10));
  return frame;
}

// What the pointer carries when rows are dragged: one card for each row.
Canvas DragImage(int32_t side, int32_t rows) {
  Canvas image(48, 36);
  for (int32_t i = rows - 1; i >= 0; --i) image.Bevel(4 * i, 8 - 4 * i + 4, 36, 24, SideHue(side), 18, Relief::kRaised);
  return image;
}

// The selected facility's mark: a gold rim round its cell, keyed inside.
Canvas IconOverlay(int32_t side) {
  Canvas overlay(kCellWidth, kCellHeight);
  overlay.Frame(0, 0, kCellWidth, kCellHeight, Shade(Hue::kGold, 28), 2);
  overlay.Frame(2, 2, kCellWidth - 4, kCellHeight - 4, Shade(SideHue(side), 22));
  return overlay;
}

// The system window's art of each allegiance: title bars (their own, shared with the other dialogs), icon
// overlay, row faces, drag images and the production tab's faces.
struct SideIds {
  uint16_t overlay;
  uint16_t selected;
  uint16_t unselected;
  uint16_t drag;  // 0: none
  uint16_t tab_normal;
  uint16_t tab_pressed;
};
constexpr SideIds kSides[3] = {{10262, 10291, 10292, 10305, 10312, 10311},
                               {10263, 10293, 10294, 10308, 10315, 10314},
                               {10264, 10295, 10296, 0, 10318, 10317}};

// The facility tabs: pressed, with facilities and without, and the word each carries.
struct FacilityTab {
  uint16_t pressed;
  uint16_t with;
  uint16_t without;
  std::string_view word;
};
constexpr FacilityTab kFacilityTabs[] = {{10326, 10327, 10328, "YARD"}, {10329, 10330, 10331, "TRAIN"},
                                         {10332, 10333, 10334, "BUILD"}, {10323, 10324, 10325, "REFN"},
                                         {10320, 10321, 10322, "MINE"}};

void BuildSystemWindowArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10297, SystemBackground().Dib()).Bitmap(10298, CountsPanel().Dib()).Bitmap(10290, RowFrame().Dib());
  for (int32_t side = 1; side <= 3; ++side) {
    const SideIds& ids = kSides[side - 1];
    art.Bitmap(ids.overlay, IconOverlay(side).Dib());
    art.Bitmap(ids.selected, RowFace(side, true).Dib()).Bitmap(ids.unselected, RowFace(side, false).Dib());
    for (int32_t rows = 1; ids.drag != 0 && rows <= 3; ++rows) {
      art.Bitmap(static_cast<uint16_t>(ids.drag + rows - 1), DragImage(side, rows).Dib());
    }
    art.Bitmap(ids.tab_normal, ButtonFace(kTabWidth, kTabHeight, "ROWS", SideHue(side), Look::kUp).Dib());
    art.Bitmap(ids.tab_pressed, ButtonFace(kTabWidth, kTabHeight, "ROWS", SideHue(side), Look::kDown).Dib());
  }
  for (const FacilityTab& tab : kFacilityTabs) {
    art.Bitmap(tab.pressed, ButtonFace(kTabWidth, kTabHeight, tab.word, Hue::kTeal, Look::kDown).Dib());
    art.Bitmap(tab.with, ButtonFace(kTabWidth, kTabHeight, tab.word, Hue::kTeal, Look::kUp).Dib());
    art.Bitmap(tab.without, ButtonFace(kTabWidth, kTabHeight, tab.word, Hue::kGrey, Look::kDim).Dib());
  }
  // The tabs' tooltips and captions, the rows' titles, default names and count prefixes, the deployment
  // label's prefix.
  const std::pair<uint32_t, const char*> words[] = {
      {6182, "Mines"},          {6183, "Refineries"},        {6184, "Shipyards"},       {6185, "Ships"},
      {6192, "Training centres"}, {6193, "Troops"},          {6194, "Construction yards"}, {6195, "Facilities"},
      {6197, "Production"},     {6198, "No ships ordered"},  {6199, "No troops ordered"}, {6200, "No facilities ordered"},
      {6201, "To "},            {6208, "Centres: "},         {6209, "Yards: "},
  };
  for (const auto& [id, text] : words) texts.String(id, text);
  // The pages' titles, row labels and states, by the kind of the object shown.
  const std::pair<uint32_t, const char*> rows[] = {
      {34384, "Squadron"},       {34385, "Upkeep"},          {34386, "Craft"},           {34387, "Hyperdrive"},
      {34388, "Shields"},        {34389, "Speed"},           {34390, "Agility"},         {34391, "Sensors"},
      {34392, "Bombardment"},    {34393, "Weapons"},         {34400, "Lasers"},          {34401, "Ion cannons"},
      {34402, "Torpedoes"},      {34403, "Facility"},        {34404, "System"},          {34405, "Regiment"},
      {34406, "Status"},         {34407, "Attack"},          {34408, "Defence"},         {34409, "Output"},
      {34416, "Special force"},  {34417, "Sensors"},         {34418, "Diplomacy"},       {34419, "Espionage"},
      {34420, "Combat"},         {34421, "Leadership"},      {34422, "Mission"},         {34423, "Target"},
      {34424, "Team"},           {34425, "Decoys"},          {34432, "System"},          {34433, "Admiral"},
      {34434, "General"},        {34435, "Commander"},       {34436, "Alliance support"}, {34437, "Empire support"},
      {34438, "Energy"},         {34439, "Raw material"},    {34440, "Facilities"},      {34441, "Mines"},
      {34448, "Refineries"},     {34449, "Shipyards"},       {34450, "Training centres"}, {34451, "Construction yards"},
      {34452, "Batteries"},      {34453, "Defences"},        {34454, "Shield generators"}, {34455, "Forces"},
      {34456, "Regiments"},      {34457, "Fighters"},        {34560, "Facility"},        {34561, "Days to finish"},
      {34562, "Capital ship"},   {34563, "Fleet"},           {34564, "Room for"},        {34565, "Troops"},
      {34566, "Aboard"},         {34567, "Characters"},      {34568, "Damaged"},         {34569, "Hyperdrive"},
      {34576, "Hull"},           {34577, "Shield strength"}, {34578, "Shield recharge"}, {34579, "Tractor beams"},
      {34580, "Speed"},          {34581, "Weapon recharge"}, {34582, "Hull repair"},     {34583, "Forward arc"},
      {34592, "Port arc"},       {34593, "Starboard arc"},   {34594, "Aft arc"},         {34584, "Lasers"},
      {34585, "Torpedoes"},      {34595, "Character"},       {34596, "Commands"},        {34597, "Gift"},
      {34598, "Diplomacy"},      {34599, "Espionage"},       {34600, "Combat"},          {34601, "Leadership"},
      {34608, "Research"},       {34609, "Ship design"},     {34610, "Troop design"},    {34611, "Facility design"},
      {34615, "Can lead"},       {34616, "Fleet"},           {34624, "Ships"},           {34625, "Damaged ships"},
      {34627, "Strength"},       {34819, "Class"},           {34632, "ready"},           {34647, "unfinished"},
      {34659, "working"},        {34648, "Alliance"},        {34649, "Empire"},          {34657, "neutral"},
      {34658, "none"},           {34644, "none"},            {34633, "awakening"},       {34640, "trained"},
      {34641, "adept"},          {34642, "master"},          {34643, "grand master"},    {34665, "idle"},
      {34672, "building"},       {34673, "training"},        {34674, "no facilities"},   {34661, "Done on day"},
      {34662, "Arrives"},        {34664, "Still to come"},   {34736, "At"},              {14356, "day "},
      {12356, "Commander"},      {12358, "Admiral"},         {12360, "General"},
  };
  for (const auto& [id, text] : rows) texts.String(id, text);
}

// The scroll bars: one look for all five records (the object status and production lists, the message
// index, encyclopedia and finders, the fleet window, the system forces window's list, the missions window
// and the vote), 14 pixels wide.
constexpr int32_t kBarWidth = 14;
constexpr uint16_t kTrack = 12010;
constexpr uint16_t kUp = 12011;
constexpr uint16_t kUpPressed = 12012;
constexpr uint16_t kDown = 12013;
constexpr uint16_t kDownPressed = 12014;
constexpr uint16_t kThumbTop = 12015;
constexpr uint16_t kThumbMiddle = 12016;
constexpr uint16_t kThumbBottom = 12017;

Canvas Arrow(bool up, bool pressed) {
  Canvas face(kBarWidth, kBarWidth);
  face.Bevel(0, 0, kBarWidth, kBarWidth, Hue::kSteel, pressed ? 10 : 16, pressed ? Relief::kSunken : Relief::kRaised);
  const uint8_t ink = Shade(Hue::kGold, 28);
  for (int32_t row = 0; row < 4; ++row) {
    const int32_t y = up ? 5 + row : 8 - row;
    face.FillRect(6 - row + (pressed ? 1 : 0), y + (pressed ? 1 : 0), 2 * row + 2, 1, ink);
  }
  return face;
}

void BuildScrollBarArt(ResourceLibrary& art) {
  Canvas track(kBarWidth, 8, Shade(Hue::kSteel, 3));
  track.FillRect(kBarWidth / 2 - 1, 0, 2, 8, Shade(Hue::kSteel, 7));
  Canvas top(kBarWidth, 4);
  top.Bevel(0, 0, kBarWidth, 6, Hue::kSteel, 18, Relief::kRaised);
  Canvas middle(kBarWidth, 4, Shade(Hue::kSteel, 18));
  middle.FillRect(0, 0, 2, 4, Shade(Hue::kSteel, 26));
  middle.FillRect(kBarWidth - 2, 0, 2, 4, Shade(Hue::kSteel, 8));
  Canvas bottom(kBarWidth, 4);
  bottom.Bevel(0, -2, kBarWidth, 6, Hue::kSteel, 18, Relief::kRaised);
  art.Bitmap(kTrack, track.Dib()).Bitmap(kThumbTop, top.Dib()).Bitmap(kThumbMiddle, middle.Dib());
  art.Bitmap(kThumbBottom, bottom.Dib());
  art.Bitmap(kUp, Arrow(true, false).Dib()).Bitmap(kUpPressed, Arrow(true, true).Dib());
  art.Bitmap(kDown, Arrow(false, false).Dib()).Bitmap(kDownPressed, Arrow(false, true).Dib());
  for (const uint16_t record : {10650, 10653, 10699, 10700, 10748}) {
    art.RcData(record, U16Bytes({kBarWidth, kTrack, kUp, kUpPressed, kDown, kDownPressed, kThumbTop, kThumbMiddle,
                                 kThumbBottom}));
  }
}

}  // namespace

std::vector<uint8_t> TemplateBytes(std::string_view text) {
  constexpr uint8_t kEscape = 0x02;
  constexpr uint8_t kEnd = 0x01;
  constexpr uint8_t kNameForm = 1;
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      bytes.insert(bytes.end(), {kEscape, static_cast<uint8_t>(text[i + 1] - '0'), kNameForm, 0, 0, 0});
      i += 2;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(text[i]));
  }
  bytes.push_back(kEnd);
  return bytes;
}

namespace {

// A battle report's main picture: the attacker's ships over a planet, in the attacker's hue.
Canvas BattlePicture(int32_t side) {
  Canvas picture(169, 96);
  PaintSpace(picture, 11160u + static_cast<uint32_t>(side), 4);
  picture.Sphere(130, 84, 38, side == 1 ? Hue::kCrimson : Hue::kTeal, 22);
  for (int32_t ship = 0; ship < 3; ++ship) {
    const int32_t x = 20 + 28 * ship;
    const int32_t y = 24 + 14 * ship;
    for (int32_t row = -3; row <= 3; ++row) {
      const int32_t reach = 16 - 3 * (row < 0 ? -row : row);
      picture.FillRect(x, y + row, reach, 1, Shade(SideHue(side), 20 + (row < 0 ? 6 : 0)));
    }
    picture.FillRect(x + 16, y, 8, 1, Shade(Hue::kAmber, 30));
  }
  return picture;
}

// The report window's pictures this art adds to those of the messages: the defence page's tab (49 x 42,
// normal and pressed), the processing page's, the place buttons of a notice of no side (41 x 41 and
// 44 x 45, normal and pressed) and the battle reports' main pictures.
void BuildReportArt(ResourceLibrary& art) {
  art.Bitmap(10342, ButtonFace(49, 42, "DEF", Hue::kSteel, Look::kUp).Dib());
  art.Bitmap(10341, ButtonFace(49, 42, "DEF", Hue::kSteel, Look::kDown).Dib());
  art.Bitmap(10344, ButtonFace(49, 42, "PROD", Hue::kSteel, Look::kUp).Dib());
  art.Bitmap(10343, ButtonFace(49, 42, "PROD", Hue::kSteel, Look::kDown).Dib());
  art.Bitmap(10736, ButtonFace(41, 41, "AT", Hue::kGrey, Look::kUp).Dib());
  art.Bitmap(10737, ButtonFace(41, 41, "AT", Hue::kGrey, Look::kDown).Dib());
  art.Bitmap(10746, ButtonFace(44, 45, "AT", Hue::kGrey, Look::kUp).Dib());
  art.Bitmap(10747, ButtonFace(44, 45, "AT", Hue::kGrey, Look::kDown).Dib());
  art.Bitmap(11160, BattlePicture(1).Dib()).Bitmap(11161, BattlePicture(2).Dib());
}

// The legend panels of the display modes (kind 0x11 of each side: 10183 and 10184; the others by kind):
// 180 x 240, pictures from slot 7 and texts from slot 2; the heading "Legend", then a system icon of each
// side with its side's name.
void AddLegendLayouts(ResourceLibrary& art, ResourceLibrary& texts) {
  constexpr uint16_t kPicture = 1;
  constexpr uint16_t kText = 3;
  constexpr uint16_t kFirstSideName = 5990;
  const uint16_t icons[] = {10149, 10150, 10154};
  const char* sides[] = {"Alliance", "Empire", "Neutral"};
  std::vector<uint16_t> words = {180, 240, 7, 2, kText, 0, 1, 5948, 5, 0xF0, 0xD0, 0x60};
  for (uint16_t i = 0; i < 3; ++i) {
    const auto y = static_cast<uint16_t>(30 + 26 * i);
    words.insert(words.end(), {kPicture, 12, y, icons[i]});
    words.insert(words.end(), {kText, 38, static_cast<uint16_t>(y + 2), static_cast<uint16_t>(kFirstSideName + i), 4,
                               0xFF, 0xFF, 0xFF});
    texts.String(kFirstSideName + i, sides[i]);
  }
  words.push_back(0);
  std::vector<uint8_t> layout;
  for (const uint16_t word : words) layout.insert(layout.end(), {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8)});
  const uint16_t ids[] = {10183, 10184, 11600, 11601, 11602, 11603, 11604, 11605, 11606, 11607, 10188,
                          10189, 10190, 10191, 10192, 10193, 10194, 10195, 10196, 10197, 10198, 10199, 10200, 10201};
  for (const uint16_t id : ids) art.RcData(id, layout);
}

// The object status window's page of a side and kind (`kind` 0 .. 2 varies its clouds): its list's well,
// the subject's picture box at (300, 57) and the ledge of its two buttons.
Canvas StatusPage(int32_t side, int32_t kind) {
  const Hue hue = SideHue(side);
  Canvas page(379, 272);
  PaintSpace(page, 11554u + static_cast<uint32_t>(3 * side + kind), 3);
  PaintPanel(page, 0, 0, 379, 272, hue, {}, 22);
  PaintWell(page, 15, 44, 228, 210, hue);
  PaintWell(page, 298, 55, 68, 60, hue);
  page.FillRect(252, 212, 112, 43, Shade(hue, 8));
  PaintEmblem(page, side, 362, 12, 8);
  return page;
}

// The page picture of the game itself: a small galaxy.
Canvas GalaxyPicture() {
  Canvas picture(50, 40);
  PaintSpace(picture, 11590, 8);
  PaintGalaxy(picture, 11590, 2, 2, 46, 36, 10);
  return picture;
}

void BuildObjectStatusArt(ResourceLibrary& art) {
  for (int32_t kind = 0; kind < 3; ++kind) {
    art.Bitmap(static_cast<uint16_t>(11554 + kind), StatusPage(1, kind).Dib());
    art.Bitmap(static_cast<uint16_t>(11557 + kind), StatusPage(2, kind).Dib());
  }
  art.Bitmap(11590, GalaxyPicture().Dib());
  art.Bitmap(11612, ButtonFace(32, 31, "LORE", Hue::kSteel, Look::kDim).Dib());
  // The victory conditions' pictures beside the head's (a system picture, 20 x 16): the two leaders to
  // take, and the two of one's own to keep.
  const auto condition = [](int32_t shape, Hue hue) {
    Canvas picture(20, 16);
    picture.Disc(10, 8, 7, Shade(hue, 7));
    picture.Blit(ShapeIcon(20, 16, shape, hue), 0, 0);
    return picture.Dib();
  };
  art.Bitmap(11013, condition(6, Hue::kGold)).Bitmap(11055, condition(3, Hue::kCrimson));
  art.Bitmap(11028, condition(6, Hue::kSteel)).Bitmap(11032, condition(3, Hue::kTeal));
}

// The object status window's texts: its descriptions and the victory conditions of each
// side, each as it stands open and once met.
void AddObjectStatusTexts(ResourceLibrary& texts) {
  const std::pair<uint32_t, const char*> words[] = {
      {12563, "The state of the war"}, {12564, "Nothing chosen"},
      {34689, "Victory for the Alliance"}, {34690, "The Alliance has won"},
      {34697, "Capture the Emperor"}, {34698, "The Emperor is taken"},
      {34701, "Capture the Emperor's hand"}, {34702, "The Emperor's hand is taken"},
      {34692, "Hold the Empire's throne world"}, {34695, "The throne world is ours"},
      {34708, "Keep our leader free"}, {34711, "Our leader is taken"},
      {34704, "Keep our commander free"}, {34707, "Our commander is taken"},
      {34688, "Victory for the Empire"}, {34691, "The Empire has won"},
      {34696, "Capture the rebels' leader"}, {34699, "Their leader is taken"},
      {34700, "Capture the rebels' commander"}, {34703, "Their commander is taken"},
      {34693, "Hold the rebels' home world"}, {34694, "Their home world is ours"},
      {34709, "Keep the Emperor free"}, {34710, "The Emperor is taken"},
      {34705, "Keep the Emperor's hand free"}, {34706, "The Emperor's hand is taken"},
  };
  for (const auto& [id, text] : words) texts.String(id, text);
}

void BuildObjectWindowArt(ResourceLibrary& art, ResourceLibrary& texts) {
  BuildObjectStatusArt(art);
  AddObjectStatusTexts(texts);
  AddLegendLayouts(art, texts);
  BuildSystemWindowArt(art, texts);
  BuildScrollBarArt(art);
  BuildReportArt(art);
  // The fleet window's tabs (capital ships, fighters, troops, personnel) and the reports' titles.
  texts.String(14371, "Capital ships").String(14368, "Fighters").String(14369, "Troops").String(14370, "Personnel");
  // The sides' names in the messages' forms: short, long, a member's, the numbered forms, and the
  // articles put before a name (each pair the Alliance's, then the Empire's).
  texts.String(19792, "Alliance").String(19793, "Empire");
  texts.String(19808, "Alliance of Free Worlds").String(19809, "Qorvessan Empire");
  texts.String(19824, "Alliance officer").String(19825, "Imperial officer");
  for (uint32_t form = 0; form < 10; ++form) {
    texts.String(19840 + 2 * form, "Alliance").String(19841 + 2 * form, "Empire");
  }
  texts.String(19873, "a ").String(19874, "an ");
  texts.String(6467, "At the system").String(6468, "Report").String(6469, "An unknown place").String(6470, "Defences");
}

// The fleet window's page: the fleets' column down its left under the title bar.
Canvas FleetPage() {
  Canvas page = Panel(235, 304, Hue::kGrey);
  PaintWell(page, 2, 27, 95, 272, Hue::kGrey);
  return page;
}

// The fleet's side of the window (at (97, 29)), of the side that owns it: the fleet's box, the kind tabs'
// socket and the contents' well.
Canvas FleetSidePanel(int32_t side) {
  const Hue hue = SideHue(side);
  Canvas panel = Panel(138, 275, hue);
  PaintWell(panel, 3, 3, 132, 60, hue);
  PaintEmblem(panel, side, 112, 33, 16);
  PaintWell(panel, 1, 65, 135, 32, hue);
  PaintWell(panel, 2, 96, 136, 172, hue);
  return panel;
}

// A fleet's list icon (16 x 12): a wedge of ships in the side's hue; its under-way mark a green dash
// along the top rows and its damaged mark a red bar down the left columns, each keyed elsewhere, since
// they are laid over the icon.
Canvas FleetIcon(int32_t side) {
  Canvas icon(16, 12);
  for (int32_t row = -3; row <= 3; ++row) {
    const int32_t reach = 11 - 3 * (row < 0 ? -row : row);
    icon.FillRect(3, 6 + row, reach, 1, Shade(SideHue(side), row < 0 ? 26 : 18));
  }
  icon.FillRect(14, 6, 2, 1, Shade(Hue::kAmber, 30));
  return icon;
}

Canvas FleetMark(bool underway) {
  Canvas mark(16, 12);
  if (underway) {
    for (int32_t x = 2; x < 16; x += 3) mark.FillRect(x, 0, 2, 2, Shade(Hue::kGreen, 26));
  } else {
    mark.FillRect(0, 2, 2, 8, Shade(Hue::kCrimson, 28));
  }
  return mark;
}

// What a fleet carries and whether it can travel (12 x 10): fighters a delta, troops a helmet, characters
// a star, and a bar for a unit that cannot travel.
Canvas CarriedIcon(int32_t kind, int32_t side) {
  constexpr int32_t kShapes[4] = {2, 10, 6, 8};
  Canvas icon = ShapeIcon(12, 10, kShapes[kind], kind == 3 ? Hue::kCrimson : SideHue(side), 26);
  icon.Set(6, 5, Shade(Hue::kGold, 30));
  icon.Set(0, 0, kKeyIndex);
  return icon;
}

// A rim round a selected fleet (91 x 70) or a selected cell of its contents (123 x 48), keyed inside.
Canvas SelectionRim(int32_t width, int32_t height, int32_t side) {
  Canvas rim(width, height);
  rim.Frame(0, 0, width, height, Shade(Hue::kGold, 26));
  rim.Frame(1, 1, width - 2, height - 2, Shade(SideHue(side), 20));
  rim.Set(0, 0, kKeyIndex);
  return rim;
}

void BuildFleetWindowFaces(ResourceLibrary& art) {
  art.Bitmap(10770, FleetPage().Dib());
  for (int32_t side = 1; side <= 2; ++side) {
    const auto step = static_cast<uint16_t>(side == 1 ? 0 : 50);
    // The list's icon and the fleet's own picture, each with its under-way and damaged marks.
    for (const uint16_t icon : {uint16_t{10400}, uint16_t{10425}}) {
      art.Bitmap(static_cast<uint16_t>(icon + step), FleetIcon(side).Dib());
    }
    for (const uint16_t mark : {uint16_t{10423}, uint16_t{10426}}) {
      art.Bitmap(static_cast<uint16_t>(mark + step), FleetMark(true).Dib());
      art.Bitmap(static_cast<uint16_t>(mark + 1 + step), FleetMark(false).Dib());
    }
    art.Bitmap(static_cast<uint16_t>(10401 + step), SelectionRim(91, 70, side).Dib());
    art.Bitmap(static_cast<uint16_t>(10420 + step), SelectionRim(123, 48, side).Dib());
    for (int32_t kind = 0; kind < 3; ++kind) {
      art.Bitmap(static_cast<uint16_t>(10404 + step + kind), CarriedIcon(kind, side).Dib());
    }
    art.Bitmap(static_cast<uint16_t>(10430 + step), CarriedIcon(3, side).Dib());
  }
  constexpr std::string_view kWords[4] = {"SHIP", "FTR", "TRP", "PPL"};
  for (int32_t side = 1; side <= 2; ++side) {
    const auto step = static_cast<uint16_t>(side == 1 ? 0 : 50);
    const Hue hue = SideHue(side);
    art.Bitmap(static_cast<uint16_t>(10407 + step), FleetSidePanel(side).Dib());
    for (uint16_t i = 0; i < 4; ++i) {
      art.Bitmap(static_cast<uint16_t>(10409 + step + i), ButtonFace(31, 28, kWords[i], hue, Look::kUp).Dib());
      art.Bitmap(static_cast<uint16_t>(10416 + step + i), ButtonFace(31, 28, kWords[i], hue, Look::kDown).Dib());
      if (i > 0) {
        art.Bitmap(static_cast<uint16_t>(10413 + step + i - 1), ButtonFace(31, 28, kWords[i], hue, Look::kDim).Dib());
      }
    }
  }
}

}  // namespace

void AddFleetWindowFaces(ResourceLibrary& art) { AddBuiltOnce<&BuildFleetWindowFaces>(art); }

void AddScrollBarArt(ResourceLibrary& art) { AddBuiltOnce<&BuildScrollBarArt>(art); }

void AddObjectWindowArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildObjectWindowArt>(art, texts); }

}  // namespace qor::install
