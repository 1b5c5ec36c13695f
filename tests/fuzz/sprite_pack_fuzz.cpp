// Fuzz target: a tactical sprite pack's manifest.txt. A pack that loads must keep every rule the reader
// checks (sorted unique classes, whole views, frames inside declared atlases), and the catalogue over it
// must answer every class and heading without a renderer; a refusal must say why.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "native/space_battle/pack_sprite_source.h"
#include "native/space_battle/sprite_pack.h"
#include "support/fuzz_targets.h"

// Reads the input as a manifest, checks the resulting pack field by field, then moves it into a
// sprite source and queries that for each class, view choice and heading. A broken rule traps, so
// the fuzzer reports the input that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace bs = qor::battle_sprites;
  namespace sb = qor::native::space_battle;
  if (size > bs::kMaxManifestBytes) return 0;
  std::string error;
  std::optional<bs::SpritePack> pack =
      bs::ReadSpritePack(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz-pack", &error);
  if (!pack) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (pack->decoded.size() != pack->atlases.size() || pack->failed.size() != pack->atlases.size()) __builtin_trap();
  // Negated so that a NaN pitch, which fails both comparisons, traps too.
  if (!(pack->pitchDegrees > 0 && pack->pitchDegrees <= 90)) __builtin_trap();
  for (size_t i = 0; i < pack->classes.size(); ++i) {
    const bs::SpriteClass& sprite = pack->classes[i];
    // Types must strictly increase, so a duplicate traps as well as a wrong order.
    if (i > 0 && pack->classes[i - 1].type >= sprite.type) __builtin_trap();
    if (pack->FindClass(sprite.type) != &sprite) __builtin_trap();
    for (size_t v = 0; v < sprite.views.size(); ++v) {
      const bs::SpriteView& view = sprite.views[v];
      // The first two views hold at most one frame each; later ones may hold one per heading, up
      // to the limit.
      if (view.frames.size() > bs::kMaxSpriteHeadings || (v < 2 && view.frames.size() > 1)) __builtin_trap();
      if (!view.frames.empty() && !(view.metresPerPixel > 0)) __builtin_trap();
      for (const bs::SpriteFrame& frame : view.frames) {
        if (frame.atlas < 0 || static_cast<size_t>(frame.atlas) >= pack->atlases.size()) __builtin_trap();
        const bs::SpriteAtlas& atlas = pack->atlases[static_cast<size_t>(frame.atlas)];
        // A frame may touch the atlas edge: in a 256-wide atlas, x 200 with width 56 passes and
        // width 57 traps.
        if (frame.x < 0 || frame.y < 0 || frame.width < 1 || frame.height < 1 || frame.x + frame.width > atlas.width ||
            frame.y + frame.height > atlas.height) {
          __builtin_trap();
        }
      }
    }
  }
  // The pack is moved from here, so the checks below read it through the source.
  sb::PackSpriteSource source(std::move(*pack));
  // Negative, huge and NaN headings must still give a frame wherever the view has one.
  const float headings[] = {0, -1.5f, 3.0e38f, std::numeric_limits<float>::quiet_NaN()};
  for (const bs::SpriteClass& sprite : source.pack().classes) {
    if (source.SpriteScale(sprite.type) != sprite.length) __builtin_trap();
    for (const bool angled : {false, true}) {
      // Both sides being equal is the failure: a lookup must find something exactly when the view
      // that is not small has frames.
      if ((source.Lookup(sprite.type, angled) != nullptr) == sprite.View(angled, false).frames.empty()) __builtin_trap();
      for (const float heading : headings) {
        for (const bool small : {false, true}) {
          const bs::SpriteFrame* frame = sb::ChooseFrame(sprite, angled, small, heading);
          if ((frame == nullptr) != sprite.View(angled, small).frames.empty()) __builtin_trap();
        }
        qor::battle_ui::SpriteFrame out;
        // With a null renderer nothing can be drawn, so even a class with frames must return
        // false.
        if (source.DrawSprite(nullptr, sprite.type, angled, false, heading, 100, out)) __builtin_trap();
      }
    }
  }
  return 0;
}
