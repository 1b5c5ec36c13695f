// Tactical sprite packs as read from their manifest.txt: the unit classes with their views and frames,
// and the QOI atlases the frames lie in. Reading the manifest reads no image; atlases are decoded later,
// when a frame of theirs is first drawn.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "native/space_battle/qoi_image.h"

namespace qor::battle_sprites {

// One heading's image: its rectangle in an atlas and the point that sits on the unit's position (pixels
// from the rectangle's top-left corner). A slot no frame line filled has width 0.
struct SpriteFrame {
  int32_t atlas = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  float pivotX = 0;
  float pivotY = 0;
};

// The frames of one view at one size, frame h standing for the heading 2 pi h / n; no frames when the
// manifest did not declare the view.
struct SpriteView {
  float metresPerPixel = 0;
  std::vector<SpriteFrame> frames;
};

// The most headings one angled view may have.
inline constexpr int32_t kMaxSpriteHeadings = 1024;

struct SpriteClass {
  int32_t type = 0;
  std::string slug;
  std::string displayName;
  std::string origin;
  float length = 0;  // metres
  // Top large, top small, angled large, angled small.
  std::array<SpriteView, 4> views;

  SpriteView& View(bool angled, bool small) { return views[(angled ? 2 : 0) + (small ? 1 : 0)]; }
  const SpriteView& View(bool angled, bool small) const { return views[(angled ? 2 : 0) + (small ? 1 : 0)]; }
};

struct SpriteAtlas {
  std::string file;  // a bare name ending in ".qoi", inside the pack's folder
  int32_t width = 0;
  int32_t height = 0;
};

struct SpritePack {
  std::filesystem::path folder;
  float pitchDegrees = 50;
  std::vector<SpriteClass> classes;  // ascending type
  std::vector<SpriteAtlas> atlases;  // index = atlas id
  // Per atlas: its decoded image while its texture is being made, and whether reading it failed.
  std::vector<std::optional<QoiImage>> decoded;
  std::vector<bool> failed;

  // The class of the type, by binary search; null when the pack has none.
  const SpriteClass* FindClass(int32_t type) const;
};

// The reader's refusal of a manifest; its text is the message the pack is rejected with.
class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A manifest larger than this is not a manifest; the cap keeps a stray file from filling memory.
inline constexpr size_t kMaxManifestBytes = size_t{16} << 20;

// Reads folder/manifest.txt into a pack; empty on any error, with its text in *error when given
// ("manifest.txt line N: ..." for an error on a line).
std::optional<SpritePack> LoadSpritePack(const std::filesystem::path& folder, std::string* error = nullptr);
// The same from the manifest's text, for a pack whose atlases lie in the folder.
std::optional<SpritePack> ReadSpritePack(std::string_view manifest, const std::filesystem::path& folder,
                                         std::string* error = nullptr);

}  // namespace qor::battle_sprites
