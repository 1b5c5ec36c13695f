#include "install/dialog_art.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/finder_art.h"

namespace qor::install {

namespace {

// Bands of two greys, so a picture shows which of two look-alike pieces it came from.
std::vector<uint8_t> Banded(int32_t width, int32_t height, uint8_t level, int32_t band) {
  return RowGreyDib(width, height, [level, band](int32_t y) { return level + ((y / band) % 2) * 8; });
}

// The vote and battle windows: their frames, pages, tabs and buttons, and their texts. The battle
// window's frames (10335, 10336) and the Empire's summary tab (10520, 10521) are the finders'.
void AddBattleDialogArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10710, RingFrame(470, 331, 60, 8)).Bitmap(10711, RingFrame(470, 331, 66, 8));
  for (uint16_t id = 10712; id <= 10715; ++id) art.Bitmap(id, Banded(400, 280, static_cast<uint8_t>(id - 10690), 9));
  for (uint16_t id = 10716; id <= 10727; ++id) art.Bitmap(id, KeyedFace(134, 27, static_cast<uint8_t>(id - 10580)));
  for (uint16_t id = 10971; id <= 10976; ++id) art.Bitmap(id, KeyedFace(134, 27, static_cast<uint8_t>(id - 10820)));
  for (uint16_t id = 10728; id <= 10735; ++id) art.Bitmap(id, KeyedFace(41, 41, static_cast<uint8_t>(id - 10560)));
  for (uint16_t id = 10738; id <= 10745; ++id) art.Bitmap(id, KeyedFace(44, 45, static_cast<uint8_t>(id - 10560)));
  art.Bitmap(10791, KeyedFace(41, 41, 200)).Bitmap(10792, KeyedFace(41, 41, 205));
  for (const uint16_t id : {10757, 10758, 10759, 10760, 11619}) {
    art.Bitmap(id, Banded(400, 290, static_cast<uint8_t>(id % 100 + 20), 11));
  }
  for (uint16_t id = 10761; id <= 10763; ++id) art.Bitmap(id, Banded(400, 290, static_cast<uint8_t>(id - 10730), 13));
  art.Bitmap(10820, RingFrame(58, 331, 90, 4)).Bitmap(10821, RingFrame(58, 331, 96, 4));
  for (uint16_t id = 10345; id <= 10364; ++id) art.Bitmap(id, KeyedFace(49, 42, static_cast<uint8_t>(id - 10230)));
  art.Bitmap(10370, KeyedFace(32, 31, 210)).Bitmap(10371, KeyedFace(32, 31, 215));
  art.Bitmap(10376, KeyedFace(44, 41, 220)).Bitmap(10377, KeyedFace(44, 41, 225));
  for (uint16_t id = 10764; id <= 10768; ++id) art.Bitmap(id, KeyedFace(169, 96, static_cast<uint8_t>(id - 10600)));
  for (const auto& [id, text] : std::initializer_list<std::pair<uint32_t, const char*>>{
           {6434, "The battle"}, {6435, "Alliance forces"}, {6436, "Empire forces"}, {6437, "The system"},
           {6438, "Resolve"}, {6439, "Take command"}, {6474, "Retreat"}, {6440, "Capital ships"},
           {6441, "Fighters"}, {6448, "Troops"}, {6449, "Characters"}, {6450, "Survived"}, {6451, "Destroyed"},
           {6452, "Survived"}, {6453, "Captured"}, {6454, "Killed"}, {6455, "Alliance"}, {6456, "Empire"},
           {6457, "Summary"}, {6464, "No survivors"}, {6465, "None lost"}, {6466, "Fleets"}, {6482, "Units"},
           {34086, "None"}}) {
    texts.String(id, text);
  }
}

void BuildDialogArt(ResourceLibrary& art, ResourceLibrary& texts) {
  // The order confirmation: the sides' backgrounds, accept and decline, and two order pictures.
  art.Bitmap(11125, Banded(424, 331, 40, 16)).Bitmap(11126, Banded(424, 331, 70, 24));
  art.Bitmap(10926, KeyedFace(51, 35, 150)).Bitmap(10927, KeyedFace(51, 35, 160));
  art.Bitmap(10929, KeyedFace(51, 35, 180)).Bitmap(10930, KeyedFace(51, 35, 190));
  art.Bitmap(1032, Banded(120, 90, 200, 5)).Bitmap(1033, Banded(120, 90, 210, 7));
  texts.String(4864, "Send the order").String(4865, "Cancel the order");
  // The battle-in-progress panel.
  art.Bitmap(10769, Banded(380, 200, 100, 20));
  texts.String(6656, "A battle is being fought");
  AddBattleDialogArt(art, texts);
}

}  // namespace

void AddDialogArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildDialogArt>(art, texts); }

}  // namespace qor::install
