// Fuzz target: a QOI atlas file from a sprite pack, decoded whole or refused with the image left empty.
#include <cstddef>
#include <cstdint>

#include "native/space_battle/qoi_image.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace bs = qor::battle_sprites;
  bs::QoiImage image;
  if (!bs::DecodeQoi(data, size, image)) {
    if (image.width != 0 || image.height != 0 || !image.pixels.empty()) __builtin_trap();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (image.width < 1 || image.width > bs::kQoiMaxSide || image.height < 1 || image.height > bs::kQoiMaxSide) {
    __builtin_trap();
  }
  const uint64_t pixels = uint64_t{image.width} * image.height;
  if (image.pixels.size() != pixels * 4 || pixels > 62 * uint64_t(size - 22)) __builtin_trap();
  return 0;
}
