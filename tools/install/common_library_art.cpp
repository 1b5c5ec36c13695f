#include "install/common_library_art.h"

#include <cstdint>
#include <string>
#include <vector>

#include "install/art_motifs.h"
#include "install/bmp_file_builder.h"
#include "install/canvas.h"
#include "install/menu_art.h"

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
  AddGalaxyAccelerators(art);
}

}  // namespace

ResourceLibrary CommonTextArt() {
  ResourceLibrary art;
  AddBuiltOnce<&BuildCommonTextArt>(art);
  return art;
}

namespace {

// The main menu's buttons (their places are the menu's), drawn over its backdrop: an id, the place, the
// word and the frames of the animated face (0: a still face).
struct MenuButton {
  uint16_t first;
  uint16_t pressed;
  int32_t x, y, width, height;
  const char* word;
  const char* second_word;
  Hue hue;
  int32_t frames;
  int32_t scale;
};

constexpr MenuButton kMenuButtons[] = {
    {11151, 10005, 67, 381, 51, 61, "LAN", "GAME", Hue::kTeal, 30, 1},
    {11031, 10007, 437, 307, 62, 55, "ALLIANCE", nullptr, Hue::kSteel, 15, 1},
    {11001, 10009, 153, 308, 62, 55, "EMPIRE", nullptr, Hue::kCrimson, 15, 1},
    {11241, 10013, 411, 232, 40, 37, "LOAD", nullptr, Hue::kGreen, 15, 1},
    {11181, 10011, 536, 393, 63, 64, "QUIT", nullptr, Hue::kAmber, 30, 2},
    {11061, 11273, 61, 41, 51, 36, "EASY", nullptr, Hue::kGreen, 30, 1},
    {11091, 11275, 124, 40, 49, 36, "NORMAL", nullptr, Hue::kGold, 30, 1},
    {11121, 11274, 187, 41, 45, 36, "HARD", nullptr, Hue::kCrimson, 30, 1},
    {10158, 10159, 305, 333, 42, 30, "RULE", nullptr, Hue::kViolet, 0, 1},
    {11271, 11272, 459, 242, 33, 28, "INTRO", nullptr, Hue::kTeal, 0, 1},
};

// The galaxy-size pictures: where the menu draws the chosen one (size 1, 2, 3 from the left), 24 x 21.
constexpr int32_t kSizePictureX[] = {290, 326, 362};
constexpr int32_t kSizePictureY = 293;
constexpr uint16_t kSizePictureIds[] = {10019, 10018, 10017};

Canvas SizePicture(int32_t size, bool lit) {
  Canvas picture(24, 21);
  picture.Bevel(0, 0, 24, 21, Hue::kSteel, lit ? 10 : 4, lit ? Relief::kSunken : Relief::kFlat);
  PaintGalaxy(picture, 40u + static_cast<uint32_t>(size), 2, 2, 20, 10, lit ? 10 : 0);
  const char letter[] = {"SML"[size - 1], '\0'};
  picture.CentredText(0, 12, 24, 8, letter, lit ? Shade(Hue::kGold, 30) : Shade(Hue::kGrey, 14));
  return picture;
}

// The galaxy-size lever, 44 x 47: a slot with its knob at the top (size 1, position 2), the middle or the
// bottom (size 3, position 0), and half way between for the two transitions.
Canvas Lever(int32_t knob_step) {
  Canvas lever(44, 47);
  lever.Bevel(0, 0, 44, 47, Hue::kGrey, 11, Relief::kRaised);
  PaintWell(lever, 8, 5, 8, 37, Hue::kGrey);
  const char* marks[] = {"S", "M", "L"};
  for (int32_t i = 0; i < 3; ++i) lever.Text(22, 6 + i * 14, marks[i], Shade(Hue::kGold, 24));
  const int32_t knob_y = 9 + knob_step * 7;
  lever.Sphere(12, knob_y, 5, Hue::kCrimson, 28);
  lever.Set(0, 0, kKeyIndex);
  return lever;
}

Canvas MainMenuBackdrop() {
  Canvas back(640, 480);
  PaintSpace(back, 1);
  PaintGalaxy(back, 2, 250, 150, 380, 120, 2);
  back.Sphere(560, 520, 150, Hue::kTeal, 14);
  back.Text(334, 40, "KELVORATH", Shade(Hue::kGold, 28), 4);
  back.Text(387, 76, "QORVESSAN", Shade(Hue::kSteel, 26), 2);
  // A plate under each group of controls, and its caption.
  PaintPanel(back, 52, 20, 190, 66, Hue::kGrey);
  back.Text(61, 28, "DIFFICULTY", Shade(Hue::kGold, 26));
  PaintPanel(back, 143, 286, 82, 86, Hue::kCrimson);
  back.CentredText(143, 291, 82, 10, "NEW GAME", Shade(Hue::kGold, 26));
  PaintPanel(back, 427, 285, 82, 86, Hue::kSteel);
  back.CentredText(427, 290, 82, 10, "NEW GAME", Shade(Hue::kGold, 26));
  PaintPanel(back, 234, 262, 162, 132, Hue::kGrey);
  back.Text(292, 280, "GALAXY SIZE", Shade(Hue::kGold, 26));
  back.Text(252, 344, "GOAL", Shade(Hue::kGold, 26));
  PaintWell(back, 266, 371, 120, 19, Hue::kGrey);
  PaintPanel(back, 402, 222, 100, 56, Hue::kGrey);
  PaintPanel(back, 58, 362, 70, 88, Hue::kTeal);
  back.CentredText(58, 368, 70, 10, "PLAYERS", Shade(Hue::kGold, 26));
  PaintPanel(back, 528, 385, 80, 80, Hue::kAmber);
  for (int32_t i = 0; i < 3; ++i) back.Blit(SizePicture(i + 1, false), kSizePictureX[i], kSizePictureY);
  return back;
}

void BuildCommonPictureArt(ResourceLibrary& art) {
  art.Bitmap(20001, MainMenuBackdrop().Dib(true));
  // The lever's five pictures: size 1 (10003), its way to the middle (10015), the middle (10002), its way
  // on (10014) and size 3 (10001).
  art.Bitmap(10003, Lever(0).Dib()).Bitmap(10015, Lever(1).Dib()).Bitmap(10002, Lever(2).Dib());
  art.Bitmap(10014, Lever(3).Dib()).Bitmap(10001, Lever(4).Dib());
  for (int32_t i = 0; i < 3; ++i) art.Bitmap(kSizePictureIds[i], SizePicture(i + 1, true).Dib());
  for (const MenuButton& button : kMenuButtons) {
    const auto face = [&button](Look look) {
      return button.second_word != nullptr
                 ? TwoLineFace(button.width, button.height, button.word, button.second_word, button.hue, look)
                 : ButtonFace(button.width, button.height, button.word, button.hue, look, button.scale);
    };
    if (button.frames == 0) {
      art.Bitmap(button.first, face(Look::kUp).Dib());
    } else {
      for (int32_t frame = 0; frame < button.frames; ++frame) {
        const Canvas glowing = button.second_word != nullptr
                                   ? TwoLineFace(button.width, button.height, button.word, button.second_word, button.hue,
                                                 frame % 10 < 5 ? Look::kUp : Look::kLit)
                                   : GlowFace(button.width, button.height, button.word, button.hue, frame,
                                              button.frames, button.scale);
        art.Bitmap(static_cast<uint16_t>(button.first + frame), glowing.Dib());
      }
    }
    art.Bitmap(button.pressed, face(Look::kLit).Dib());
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
