#include "install/finder_art.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/wave_builder.h"

namespace qor::install {

namespace {

void Strings(ResourceLibrary& texts, std::initializer_list<std::pair<uint32_t, const char*>> strings) {
  for (const auto& [id, text] : strings) texts.String(id, text);
}

// A finder's page, 400 x 304 at (12, 13) of its window: a title strip the title is written over, and wells
// under the search field, the filter tabs (`tabs_width` wide) and the list, where the window puts them.
Canvas FinderPage(Hue hue, int32_t tabs_width, int32_t list_top, uint32_t seed) {
  Canvas page = Panel(400, 304, hue, {}, 22);
  ArtRandom random(seed);
  page.Stars(random, 4, 26, 392, 30, 18);
  PaintWell(page, 129, 30, 254, 22, hue);
  PaintWell(page, 22, 63, tabs_width + 4, 45, hue);
  PaintWell(page, 22, list_top - 2, 368, 294 - list_top, hue);
  return page;
}

void BuildFinderArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10335, SideFrame(470, 330, 1, 12).Dib()).Bitmap(10336, SideFrame(470, 330, 2, 12).Dib());
  art.Bitmap(10522, FinderPage(Hue::kTeal, 257, 125, 10522).Dib());
  for (const uint16_t id : {10524, 10525, 10526, 10527}) {
    art.Bitmap(id, FinderPage(SideHue(id % 2 == 0 ? 1 : 2), 153, 125, id).Dib());
  }
  for (const uint16_t id : {10536, 10537, 10538, 10539}) art.Bitmap(id, FinderPage(Hue::kTeal, 153, 130, id).Dib());
  art.Bitmap(10540, FinderPage(Hue::kSteel, 153, 131, 10540).Dib());
  art.Bitmap(10541, FinderPage(Hue::kCrimson, 153, 131, 10541).Dib());
  // The side strips: sockets under the close and go-to buttons and the two mode or category tabs.
  art.Bitmap(10584, SideStrip(58, 330, 1, {25, 93}, 31).Dib());
  art.Bitmap(10588, SideStrip(58, 330, 2, {21, 89}, 41).Dib());
  art.Bitmap(10586, SideStrip(58, 330, 1, {25, 93, 147, 201}, 31).Dib());
  art.Bitmap(10590, SideStrip(58, 330, 2, {21, 89, 143, 197}, 41).Dib());
  // The filter tabs every finder shares, in the interface's teal: all, each side, neutral, unexplored.
  AddFaceSets(art, 49, 41, Hue::kTeal,
              {{10500, 10501, 0, "ALL"}, {10502, 10503, 10504, "ALLY"}, {10505, 10506, 10507, "EMPIRE"},
               {10508, 10509, 10510, "NEUTRAL"}, {10511, 10512, 0, "UNKNOWN"}});
  AddFaceSets(art, 32, 31, Hue::kSteel, {{10514, 10515, 0, "EXIT"}, {10518, 10519, 0, "GO"}});
  AddFaceSets(art, 32, 31, Hue::kCrimson, {{10516, 10517, 0, "EXIT"}, {10520, 10521, 0, "GO"}});
  // The fleet finder's modes (fleets, ships) and the personnel finder's categories (characters, special
  // forces): the Alliance's 32 x 31, the Empire's 44 x 41.
  AddFaceSets(art, 32, 31, Hue::kSteel, {{10528, 10529, 0, "FLT"}, {10530, 10531, 0, "SHIP"}});
  AddFaceSets(art, 44, 41, Hue::kCrimson, {{10532, 10533, 0, "FLEET"}, {10534, 10535, 0, "SHIPS"}});
  AddFaceSets(art, 32, 31, Hue::kSteel, {{10542, 10543, 0, "CHAR"}, {10546, 10547, 0, "SPEC"}});
  AddFaceSets(art, 42, 41, Hue::kCrimson, {{10544, 10545, 0, "CHARS"}, {10548, 10549, 0, "SPEC"}});
  Strings(texts, {{6245, "Systems"}, {6246, "Find a system"}, {6247, "All systems"}, {6248, "Alliance systems"},
                  {6249, "Empire systems"}, {6256, "Neutral systems"}, {6257, "Unexplored systems"},
                  {6272, "Fleets"}, {6273, "Find a fleet"}, {6274, "All fleets"}, {6275, "Alliance fleets"},
                  {6276, "Empire fleets"}, {6277, "Ships"}, {6278, "Find a ship"}, {6279, "All ships"},
                  {6280, "Alliance ships"}, {6281, "Empire ships"}, {6288, "Personnel"}, {6289, "Find a person"},
                  {6291, "Alliance personnel"}, {6292, "Empire personnel"}, {6293, "Somewhere"}, {6295, ": "},
                  {6296, "Special forces"}, {6297, "Characters"}, {6400, "Troops"}, {6401, "Find troops"},
                  {6480, "Alliance troops"}, {6481, "Empire troops"}, {6483, "Go to"}, {6484, "Close"},
                  {34628, "under way"}, {34629, "on a mission"}, {34630, "captured"}, {34631, "injured"},
                  {34712, "Killed"}, {34713, "Executed"}, {34816, "admiral"}, {34817, "general"},
                  {34818, "commander"}});
}

// A title bar of a system's windows, 231 x 16, in the side's hue: lit when the window is the active one.
Canvas TitleBar(int32_t side, bool active) {
  Canvas bar(231, 16);
  const Hue hue = SideHue(side);
  bar.VerticalRamp(0, 0, 231, 16, hue, active ? 18 : 11, active ? 9 : 5);
  bar.FillRect(0, 0, 231, 1, Shade(hue, active ? 25 : 15));
  bar.FillRect(0, 15, 231, 1, Shade(hue, 2));
  for (int32_t x = 24; x < 207; x += 4) bar.Set(x, 7, Shade(hue, active ? 22 : 13));
  return bar;
}

// The forces window's page: the tab row's well under the title and the list's well of cells.
Canvas ForcesPage() {
  Canvas page = Panel(235, 304, Hue::kSteel);
  PaintWell(page, 26, 18, 186, 37, Hue::kSteel);
  PaintWell(page, 5, 79, 226, 214, Hue::kSteel);
  for (int32_t x = 7; x < 229; x += 70) page.FillRect(x, 81, 1, 210, Shade(Hue::kSteel, 5));
  return page;
}

// The missions window's page: the missions' column on the left, the target's box and the participants'
// list on the right.
Canvas MissionsPage() {
  Canvas page = Panel(235, 304, Hue::kViolet);
  PaintWell(page, 3, 22, 100, 279, Hue::kViolet);
  PaintWell(page, 105, 23, 121, 102, Hue::kViolet);
  PaintWell(page, 105, 143, 125, 151, Hue::kViolet);
  PaintEmblem(page, 0, 165, 68, 12);
  return page;
}

// A cell's frame round one force or mission, keyed inside, in the side's hue.
Canvas CellFrame(int32_t width, int32_t height, int32_t side) {
  Canvas frame(width, height);
  frame.Frame(0, 0, width, height, Shade(SideHue(side), 22));
  frame.Frame(1, 1, width - 2, height - 2, Shade(SideHue(side), 10));
  return frame;
}

void BuildForcesAndMissionsArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10577, ForcesPage().Dib()).Bitmap(11165, MissionsPage().Dib());
  art.Bitmap(10578, CellFrame(70, 70, 1).Dib()).Bitmap(10579, CellFrame(70, 70, 2).Dib());
  art.Bitmap(11127, CellFrame(90, 50, 1).Dib()).Bitmap(11128, CellFrame(90, 50, 2).Dib());
  // The forces' tabs by kind and side: with some (up), none (dim), pressed; personnel, troops, fighters.
  struct KindTabs {
    uint16_t first;
    const char* word;
  };
  for (const KindTabs& kind : {KindTabs{10570, "PERS"}, KindTabs{10563, "TROOP"}, KindTabs{10556, "FTR"}}) {
    for (int32_t side = 0; side < 3; ++side) {
      const auto id = static_cast<uint16_t>(kind.first + 3 * side);
      const Hue hue = SideHue(side + 1);
      if (side == 2) {
        art.Bitmap(id, ButtonFace(36, 33, kind.word, hue, Look::kUp).Dib());
        continue;
      }
      art.Bitmap(id, ButtonFace(36, 33, kind.word, hue, Look::kUp).Dib());
      art.Bitmap(static_cast<uint16_t>(id + 2), ButtonFace(36, 33, kind.word, hue, Look::kDim).Dib());
      art.Bitmap(static_cast<uint16_t>(id + 1), ButtonFace(36, 33, kind.word, hue, Look::kDown).Dib());
    }
  }
  // Batteries and shields, of every side.
  for (const KindTabs& kind : {KindTabs{10553, "BATT"}, KindTabs{10550, "SHLD"}}) {
    art.Bitmap(kind.first, ButtonFace(36, 33, kind.word, Hue::kTeal, Look::kUp).Dib());
    art.Bitmap(static_cast<uint16_t>(kind.first + 2), ButtonFace(36, 33, kind.word, Hue::kTeal, Look::kDim).Dib());
    art.Bitmap(static_cast<uint16_t>(kind.first + 1), ButtonFace(36, 33, kind.word, Hue::kTeal, Look::kDown).Dib());
  }
  // The missions' team and decoy tabs of each side.
  AddFaceSets(art, 61, 43, Hue::kSteel, {{11560, 11561, 0, "TEAM"}, {11562, 11563, 0, "DECOYS"}});
  AddFaceSets(art, 61, 43, Hue::kCrimson, {{11565, 11566, 0, "TEAM"}, {11567, 11568, 0, "DECOYS"}});
  art.Bitmap(11564, ButtonFace(61, 43, "NONE", Hue::kGrey, Look::kDim).Dib());
  // The title bars' buttons: to the sector, minimise and close.
  AddFaceSets(art, 14, 14, Hue::kGrey, {{10209, 10208, 0, "<"}, {10253, 10254, 0, "-"}, {10108, 10109, 0, "X"}});
  // The windows' opening sound.
  art.Wave(606, PcmWave(1, 11025, 8, 200));
  // The title bars, active and not: the Alliance's, the Empire's and a neutral system's.
  art.Bitmap(10299, TitleBar(1, true).Dib()).Bitmap(10200, TitleBar(1, false).Dib());
  art.Bitmap(10201, TitleBar(2, true).Dib()).Bitmap(10302, TitleBar(2, false).Dib());
  art.Bitmap(10303, TitleBar(3, true).Dib()).Bitmap(10304, TitleBar(3, false).Dib());
  Strings(texts, {{5952, "Shields"}, {5953, "Batteries"}, {5954, "Fighters"}, {5955, "Troops"},
                  {5956, "Personnel"}, {6471, "Troops needed: "}, {34048, "Team"}, {34049, "Decoys"},
                  {34081, "Target"}, {34085, "Missions at "}, {34087, "Unknown"}});
}

}  // namespace

void AddFinderArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildFinderArt>(art, texts); }

void AddForcesAndMissionsArt(ResourceLibrary& art, ResourceLibrary& texts) {
  AddBuiltOnce<&BuildForcesAndMissionsArt>(art, texts);
}

}  // namespace qor::install
