/*
 * Draws battle sprites from a tactical sprite pack through SDL textures that are made when first
 * needed. A draw picks the frame for a unit's heading and on-screen length, then asks for the
 * texture of the atlas holding it, which on first use is read from disk, decoded and uploaded. The
 * textures belong to one renderer at a time: a draw for another renderer releases them first. A
 * texture also carries its slot's address, so its destruction by SDL empties the slot. Choosing
 * the source falls back to one without sprites when no pack can be used.
 */
#include "native/space_battle/pack_sprite_source.h"

#include <SDL3/SDL_properties.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <system_error>
#include <utility>

#include "minwin/config_store.h"
#include "native/space_battle/canvas_replayer.h"
#include "ui/toolkit/hd_artwork.h"

namespace qor::native::space_battle {
namespace {

// Under this name a texture holds its slot's address; SDL runs the property's cleanup when the
// texture goes, which is how ForgetTexture gets called.
constexpr const char* kSlotProperty = "qor.battle.sprite_slot";
// The small frames serve a unit drawn at most this many times their native length.
constexpr double kSmallFrameStretch = 1.25;

// SDL destroys a renderer's textures with it: the slot forgets its texture then.
void ForgetTexture(void* /*userdata*/, void* slot) { *static_cast<SDL_Texture**>(slot) = nullptr; }

// The whole file, or nothing when it cannot be read or is larger than an atlas may be.
std::optional<std::vector<uint8_t>> ReadAtlasFile(const std::filesystem::path& path) {
  std::error_code code;
  const uintmax_t size = std::filesystem::file_size(path, code);
  if (code || size > kMaxAtlasFileBytes) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken reads short and is refused, so no zero-filled tail
  // reaches the decoder.
  if (static_cast<uintmax_t>(file.gcount()) != size) return std::nullopt;
  return bytes;
}

}  // namespace

// pack_ is declared ahead of textures_ and so is filled first; the slots are counted from the
// member, because the parameter has been moved from by then.
PackSpriteSource::PackSpriteSource(battle_sprites::SpritePack pack)
    : pack_(std::move(pack)), textures_(pack_.atlases.size(), nullptr) {
  pack_.decoded.resize(pack_.atlases.size());
  pack_.failed.resize(pack_.atlases.size(), false);
}

PackSpriteSource::~PackSpriteSource() { ReleaseAll(); }

// Answers with one shared entry, so a caller learns whether frames exist, not which. Small frames
// alone do not count, since DrawSprite needs the large ones for longer units.
const battle_ui::SpriteEntry* PackSpriteSource::Lookup(int32_t type, bool angled) const {
  static constexpr battle_ui::SpriteEntry kHasFrames{true};
  const battle_sprites::SpriteClass* sprite = pack_.FindClass(type);
  return sprite != nullptr && !sprite->View(angled, false).frames.empty() ? &kHasFrames : nullptr;
}

float PackSpriteSource::SpriteScale(int32_t type) const {
  const battle_sprites::SpriteClass* sprite = pack_.FindClass(type);
  return sprite != nullptr ? sprite->length : 0.0f;
}

bool PackSpriteSource::DrawSprite(battle_ui::SpriteTarget* target, int32_t type, bool angled, bool suppress,
                                  float heading, float length, battle_ui::SpriteFrame& out) {
  if (suppress) return false;
  const battle_sprites::SpriteClass* sprite = pack_.FindClass(type);
  // Written as a negation so that a NaN length is refused along with zero, before the division by
  // it below.
  if (sprite == nullptr || !(sprite->length > 0)) return false;
  const battle_sprites::SpriteView& small = sprite->View(angled, true);
  // A class 100 m long at 2 m per pixel is 50 pixels long in its small frames: drawn 60 long the
  // ratio is 1.2 and they serve, drawn 70 long it is 1.4 and the large ones do.
  const bool useSmall = !small.frames.empty() &&
                        static_cast<double>(length) * small.metresPerPixel / sprite->length <= kSmallFrameStretch;
  const battle_sprites::SpriteFrame* frame = ChooseFrame(*sprite, angled, useSmall, heading);
  if (frame == nullptr) return false;
  SDL_Texture* texture = AtlasTexture(RendererOf(target), frame->atlas);
  if (texture == nullptr) return false;
  out.texture = texture;
  out.source = battle_ui::Rect{static_cast<float>(frame->x), static_cast<float>(frame->y),
                               static_cast<float>(frame->width), static_cast<float>(frame->height)};
  // The class's length in pixels of the frame size chosen, so it must use the same useSmall as the
  // frame.
  out.scale = sprite->length / sprite->View(angled, useSmall).metresPerPixel;
  // The frame was already picked for the heading; passing the heading on would turn the sprite
  // twice.
  out.heading = 0;
  // The pivot goes out as a fraction of the frame: pixel 20 of a frame 40 wide is 0.5.
  out.anchor = battle_ui::Vec2{frame->pivotX / static_cast<float>(frame->width),
                               frame->pivotY / static_cast<float>(frame->height)};
  return true;
}

void PackSpriteSource::ReleaseAll() {
  for (SDL_Texture*& slot : textures_) {
    if (slot == nullptr) continue;
    SDL_Texture* texture = slot;
    // Emptied before the texture goes; the cleanup that runs inside the destroy call then only
    // writes null again.
    slot = nullptr;
    SDL_DestroyTexture(texture);
  }
  renderer_ = nullptr;
}

SDL_Texture* PackSpriteSource::AtlasTexture(SDL_Renderer* renderer, int32_t atlas) {
  if (renderer == nullptr || atlas < 0 || static_cast<size_t>(atlas) >= textures_.size()) return nullptr;
  // A texture works only with the renderer that made it. If the old renderer is already gone, its
  // textures' cleanups have emptied the slots, so ReleaseAll has nothing left to destroy.
  if (renderer != renderer_) {
    ReleaseAll();
    renderer_ = renderer;
  }
  SDL_Texture*& slot = textures_[static_cast<size_t>(atlas)];
  if (slot != nullptr) return slot;
  const battle_sprites::QoiImage* image = LoadAtlasImage(atlas);
  if (image == nullptr) return nullptr;
  const int width = static_cast<int>(image->width);
  const int height = static_cast<int>(image->height);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
  if (texture == nullptr || !SDL_UpdateTexture(texture, nullptr, image->pixels.data(), width * 4)) {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    // Tried again on the next draw; the image is decoded anew then, so no second one is held meanwhile.
    pack_.decoded[static_cast<size_t>(atlas)].reset();
    return nullptr;
  }
  SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
  SDL_SetPointerPropertyWithCleanup(SDL_GetTextureProperties(texture), kSlotProperty, &slot, &ForgetTexture, nullptr);
  slot = texture;
  // Ends the life of `image`, and clears the failure marks too, so atlases that failed earlier get
  // another try.
  DropDecodedImages();
  return slot;
}

// The pointer leads into pack_.decoded and holds only until that entry is reset.
const battle_sprites::QoiImage* PackSpriteSource::LoadAtlasImage(int32_t atlas) {
  if (atlas < 0 || static_cast<size_t>(atlas) >= pack_.atlases.size()) return nullptr;
  const size_t index = static_cast<size_t>(atlas);
  if (pack_.decoded[index]) return &*pack_.decoded[index];
  // Without this mark a broken atlas would be read from disk again on every draw that wants it.
  if (pack_.failed[index]) return nullptr;
  const battle_sprites::SpriteAtlas& declared = pack_.atlases[index];
  const std::optional<std::vector<uint8_t>> bytes = ReadAtlasFile(pack_.folder / declared.file);
  battle_sprites::QoiImage image;
  if (!bytes || !battle_sprites::DecodeQoi(bytes->data(), bytes->size(), image) ||
      image.width != static_cast<uint32_t>(declared.width) || image.height != static_cast<uint32_t>(declared.height)) {
    pack_.failed[index] = true;
    return nullptr;
  }
  pack_.decoded[index] = std::move(image);
  return &*pack_.decoded[index];
}

void PackSpriteSource::DropDecodedImages() {
  for (std::optional<battle_sprites::QoiImage>& image : pack_.decoded) image.reset();
  pack_.failed.assign(pack_.failed.size(), false);
}

const battle_sprites::SpriteFrame* ChooseFrame(const battle_sprites::SpriteClass& sprite, bool angled, bool small,
                                               float heading) {
  const std::vector<battle_sprites::SpriteFrame>& frames = sprite.View(angled, small).frames;
  if (frames.empty()) return nullptr;
  if (!std::isfinite(heading)) return &frames[0];
  const double turn = 2 * std::numbers::pi;
  const auto n = static_cast<int64_t>(frames.size());
  // Whole turns go first, so the rounded index fits in an integer whatever the heading.
  const int64_t k = std::llround(std::fmod(static_cast<double>(heading), turn) * static_cast<double>(n) / turn);
  // The remainder can be negative, and rounding can reach n itself. With 8 frames, a heading of
  // -pi/2 gives k = -2 and frame 6; 6.2 gives k = 8 and frame 0.
  return &frames[static_cast<size_t>(((k % n) + n) % n)];
}

std::filesystem::path ChooseSpriteFolder() {
  if (ui::HdArtworkSwitchedOff(std::getenv("QOR_NO_HD"))) return {};
  return minwin::ConfigFolder(minwin::GetConfigStore(), "tactical_sprite_dir", std::getenv("QOR_TACTICAL_SPRITE_DIR"));
}

std::unique_ptr<battle_ui::SpriteCatalog> ChooseSpriteSource(std::filesystem::path* folder, std::string* error) {
  const std::filesystem::path chosen = ChooseSpriteFolder();
  // Set before the pack is tried, so the caller can name the folder even when its pack is refused.
  if (folder != nullptr) *folder = chosen;
  if (chosen.empty()) return std::make_unique<battle_ui::NoSpriteSource>();
  std::optional<battle_sprites::SpritePack> pack = battle_sprites::LoadSpritePack(chosen, error);
  if (!pack) return std::make_unique<battle_ui::NoSpriteSource>();
  return std::make_unique<PackSpriteSource>(std::move(*pack));
}

}  // namespace qor::native::space_battle
