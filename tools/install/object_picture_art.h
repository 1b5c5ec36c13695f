// Invented object pictures, for the installation and the object windows' tests: the strategy library's fleet pictures,
// underlays and marks, and the unit pictures of a picture number in a caller's library. Every picture is 16 x 12 with
// its own grey in a region that tells what it is, the rest transparent (index 0), so one pixel of a composed picture
// says which picture lies there.
#pragma once

#include <cstdint>

#include "install/resource_library.h"

namespace qor::install {

// The regions, each probed at one pixel: the object's own picture fills a box in the middle, the under-way
// mark the top rows, the damaged mark the left columns, the unfinished mark the bottom rows and the captured
// mark the right columns; an underlay is solid.
struct PicturePixel {
  int32_t x;
  int32_t y;
};
inline constexpr int32_t kObjectPictureWidth = 16;
inline constexpr int32_t kObjectPictureHeight = 12;
inline constexpr PicturePixel kMainPixel{8, 6};
inline constexpr PicturePixel kUnderwayPixel{8, 0};
inline constexpr PicturePixel kDamagedPixel{0, 6};
inline constexpr PicturePixel kUnfinishedPixel{8, 11};
inline constexpr PicturePixel kCapturedPixel{15, 6};

// Picture numbers the caller's library can carry: 0x100 to 0x10F.
inline constexpr uint16_t kFirstPictureNumber = 0x100;
inline constexpr uint16_t kLastPictureNumber = 0x10F;

// The grey of a picture id (unique among the ids these builders add); 0 for an id they do not add.
uint8_t ObjectPictureLevel(uint16_t id);
// Fleet icons 10400/10425 and 10450/10475 with their marks, the underlays 11500, 11513 and 11514, the
// character, facility, troop and special-forces marks and the unfinished marks 11570-11573.
void AddObjectMarkArt(ResourceLibrary& strategy);
// The fleet window's list art: the selected-cell overlays 10401 and 10451 (a frame of 91 x 70, the rest
// transparent), the contents frames 10420 and 10470 (123 x 48, the same) and the squadron, troop,
// character and no-travel icons 10404-10406, 10430 and their side-2 ids + 50 (solid 12 x 10, the first
// pixel transparent).
void AddFleetListArt(ResourceLibrary& strategy);
// The fleet window's own art: its 235 x 304 background 10770, the picture panels 10407 and 10457, the tab
// faces of both sides, its three buttons and the title bars.
void AddFleetWindowArt(ResourceLibrary& art);
inline constexpr int32_t kStatusIconWidth = 12;
inline constexpr int32_t kStatusIconHeight = 10;
// n, n + 0x1000, n + 0x2000, n + 0x4000, n + 0x5000, n + 0x6000 and n | 0x7000. A mission's pictures
// (`mission`) show n + 0x1000 and n + 0x5000 as its own picture, since the Empire's missions use them so.
// `key` is the pictures' transparent index.
void AddUnitPictures(ResourceLibrary& units, uint16_t n, bool mission = false, uint8_t key = 0);

}  // namespace qor::install
