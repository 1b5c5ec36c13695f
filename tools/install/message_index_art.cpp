#include "install/message_index_art.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "install/bmp_file_builder.h"
#include "install/finder_art.h"

namespace qor::install {

namespace {

// Stripes of two greys a few rows high, so a picture shows which piece it came from.
std::vector<uint8_t> Striped(int32_t width, int32_t height, uint8_t level, int32_t band) {
  return RowGreyDib(width, height, [level, band](int32_t y) { return level + ((y / band) % 2) * 6; });
}

std::vector<uint8_t> Tile(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  pixels[0] = 0;
  pixels[static_cast<size_t>((height - 1) * width)] = 0;
  return GreyDib(width, height, pixels);
}

void Faces(ResourceLibrary& art, std::initializer_list<uint16_t> ids, int32_t width, int32_t height) {
  for (const uint16_t id : ids) art.Bitmap(id, KeyedFace(width, height, static_cast<uint8_t>(100 + id % 120)));
}

void BuildMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts) {
  // The message index: panels, the list and detail backgrounds, the tabs, buttons, icons and the tile;
  // the go-to faces 10518-10521 and the chat picture 1041 are the finders' and the object pictures'.
  art.Bitmap(10820, Striped(58, 331, 30, 9)).Bitmap(10821, Striped(58, 331, 36, 11));
  art.Bitmap(10822, Striped(400, 304, 50, 5)).Bitmap(10823, Striped(400, 304, 56, 7));
  // Only its size counts: the list background strip's.
  art.Bitmap(10827, SolidGreyDib(374, 196, 0));
  art.Bitmap(10932, Striped(400, 86, 44, 4)).Bitmap(10933, Striped(400, 218, 64, 3));
  Faces(art, {10830, 10831, 10832, 10833, 10834, 10835, 10836, 10837, 10838, 10839, 10840, 10841, 10842, 10843,
              10844, 10845, 10846, 10847, 10848, 10849, 10850, 10851, 10852, 10853, 10854, 10855, 10856, 10857},
        36, 41);
  Faces(art, {10370, 10371, 10372, 10373, 10870, 10871, 10872, 10873, 10876, 10877, 10878, 10951, 10959, 10961,
              11552, 11553},
        32, 31);
  Faces(art, {10376, 10377, 10378, 10379, 10738, 10739, 10874, 10875, 10879, 10880, 10881, 10953, 10960, 10962,
              11591, 11592},
        44, 41);
  Faces(art, {10900, 10901, 10902, 10903}, 56, 20);
  Faces(art, {10919, 10920, 10921, 10948, 10949, 10950}, 19, 15);
  Faces(art, {10934, 10935, 10936, 10937, 10938, 10939}, 51, 35);
  for (const uint16_t id : {10906, 10907, 10908, 10909, 10910, 10911, 10916, 10963, 10964, 10965, 10966, 10967,
                            10968, 10969}) {
    art.Bitmap(id, SolidGreyDib(18, 17, static_cast<uint8_t>(id % 200)));
  }
  // A copy of the selection tile takes its transparent key from its first stored pixel, whichever way its
  // rows run: the key in both left corners.
  art.Bitmap(10914, Tile(346, 21, 90)).Bitmap(10915, Tile(346, 21, 96));
  // Notice pictures: a main picture and a subject picture to lay over it.
  art.Bitmap(1061, Striped(388, 198, 140, 8)).Bitmap(1062, KeyedFace(40, 30, 210));
  // The categories' names, after the notices each holds: 1 systems, 4 disasters and finds, 8 research and
  // building, 16 characters and missions, 32 chat lines, 64 forces at systems, 128 fleets and ships, 256
  // battles and blockades, 512 the advisor's tips.
  for (const auto& [id, text] :
       std::initializer_list<std::pair<uint32_t, const char*>>{
           {32773, "Quiet this category"}, {32774, "Announce this category"}, {32776, "Select all"},
           {32777, "Delete"}, {32784, "All messages"}, {32785, "Systems"}, {32786, "Events"},
           {32787, "Production"}, {32788, "Personnel"}, {32789, "Chat"}, {32790, "Forces"},
           {32791, "Fleets"}, {32792, "Battles"}, {32793, "Messages"}, {32800, "Read the message"},
           {32802, "Chat"}, {32816, "Go there"}, {32817, "Read about it"}, {32818, "Advisor tips"}}) {
    texts.String(id, text);
  }
}

}  // namespace

void AddMessageIndexArt(ResourceLibrary& art, ResourceLibrary& texts) { AddBuiltOnce<&BuildMessageIndexArt>(art, texts); }

}  // namespace qor::install
