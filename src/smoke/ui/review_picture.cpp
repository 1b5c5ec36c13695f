/*
 * Sets and restores object state bits for picture reviews, and turns picture indices into colours
 * and frames into BMP files. Saving and writing bits both go through MasterOf, so a record made
 * from a view restores the master it read. The picture helpers keep no state between calls.
 */
#include "smoke/ui/review_picture.h"

#include <string>

#include "core/base/notify_context.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "minwin/screen_presentation.h"
#include "smoke/ui/smoke_check.h"
#include "ui/toolkit/dib_bitmap.h"

namespace qor::smoke {

namespace {

// A view takes no setter: the master does, and its views follow it.
GameObj& MasterOf(GameObj& object) {
  if (object.IsView() == 0) return object;
  GameObj* master = FindGameObj(object.GetKey());
  return master != nullptr ? *master : object;
}

}  // namespace

void SetStateBits(GameObj& object, uint32_t word, uint32_t mask) {
  const NotifyContext ctx{};
  GameObj& master = MasterOf(object);
  // The loop stops once the bit passes the mask, and the test for 0 ends it when the mask holds
  // bit 31 and the shift runs out. For a mask of 0x5, bits 1 and 4 are handled and 2 is skipped.
  for (uint32_t bit = 1; bit != 0 && bit <= mask; bit <<= 1) {
    if ((mask & bit) == 0) continue;
    const int32_t on = (word & bit) != 0 ? 1 : 0;
    if (master.TestStateFlag(bit) != on) master.SetStateFlag(bit, on, ctx);
  }
}

StateWordRecord::StateWordRecord(GameObj& object) : object_(object), saved_(MasterOf(object).GetStateFlags()) {}

StateWordRecord::~StateWordRecord() { SetStateBits(object_, saved_); }

uint8_t HdIndexAt(const ui::DibBitmap& picture, int32_t scale, int32_t x, int32_t y) {
  const std::vector<uint8_t>& hd = picture.HighResPixels();
  if (!hd.empty()) {
    // HD rows are scale times as wide as the logical ones: a width of 100 at scale 2 gives rows of
    // 200, so (5, 3) is index 605.
    const size_t row = static_cast<size_t>(picture.Width()) * static_cast<size_t>(picture.HighResScale());
    return hd[static_cast<size_t>(y) * row + static_cast<size_t>(x)];
  }
  const int32_t px = x / scale;
  const int32_t py = y / scale;
  return picture.Pixels()[static_cast<size_t>(picture.StorageRow(py)) * static_cast<size_t>(picture.RowStride()) +
                          static_cast<size_t>(px)];
}

uint32_t ReviewColour(const ui::DibBitmap& picture, const uint32_t* palette, uint8_t index) {
  return index == picture.KeyIndex() ? 0 : palette[index] & 0xFFFFFF;
}

void SaveReviewFrame(const std::filesystem::path& path, const std::vector<uint32_t>& frame, int32_t width,
                     int32_t height, std::string_view label) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  const std::string narrow = path.string();
  RequireSmokeCheck(minwin::SavePixelsBmp(frame.data(), width, height, narrow.c_str()), label);
}

}  // namespace qor::smoke
