// The one software mixer all sound goes through: fixed PCM voices (DirectSound buffers, the battle screen's
// cues) and appended PCM streams (movie audio), resampled, gained, summed and clamped to 16-bit stereo.
// Thread rules: one mixer lock guards the mixer and every registered source; the audio thread mixes while
// the interface and sound threads change sources. Events are signalled after the lock is released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace qor::minwin {

// 8-bit samples are unsigned (silence 0x80), 16-bit ones signed little-endian; channels interleaved.
struct AudioFormat {
  int32_t channels = 2;
  int32_t bits_per_sample = 16;
  int32_t sample_rate = 44100;
  int32_t FrameBytes() const { return (bits_per_sample / 8) * channels; }
};

// Gain of a level in hundredths of a decibel, 0..32768 (unity): silent at -10000 and below, unity at 0
// and above.
int32_t AudioGain(int32_t hundredths);
// The left and right gains of a source: its volume's gain shaped by its pan.
std::pair<int32_t, int32_t> AudioChannelGains(int32_t volume, int32_t pan);

using AudioEventSignalHook = std::function<void(uint64_t event)>;
using AudioStartHook = std::function<void()>;

class MixerVoice;
class MixerStream;

class AudioMixer {
 public:
  static constexpr int32_t kDefaultOutputRate = 44100;

  AudioMixer() = default;
  // Sources still registered are detached, not freed: their owners free them.
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  void SetOutputRate(int32_t rate);
  void SetMasterVolume(int32_t hundredths);
  int32_t output_rate() const;

  // Fills `frames` interleaved stereo frames, left first, then signals the events that the voices passed.
  void Mix(int16_t* out, size_t frames);

  // Set at start-up; the event hook runs outside the mixer lock.
  void SetEventSignalHook(AudioEventSignalHook hook);
  void SetStartHook(AudioStartHook hook);
  // Calls the start hook when one is installed.
  void RunStartHook();

 private:
  friend class MixerSource;
  friend class MixerVoice;
  friend class MixerStream;

  void MixVoice(MixerVoice& voice, size_t frames, std::vector<uint64_t>& events);
  void MixStream(MixerStream& stream, size_t frames);

  mutable std::mutex lock_;
  int32_t output_rate_ = kDefaultOutputRate;
  int32_t master_volume_ = 0;
  std::vector<MixerVoice*> voices_;
  std::vector<MixerStream*> streams_;
  std::vector<int32_t> accumulator_;  // reused between mixes, so the audio thread rarely allocates
  AudioEventSignalHook signal_hook_;
  AudioStartHook start_hook_;
};

// The installed window manager's mixer; null without a manager.
AudioMixer* GetAudioMixer();
// The installed mixer's hooks; nothing without a manager.
void SetAudioEventSignalHook(AudioEventSignalHook hook);
void SetAudioStartHook(AudioStartHook hook);
void RunAudioStartHook();

// What voices and streams share: their format, read position, volume and pan, under the mixer lock.
class MixerSource {
 public:
  void SetVolume(int32_t hundredths);
  void SetPan(int32_t hundredths);
  int32_t volume() const;
  int32_t pan() const;
  const AudioFormat& format() const { return format_; }

 protected:
  friend class AudioMixer;
  MixerSource() = default;
  ~MixerSource() = default;
  // The mixer lock; none for a source whose mixer has gone.
  std::unique_lock<std::mutex> Guard() const;

  AudioMixer* mixer_ = nullptr;
  AudioFormat format_;
  uint64_t position_ = 0;  // frames, 32.32 fixed point
  int32_t volume_ = 0;
  int32_t pan_ = 0;
};

// A fixed block of PCM played once or looped, with volume, pan, frequency and position notifications.
// Made and freed through Create/Duplicate and Destroy; everything but LockRegion takes the mixer lock.
class MixerVoice : public MixerSource {
 public:
  // offset is a byte offset within the data, or kStopOffset for "when the voice stops".
  struct Notification {
    int32_t offset = 0;
    uint64_t event = 0;
  };
  static constexpr int32_t kStopOffset = -1;
  struct Positions {
    uint32_t play = 0;
    uint32_t write = 0;
  };
  struct Region {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;
  };

  // Silent data of `size` bytes, stopped at 0, full volume, centred; registered last.
  static MixerVoice* Create(AudioMixer& mixer, AudioFormat format, uint32_t size);
  // Shares the source's data; copies its format, volume, pan and frequency; stopped at 0, no notifications.
  static MixerVoice* Duplicate(AudioMixer& mixer, const MixerVoice& source);
  // Unregisters and frees the voice; the data goes with its last sharer.
  void Destroy();

  // Resumes where the position stands.
  void Play(bool looping);
  // Signals the stop notifications, after the lock, when the voice was playing; the position is kept.
  void Stop();
  bool IsPlaying() const;
  bool LoopingWhilePlaying() const;
  // Play and write cursors in bytes; the write cursor leads a playing voice by 15 ms at its base rate.
  Positions GetPositions() const;
  // False, with nothing changed, for an offset not inside the data.
  bool SetPosition(uint32_t offset);
  // The base rate, or 0, plays at the base rate.
  void SetFrequency(int32_t hertz);
  void SetNotifications(const Notification* notifications, size_t count);
  // The two pieces of [offset, offset + length) with a wrap at the end of the data. No lock, no checks:
  // callers stay inside the data and clear of the play position, as DirectSound's Lock asks.
  std::pair<Region, Region> LockRegion(uint32_t offset, uint32_t length);

  uint32_t size() const { return size_; }
  uint8_t* data() { return data_->data(); }
  // 0 when playing at the base rate.
  int32_t frequency_override() const;

 private:
  friend class AudioMixer;
  MixerVoice() = default;
  ~MixerVoice() = default;
  void Register(AudioMixer& mixer);
  void CollectStopEvents(std::vector<uint64_t>& events) const;

  uint32_t size_ = 0;
  std::shared_ptr<std::vector<uint8_t>> data_;
  bool playing_ = false;
  bool looping_ = false;
  int32_t frequency_override_ = 0;
  std::vector<Notification> notifications_;
};

// A queue of PCM bytes appended as they are decoded and played as they come.
class MixerStream : public MixerSource {
 public:
  static MixerStream* Create(AudioMixer& mixer, AudioFormat format);
  void Destroy();

  void Append(const uint8_t* bytes, size_t count);
  // Empties the queue; what is appended next plays from its first byte.
  void Clear();
  // Bytes still held: what is queued minus what compaction has dropped from the front.
  size_t queued_bytes() const;

 private:
  friend class AudioMixer;
  MixerStream() = default;
  ~MixerStream() = default;

  std::vector<uint8_t> queue_;  // the position counts frames from its front
};

}  // namespace qor::minwin
