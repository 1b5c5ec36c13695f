// The installation's generated sounds: 8-bit mono WAVE clips at 11025 Hz of a few kinds (clicks, chimes,
// alarms, blasts, murmured speech) and the music tracks, all computed in integers from a seed, so the same
// bytes come out on every machine.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::install {

enum class SoundKind : uint8_t {
  kClick,   // a short tick, for buttons
  kChime,   // two falling notes, for a window opening or a notice
  kAlarm,   // a rising buzz, for an alert
  kBlast,   // a burst of noise, for weapons and explosions
  kEngine,  // a low hum, for engines and loops
  kVoice,   // syllables of a buzzing voice, for the advisors and the characters
};

inline constexpr uint32_t kSoundRate = 11025;

// The clip of the kind; the seed varies its pitch and length.
std::vector<uint8_t> SoundWave(SoundKind kind, uint32_t seed);
// Music track `track` (0 .. 15): a few seconds of a tune in one of four moods, made to loop.
std::vector<uint8_t> MusicWave(int32_t track);

}  // namespace qor::install
