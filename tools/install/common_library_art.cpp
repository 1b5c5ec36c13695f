#include "install/common_library_art.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/menu_art.h"
#include "install/sound_art.h"

namespace qor::install {

namespace {

// A message box's button: a plate with a green tick (the first button: yes, or the only one) or a red
// cross (the second: no), sunken when pressed.
Canvas AnswerFace(bool yes, bool pressed) {
  Canvas face(58, 24);
  face.Bevel(0, 0, 58, 24, Hue::kGrey, pressed ? 10 : 16, pressed ? Relief::kSunken : Relief::kRaised);
  const int32_t shift = pressed ? 1 : 0;
  const uint8_t ink = yes ? Shade(Hue::kGreen, 28) : Shade(Hue::kCrimson, 26);
  for (int32_t t = 0; t < 3; ++t) {
    if (yes) {
      face.Line(21 + shift, 12 + t + shift, 26 + shift, 17 + t + shift, ink);
      face.Line(26 + shift, 17 + t + shift, 36 + shift, 6 + t + shift, ink);
    } else {
      face.Line(23 + t + shift, 6 + shift, 33 + t + shift, 17 + shift, ink);
      face.Line(33 + t + shift, 6 + shift, 23 + t + shift, 17 + shift, ink);
    }
  }
  return face;
}

// The notices and questions of the options screen's saves, which its screen reads from the common texts and
// its message boxes from the dialogs' library.
void AddSaveNoticeTexts(ResourceLibrary& texts) {
  const std::pair<uint32_t, const char*> notices[] = {
      {4631, "The game was saved."},          {4632, "The game was loaded."},
      {4633, "The game could not be saved."}, {4634, "The game could not be loaded."},
      {4635, "Load this game?"},              {4636, "The game in progress will be lost."},
      {4637, "Leave the program?"},           {4638, "Saving here replaces the saved game."},
      {4639, "Save all the same?"},
  };
  for (const auto& [id, text] : notices) texts.String(id, text);
}

void BuildDialogLibraryArt(ResourceLibrary& art) {
  AddSaveNoticeTexts(art);
  // The three message boxes' backgrounds: a question, a notice and a wait, each a panel of its own hue.
  art.Bitmap(10621, Panel(412, 176, Hue::kSteel).Dib())
      .Bitmap(10622, Panel(412, 176, Hue::kTeal).Dib())
      .Bitmap(10623, Panel(412, 176, Hue::kGrey).Dib())
      .Bitmap(10624, AnswerFace(true, true).Dib())
      .Bitmap(10625, AnswerFace(true, false).Dib())
      .Bitmap(10626, AnswerFace(false, true).Dib())
      .Bitmap(10627, AnswerFace(false, false).Dib())
      // The strip under an alert movie's caption: the movie window takes only its format (the palette's),
      // and fills a strip of its own size with the first colour.
      .Bitmap(11061, Canvas(580, 70).Dib())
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
  // The main menu's tooltips: its buttons' (4097 to 4107) and its size pictures' (4109 to 4111, the largest
  // galaxy first); 4108 between them is the options screen's version word.
  const char* tooltips[] = {"Galaxy size", "Play the Alliance", "Play the Empire", "Two players", "Saved games",
                            "Quit",        "Easy",              "Medium",          "Hard",        "Victory rule",
                            "Watch"};
  for (uint32_t i = 0; i < 11; ++i) art.String(4097 + i, tooltips[i]);
  art.String(4109, "Large galaxy").String(4110, "Medium galaxy").String(4111, "Small galaxy");
  art.String(4192, "Standard victory").String(4193, "Capital victory");
  // The options screen's texts, each its number.
  // The options screen's tooltips, headings and labels, and the notices and questions of its saves.
  const std::pair<uint32_t, const char*> options[] = {
      {4112, "Save the game in this slot"}, {4113, "Load this game"},     {4114, "Music volume"},
      {4115, "Sound volume"},             {4116, "Back to the main menu"}, {4117, "Back to the game"},
      {4120, "Leave the program"},        {4121, "Back to the lobby"},     {4127, "Sound effects"},
      {4128, "The advisor's voice"},      {4129, "Movies"},                {4130, "The enhanced interface"},
      {4132, "Battle animations"},        {4133, "Music"},                 {4134, "SOUND"},
      {4135, "OPTIONS"},                  {4136, "SAVED GAMES"},           {4145, "On"},
      {4146, "Off"},
  };
  for (const auto& [id, text] : options) art.String(id, text);
  AddSaveNoticeTexts(art);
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

// The options screen's backdrop: space, the saved games' panel with a well for each row's name, the sound
// panel with its two sliders' captions, the options panel, the leave buttons' plate and a light strip
// under the version line (whose text is black).
Canvas OptionsBackdrop() {
  Canvas back(640, 480);
  PaintSpace(back, 3);
  PaintPanel(back, 20, 28, 324, 300, Hue::kSteel);
  for (int32_t row = 0; row < 6; ++row) PaintWell(back, 116, 79 + 42 * row, 166, 24, Hue::kSteel);
  PaintPanel(back, 348, 28, 272, 206, Hue::kSteel);
  back.Text(392, 120, "MUSIC VOLUME", Shade(Hue::kGold, 26));
  back.Text(392, 180, "SOUND VOLUME", Shade(Hue::kGold, 26));
  PaintPanel(back, 348, 262, 272, 188, Hue::kSteel);
  PaintPanel(back, 20, 340, 324, 90, Hue::kSteel);
  back.FillRect(20, 434, 324, 24, Shade(Hue::kGrey, 26));
  return back;
}

// A switch: a groove with its knob at one end, lit when on (the pressed and latched face).
Canvas SwitchFace(int32_t width, int32_t height, Look look) {
  Canvas face(width, height);
  const bool on = look == Look::kDown;
  face.Bevel(0, 0, width, height, Hue::kGrey, look == Look::kDim ? 6 : 10, Relief::kSunken);
  const bool upright = height > width;
  const int32_t knob = (upright ? width : height) - 6;
  const int32_t x = upright ? 3 : (on ? width - knob - 3 : 3);
  const int32_t y = upright ? (on ? 3 : height - knob - 3) : 3;
  face.Bevel(x, y, knob, knob, on ? Hue::kGreen : Hue::kGrey, look == Look::kDim ? 8 : on ? 22 : 16, Relief::kRaised);
  return face;
}

// A saved game's side: the Empire's (10055) and the Alliance's (10056) emblems, both for a LAN game (10057).
Canvas SlotIcon(int32_t side) {
  Canvas icon(32, 18);
  if (side == 0) {
    PaintEmblem(icon, 1, 9, 9, 7);
    PaintEmblem(icon, 2, 23, 9, 7);
  } else {
    PaintEmblem(icon, side, 16, 9, 8);
  }
  return icon;
}

void AddOptionsScreenArt(ResourceLibrary& art) {
  art.Bitmap(20002, OptionsBackdrop().Dib(true));
  // The back button's faces by the screen it returns to (the Alliance's galaxy, the Empire's, a battle, the
  // lobby or the options), up, down and disabled; the main menu and quit buttons, up and down.
  const Hue backs[] = {Hue::kSteel, Hue::kCrimson, Hue::kAmber, Hue::kTeal, Hue::kGrey};
  for (int32_t set = 0; set < 5; ++set) {
    const auto first = static_cast<uint16_t>(10020 + 3 * set);
    art.Bitmap(first, ButtonFace(42, 42, "BACK", backs[set], Look::kUp).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 1), ButtonFace(42, 42, "BACK", backs[set], Look::kDown).Dib());
    art.Bitmap(static_cast<uint16_t>(first + 2), ButtonFace(42, 42, "BACK", Hue::kGrey, Look::kDim).Dib());
  }
  art.Bitmap(10035, ButtonFace(42, 42, "MENU", Hue::kGold, Look::kUp).Dib());
  art.Bitmap(10036, ButtonFace(42, 42, "MENU", Hue::kGold, Look::kDown).Dib());
  art.Bitmap(10037, ButtonFace(42, 42, "MENU", Hue::kGrey, Look::kDim).Dib());
  art.Bitmap(10038, ButtonFace(42, 42, "QUIT", Hue::kCrimson, Look::kUp).Dib());
  art.Bitmap(10039, ButtonFace(42, 42, "QUIT", Hue::kCrimson, Look::kDown).Dib());
  // The music switch and the option switches: off, on, disabled.
  const Look looks[] = {Look::kUp, Look::kDown, Look::kDim};
  for (uint16_t i = 0; i < 3; ++i) {
    art.Bitmap(static_cast<uint16_t>(10040 + i), SwitchFace(19, 35, looks[i]).Dib());
    art.Bitmap(static_cast<uint16_t>(10043 + i), SwitchFace(35, 22, looks[i]).Dib());
    art.Bitmap(static_cast<uint16_t>(10046 + i), ButtonFace(42, 20, "SAVE", i == 2 ? Hue::kGrey : Hue::kGreen, looks[i]).Dib());
    art.Bitmap(static_cast<uint16_t>(10049 + i), ButtonFace(41, 20, "LOAD", i == 2 ? Hue::kGrey : Hue::kTeal, looks[i]).Dib());
  }
  // The sliders' grooves and their knob.
  for (const uint16_t id : {10052, 10053}) {
    Canvas groove(150, 20);
    groove.Bevel(0, 6, 150, 8, Hue::kGrey, 4, Relief::kSunken);
    art.Bitmap(id, groove.Dib());
  }
  Canvas knob(10, 16);
  knob.Bevel(0, 0, 10, 16, Hue::kGold, 22, Relief::kRaised);
  art.Bitmap(10054, knob.Dib());
  art.Bitmap(10055, SlotIcon(2).Dib()).Bitmap(10056, SlotIcon(1).Dib()).Bitmap(10057, SlotIcon(0).Dib());
}

void BuildCommonPictureArt(ResourceLibrary& art) {
  art.Bitmap(20001, MainMenuBackdrop().Dib(true));
  // The main menu's buttons' click.
  art.Wave(8004, SoundWave(SoundKind::kClick, 8004));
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
  AddOptionsScreenArt(art);
}

}  // namespace

ResourceLibrary CommonPictureArt() {
  ResourceLibrary art;
  AddBuiltOnce<&BuildCommonPictureArt>(art);
  return art;
}

}  // namespace qor::install
