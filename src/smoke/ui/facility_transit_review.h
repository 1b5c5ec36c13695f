// Group 5 of the interface self-test (QOR_FACILITY_TRANSIT_REVIEW_DIR set): a facility, defense or shield
// being moved is drawn over the shared transit backdrop, which must show where the picture is transparent
// and leave every opaque pixel as it is. Checks a manufacturing facility's system picture, its page of a
// system window, and the first defense and shield units with HD pictures, and writes the pictures for
// review. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/objects/typed_lookup.h"
#include "smoke/ui/native_ui_smoke.h"

namespace qor::ui {
class DibBitmap;
}

namespace qor::smoke {

inline constexpr int32_t kFacilityTransitGroup = 5;

// The system window page that lists facilities of the type code; none for any other type.
std::optional<int32_t> FacilityPageOfType(uint32_t type_code);

// Throws "Native AI menu smoke: " + a fixed label when the pictures do not match in size and HD scale, and
// + `label` when an opaque pixel of the foreground G changed in the transit picture T or the backdrop shows
// nowhere where G is transparent (compared with the stationary picture S).
void RequireOpaqueForegroundPreserved(const ui::DibBitmap& stationary, const ui::DibBitmap& transit,
                                      const ui::DibBitmap& foreground, std::string_view label);

// S and T side by side at T's HD scale, transparent pixels black, as a 24-bit BMP.
void WriteTransitReviewImage(const std::filesystem::path& path, const ui::DibBitmap& stationary,
                             const ui::DibBitmap& transit);

// The defense or shield check over the side's objects of the range; the caller's label when none has an
// HD transit picture.
void CheckUnitTransitPictures(int32_t side, TypeCodeRange range, const std::filesystem::path& folder,
                              std::string_view label);

// Nothing with the folder unset or empty. The facility's state bits are put back at the end, and while a
// failed check's error leaves.
void RunFacilityTransitReview(UiSmokeRun& run);

}  // namespace qor::smoke
