/*
 * Synthesises 8-bit mono clips and tunes from triangle and square waves and filtered noise, in
 * integer arithmetic alone. Each oscillator is a phase counter that gains a step per sample, 65536
 * being one full turn. SoundWave and MusicWave seed a local generator, fill a buffer of signed
 * samples, fade its ends and pass it to Wave, which packs it as RIFF. The order of the draws from
 * the generator is part of the result: moving one changes the bytes of the clip.
 */
#include "install/sound_art.h"

#include <algorithm>

#include "install/canvas.h"
#include "install/wave_builder.h"

namespace qor::install {

namespace {

// One period of a triangle wave, -127 .. 127, at phase 0 .. 65535.
int32_t Triangle(uint32_t phase) {
  // Masking lets the callers' counters run on and wrap without a jump. Phase 0 gives -127, 16384
  // gives 0 and 32768 gives 127.
  const int32_t p = static_cast<int32_t>(phase & 0xFFFF);
  return p < 32768 ? -127 + p * 254 / 32768 : 127 - (p - 32768) * 254 / 32768;
}

int32_t Square(uint32_t phase) { return (phase & 0x8000) != 0 ? 90 : -90; }

// The phase step of a frequency in tenths of a hertz.
uint32_t Step(int32_t decihertz) { return static_cast<uint32_t>(int64_t{decihertz} * 65536 / (kSoundRate * 10)); }

std::vector<uint8_t> Wave(const std::vector<int32_t>& samples) {
  std::vector<uint8_t> bytes(samples.size());
  // Unsigned 8-bit PCM rests at 128, so the clamped range becomes 1 to 255; louder sums, as a
  // blast can reach, are flattened here.
  for (size_t i = 0; i < samples.size(); ++i) bytes[i] = static_cast<uint8_t>(std::clamp(samples[i], -127, 127) + 128);
  return RiffWave({{"fmt ", PcmFormatBody(1, kSoundRate, 8)}, {"data", bytes}});
}

// A linear fade over the last `tail` samples and the first 32, so no clip starts or stops with a crack.
void Fade(std::vector<int32_t>& samples, size_t tail) {
  const size_t n = samples.size();
  for (size_t i = 0; i < n && i < 32; ++i) samples[i] = samples[i] * static_cast<int32_t>(i) / 32;
  // Capped at the clip's length so that n - 1 - i cannot run below zero on a short clip; an empty
  // one passes through untouched.
  tail = std::min(tail, n);
  for (size_t i = 0; i < tail; ++i) {
    samples[n - 1 - i] = samples[n - 1 - i] * static_cast<int32_t>(i) / static_cast<int32_t>(std::max<size_t>(tail, 1));
  }
}

// The semitone steps of a minor pentatonic scale, and the frequencies (in tenths of a hertz) of the twelve
// semitones of the octave above 220 Hz.
constexpr int32_t kScale[] = {0, 3, 5, 7, 10, 12, 15, 17};
constexpr int32_t kSemitones[] = {2200, 2331, 2469, 2616, 2772, 2937, 3111, 3296, 3492, 3700, 3920, 4153,
                                  4400, 4662, 4939, 5233, 5544, 5873, 6223, 6593, 6985, 7400, 7840, 8306};

}  // namespace

std::vector<uint8_t> SoundWave(SoundKind kind, uint32_t seed) {
  ArtRandom random(seed * 7919u + static_cast<uint32_t>(kind));
  std::vector<int32_t> samples;
  uint32_t phase = 0;
  switch (kind) {
    case SoundKind::kClick: {
      samples.resize(kSoundRate / 40);
      const uint32_t step = Step(12000 + random.Below(8000));
      for (size_t i = 0; i < samples.size(); ++i) {
        phase += step;
        samples[i] = Square(phase) * static_cast<int32_t>(samples.size() - i) / static_cast<int32_t>(samples.size());
      }
      break;
    }
    case SoundKind::kChime: {
      const size_t note = kSoundRate / 6;
      samples.resize(2 * note);
      const int32_t first = 12 + random.Below(6);
      for (size_t i = 0; i < samples.size(); ++i) {
        // The second note lies five semitones below the first, and both are doubled from the
        // table: first = 12 sounds 880.0 Hz, then entry 7 gives 659.2 Hz.
        const int32_t pitch = kSemitones[i < note ? first : first - 5];
        phase += Step(pitch * 2);
        const size_t into = i % note;
        samples[i] = Triangle(phase) * static_cast<int32_t>(note - into) / static_cast<int32_t>(note);
      }
      break;
    }
    case SoundKind::kAlarm: {
      samples.resize(kSoundRate / 2);
      for (size_t i = 0; i < samples.size(); ++i) {
        // Restarts every 1378 samples, so the half second holds four sweeps, each from about 400
        // Hz to 813 Hz.
        const int32_t rise = static_cast<int32_t>(i % (kSoundRate / 8));
        phase += Step(4000 + rise * 3 + random.Below(40));
        samples[i] = Square(phase) / 2;
      }
      break;
    }
    case SoundKind::kBlast: {
      samples.resize(kSoundRate / 3 + random.Below(static_cast<int32_t>(kSoundRate / 4)));
      int32_t low = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        // Noise through a one-pole low pass, so it rumbles rather than hisses.
        const int32_t noise = random.Below(255) - 127;
        low += (noise - low) / 3;
        samples[i] = low * static_cast<int32_t>(samples.size() - i) / static_cast<int32_t>(samples.size()) * 2;
      }
      break;
    }
    case SoundKind::kEngine: {
      samples.resize(kSoundRate);
      const uint32_t step = Step(550 + random.Below(300));
      uint32_t wobble = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        phase += step;
        wobble += Step(40);
        // The three waves sum to at most 254 + 127 + 31 = 412 before the division, so the peak is
        // 103 and Wave has nothing to clip.
        samples[i] = (Triangle(phase) * 2 + Triangle(phase * 2) + Triangle(wobble) / 4) / 4;
      }
      break;
    }
    case SoundKind::kVoice: {
      // Syllables: a buzz whose pitch wanders, each shaped by a rise and a fall, with short gaps.
      const int32_t syllables = 3 + random.Below(5);
      const int32_t base = 900 + random.Below(900);
      for (int32_t s = 0; s < syllables; ++s) {
        const size_t length = kSoundRate / 10 + static_cast<size_t>(random.Below(static_cast<int32_t>(kSoundRate / 12)));
        const int32_t pitch = base + random.Below(300) - 150;
        uint32_t formant = 0;
        const uint32_t formant_step = Step(6000 + random.Below(8000));
        for (size_t i = 0; i < length; ++i) {
          phase += Step(pitch + static_cast<int32_t>(i) * 2);
          formant += formant_step;
          // Reaches 100 a quarter of the way in, and the cap below holds it level until the last
          // quarter: with length 1200, i = 150 gives 50, i = 300 gives 100 and i = 600 gives 200,
          // cut to 100.
          const int32_t envelope = static_cast<int32_t>(std::min(i, length - i) * 4 * 100 / length);
          const int32_t buzz = Square(phase) / 2 + Triangle(formant) * (Square(phase) > 0 ? 1 : -1) / 3;
          samples.push_back(buzz * std::min(envelope, 100) / 100);
        }
        samples.insert(samples.end(), kSoundRate / 25, 0);
      }
      break;
    }
  }
  Fade(samples, samples.size() / 8);
  return Wave(samples);
}

std::vector<uint8_t> MusicWave(int32_t track) {
  ArtRandom random(static_cast<uint32_t>(track) * 104729u + 11u);
  // Four moods by track: calm, marching, tense, bright; each a tempo and a register.
  const int32_t mood = track % 4;
  // A beat is 2756 samples for mood 1, 1837 for mood 2 and 3675 for the others, so sixteen beats
  // last about 4.0, 2.7 or 5.3 seconds.
  const size_t beat = kSoundRate * (mood == 1 ? 3 : mood == 2 ? 2 : 4) / 12;
  const int32_t root = mood == 2 ? 0 : mood == 3 ? 5 : 2;
  const int32_t beats = 16;
  std::vector<int32_t> samples(beat * beats, 0);
  uint32_t melody = 0;
  uint32_t bass = 0;
  int32_t degree = random.Below(4);
  for (int32_t b = 0; b < beats; ++b) {
    degree = std::clamp(degree + random.Below(5) - 2, 0, 7);
    // The highest index is root 5 plus scale step 17, or 22, inside the table. Root 2 with degree
    // 3 gives entry 9, 370.0 Hz.
    const int32_t note = kSemitones[std::clamp(root + kScale[degree], 0, 23)];
    const int32_t low = kSemitones[root + (b / 4 % 2 == 0 ? 0 : 7)] / 2;
    for (size_t i = 0; i < beat; ++i) {
      melody += Step(note);
      bass += Step(low);
      const int32_t decay = static_cast<int32_t>((beat - i) * 100 / beat);
      const size_t at = static_cast<size_t>(b) * beat + i;
      // The melody peaks at 50 and fades within its beat, the bass holds at up to 31, so the mix
      // stays within the range Wave keeps.
      samples[at] = Triangle(melody) * decay / 250 + Triangle(bass) / 4;
    }
  }
  Fade(samples, beat / 2);
  return Wave(samples);
}

}  // namespace qor::install
