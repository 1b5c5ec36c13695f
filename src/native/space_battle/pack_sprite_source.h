// The battle screen's sprite catalogues on the host: a tactical sprite pack's frames as SDL textures, the
// choice of the pack's folder, and the process's catalogue built from it. Main thread only.
#pragma once

#include <SDL3/SDL_render.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "native/space_battle/sprite_pack.h"

namespace qor::native::space_battle {

// The host's catalogues; the one without sprites is the screen's own NoSpriteSource.
class SpriteSource : public battle_ui::SpriteCatalog {};

// The largest atlas file read: anything bigger is not decoded.
inline constexpr uintmax_t kMaxAtlasFileBytes = uintmax_t{256} << 20;

// A loaded pack's classes, drawn from textures made per atlas on first need. An atlas's decoded image
// lives only until its texture exists, so at most one is held at a time; one that cannot be read or
// decoded to its declared size is skipped until another atlas's texture is made.
class PackSpriteSource final : public SpriteSource {
 public:
  explicit PackSpriteSource(battle_sprites::SpritePack pack);
  ~PackSpriteSource() override;
  PackSpriteSource(const PackSpriteSource&) = delete;
  PackSpriteSource& operator=(const PackSpriteSource&) = delete;

  // Found when the class has large frames in that view (the top view when not angled).
  const battle_ui::SpriteEntry* Lookup(int32_t type, bool angled) const override;
  // The class's length in metres; 0 for a class the pack lacks.
  float SpriteScale(int32_t type) const override;
  // The frame for the heading at the size nearest the on-screen length, its texture made for the
  // target's renderer; false when suppressed, for an unknown class, or when no frame or texture can be had.
  bool DrawSprite(battle_ui::SpriteTarget* target, int32_t type, bool angled, bool suppress, float heading,
                  float length, battle_ui::SpriteFrame& out) override;
  // Destroys every texture and forgets the renderer; the next draw makes what it needs again.
  void ReleaseAll() override;

  const battle_sprites::SpritePack& pack() const { return pack_; }
  SDL_Texture* Texture(size_t atlas) const { return atlas < textures_.size() ? textures_[atlas] : nullptr; }
  SDL_Renderer* Renderer() const { return renderer_; }

 private:
  SDL_Texture* AtlasTexture(SDL_Renderer* renderer, int32_t atlas);
  const battle_sprites::QoiImage* LoadAtlasImage(int32_t atlas);
  void DropDecodedImages();

  battle_sprites::SpritePack pack_;
  std::vector<SDL_Texture*> textures_;  // index = atlas id; sized once, so a slot's address stays put
  SDL_Renderer* renderer_ = nullptr;
};

// The frame of the class's (view, size) block for the heading in radians, frame h of n standing for
// 2 pi h / n; frame 0 for a heading that is not finite; null when the block has no frames.
const battle_sprites::SpriteFrame* ChooseFrame(const battle_sprites::SpriteClass& sprite, bool angled, bool small,
                                               float heading);

// The sprite pack's folder: none when QOR_NO_HD turns HD art off; else the installed settings'
// tactical_sprite_dir with QOR_TACTICAL_SPRITE_DIR as its default, a relative one beside config.ini.
// Empty for none.
std::filesystem::path ChooseSpriteFolder();

// The process's catalogue: the chosen folder's pack, or the screen's NoSpriteSource without a folder or
// when the pack does not load. `folder` receives the folder (empty: none) and `error` the reader's text
// when the pack was refused, for the caller's diagnostic line.
std::unique_ptr<battle_ui::SpriteCatalog> ChooseSpriteSource(std::filesystem::path* folder = nullptr,
                                                             std::string* error = nullptr);

}  // namespace qor::native::space_battle
