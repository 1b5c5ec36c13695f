// Fuzz target: a type-302 delta frame from a resource; a frame that loads must keep every row offset
// inside its data, and adding it to a bitmap of its size must stay inside that bitmap's rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/fuzz_targets.h"
#include "ui/player/delta_frame.h"
#include "ui/toolkit/dib_bitmap.h"

namespace {

// A 1 x 1 grey .bmp file, the model of the bitmap the frame is added to.
std::vector<uint8_t> ModelBmp() {
  std::vector<uint8_t> file(14 + 40 + 1024 + 4, 0);
  auto put = [&file](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, static_cast<uint32_t>(file.size()), 4);
  put(10, 14 + 40 + 1024, 4);
  put(14, 40, 4);
  put(18, 1, 4);
  put(22, 1, 4);
  put(26, 1, 2);
  put(28, 8, 2);
  for (uint32_t i = 0; i < 256; ++i) put(54 + 4 * i, i * 0x010101u, 4);
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::player::DeltaFrame frame;
  if (!frame.Load(std::span<const uint8_t>(data, size))) return 0;
  qor::test::NoteFuzzInputAccepted();
  if (frame.DataSize() > size || static_cast<uint64_t>(frame.Height()) * 4 > size) __builtin_trap();
  if (static_cast<int64_t>(frame.Width()) * frame.Height() > (1 << 16) || frame.Width() < 1 || frame.Height() < 1) {
    return 0;
  }
  static const std::vector<uint8_t> model_file = ModelBmp();
  qor::ui::DibBitmap model;
  if (!model.LoadFileImage(model_file.data(), model_file.size())) __builtin_trap();
  auto bitmap = qor::ui::DibBitmap::ConstructBlankLike(frame.Width(), frame.Height(), &model);
  if (frame.ApplyTo(bitmap.get()) != 1) __builtin_trap();
  auto other = qor::ui::DibBitmap::ConstructBlankLike(frame.Width() + 1, frame.Height(), &model);
  if (frame.ApplyTo(other.get()) != 0) __builtin_trap();
  return 0;
}
