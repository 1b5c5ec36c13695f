// Fuzz target: a Smacker movie parsed from memory and every frame decoded, then a seek back and forth; the
// frame buffer, dirty rectangle and audio buffers must stay inside their bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "media/video/smacker_file.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<qor::media::SmackerFile> file = qor::media::OpenSmackerBytes(size > 0 ? data : nullptr, size);
  if (file == nullptr) return 0;
  qor::test::NoteFuzzInputAccepted();
  // Enough frames to reach every table entry of a seed; a longer input adds nothing new per frame.
  const uint32_t frames = std::min<uint32_t>(file->frame_count(), 64);
  for (uint32_t k = 0; k < frames; ++k) {
    if (k % 5 == 3) qor::media::DecodeSmackerPaletteAhead(*file, k);
    if (!qor::media::DecodeSmackerFrameData(*file, k)) continue;
    const int64_t right = int64_t{file->dirty_x()} + file->dirty_width();
    const int64_t bottom = int64_t{file->dirty_y()} + file->dirty_height();
    if (right > file->width() || bottom > file->height() || file->dirty_x() < 0 || file->dirty_y() < 0) {
      __builtin_trap();
    }
    if (file->frame_buffer().size() != size_t{file->width()} * file->height()) __builtin_trap();
    for (int t = 0; t < qor::media::kSmackerTracks; ++t) {
      if (file->audio(t).size() > qor::media::kSmackerMaxUnpackedAudio) __builtin_trap();
    }
  }
  file->SeekFrame(0);
  if (frames > 1) file->SeekFrame(frames - 1);
  return 0;
}
