#include "install/finder_art.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/wave_builder.h"

namespace qor::install {

namespace {

// A diagonal pattern, so a picture shows where its pieces came from. Each row is a slice of one ramp: the
// support compiles unoptimised, where a call per pixel adds up over every fixture that builds the art.
std::vector<uint8_t> Pattern(int32_t width, int32_t height, uint8_t base) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  std::vector<uint8_t> ramp(static_cast<size_t>(width) + 6);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(base + i % 6);
  for (int32_t y = 0; y < height; ++y) {
    std::copy_n(ramp.data() + y % 6, width, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width));
  }
  return GreyDib(width, height, pixels);
}

void Strings(ResourceLibrary& texts, std::initializer_list<std::pair<uint32_t, const char*>> strings) {
  for (const auto& [id, text] : strings) texts.String(id, text);
}

}  // namespace

// A frame whose inside is its transparent index 0: a ring of the level.
std::vector<uint8_t> RingFrame(int32_t width, int32_t height, uint8_t level, int32_t thickness) {
  std::vector<uint8_t> pixels = RingPixels(width, height, 0, level, thickness);
  pixels[0] = 0;
  return GreyDib(width, height, pixels);
}

std::vector<uint8_t> KeyedFace(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 0;
  return GreyDib(width, height, pixels);
}

namespace {

void BuildFinderArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10335, RingFrame(470, 330, 60, 6)).Bitmap(10336, RingFrame(470, 330, 66, 6));
  for (const uint16_t id : {10522, 10524, 10525, 10526, 10527, 10536, 10537, 10538, 10539, 10540, 10541}) {
    art.Bitmap(id, Pattern(400, 304, static_cast<uint8_t>(20 + (id - 10520) * 2)));
  }
  for (const uint16_t id : {10584, 10586, 10588, 10590}) art.Bitmap(id, Pattern(58, 330, static_cast<uint8_t>(id - 10500)));
  for (uint16_t id = 10500; id <= 10512; ++id) art.Bitmap(id, KeyedFace(49, 41, static_cast<uint8_t>(id - 10380)));
  for (uint16_t id = 10514; id <= 10521; ++id) art.Bitmap(id, KeyedFace(32, 31, static_cast<uint8_t>(id - 10360)));
  for (uint16_t id = 10528; id <= 10535; ++id) art.Bitmap(id, KeyedFace(32, 31, static_cast<uint8_t>(id - 10350)));
  for (uint16_t id = 10542; id <= 10549; ++id) art.Bitmap(id, KeyedFace(32, 31, static_cast<uint8_t>(id - 10340)));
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

void BuildForcesAndMissionsArt(ResourceLibrary& art, ResourceLibrary& texts) {
  art.Bitmap(10577, Pattern(235, 304, 20)).Bitmap(11165, Pattern(235, 304, 30));
  art.Bitmap(10578, RingFrame(70, 70, 240, 2)).Bitmap(10579, RingFrame(70, 70, 230, 2));
  art.Bitmap(11127, RingFrame(90, 50, 240, 2)).Bitmap(11128, RingFrame(90, 50, 230, 2));
  for (uint16_t id = 10550; id <= 10576; ++id) art.Bitmap(id, KeyedFace(36, 33, static_cast<uint8_t>(id - 10450)));
  for (uint16_t id = 11560; id <= 11568; ++id) art.Bitmap(id, KeyedFace(61, 43, static_cast<uint8_t>(id - 11400)));
  art.Bitmap(10209, KeyedFace(14, 14, 180)).Bitmap(10208, KeyedFace(14, 14, 185));
  art.Bitmap(10108, KeyedFace(14, 14, 190)).Bitmap(10109, KeyedFace(14, 14, 195));
  art.Bitmap(10253, KeyedFace(14, 14, 170)).Bitmap(10254, KeyedFace(14, 14, 175));
  // The windows' opening sound.
  art.Wave(606, PcmWave(1, 11025, 8, 200));
  for (const uint16_t id : {10200, 10201, 10299, 10302, 10303, 10304}) {
    art.Bitmap(id, GreyDib(231, 16, std::vector<uint8_t>(231 * 16, static_cast<uint8_t>(id % 97 + 30))));
  }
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
