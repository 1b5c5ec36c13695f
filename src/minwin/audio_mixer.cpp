// The mixer's gain law, resampling and summing, and the voices' and streams' operations.
#include "minwin/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "minwin/little_endian.h"
#include "minwin/window_manager.h"

namespace qor::minwin {
namespace {

// Gain of 1.0 in 15-bit fixed point. The shifts by 15 in AudioChannelGains, Accumulate and Mix
// undo exactly this scale, so the value and those shifts have to change together.
constexpr int32_t kUnityGain = 32768;
constexpr int32_t kSilentLevel = -10000;
// A stream drops what it has played only past this many frames, so the front is not erased every mix.
constexpr uint64_t kStreamCompactFrames = 4096;

// One channel's value at the position between frame `cur` and `nxt`, on the 16-bit scale.
int64_t Interpolated(const uint8_t* data, int32_t bits, int32_t frame_bytes, uint64_t cur, uint64_t nxt,
                     int32_t channel, int64_t frac) {
  if (bits == 8) {
    // Unsigned bytes are scaled by 256 and then moved down by 32768, so silence at 0x80 lands on
    // 0. The blend shifts by 8 rather than 16 because it needs the same factor of 256: bytes 128
    // and 130 at frac 32768 give 32768 + 256 - 32768 = 256.
    const int64_t a = data[cur * frame_bytes + channel];
    const int64_t b = data[nxt * frame_bytes + channel];
    return a * 256 + (((b - a) * frac) >> 8) - 32768;
  }
  const uint8_t* pa = data + cur * frame_bytes + channel * 2;
  const uint8_t* pb = data + nxt * frame_bytes + channel * 2;
  const int64_t a = static_cast<int16_t>(ReadLe16(pa));
  const int64_t b = static_cast<int16_t>(ReadLe16(pb));
  // Two 16-bit samples can differ by 65535 and frac reaches 65535, so the product needs the 64-bit
  // operands.
  return a + (((b - a) * frac) >> 16);
}

// Adds one frame of a source to the accumulator at `out`.
void Accumulate(int32_t* out, const uint8_t* data, const AudioFormat& format, uint64_t cur, uint64_t nxt,
                uint64_t position, int32_t left_gain, int32_t right_gain) {
  const int32_t fb = format.FrameBytes();
  // The top 16 bits of the fractional half are the weight of the next frame: position 1.5
  // (0x180000000) gives 0x8000.
  const int64_t frac = static_cast<int64_t>((position & 0xFFFFFFFFu) >> 16);
  // A source that is not stereo plays its first channel on both sides.
  const int32_t right_channel = format.channels == 2 ? 1 : 0;
  const int64_t left = Interpolated(data, format.bits_per_sample, fb, cur, nxt, 0, frac);
  const int64_t right = Interpolated(data, format.bits_per_sample, fb, cur, nxt, right_channel, frac);
  // No clamping here: a gain is at most 32768, so a source adds no more than one 16-bit sample,
  // and Mix clamps the finished sum.
  out[0] += static_cast<int32_t>((left * left_gain) >> 15);
  out[1] += static_cast<int32_t>((right * right_gain) >> 15);
}

// Source frames to advance per output frame, in 32.32 fixed point: 22050 Hz into 44100 Hz gives
// 0x80000000, half a frame. An unset rate gives 0, which holds the position still instead of
// dividing by zero.
uint64_t StepFor(int32_t source_rate, int32_t output_rate) {
  if (source_rate <= 0 || output_rate <= 0) return 0;
  return (static_cast<uint64_t>(source_rate) << 32) / static_cast<uint64_t>(output_rate);
}

// Only drops the pointer from the list; the caller holds the mixer lock and still owns the source.
template <typename Source>
void Unregister(std::vector<Source*>& list, Source* source) {
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

}  // namespace

// Hundredths of a decibel become an amplitude through 10^(level / 2000), rounded to nearest: -600
// gives 0.5012 * 32768, which is 16423.
int32_t AudioGain(int32_t hundredths) {
  if (hundredths <= kSilentLevel) return 0;
  if (hundredths >= 0) return kUnityGain;
  return static_cast<int32_t>(std::floor(std::pow(10.0, hundredths / 2000.0) * kUnityGain + 0.5));
}

// Pan only ever quietens the side it moves away from; the other keeps the volume's gain. Volume
// -600 with pan 600 gives the left 16423 * 16423 >> 15 = 8231 and the right 16423.
std::pair<int32_t, int32_t> AudioChannelGains(int32_t volume, int32_t pan) {
  const int32_t left_pan = pan >= 10000 ? 0 : pan > 0 ? AudioGain(-pan) : kUnityGain;
  const int32_t right_pan = pan <= -10000 ? 0 : pan < 0 ? AudioGain(pan) : kUnityGain;
  const int64_t gain = AudioGain(volume);
  return {static_cast<int32_t>((gain * left_pan) >> 15), static_cast<int32_t>((gain * right_pan) >> 15)};
}

// ---- Mixer ----

AudioMixer::~AudioMixer() {
  // A source may outlive the mixer. With a null mixer_, its Guard takes no lock and its Destroy
  // skips the list, so neither touches freed memory. No lock is taken here, so no other thread may
  // still be using the mixer.
  for (MixerVoice* voice : voices_) voice->mixer_ = nullptr;
  for (MixerStream* stream : streams_) stream->mixer_ = nullptr;
}

void AudioMixer::SetOutputRate(int32_t rate) {
  std::lock_guard guard(lock_);
  output_rate_ = rate;
}

void AudioMixer::SetMasterVolume(int32_t hundredths) {
  std::lock_guard guard(lock_);
  master_volume_ = hundredths;
}

int32_t AudioMixer::output_rate() const {
  std::lock_guard guard(lock_);
  return output_rate_;
}

void AudioMixer::SetEventSignalHook(AudioEventSignalHook hook) {
  std::lock_guard guard(lock_);
  signal_hook_ = std::move(hook);
}

void AudioMixer::SetStartHook(AudioStartHook hook) {
  std::lock_guard guard(lock_);
  start_hook_ = std::move(hook);
}

// The hook is copied under the lock and called outside it, because the mutex is not recursive and
// a hook that called back into the mixer would otherwise deadlock.
void AudioMixer::RunStartHook() {
  AudioStartHook hook;
  {
    std::lock_guard guard(lock_);
    hook = start_hook_;
  }
  if (hook) hook();
}

void AudioMixer::Mix(int16_t* out, size_t frames) {
  std::vector<uint64_t> events;
  AudioEventSignalHook hook;
  {
    std::lock_guard guard(lock_);
    // The voices and streams add into this buffer, so it has to start from zero for each mix.
    accumulator_.assign(frames * 2, 0);
    for (MixerVoice* voice : voices_) MixVoice(*voice, frames, events);
    for (MixerStream* stream : streams_) MixStream(*stream, frames);
    const int64_t master = AudioGain(master_volume_);
    for (size_t i = 0; i < frames * 2; ++i) {
      // Clamping waits until everything is summed and the master gain applied, so loud sources of
      // opposite sign can cancel instead of being clipped one by one.
      out[i] = static_cast<int16_t>(std::clamp<int64_t>((master * accumulator_[i]) >> 15, -32768, 32767));
    }
    if (!events.empty()) hook = signal_hook_;
  }
  if (hook) {
    for (uint64_t event : events) hook(event);
  }
}

// Runs under the lock that Mix holds. Passed events are only collected, since a hook called from
// here could try to take the lock again.
void AudioMixer::MixVoice(MixerVoice& voice, size_t frames, std::vector<uint64_t>& events) {
  if (!voice.playing_) return;
  const AudioFormat& format = voice.format_;
  const int32_t fb = format.FrameBytes();
  // Data shorter than one frame would make frame_count 0, which is the divisor in the loop wrap
  // below.
  if (fb <= 0 || voice.size_ < static_cast<uint32_t>(fb)) return;
  const uint64_t frame_count = voice.size_ / fb;
  const int32_t rate = voice.frequency_override_ != 0 ? voice.frequency_override_ : format.sample_rate;
  const uint64_t step = StepFor(rate, output_rate_);
  const auto [left_gain, right_gain] = AudioChannelGains(voice.volume_, voice.pan_);
  const uint8_t* data = voice.data_->data();
  uint64_t position = voice.position_;
  for (size_t i = 0; i < frames; ++i) {
    uint64_t idx = position >> 32;
    // The end is noticed when the next output frame is due, so between mixes the stored position
    // may lie at or past the end; GetPositions allows for that.
    if (idx >= frame_count) {
      if (!voice.looping_) {
        voice.playing_ = false;
        voice.CollectStopEvents(events);
        // A voice that runs out rewinds, so the next Play starts from the beginning, whereas Stop
        // keeps the position.
        position = 0;
        break;
      }
      // Removes whole laps and keeps the fraction, so the pitch stays even across the seam. With
      // 100 frames, index 250 loses 200 and becomes 50.
      position -= ((idx / frame_count) * frame_count) << 32;
      idx = position >> 32;
    }
    uint64_t next = idx + 1;
    // The last frame blends into the first when looping, to join the ends smoothly, and into
    // itself otherwise, to stay inside the data.
    if (next >= frame_count) next = voice.looping_ ? 0 : idx;
    Accumulate(&accumulator_[2 * i], data, format, idx, next, position, left_gain, right_gain);
    const uint64_t old_idx = idx;
    position += step;
    const uint64_t new_idx = position >> 32;
    // A slow source stays on one frame for several output frames; no notification can lie between
    // equal indices.
    if (new_idx == old_idx) continue;
    for (const MixerVoice::Notification& notification : voice.notifications_) {
      if (notification.offset == MixerVoice::kStopOffset) continue;
      // Offsets are in bytes and are rounded down to their frame: offset 10 with 4-byte frames is
      // frame 2.
      const uint64_t at = static_cast<uint32_t>(notification.offset) / static_cast<uint32_t>(fb);
      bool passed;
      if (new_idx < frame_count) {
        // The range excludes the old frame and includes the new one, so adjoining steps do not
        // report the same crossing twice.
        passed = old_idx < at && at <= new_idx;
      } else if (voice.looping_) {
        // Across the seam, both the tail and the start of the new lap count. With 100 frames, a
        // step from 98 to 101 passes frames 99, 0 and 1.
        passed = at > old_idx || at <= new_idx - frame_count;
      } else {
        passed = at > old_idx;
      }
      if (passed) events.push_back(notification.event);
    }
  }
  voice.position_ = position;
}

void AudioMixer::MixStream(MixerStream& stream, size_t frames) {
  const AudioFormat& format = stream.format_;
  const int32_t fb = format.FrameBytes();
  if (fb <= 0) return;
  // Bytes of an incomplete last frame are not counted; they wait in the queue for the Append that
  // completes them.
  const uint64_t queued = stream.queue_.size() / fb;
  if (queued == 0) return;
  const uint64_t step = StepFor(format.sample_rate, output_rate_);
  const auto [left_gain, right_gain] = AudioChannelGains(stream.volume_, stream.pan_);
  const uint8_t* data = stream.queue_.data();
  uint64_t position = stream.position_;
  for (size_t i = 0; i < frames; ++i) {
    const uint64_t idx = position >> 32;
    // When the queue runs dry the rest of the output gets nothing from this stream, and playing
    // resumes from the same position after more is appended.
    if (idx >= queued) break;
    const uint64_t next = idx + 1 < queued ? idx + 1 : idx;
    Accumulate(&accumulator_[2 * i], data, format, idx, next, position, left_gain, right_gain);
    position += step;
  }
  // A step above one frame can carry the position past the queue, so the count is limited to what
  // can be erased.
  const uint64_t consumed = std::min(position >> 32, queued);
  if (consumed > kStreamCompactFrames) {
    stream.queue_.erase(stream.queue_.begin(), stream.queue_.begin() + static_cast<std::ptrdiff_t>(consumed * fb));
    // The position counts from the queue's front and must move back by what was erased: after 5000
    // frames go, index 5000 becomes 0 with its fraction kept.
    position -= consumed << 32;
  }
  stream.position_ = position;
}

AudioMixer* GetAudioMixer() {
  WindowManager* manager = CurrentWindowManager();
  return manager != nullptr ? manager->audio_mixer.get() : nullptr;
}

void SetAudioEventSignalHook(AudioEventSignalHook hook) {
  if (AudioMixer* mixer = GetAudioMixer()) mixer->SetEventSignalHook(std::move(hook));
}

void SetAudioStartHook(AudioStartHook hook) {
  if (AudioMixer* mixer = GetAudioMixer()) mixer->SetStartHook(std::move(hook));
}

void RunAudioStartHook() {
  if (AudioMixer* mixer = GetAudioMixer()) mixer->RunStartHook();
}

// ---- Sources ----

std::unique_lock<std::mutex> MixerSource::Guard() const {
  // The returned lock protects only while the caller keeps it in scope. The mutex is not
  // recursive, so a method holding it must not call another that takes it.
  return mixer_ != nullptr ? std::unique_lock(mixer_->lock_) : std::unique_lock<std::mutex>();
}

void MixerSource::SetVolume(int32_t hundredths) {
  auto guard = Guard();
  volume_ = hundredths;
}

void MixerSource::SetPan(int32_t hundredths) {
  auto guard = Guard();
  pan_ = hundredths;
}

int32_t MixerSource::volume() const {
  auto guard = Guard();
  return volume_;
}

int32_t MixerSource::pan() const {
  auto guard = Guard();
  return pan_;
}

// ---- Voices ----

void MixerVoice::Register(AudioMixer& mixer) {
  std::lock_guard guard(mixer.lock_);
  mixer_ = &mixer;
  mixer.voices_.push_back(this);
}

MixerVoice* MixerVoice::Create(AudioMixer& mixer, AudioFormat format, uint32_t size) {
  auto* voice = new MixerVoice();
  voice->format_ = format;
  voice->size_ = size;
  voice->data_ = std::make_shared<std::vector<uint8_t>>(size, format.bits_per_sample == 8 ? 0x80 : 0);
  // Registered last because the audio thread can mix the voice as soon as it is in the list.
  voice->Register(mixer);
  return voice;
}

MixerVoice* MixerVoice::Duplicate(AudioMixer& mixer, const MixerVoice& source) {
  auto* voice = new MixerVoice();
  {
    // The source's lock has to be released before Register, which would deadlock on the same
    // mixer.
    auto guard = source.Guard();
    voice->format_ = source.format_;
    voice->size_ = source.size_;
    voice->data_ = source.data_;
    voice->volume_ = source.volume_;
    voice->pan_ = source.pan_;
    voice->frequency_override_ = source.frequency_override_;
  }
  voice->Register(mixer);
  return voice;
}

void MixerVoice::Destroy() {
  {
    auto guard = Guard();
    // Once removed under the lock, the voice is out of reach of any later mix and can be freed.
    // The caller's pointer is dead afterwards.
    if (mixer_ != nullptr) Unregister(mixer_->voices_, this);
  }
  delete this;
}

void MixerVoice::CollectStopEvents(std::vector<uint64_t>& events) const {
  for (const Notification& notification : notifications_) {
    if (notification.offset == kStopOffset) events.push_back(notification.event);
  }
}

void MixerVoice::Play(bool looping) {
  auto guard = Guard();
  playing_ = true;
  looping_ = looping;
}

void MixerVoice::Stop() {
  std::vector<uint64_t> events;
  AudioEventSignalHook hook;
  {
    auto guard = Guard();
    // Only a playing voice reports a stop, so a second Stop, or one after the data ran out,
    // signals nothing.
    if (playing_) CollectStopEvents(events);
    playing_ = false;
    if (!events.empty() && mixer_ != nullptr) hook = mixer_->signal_hook_;
  }
  if (hook) {
    for (uint64_t event : events) hook(event);
  }
}

bool MixerVoice::IsPlaying() const {
  auto guard = Guard();
  return playing_;
}

bool MixerVoice::LoopingWhilePlaying() const {
  auto guard = Guard();
  return playing_ && looping_;
}

MixerVoice::Positions MixerVoice::GetPositions() const {
  auto guard = Guard();
  const uint64_t fb = static_cast<uint64_t>(format_.FrameBytes());
  const uint64_t play_bytes = (position_ >> 32) * fb;
  const uint32_t play = play_bytes < size_ ? static_cast<uint32_t>(play_bytes) : 0;
  if (!playing_) return {play, play};
  // The lead is in whole frames at the base rate: a frequency change does not move the write cursor.
  const uint64_t lead = fb * static_cast<uint64_t>(std::max(format_.sample_rate, 0)) * 15 / 1000 / fb * fb;
  // Avoids a remainder by zero for a voice without data.
  const uint64_t modulus = size_ == 0 ? 1 : size_;
  // At 44100 Hz with 4-byte frames the lead is 2646 bytes cut to 2644, so from play offset 0 in
  // 2000 bytes the write cursor wraps to 644.
  return {play, static_cast<uint32_t>((play + lead) % modulus)};
}

bool MixerVoice::SetPosition(uint32_t offset) {
  auto guard = Guard();
  if (offset >= size_) return false;
  // Rounds down to a whole frame and clears the fraction: offset 10 with 4-byte frames starts at
  // byte 8.
  position_ = static_cast<uint64_t>(offset / static_cast<uint32_t>(format_.FrameBytes())) << 32;
  return true;
}

void MixerVoice::SetFrequency(int32_t hertz) {
  auto guard = Guard();
  // The base rate is stored as 0, so both ways of asking for it read back the same.
  frequency_override_ = hertz == format_.sample_rate ? 0 : hertz;
}

void MixerVoice::SetNotifications(const Notification* notifications, size_t count) {
  auto guard = Guard();
  notifications_.assign(notifications, notifications + count);
}

std::pair<MixerVoice::Region, MixerVoice::Region> MixerVoice::LockRegion(uint32_t offset, uint32_t length) {
  uint8_t* base = data_->data();
  // The sum is 64-bit so that it cannot wrap. With 1000 bytes, offset 900 and length 300 give 100
  // bytes at 900 and then 200 at the start.
  const uint64_t end = uint64_t{offset} + length;
  if (end <= size_) return {{base + offset, length}, {}};
  return {{base + offset, size_ - offset}, {base, static_cast<uint32_t>(end - size_)}};
}

int32_t MixerVoice::frequency_override() const {
  auto guard = Guard();
  return frequency_override_;
}

// ---- Streams ----

MixerStream* MixerStream::Create(AudioMixer& mixer, AudioFormat format) {
  auto* stream = new MixerStream();
  stream->format_ = format;
  std::lock_guard guard(mixer.lock_);
  stream->mixer_ = &mixer;
  mixer.streams_.push_back(stream);
  return stream;
}

void MixerStream::Destroy() {
  {
    auto guard = Guard();
    if (mixer_ != nullptr) Unregister(mixer_->streams_, this);
  }
  delete this;
}

void MixerStream::Append(const uint8_t* bytes, size_t count) {
  auto guard = Guard();
  // Growing the queue may move its storage, which MixStream reads through a raw pointer, hence the
  // lock.
  queue_.insert(queue_.end(), bytes, bytes + count);
}

void MixerStream::Clear() {
  auto guard = Guard();
  queue_.clear();
  // Left as it was, the position would skip the start of whatever is appended next.
  position_ = 0;
}

size_t MixerStream::queued_bytes() const {
  auto guard = Guard();
  return queue_.size();
}

}  // namespace qor::minwin
