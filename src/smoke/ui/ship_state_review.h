// Group 6 of the interface self-test (QOR_SHIP_STATE_REVIEW_DIR set): for the first ship or squadron of
// each class of the run's side, the damaged and en-route list pictures add their overlay to the plain HD
// picture and leave every opaque ship pixel as it is, at both picture sizes; the three states of a size are
// written side by side as "ship-%03x-small.bmp" or "...-large.bmp". Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>

#include "smoke/ui/native_ui_smoke.h"

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

inline constexpr int32_t kShipStateGroup = 6;

// One size's plain, damaged and en-route HD pictures: each overlay must keep every opaque pixel of the plain
// picture and add something; the three are written side by side into the folder (size 0 small, 1 large).
void ReviewShipStatePictures(const std::filesystem::path& folder, const ui::DibBitmap* const (&pictures)[3],
                             int32_t class_id, int32_t size);

// Nothing with the folder unset or empty. Each object's state bits are put back after its pictures, and
// while a failed check's error leaves.
void RunShipStateReview(UiSmokeRun& run);

}  // namespace qor::smoke
