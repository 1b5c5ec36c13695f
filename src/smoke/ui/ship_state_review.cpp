/*
 * Proves the ship overlays by comparing pictures pixel by pixel and saves the compared pictures
 * for a person to look at. The run walks the side's capital ships and then its fighter squadrons,
 * and the first object met of each class goes on to have its state bits forced and its pictures
 * built. Both picture sizes of that object then pass through the comparison, which also fills the
 * saved frame.
 */
#include "smoke/ui/ship_state_review.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/palette.h"
#include "smoke/ui/review_env.h"
#include "smoke/ui/review_picture.h"
#include "smoke/ui/smoke_check.h"
#include "ui/map/object_list_item_builder.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::smoke {

namespace {

constexpr const char* kSizeNames[2] = {"small", "large"};
// Plain, damaged, en route: the bits each state adds to usable and completed.
constexpr uint32_t kStateBits[3] = {0, kDamagedBit, kEnrouteBit};

using Picture = std::unique_ptr<ui::DibBitmap>;

}  // namespace

void ReviewShipStatePictures(const std::filesystem::path& folder, const ui::DibBitmap* const (&pictures)[3],
                             int32_t class_id, int32_t size) {
  uint32_t palette[256] = {};
  minwin::mwgdi::GetSystemPalette(palette, nullptr);
  const ui::DibBitmap& plain = *pictures[0];
  const int32_t scale = plain.HighResScale();
  const int32_t width = plain.Width() * scale;
  const int32_t height = plain.AbsHeight() * scale;
  // One frame holds the three states next to each other, so each row is 3 * width pixels long.
  std::vector<uint32_t> frame(static_cast<size_t>(3) * width * height, 0);
  for (int32_t n = 0; n < 3; ++n) {
    const ui::DibBitmap& picture = *pictures[n];
    RequireSmokeCheck(picture.HighResScale() == scale && picture.Width() == plain.Width() &&
                          picture.AbsHeight() == plain.AbsHeight(),
                      "ship state pictures share HD dimensions");
    bool differs = false;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t b = HdIndexAt(plain, scale, x, y);
        const uint8_t q = HdIndexAt(picture, scale, x, y);
        if (q != b) {
          // A pixel may differ only where the plain picture has its key index, so an overlay can
          // fill the background but never cover the ship.
          RequireSmokeCheck(b == plain.KeyIndex(), "ship state overlay leaves every opaque HD ship pixel unchanged");
          differs = true;
        }
        // With width 100, picture 2, x 5 and y 1 the pixel lands at 300 + 200 + 5 = 505.
        frame[static_cast<size_t>(y) * 3 * width + static_cast<size_t>(n) * width + x] =
            ReviewColour(picture, palette, q);
      }
    }
    // Picture 0 is compared with itself and can't differ, so only the two overlay states must.
    if (n > 0) RequireSmokeCheck(differs, "ship damage and en-route states add overlay detail");
  }
  char name[48];
  std::snprintf(name, sizeof name, "ship-%03x-%s.bmp", static_cast<unsigned>(class_id), kSizeNames[size]);
  SaveReviewFrame(folder / name, frame, 3 * width, height, "ship state review image saved");
}

namespace {

void ReviewObject(const std::filesystem::path& folder, GameObj& object, int32_t class_id) {
  // Declared ahead of the first change of the state bits, since it holds the values to put back
  // when the function is left.
  const StateWordRecord record(object);
  const ui::HMODULE pictures_library = map::UnitPictureLibrary();
  for (int32_t size = 0; size < 2; ++size) {
    Picture pictures[3];
    for (int32_t n = 0; n < 3; ++n) {
      // The bits are set before the build because the picture is made from the object itself.
      SetStateBits(object, kUsableCompleted | kStateBits[n]);
      pictures[n] = map::BuildObjectListItem(pictures_library, object.GetKey(), &object, size, 1);
    }
    RequireSmokeCheck(pictures[0] != nullptr && pictures[1] != nullptr && pictures[2] != nullptr,
                      "ship state pictures load from UNITPICT");
    // A size without HD pixels is passed over, as there is nothing to compare.
    if (pictures[0]->HighResPixels().empty()) continue;
    const ui::DibBitmap* const drawn[3] = {pictures[0].get(), pictures[1].get(), pictures[2].get()};
    ReviewShipStatePictures(folder, drawn, class_id, size);
  }
}

}  // namespace

void RunShipStateReview(UiSmokeRun& run) {
  const char* folder = ReviewVariable("QOR_SHIP_STATE_REVIEW_DIR");
  if (folder == nullptr) return;
  const std::filesystem::path review_folder = ReviewFolder(folder);
  std::set<int32_t> classes;
  for (const TypeCodeRange range : {lookup_range::kCapShip, lookup_range::kFightSquad}) {
    for (GameObj* object = SideFirstInTypeRange<GameObj>(run.Side(), range, 1); object != nullptr;
         object = NextObjectInTypeRange<GameObj>(object, range, 1)) {
      if (object->GetTypeRecord() == nullptr) continue;
      // The low 12 bits are the class: 0x1234 gives 0x234, which fits the three hex digits of the
      // file name.
      const int32_t class_id = object->GetNameTextId() & 0xFFF;
      // The insert fails for a class already seen, so later ships of it are skipped.
      if (!classes.insert(class_id).second) continue;
      ReviewObject(review_folder, *object, class_id);
    }
  }
  RequireSmokeCheck(!classes.empty(), "ship state review found capital ships or fighters");
}

}  // namespace qor::smoke
