// The live battle's sounds on the emulated mixer: the screen's cues played as one-shot voices from the
// WAVE resources of the three sound libraries (effects, the Alliance's voices, the Empire's voices), each
// library opened once on first need and each clip parsed once. Loudness follows the emulated registry's
// "Volume" from one frame to the next. Main thread only; the mixer mixes on its own thread under its lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle_ui/battle_screen_contracts.h"
#include "minwin/audio_mixer.h"
#include "minwin/module.h"

namespace qor::native::space_battle {

// A PCM clip inside a mapped library: the bytes stay valid as long as the library.
struct WaveClip {
  uint32_t channels = 0;       // 1 or 2
  uint32_t bitsPerSample = 0;  // 8 or 16
  uint32_t sampleRate = 0;
  const uint8_t* pcm = nullptr;
  uint64_t pcmBytes = 0;
  bool valid = false;
};

// The clip of a WAVE resource: RIFF/WAVE whose stated size fits the bytes, chunks that fit it, one PCM
// "fmt " chunk (1 or 2 channels, 8 or 16 bits, 100..200000 Hz, consistent block align and byte rate) and a
// "data" chunk of whole frames, in either order. Anything else is an invalid clip.
WaveClip ParseWaveResource(const uint8_t* bytes, size_t size);

// The mixer's units, hundredths of a decibel. The master attenuation is -min("Volume", 10000) while the
// emulated registry holds "Volume" as a DWORD, else 0.
int32_t MasterAttenuation();
// master + 2000 log10(gain), truncated, for a gain above 0.
int32_t AttenuationOf(float gain, int32_t master);
// The mixer pan of a pan -1..1: the far channel attenuated by 2000 log10(1 - |pan|), silent at the ends.
int32_t PanValueOf(float pan);

class AudioPlayer final : public battle_ui::AudioPlayback {
 public:
  static constexpr size_t kBankCount = 3;

  // The libraries' folder is the registry's "DllLocation" when it is a text, else install_dir. Opens
  // nothing yet. Each sound that starts runs the mixer's start hook first, which the program's start-up
  // points at the host's audio output (opened once).
  AudioPlayer();
  // Ends every sound and closes the libraries.
  ~AudioPlayer() override;
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // None when the gain comes to nothing, the clip is unavailable or there is no mixer; a handle is used
  // only by a sound that starts.
  std::optional<uint64_t> Play(const battle_ui::AudioCue& cue, const battle_ui::CueMix& mix) override;
  bool IsPlaying(uint64_t handle) const override;
  // No cut-off here: a sound that has gone too quiet keeps running, silent.
  void SetPanGain(uint64_t handle, const battle_ui::CueMix& mix) override;
  void Stop(uint64_t handle) override;
  void StopAll() override;
  // Once a frame: forgets the sounds that ended and sets every other's volume again, so that a change of
  // "Volume" is heard within a frame.
  void Update();

  const std::string& LibraryFolder() const { return folder_; }
  size_t ActiveCount() const { return active_.size(); }

 private:
  struct VoiceDeleter {
    void operator()(minwin::MixerVoice* voice) const { voice->Destroy(); }
  };
  struct ActiveVoice {
    uint64_t handle = 0;
    float gain = 0;      // the cue's gain times the placement's
    float baseGain = 0;  // the cue's
    std::unique_ptr<minwin::MixerVoice, VoiceDeleter> voice;
  };

  // The clip of a sound key (bank in bits 0-7, WAVE id in bits 16-31); misses are kept too, so an
  // unavailable sound costs one lookup and one trace line.
  const WaveClip& FindClip(uint32_t key);
  void ApplyGain(ActiveVoice& voice, int32_t master) const;

  std::string folder_;
  std::array<std::unique_ptr<minwin::Module>, kBankCount> libraries_;
  std::array<bool, kBankCount> tried_{};
  std::map<std::pair<uint32_t, uint32_t>, WaveClip> clips_;
  std::vector<ActiveVoice> active_;
  uint64_t nextHandle_ = 1;
};

}  // namespace qor::native::space_battle
