// Fuzz target: a WAVE resource from a battle sound library, parsed into a clip or refused; an accepted
// clip's samples lie inside the input and hold whole frames of a format the mixer takes.
#include <cstddef>
#include <cstdint>

#include "native/space_battle/audio_player.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qor::native::space_battle::WaveClip clip = qor::native::space_battle::ParseWaveResource(data, size);
  if (!clip.valid) {
    if (clip.pcm != nullptr || clip.pcmBytes != 0) __builtin_trap();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (clip.pcm < data || clip.pcmBytes == 0 || uint64_t(clip.pcm - data) + clip.pcmBytes > size) __builtin_trap();
  if ((clip.channels != 1 && clip.channels != 2) || (clip.bitsPerSample != 8 && clip.bitsPerSample != 16)) {
    __builtin_trap();
  }
  if (clip.sampleRate < 100 || clip.sampleRate > 200000 || clip.pcmBytes % (clip.channels * clip.bitsPerSample / 8) != 0) {
    __builtin_trap();
  }
  return 0;
}
