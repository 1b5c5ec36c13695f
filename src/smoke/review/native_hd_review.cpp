/*
 * Draws listed bitmaps twice, once from their logical pixels and once with their 4x companion
 * pixels, and writes the filled pages as screen captures. RunNativeHdReview reads and parses the
 * target list, points hd_asset_dir at the artwork through a guard, then hands the targets to
 * HdReview::Run. Run sorts them into groups and pages; DrawPage has DrawPair check and draw each
 * target, copies the canvas to the screen and adds the captions, and the capture then reads that
 * screen. One canvas, one capture buffer and one table of library slots serve the whole run. A
 * failed check throws, which ends the run at the first bad target.
 */
#include "smoke/review/native_hd_review.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "minwin/bitmap_blit.h"
#include "minwin/config_store.h"
#include "minwin/device_context.h"
#include "minwin/screen_surface.h"
#include "minwin/text_draw.h"
#include "minwin/window_paint.h"
#include "smoke/review/screen_capture.h"
#include "ui/map/sector_indicator_icons.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/qor_app.h"

namespace qor::smoke {

namespace {

constexpr std::string_view kPrefix = "Native HD review: ";
constexpr std::string_view kHeaderField = "module_filename";
constexpr std::string_view kAssetDirKey = "hd_asset_dir";
// Libraries take slots upward from here in order of first use: 0x7000, then 0x7001. Groups are
// drawn in sorted order, so first use follows the group names and not the order of the file.
constexpr int32_t kFirstModuleSlot = 0x7000;
constexpr int32_t kHdScale = 4;
constexpr int32_t kCanvasWidth = 640;
constexpr int32_t kCanvasHeight = 480;
// Only the strategy library's marker bitmaps get generated detail, and only under this exact name.
constexpr std::string_view kMarkerModule = "ORBVIEW.DLL";

[[noreturn]] void Fail(std::string_view what) {
  std::string text(kPrefix);
  text += what;
  throw std::runtime_error(text);
}

[[noreturn]] void FailOnLine(std::string_view what, size_t line) { Fail(std::string(what) + std::to_string(line)); }

// The id field as the standard conversion with automatic base reads it, held to 32 bits by hand since
// the conversion is 64-bit here.
uint32_t ReadResourceId(std::string_view field, size_t line) {
  const std::string text(field);
  size_t end = 0;
  unsigned long value = 0;
  try {
    // Base 0 lets the prefix choose the base: "31" and "0x1F" both give 31, while "010" is octal
    // and gives 8.
    value = std::stoul(text, &end, 0);
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument(std::string(kPrefix) + "invalid resource id on line " + std::to_string(line));
  } catch (const std::out_of_range&) {
    throw std::out_of_range(std::string(kPrefix) + "resource id out of range on line " + std::to_string(line));
  }
  if (value > 0xFFFFFFFFul) {
    throw std::out_of_range(std::string(kPrefix) + "resource id out of range on line " + std::to_string(line));
  }
  // The conversion stops at the first character it cannot use, so "12abc" gives 12 with end at 2
  // of 5. Comparing end with the length refuses such a field.
  if (end != text.size()) FailOnLine("invalid resource id on line ", line);
  return static_cast<uint32_t>(value);
}

// A resource id holds its library's slot in the high 16 bits and the bitmap's number in the low 16 bits;
// a bare number is a bitmap of the line's library. A slot that does not hold that library names a bitmap
// the line's library may not have: refused, rather than another picture shown under the line's label.
uint16_t BitmapNumber(const HdReviewTarget& target, minwin::HMODULE module) {
  // Id 0x70000065 splits into slot 0x7000 and bitmap 0x65, which is 101. The plain id 101 has slot
  // 0 and skips the check.
  const auto slot = static_cast<int32_t>(target.id >> 16);
  if (slot != 0 && (module == nullptr || ui::FindResourceModule(slot) != module)) {
    Fail("resource id " + std::to_string(target.id) + " of " + target.label + " names slot " + std::to_string(slot) +
         ", which does not hold " + target.module);
  }
  return static_cast<uint16_t>(target.id & 0xFFFF);
}

std::string ReadTargetsFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open targets.tsv");
  std::string text;
  char buffer[4096];
  // The last block is normally short: read then reports failure, but gcount still tells how many
  // bytes arrived. Without the second condition the end of the file would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    // Tested after each block, so the text never grows more than one buffer past the limit.
    if (text.size() > kMaxHdReviewTargetsBytes) {
      Fail("targets.tsv is larger than " + std::to_string(kMaxHdReviewTargetsBytes) + " bytes");
    }
  }
  return text;
}

std::filesystem::path ReviewFolder() {
  const char* value = std::getenv("QOR_HD_REVIEW_DIR");
  // An empty path stands for "review off"; RunNativeHdReview returns on it before it touches the
  // disk.
  if (value == nullptr || value[0] == '\0') return {};
  return std::filesystem::path(value);
}

// What the review keeps of a bitmap while it draws it without its companion.
struct SavedLayers {
  std::vector<uint8_t> logical;
  std::vector<uint8_t> high_res;
  int32_t scale = 1;
  uint8_t own_key = 0;
};

SavedLayers SaveLayers(const ui::DibBitmap& bitmap) {
  SavedLayers saved;
  const uint8_t* pixels = bitmap.Pixels();
  // The whole storage is copied, row padding included and in storage order, so the later
  // comparison with Pixels() covers the same bytes.
  saved.logical.assign(pixels, pixels + static_cast<size_t>(bitmap.RowStride()) * bitmap.AbsHeight());
  saved.high_res = bitmap.HighResPixels();
  saved.scale = bitmap.HighResScale();
  saved.own_key = bitmap.OwnKey();
  return saved;
}

// Whether some HD pixel differs from the logical pixel it enlarges.
bool HasOwnDetail(const ui::DibBitmap& bitmap) {
  // The HD layer is read top row first at four times the width, while logical rows go through
  // StorageRow. For width 10, logical pixel (3, 2) covers HD rows 8 to 11 and columns 12 to 15,
  // starting at index 8 * 40 + 12 = 332. The caller must already have checked that a scale 4 layer
  // is present, since nothing here tests the size of hd.
  const int32_t width = bitmap.Width();
  const size_t hd_row = static_cast<size_t>(kHdScale) * width;
  const std::vector<uint8_t>& hd = bitmap.HighResPixels();
  for (int32_t y = 0; y < bitmap.AbsHeight(); ++y) {
    const uint8_t* row = bitmap.Pixels() + static_cast<size_t>(bitmap.StorageRow(y)) * bitmap.RowStride();
    for (int32_t x = 0; x < width; ++x) {
      for (int32_t dy = 0; dy < kHdScale; ++dy) {
        const size_t at = static_cast<size_t>(kHdScale * y + dy) * hd_row + static_cast<size_t>(kHdScale) * x;
        for (int32_t dx = 0; dx < kHdScale; ++dx) {
          if (hd[at + dx] != row[x]) return true;
        }
      }
    }
  }
  return false;
}

struct PageCaption {
  int32_t slot = 0;
  std::string text;
};

// Keeps references to the folder and the model, so both must outlive the object.
class HdReview {
 public:
  HdReview(const std::optional<std::string>& dll_folder, const ui::DibBitmap& model)
      : dll_folder_(dll_folder), model_(model) {}

  void Run(const std::filesystem::path& folder, const std::vector<HdReviewTarget>& targets) {
    // The groups hold pointers into targets, which must stay unchanged until the last page is
    // written. Within a group the members keep their file order.
    std::map<std::string, std::vector<const HdReviewTarget*>> groups;
    for (const HdReviewTarget& target : targets) groups[target.group].push_back(&target);
    const int32_t saved_scale = minwin::mwgdi::GetScreenScale();
    minwin::mwgdi::SetScreenScale(kHdScale);
    canvas_ = ui::DibBitmap::ConstructBlankLike(kCanvasWidth, kCanvasHeight, &model_);
    for (const auto& [group, members] : groups) {
      size_t page = 1;
      // A group of 19 gives pages 1, 2 and 3 with 8, 8 and 3 targets; the numbering starts again
      // for the next group.
      for (size_t first = 0; first < members.size(); first += kHdReviewSlotsPerPage, ++page) {
        const size_t count = std::min<size_t>(kHdReviewSlotsPerPage, members.size() - first);
        DrawPage(std::vector<const HdReviewTarget*>(members.begin() + static_cast<std::ptrdiff_t>(first),
                                                    members.begin() + static_cast<std::ptrdiff_t>(first + count)));
        capture_.Write(folder / std::filesystem::path(HdReviewPageFileName(group, page)));
      }
    }
    minwin::mwgdi::SetScreenScale(saved_scale);
  }

 private:
  minwin::HMODULE OpenModule(const std::string& name) {
    auto slot = slots_.find(name);
    if (slot == slots_.end()) {
      // The size is read before the new entry goes in, so the first library gets exactly
      // kFirstModuleSlot. A name seen before keeps its slot.
      slot = slots_.emplace(name, kFirstModuleSlot + static_cast<int32_t>(slots_.size())).first;
    }
    return ui::OpenResourceModule(dll_folder_ ? dll_folder_->c_str() : nullptr, name.c_str(), slot->second);
  }

  void DrawPage(const std::vector<const HdReviewTarget*>& page) {
    // The canvas is reused, so without this a short last page would still show the previous page
    // in its empty slots.
    ui::DibBitmap::FillRect(canvas_.get(), 0, 0, kCanvasWidth, kCanvasHeight, 0);
    std::vector<PageCaption> captions;
    for (size_t k = 0; k < page.size(); ++k) {
      const auto slot = static_cast<int32_t>(k);
      DrawPair(*page[k], HdReviewSlotOrigin(slot));
      // Captions wait until the canvas is on the screen: they are written straight to the screen
      // DC, and the copy below would cover them.
      captions.push_back(PageCaption{slot, HdReviewCaption(*page[k])});
    }
    const minwin::HDC dc = minwin::GetDC(0);
    if (dc == 0) Fail("screen DC unavailable");
    ui::DibBitmap::DrawToDc(canvas_.get(), dc, ui::kDrawThroughMemoryDc, minwin::SRCCOPY, 0, 0, 0, 0, kCanvasWidth,
                            kCanvasHeight);
    minwin::SetBkMode(dc, minwin::TRANSPARENT);
    minwin::SetTextColor(dc, 0xFFFFFF);
    for (const PageCaption& caption : captions) {
      const HdReviewSlot origin = HdReviewSlotOrigin(caption.slot);
      const auto length = [](std::string_view text) { return static_cast<minwin::INT>(text.size()); };
      // Positions are in logical pixels. Slot 3 starts at (320, 120), so its caption stands at
      // (324, 123) and both picture labels at y 235.
      minwin::TextOutA(dc, origin.x + 4, origin.y + 3, caption.text.c_str(), length(caption.text));
      minwin::TextOutA(dc, origin.x + 45, origin.y + 115, "ORIGINAL", length("ORIGINAL"));
      minwin::TextOutA(dc, origin.x + 210, origin.y + 115, "HD 4x", length("HD 4x"));
    }
    minwin::ReleaseDC(0, dc);
  }

  void DrawPair(const HdReviewTarget& target, HdReviewSlot origin) {
    const minwin::HMODULE module = OpenModule(target.module);
    const uint16_t id = BitmapNumber(target, module);
    const std::unique_ptr<ui::DibBitmap> bitmap = ui::DibBitmap::ConstructFromResourceId(module, id, ui::kBitmapFromResource);
    // Must come before the check below, which refuses a bitmap without a 4x layer. The masks are
    // kept for the later markers.
    if (target.module == kMarkerModule) map::GenerateMarkerDetail(bitmap.get(), id, marker_masks_);
    // Eight bits are required because the detail and logical comparisons treat one byte as one
    // pixel.
    if (!bitmap->IsLoaded() || bitmap->BitCount() != 8 || bitmap->HighResPixels().empty() ||
        bitmap->HighResScale() != kHdScale) {
      Fail("4x companion missing for " + target.module + ":" + target.label);
    }
    // Taken while the HD layer is still attached; the left picture is drawn after dropping it, and
    // it is put back from this copy.
    SavedLayers saved = SaveLayers(*bitmap);
    if (!HasOwnDetail(*bitmap)) Fail("4x detail matches every logical pixel for " + target.label);

    const int32_t width = bitmap->Width();
    const int32_t height = bitmap->AbsHeight();
    // Centres the picture in a 150 by 85 area of the slot. A 50 by 35 bitmap in slot 0 lands at x
    // = 50 + 5 = 55 and y = 25 + 27 = 52.
    const int32_t x = origin.x + (150 - width) / 2 + 5;
    const int32_t y = origin.y + (85 - height) / 2 + 27;
    bitmap->DropHighResPixels();
    ui::DibBitmap::CopyTransparent(bitmap.get(), canvas_.get(), x, y);
    bitmap->SetHighResPixels(saved.scale, saved.high_res, saved.own_key);

    const std::unique_ptr<ui::DibBitmap> composed = ui::DibBitmap::ConstructBlankLike(width, height, &model_);
    // Filled with the bitmap's key index, so places the transparent copy leaves alone still count
    // as transparent when the result is drawn onto the page.
    ui::DibBitmap::FillRect(composed.get(), 0, 0, width, height, bitmap->KeyIndex());
    ui::DibBitmap::CopyTransparent(bitmap.get(), composed.get(), 0, 0);
    const std::unique_ptr<ui::DibBitmap> copy = ui::DibBitmap::ConstructBlankLike(width, height, &model_);
    ui::DibBitmap::CopyTo(composed.get(), copy.get(), 0, 0, 0, 0, width, height);
    // The right picture goes through a transparent copy and then a plain one, and the HD layer's
    // own key has to survive both. A bitmap that had no such key is not tested.
    if (saved.own_key != 0 && (composed->OwnKey() != 1 || copy->OwnKey() == 0)) {
      Fail("row composition lost detail transparency for " + target.label);
    }
    // The shift of 160 puts the picture in the right half of the same slot, level with the left
    // one.
    ui::DibBitmap::CopyTransparent(copy.get(), canvas_.get(), x + 160, y);
    const uint8_t* pixels = bitmap->Pixels();
    if (!std::equal(saved.logical.begin(), saved.logical.end(), pixels)) {
      Fail("composition changed logical source pixels for " + target.label);
    }
  }

  const std::optional<std::string>& dll_folder_;
  const ui::DibBitmap& model_;
  std::map<std::string, int32_t> slots_;
  std::unique_ptr<ui::DibBitmap> canvas_;
  ScreenCapture capture_;
  map::IndicatorIconMasks marker_masks_;
};

}  // namespace

std::vector<HdReviewTarget> ReadHdReviewTargets(std::string_view text) {
  std::vector<HdReviewTarget> targets;
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    // A last line without a line feed gives npos: substr then takes all that is left, and the text
    // becomes empty, which ends the loop.
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string_view fields[4];
    size_t count = 0;
    // Counts tabs, so four fields end with count 3. Further fields are counted but not stored, and
    // a line with five is refused with count 4.
    for (size_t from = 0;; ++count) {
      const size_t tab = line.find('\t', from);
      if (count < 4) fields[count] = line.substr(from, tab == std::string_view::npos ? tab : tab - from);
      if (tab == std::string_view::npos) break;
      from = tab + 1;
    }
    if (count != 3) FailOnLine("malformed targets.tsv line ", number);
    // Reached only after the field count check, so the header line needs four columns too.
    if (fields[0] == kHeaderField) continue;
    // An empty id is not tested here; ReadResourceId refuses it with its own exception type.
    if (fields[0].empty() || fields[2].empty() || fields[3].empty()) FailOnLine("malformed targets.tsv line ", number);
    targets.push_back(HdReviewTarget{std::string(fields[0]), ReadResourceId(fields[1], number), std::string(fields[2]),
                                     std::string(fields[3])});
  }
  if (targets.empty()) Fail("targets.tsv contains no targets");
  return targets;
}

std::string HdReviewPageFileName(std::string_view group, size_t page) {
  std::string name(group);
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative char values. Page 2 of
    // "Ships/Own" becomes "Ships_Own_page_002.bmp".
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "_page_%03zu.bmp", page);
  return name + suffix;
}

std::string HdReviewCaption(const HdReviewTarget& target) {
  std::string caption = std::to_string(target.id) + " " + target.module + " " + target.label;
  if (caption.size() > kHdReviewCaptionLength) caption = caption.substr(0, kHdReviewCaptionLength - 3) + "...";
  return caption;
}

// Slot 5 is odd and in row 5 / 2 = 2, so it starts at (320, 240). Slot 7 starts at y 360 and its
// row ends at 480, the canvas height.
HdReviewSlot HdReviewSlotOrigin(int32_t slot) { return HdReviewSlot{slot % 2 == 1 ? 320 : 0, (slot / 2) * 120}; }

HdAssetDirGuard::HdAssetDirGuard(minwin::ConfigStore* store, std::string_view folder) : store_(store) {
  if (store_ == nullptr) return;
  // Walks the entries to tell an absent key from one with an empty value, since the destructor
  // treats the two differently.
  for (const minwin::ConfigEntry& entry : store_->entries()) {
    if (minwin::ConfigKeysEqual(entry.key, kAssetDirKey)) {
      was_present_ = true;
      saved_ = entry.value;
      break;
    }
  }
  store_->Set(kAssetDirKey, folder);
}

HdAssetDirGuard::~HdAssetDirGuard() {
  if (store_ == nullptr) return;
  if (was_present_) {
    store_->Set(kAssetDirKey, saved_);
  } else {
    store_->Remove(kAssetDirKey);
  }
}

void RunNativeHdReview(const std::optional<std::string>& dll_folder, const ui::DibBitmap& model) {
  const std::filesystem::path folder = ReviewFolder();
  if (folder.empty()) return;
  std::filesystem::create_directories(folder);
  const std::vector<HdReviewTarget> targets = ReadHdReviewTargets(ReadTargetsFile(folder / "targets.tsv"));
  const char* asset_dir = std::getenv("QOR_HD_ASSET_DIR");
  // Set up after the list has been parsed, so a bad list leaves the store untouched, and before
  // Run loads bitmaps. Without QOR_HD_ASSET_DIR the review folder itself serves as the artwork
  // folder.
  const HdAssetDirGuard guard(minwin::GetConfigStore(),
                              asset_dir != nullptr && asset_dir[0] != '\0' ? std::string(asset_dir) : folder.string());
  HdReview(dll_folder, model).Run(folder, targets);
}

}  // namespace qor::smoke
