#include "install/figure_art.h"

#include "install/art_motifs.h"
#include "install/canvas.h"
#include "install/pe_image_builder.h"

namespace qor::install {

namespace {

constexpr uint16_t kAdvisorRecord = 403;
constexpr uint16_t kAdvisorPicture = 4030;
constexpr uint16_t kSecondPicture = 4020;

// The Alliance's advisor: a slim robot with a round head, one wide teal eye and an antenna.
Canvas AllianceAdvisor() {
  Canvas figure(67, 116);
  figure.Line(33, 4, 33, 14, Shade(Hue::kGrey, 22));
  figure.Disc(33, 4, 2, Shade(Hue::kAmber, 30));
  figure.Sphere(33, 28, 15, Hue::kSteel);
  figure.FillRect(22, 24, 23, 8, Shade(Hue::kSteel, 4));
  figure.FillRect(25, 26, 17, 4, Shade(Hue::kTeal, 28));
  figure.FillRect(29, 43, 9, 6, Shade(Hue::kGrey, 14));
  figure.Bevel(17, 49, 33, 40, Hue::kSteel, 16, Relief::kRaised);
  figure.Disc(33, 62, 4, Shade(Hue::kGold, 26));
  figure.FillRect(24, 74, 19, 3, Shade(Hue::kSteel, 8));
  figure.Bevel(8, 51, 8, 32, Hue::kGrey, 16, Relief::kRaised);
  figure.Bevel(51, 51, 8, 32, Hue::kGrey, 16, Relief::kRaised);
  figure.Bevel(20, 89, 10, 24, Hue::kGrey, 14, Relief::kRaised);
  figure.Bevel(37, 89, 10, 24, Hue::kGrey, 14, Relief::kRaised);
  return figure;
}

// The Alliance's second figure: a floating probe, a ball in a tilted ring with a light below.
Canvas AllianceProbe() {
  Canvas figure(47, 69);
  figure.Sphere(23, 30, 13, Hue::kTeal);
  for (int32_t x = 2; x < 45; ++x) {
    const int32_t y = 33 + (x - 23) / 5;
    if (x < 11 || x > 35 || y > 30) {
      figure.Set(x, y, Shade(Hue::kGold, 24));
      figure.Set(x, y + 1, Shade(Hue::kGold, 14));
    }
  }
  figure.Disc(23, 27, 3, Shade(Hue::kAmber, 30));
  for (int32_t y = 48; y < 66; y += 4) figure.FillRect(21, y, 5, 2, Shade(Hue::kTeal, 20 - (y - 48)));
  return figure;
}

// The Empire's advisor: a hooded figure in a crimson robe, two amber eyes in the hood's shadow.
Canvas EmpireAdvisor() {
  Canvas figure(107, 133);
  for (int32_t y = 40; y < 133; ++y) {
    const int32_t half = 14 + (y - 40) * 32 / 93;
    figure.FillRect(53 - half, y, 2 * half + 1, 1, Shade(Hue::kCrimson, 8 + (y % 23 < 2 ? 4 : 0)));
  }
  figure.Disc(53, 34, 22, Shade(Hue::kCrimson, 12));
  figure.Disc(53, 38, 14, Shade(Hue::kCrimson, 1));
  figure.FillRect(45, 36, 5, 2, Shade(Hue::kAmber, 30));
  figure.FillRect(57, 36, 5, 2, Shade(Hue::kAmber, 30));
  figure.FillRect(52, 64, 3, 69, Shade(Hue::kGold, 20));
  return figure;
}

// The Empire's second figure: a sentinel orb with three spikes and a red eye.
Canvas EmpireSentinel() {
  Canvas figure(101, 79);
  figure.Line(50, 2, 50, 20, Shade(Hue::kGrey, 20));
  figure.Line(14, 62, 32, 50, Shade(Hue::kGrey, 20));
  figure.Line(86, 62, 68, 50, Shade(Hue::kGrey, 20));
  figure.Sphere(50, 40, 22, Hue::kGrey, 24);
  figure.Disc(50, 40, 8, Shade(Hue::kCrimson, 6));
  figure.Disc(50, 40, 5, Shade(Hue::kCrimson, 28));
  figure.Disc(48, 38, 1, kWhiteIndex);
  return figure;
}

// A timed step's record: its effect (none), then its picture.
std::vector<uint8_t> StepRecord(uint16_t picture) { return U16Bytes({0, picture}); }

}  // namespace

Canvas AdvisorFigure(int32_t side) { return side == 1 ? AllianceAdvisor() : EmpireAdvisor(); }

namespace {

void BuildAllianceFigures(ResourceLibrary& sprites) {
  sprites.Bitmap(kAdvisorPicture, AllianceAdvisor().Dib()).Bitmap(kSecondPicture, AllianceProbe().Dib());
  sprites.RcData(kAdvisorRecord, StepRecord(kAdvisorPicture)).RcData(402, StepRecord(kSecondPicture));
}

void BuildEmpireFigures(ResourceLibrary& sprites) {
  sprites.Bitmap(kAdvisorPicture, EmpireAdvisor().Dib()).Bitmap(kSecondPicture, EmpireSentinel().Dib());
  sprites.RcData(kAdvisorRecord, StepRecord(kAdvisorPicture)).RcData(401, StepRecord(kSecondPicture));
}

}  // namespace

void AddFigureArt(ResourceLibrary& sprites, int32_t side) {
  if (side == 1) {
    AddBuiltOnce<&BuildAllianceFigures>(sprites);
  } else {
    AddBuiltOnce<&BuildEmpireFigures>(sprites);
  }
}

}  // namespace qor::install
