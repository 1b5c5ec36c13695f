#include "install/common_library_art.h"

#include <cstdint>
#include <string>
#include <vector>

#include "install/bmp_file_builder.h"

namespace qor::install {

namespace {

// A solid picture with its two top corners cut to the key (index 0), so keyed copies show.
std::vector<uint8_t> ButtonDib(int32_t width, int32_t height, uint8_t level) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), level);
  for (int32_t y = 0; y < 2 && y < height; ++y) {
    for (int32_t x = 0; x < 2 && x < width; ++x) {
      pixels[static_cast<size_t>(y * width + x)] = 0;
      pixels[static_cast<size_t>(y * width + width - 1 - x)] = 0;
    }
  }
  return GreyDib(width, height, pixels);
}

// A filled picture inside a frame four pixels wide.
std::vector<uint8_t> FramedDib(int32_t width, int32_t height, uint8_t fill, uint8_t frame) {
  return GreyDib(width, height, RingPixels(width, height, fill, frame, 4));
}

// Bands of grey from top to bottom.
std::vector<uint8_t> BandedDib(int32_t width, int32_t height) {
  return RowGreyDib(width, height, [](int32_t y) { return 20 + y / 16; });
}

void BuildDialogLibraryArt(ResourceLibrary& art) {
  art.Bitmap(10621, FramedDib(412, 176, 80, 180))
      .Bitmap(10622, FramedDib(412, 176, 60, 180))
      .Bitmap(10623, FramedDib(412, 176, 40, 180))
      .Bitmap(10624, ButtonDib(58, 24, 170))
      .Bitmap(10625, ButtonDib(58, 24, 150))
      .Bitmap(10626, ButtonDib(58, 24, 140))
      .Bitmap(10627, ButtonDib(58, 24, 120))
      .String(4864, "Yes")
      .String(4865, "No")
      .String(4610, "Leave the game?")
      .String(4611, "A vote was called")
      .String(4612, "The connection was lost")
      .String(4614, "Waiting for the other player")
      .String(4617, "The game data differs")
      .String(4618, "Go on all the same?")
      .String(4619, "The starting data differs")
      .String(4620, "Start all the same?")
      .String(6413, "Vote")
      .String(6416, "Understood")
      .String(6417, "Understood");
}

}  // namespace

ResourceLibrary DialogLibraryArt() {
  ResourceLibrary art;
  AddBuiltOnce<&BuildDialogLibraryArt>(art);
  return art;
}

namespace {

void BuildCommonTextArt(ResourceLibrary& art) {
  art.String(4096, "Kelvorath: Qorvessan");
  const char* tooltips[] = {"Galaxy size", "Play the Alliance", "Play the Empire", "Two players", "Saved games",
                            "Quit",        "Easy",              "Medium",          "Hard",        "Victory rule",
                            "Watch",       "Large",             "Medium galaxy",   "Small"};
  for (uint32_t i = 0; i < 14; ++i) art.String(4097 + i, tooltips[i]);
  art.String(4111, "Small galaxy").String(4192, "Standard victory").String(4193, "Capital victory");
  // The options screen's texts, each its number.
  for (uint32_t id = 4112; id <= 4146; ++id) art.String(id, "t" + std::to_string(id));
  for (uint32_t id = 4631; id <= 4639; ++id) art.String(id, "t" + std::to_string(id));
  art.String(4108, "Version ").String(4864, "OK");
}

}  // namespace

ResourceLibrary CommonTextArt() {
  ResourceLibrary art;
  AddBuiltOnce<&BuildCommonTextArt>(art);
  return art;
}

namespace {

void BuildCommonPictureArt(ResourceLibrary& art) {
  art.Bitmap(20001, BandedDib(640, 480))
      .Bitmap(10001, ButtonDib(44, 47, 90))
      .Bitmap(10002, ButtonDib(44, 47, 100))
      .Bitmap(10003, ButtonDib(44, 47, 110))
      .Bitmap(10014, ButtonDib(44, 47, 95))
      .Bitmap(10015, ButtonDib(44, 47, 105))
      .Bitmap(10017, ButtonDib(24, 21, 200))
      .Bitmap(10018, ButtonDib(24, 21, 210))
      .Bitmap(10019, ButtonDib(24, 21, 220));
  struct Face {
    uint16_t first, pressed;
    int32_t width, height;
    uint8_t level;
  };
  const Face faces[] = {{11151, 10005, 51, 61, 130}, {11031, 10007, 62, 55, 140}, {11001, 10009, 62, 55, 150},
                        {11241, 10013, 40, 37, 160}, {11181, 10011, 63, 64, 170}, {11061, 11273, 51, 36, 180},
                        {11091, 11275, 49, 36, 185}, {11121, 11274, 45, 36, 190}, {10158, 10159, 42, 30, 120},
                        {11271, 11272, 33, 28, 125}};
  for (const Face& face : faces) {
    // Two frames each, so the strobe has something to step through; alike, so that a picture does not
    // depend on when the strobe ticked.
    art.Bitmap(face.first, ButtonDib(face.width, face.height, face.level))
        .Bitmap(static_cast<uint16_t>(face.first + 1), ButtonDib(face.width, face.height, face.level))
        .Bitmap(face.pressed, ButtonDib(face.width, face.height, 250));
  }
  // The options screen: its backdrop, the leave buttons (10020-10039, up, down and disabled of each), the
  // toggles, the row buttons, the slider tracks and knob and the row icons.
  art.Bitmap(20002, BandedDib(640, 480));
  for (uint16_t id = 10020; id <= 10039; ++id) art.Bitmap(id, ButtonDib(42, 42, static_cast<uint8_t>(60 + 3 * (id - 10020))));
  for (uint16_t id = 10040; id <= 10042; ++id) art.Bitmap(id, ButtonDib(19, 35, static_cast<uint8_t>(120 + 20 * (id - 10040))));
  for (uint16_t id = 10043; id <= 10045; ++id) art.Bitmap(id, ButtonDib(35, 22, static_cast<uint8_t>(130 + 20 * (id - 10043))));
  for (uint16_t id = 10046; id <= 10048; ++id) art.Bitmap(id, ButtonDib(42, 20, static_cast<uint8_t>(140 + 20 * (id - 10046))));
  for (uint16_t id = 10049; id <= 10051; ++id) art.Bitmap(id, ButtonDib(41, 20, static_cast<uint8_t>(145 + 20 * (id - 10049))));
  art.Bitmap(10052, ButtonDib(150, 20, 90)).Bitmap(10053, ButtonDib(150, 20, 95)).Bitmap(10054, ButtonDib(10, 16, 230));
  for (uint16_t id = 10055; id <= 10057; ++id) art.Bitmap(id, ButtonDib(32, 18, static_cast<uint8_t>(200 + 10 * (id - 10055))));
}

}  // namespace

ResourceLibrary CommonPictureArt() {
  ResourceLibrary art;
  AddBuiltOnce<&BuildCommonPictureArt>(art);
  return art;
}

}  // namespace qor::install
