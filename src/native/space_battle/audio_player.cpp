/*
 * Plays battle sound cues by turning WAVE resources from the sound libraries into mixer voices.
 * Play works out the loudness, finds the clip, copies its samples into a new voice and returns a
 * handle by which the caller can later query, remix or stop it. Clips are parsed on first use and
 * cached with their failures, and they point into the library's own bytes, so a library must stay
 * loaded while its clips are in use. Update has to be called regularly: it drops finished voices
 * and brings a changed master volume to the running ones.
 */
#include "native/space_battle/audio_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "battle_ui/audio/battle_audio_cues.h"
#include "minwin/config_store.h"
#include "minwin/module_cache.h"
#include "os/miss_trace.h"
#include "os/win32_registry.h"

namespace qor::native::space_battle {

namespace {

// Volumes and pans are in hundredths of a decibel, so this floor is -100 dB.
constexpr int32_t kSilent = -10000;

uint32_t U16At(const uint8_t* bytes, uint64_t offset) {
  return static_cast<uint32_t>(bytes[offset] | bytes[offset + 1] << 8);
}

uint32_t U32At(const uint8_t* bytes, uint64_t offset) {
  return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

bool TagAt(const uint8_t* bytes, uint64_t offset, const char* tag) { return std::memcmp(bytes + offset, tag, 4) == 0; }

// A gain or pan that is not a number counts as none.
float ClampedGain(float gain) { return std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f; }
float ClampedPan(float pan) { return std::isfinite(pan) ? std::clamp(pan, -1.0f, 1.0f) : 0.0f; }

// Zero gain is caught first because its logarithm is minus infinity, which has no integer value. A
// gain of 0.5 with a master of -1000 gives -602 - 1000 = -1602.
int32_t VolumeOf(float gain, int32_t master) {
  return gain <= 0 ? kSilent : std::clamp(AttenuationOf(gain, master), kSilent, 0);
}

bool Tracing() { return std::getenv("QOR_BATTLE_AUDIO_TRACE") != nullptr; }

std::string LibraryName(uint32_t bank) { return std::string(battle_ui::BattleSoundLibrary(bank)); }

}  // namespace

// Walks the RIFF chunks and returns a clip that points into `bytes` without copying, so the caller
// must keep them alive. On failure only `valid` counts, since the format fields may already be
// filled in.
WaveClip ParseWaveResource(const uint8_t* bytes, size_t size) {
  WaveClip clip;
  if (bytes == nullptr || size < 12 || !TagAt(bytes, 0, "RIFF") || !TagAt(bytes, 8, "WAVE")) return clip;
  const uint64_t riff = U32At(bytes, 4);
  // The RIFF length excludes its own 8-byte header but includes the WAVE tag, so 4 would mean no
  // chunks. Bytes after the RIFF data are ignored.
  if (riff < 5 || riff + 8 > size) return clip;
  const uint64_t end = riff + 8;
  bool have_format = false;
  const uint8_t* data = nullptr;
  uint64_t data_bytes = 0;
  uint64_t offset = 12;
  while (offset < end) {
    // The header and the body must both lie inside the RIFF data.
    if (offset > riff) return clip;
    const uint64_t length = U32At(bytes, offset + 4);
    // Same as body + length > end, without the sum: with riff 100 and a chunk at 36, the body
    // starts at 44 and may hold 64 bytes, ending exactly at 108.
    if (length > riff - offset) return clip;
    const uint64_t body = offset + 8;
    if (TagAt(bytes, offset, "fmt ")) {
      if (length < 16) return clip;
      const uint32_t tag = U16At(bytes, body);
      const uint32_t channels = U16At(bytes, body + 2);
      const uint32_t rate = U32At(bytes, body + 4);
      const uint32_t byte_rate = U32At(bytes, body + 8);
      const uint32_t align = U16At(bytes, body + 12);
      const uint32_t bits = U16At(bytes, body + 14);
      // Only plain PCM whose derived fields agree is accepted: 16-bit stereo at 22050 Hz needs an
      // align of 4 and a byte rate of 88200.
      if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 100 ||
          rate > 200000 || align != channels * (bits / 8) || uint64_t{byte_rate} != uint64_t{align} * rate) {
        return clip;
      }
      clip.channels = channels;
      clip.bitsPerSample = bits;
      clip.sampleRate = rate;
      have_format = true;
    } else if (TagAt(bytes, offset, "data")) {
      data = bytes + body;
      data_bytes = length;
    }
    offset = body + length;
    // Chunks start on even offsets, so an odd length is followed by a pad byte; a missing pad
    // after the last chunk is tolerated.
    if ((length & 1) != 0 && offset < end) ++offset;
  }
  // The samples must fill whole frames, for example multiples of 4 bytes for 16-bit stereo.
  // Testing have_format first keeps the divisor from being zero. The check waits until here
  // because the data chunk may precede the format.
  if (!have_format || data_bytes == 0 || data_bytes % (clip.channels * (clip.bitsPerSample / 8)) != 0) {
    return WaveClip{};
  }
  clip.pcm = data;
  clip.pcmBytes = data_bytes;
  clip.valid = true;
  return clip;
}

// The setting is stored as a positive attenuation: 1500 becomes -1500, and a missing or mistyped
// value means full volume. The cap is applied while still unsigned, so a huge number cannot change
// sign.
int32_t MasterAttenuation() {
  const minwin::ConfigStore* config = minwin::GetConfigStore();
  minwin::RegistryValue value;
  if (config == nullptr || !config->QueryRegistryValue("Volume", &value) || value.type != os::REG_DWORD) return 0;
  return -static_cast<int32_t>(std::min<uint32_t>(value.number, 10000));
}

// Needs a gain above zero; callers rule out zero beforehand.
int32_t AttenuationOf(float gain, int32_t master) {
  return master + static_cast<int32_t>(std::trunc(2000.0f * std::log10(gain)));
}

// The sign picks the side and the size is how far the opposite channel is turned down: -0.5 gives
// -602, 0.5 gives 602, and the extremes give 10000 either way.
int32_t PanValueOf(float pan) {
  const float rest = 1.0f - std::fabs(pan);
  const int32_t far =
      rest <= 0 ? kSilent : std::clamp(static_cast<int32_t>(std::trunc(2000.0f * std::log10(rest))), kSilent, 0);
  return pan < 0 ? far : -far;
}

// Without a configuration the folder stays empty, and FindClip then opens no library.
AudioPlayer::AudioPlayer() {
  if (const minwin::ConfigStore* config = minwin::GetConfigStore()) {
    minwin::RegistryValue value;
    if (config->QueryRegistryValue("DllLocation", &value) && value.type == os::REG_SZ) {
      folder_ = value.text;
    } else {
      folder_ = config->GetInstallDir();
    }
  }
}

AudioPlayer::~AudioPlayer() { StopAll(); }

std::optional<uint64_t> AudioPlayer::Play(const battle_ui::AudioCue& cue, const battle_ui::CueMix& mix) {
  Update();
  const float base = ClampedGain(cue.gain);
  const float gain = base * ClampedGain(mix.gain);
  if (!(gain > 0)) return std::nullopt;
  const int32_t master = MasterAttenuation();
  const int32_t attenuation = AttenuationOf(gain, master);
  // At -10000 and below the mixer would play it silent.
  if (attenuation < -9999) return std::nullopt;
  const WaveClip& clip = FindClip(cue.soundId);
  if (!clip.valid) return std::nullopt;
  minwin::RunAudioStartHook();
  minwin::AudioMixer* mixer = minwin::GetAudioMixer();
  if (mixer == nullptr) return std::nullopt;
  const minwin::AudioFormat format{static_cast<int32_t>(clip.channels), static_cast<int32_t>(clip.bitsPerSample),
                                   static_cast<int32_t>(clip.sampleRate)};
  // Each start gets its own copy of the samples, so copies of one effect overlap freely.
  std::unique_ptr<minwin::MixerVoice, VoiceDeleter> voice(
      minwin::MixerVoice::Create(*mixer, format, static_cast<uint32_t>(clip.pcmBytes)));
  // The length came from a 32-bit chunk field, so the narrowed buffer size loses nothing. The copy
  // must be complete before Play starts the voice.
  std::memcpy(voice->data(), clip.pcm, clip.pcmBytes);
  const float pan = ClampedPan(mix.pan);
  const int32_t volume = std::min(attenuation, 0);
  voice->SetVolume(volume);
  voice->SetPan(PanValueOf(pan));
  voice->Play(false);
  const uint64_t handle = nextHandle_++;
  // The cue's own gain is kept beside the mixed one so that SetPanGain can start from it: a base
  // of 0.8 mixed at 0.5 plays at 0.4, and a later mix of 1 restores 0.8.
  active_.push_back({handle, gain, base, std::move(voice)});
  if (Tracing()) {
    std::fprintf(stderr, "battle audio: start %s WAVE %u %s handle=%llu pan=%.3f gain=%.3f volume=%d\n",
                 LibraryName(cue.soundId & 0xFF).c_str(), static_cast<unsigned>(cue.soundId >> 16),
                 cue.voice != 0 ? "voice" : "effect", static_cast<unsigned long long>(handle), pan, gain,
                 static_cast<int>(volume));
  }
  return handle;
}

// A finished voice stays listed until the next Update, so finding the handle is not enough and the
// voice itself is asked.
bool AudioPlayer::IsPlaying(uint64_t handle) const {
  for (const ActiveVoice& active : active_) {
    if (active.handle == handle) return active.voice->IsPlaying();
  }
  return false;
}

void AudioPlayer::ApplyGain(ActiveVoice& active, int32_t master) const {
  active.voice->SetVolume(VolumeOf(active.gain, master));
}

// A mix gain of 0 silences the voice without stopping it, so a later call can bring it back. An
// unknown handle is ignored.
void AudioPlayer::SetPanGain(uint64_t handle, const battle_ui::CueMix& mix) {
  for (ActiveVoice& active : active_) {
    if (active.handle != handle) continue;
    active.gain = active.baseGain * ClampedGain(mix.gain);
    ApplyGain(active, MasterAttenuation());
    active.voice->SetPan(PanValueOf(ClampedPan(mix.pan)));
    return;
  }
}

void AudioPlayer::Stop(uint64_t handle) {
  const size_t removed = std::erase_if(active_, [handle](const ActiveVoice& active) { return active.handle == handle; });
  if (removed > 0 && Tracing()) {
    std::fprintf(stderr, "battle audio: cancel handle=%llu\n", static_cast<unsigned long long>(handle));
  }
}

void AudioPlayer::StopAll() { active_.clear(); }

// Finished voices go first, so the master volume is reapplied only to those still playing.
void AudioPlayer::Update() {
  std::erase_if(active_, [](const ActiveVoice& active) { return !active.voice->IsPlaying(); });
  const int32_t master = MasterAttenuation();
  for (ActiveVoice& active : active_) ApplyGain(active, master);
}

// The low byte of the key is the bank and the top 16 bits the resource id, so 0x00120003 means
// bank 3, id 18; the bits between are ignored.
const WaveClip& AudioPlayer::FindClip(uint32_t key) {
  static const WaveClip kNone;
  const uint32_t bank = key & 0xFF;
  const uint32_t id = key >> 16;
  if (bank >= kBankCount || id == 0) return kNone;
  const auto found = clips_.find({bank, id});
  if (found != clips_.end()) return found->second;
  const std::string name = LibraryName(bank);
  if (!tried_[bank]) {
    // Marked before the attempt, so a library that fails to open is not tried again for each of
    // its sounds.
    tried_[bank] = true;
    if (!folder_.empty()) libraries_[bank] = minwin::Module::OpenFile(minwin::JoinPath(folder_, name));
  }
  WaveClip clip;
  minwin::ResourceData resource;
  if (libraries_[bank] != nullptr &&
      libraries_[bank]->FindResourceData(minwin::ResourceKey::Name("WAVE"),
                                         minwin::ResourceKey::Id(static_cast<uint16_t>(id)), &resource, 0)) {
    clip = ParseWaveResource(resource.data, resource.size);
  }
  if (!clip.valid && os::MissTraceOn()) {
    if (libraries_[bank] == nullptr) {
      os::TraceMiss("library " + minwin::JoinPath(folder_, name));
    } else {
      minwin::TraceResourceMiss(libraries_[bank].get(), minwin::ResourceKey::Name("WAVE"),
                                minwin::ResourceKey::Id(static_cast<uint16_t>(id)));
    }
  }
  if (!clip.valid && Tracing()) {
    std::fprintf(stderr, "battle audio: unavailable %s WAVE %u\n", name.c_str(), static_cast<unsigned>(id));
  }
  // Invalid clips are stored too, so a missing sound is looked up and traced only once.
  return clips_.emplace(std::make_pair(bank, id), clip).first->second;
}

}  // namespace qor::native::space_battle
