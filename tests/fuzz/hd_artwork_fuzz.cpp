// Fuzz target: a .qhd artwork file, parsed for the size and hash its own header states; accepted artwork
// must hold exactly width x height x scale^2 valid indexes, install on a bitmap of that size and survive
// a keyed copy and a resample.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "install/bmp_file_builder.h"
#include "minwin/little_endian.h"
#include "support/fuzz_targets.h"
#include "ui/toolkit/dib_bitmap.h"
#include "ui/toolkit/hd_artwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 32) return 0;
  const int32_t width = static_cast<int32_t>(qor::minwin::ReadLe32(data + 8));
  const int32_t height = static_cast<int32_t>(qor::minwin::ReadLe32(data + 12));
  const uint64_t hash = uint64_t{qor::minwin::ReadLe32(data + 24)} | (uint64_t{qor::minwin::ReadLe32(data + 28)} << 32);
  // The hash's low byte picks a colour count, so the index bound is reached too.
  const int32_t colours = (hash & 0xFF) == 0 ? 256 : static_cast<int32_t>(hash & 0xFF);
  qor::ui::HdArtwork artwork;
  if (!qor::ui::ParseHdArtwork(std::span<const uint8_t>(data, size), hash, width, height, colours, artwork)) return 0;
  qor::test::NoteFuzzInputAccepted();
  const uint64_t expected = uint64_t(width) * uint64_t(height) * artwork.scale * artwork.scale;
  if (artwork.pixels.size() != expected || (artwork.scale != 2 && artwork.scale != 4)) __builtin_trap();
  for (const uint8_t value : artwork.pixels) {
    if (value >= colours) __builtin_trap();
  }
  if (int64_t{width} * height > 4096) return 0;
  qor::install::BmpSpec spec;
  spec.width = width;
  spec.height = -height;
  spec.palette = qor::install::GreyPalette(colours);
  spec.colours_used = colours == 256 ? 0 : static_cast<uint32_t>(colours);
  spec.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  const std::vector<uint8_t> file = qor::install::BmpFile(spec);
  qor::ui::DibBitmap sprite;
  if (!sprite.LoadFileImage(file.data(), file.size())) __builtin_trap();
  const int32_t scale = static_cast<int32_t>(artwork.scale);
  if (!sprite.SetHighResPixels(scale, std::move(artwork.pixels), artwork.own_key)) __builtin_trap();
  auto canvas = qor::ui::DibBitmap::ConstructBlankLike(width + 3, height + 1, &sprite);
  qor::ui::DibBitmap::CopyTransparent(&sprite, canvas.get(), 2, 1);
  if (canvas->HighResScale() != scale && sprite.OwnKey() != 0) __builtin_trap();
  if (!sprite.ResampleHighRes(3)) __builtin_trap();
  return 0;
}
