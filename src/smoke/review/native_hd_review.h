// The HD review of the interface self-test (QOR_HD_REVIEW_DIR set): the bitmaps that the folder's
// targets.tsv names are loaded with their 4x companions, checked for detail of their own and for a
// composition that keeps it, and drawn in "ORIGINAL" / "HD 4x" pairs onto pages of eight, each page written
// into the folder as a 4x screen capture. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor::minwin {
class ConfigStore;
}

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

// One data line of targets.tsv: module file name, resource id, group, label. The id is a resource id: the
// bitmap's number in the low 16 bits and, when not 0, the slot its library is open in in the high 16 bits.
struct HdReviewTarget {
  std::string module;
  uint32_t id = 0;
  std::string group;
  std::string label;
  bool operator==(const HdReviewTarget&) const = default;
};

// A targets file is a short hand-written list; a larger one is refused before it is read.
inline constexpr size_t kMaxHdReviewTargetsBytes = size_t{1} << 20;
inline constexpr int32_t kHdReviewSlotsPerPage = 8;
inline constexpr size_t kHdReviewCaptionLength = 38;

// The targets of the file's text in file order. Lines end at a line feed, a carriage return before it
// dropped; blank lines, "#" comments and the "module_filename" header are skipped. Throws
// std::runtime_error for a malformed line, an id with text after its number, or a file without targets;
// std::invalid_argument when no id number can be read and std::out_of_range when it does not fit 32 bits.
std::vector<HdReviewTarget> ReadHdReviewTargets(std::string_view text);

// The page's file name: the group with every character but a letter or a digit made "_", then
// "_page_", the page number in three digits and ".bmp".
std::string HdReviewPageFileName(std::string_view group, size_t page);
// The id in decimal, the module and the label, cut to 35 characters and "..." when longer than 38.
std::string HdReviewCaption(const HdReviewTarget& target);

// Slot k of a page: odd slots in the right half, two slots a 120-pixel row.
struct HdReviewSlot {
  int32_t x = 0;
  int32_t y = 0;
};
HdReviewSlot HdReviewSlotOrigin(int32_t slot);

// Points the HD artwork lookup at a folder while it lives, then puts hd_asset_dir back as it was: a key
// that was absent is removed again, since an empty one would switch the lookup off for the rest of the
// process. Nothing without a store.
class HdAssetDirGuard {
 public:
  HdAssetDirGuard(minwin::ConfigStore* store, std::string_view folder);
  ~HdAssetDirGuard();
  HdAssetDirGuard(const HdAssetDirGuard&) = delete;
  HdAssetDirGuard& operator=(const HdAssetDirGuard&) = delete;

 private:
  minwin::ConfigStore* store_;
  bool was_present_ = false;
  std::string saved_;
};

// Nothing with QOR_HD_REVIEW_DIR unset or empty. `dll_folder` is where the targets' libraries lie (none:
// opened by bare name only); `model` gives every composed bitmap its pixel format and palette. Throws the
// first failure's text as std::runtime_error (among them a target whose id names a slot that does not hold
// its library); pages written before it stay.
void RunNativeHdReview(const std::optional<std::string>& dll_folder, const ui::DibBitmap& model);

}  // namespace qor::smoke
