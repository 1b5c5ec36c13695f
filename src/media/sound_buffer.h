// One DirectSound buffer of a loaded sound: a static buffer holding all its samples, or a two-second ring
// that a worker thread refills from the sound's file as the play position passes its middle and its end.
// Thread rules: the buffer object belongs to the main thread; what its worker reaches (the DirectSound
// buffer, the stream, the ring's offsets and counts) lives in a core the two co-own, every field of it
// under the core's one lock, so a worker that outlives its buffer finds the core emptied, not freed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/event_set.h"
#include "media/sound_id_tree.h"
#include "media/timed_thread.h"
#include "minwin/direct_sound.h"

namespace qor {

namespace io {
class ifstream;
}

namespace media {

inline constexpr uint32_t kSoundBufferFailed = 0x80004005;
inline constexpr int32_t kStreamedBuffer = 1;
inline constexpr int32_t kStaticBuffer = 2;
// Buffer flags: software mixing, frequency, pan, volume, position notification, global focus, current
// position fix; static buffers add the static flag.
inline constexpr uint32_t kStreamedBufferFlags = 0x181E8;
inline constexpr uint32_t kStaticBufferFlags = 0x181EA;
// How long a worker that does not end is waited for before it is left to finish alone.
inline constexpr int64_t kWorkerJoinMs = 1500;
inline constexpr int64_t kBusyWorkerExtraMs = 4500;

// What a worker does on its buffer's events.
class SoundWorkerJob {
 public:
  virtual ~SoundWorkerJob() = default;
  // Before the first wait; false ends the worker at once.
  virtual bool Begin() = 0;
  // Events 0 and 1: the play position passed the ring's middle, its end or the end of the data.
  virtual void OnNotification() = 0;

  // Wakes whose notification has run.
  std::atomic<uint64_t> served{0};
};

// Serves events 0 and 1 until event 2; pending events are served lowest first, so a refill signalled
// together with the end still runs.
void RunSoundWorker(SoundWorkerJob& job, EventSet& events);

class SoundBuffer : public KeyedSoundNode {
 public:
  // Creates the DirectSound buffer through the current manager; a streamed one also gets its notify
  // interface and worker. Any failure leaves the buffer failed (size 0 when nothing was created).
  SoundBuffer(uint32_t source_key, minwin::WAVEFORMATEX* format, uint32_t bytes, int32_t kind, uint32_t data_bytes);
  // A buffer sharing the master's samples, with its own event set and worker.
  static std::unique_ptr<SoundBuffer> Duplicate(const SoundBuffer& master);
  ~SoundBuffer() override;

  // The id the buffer list gives it, carried in its notices.
  void set_key(uint32_t key) override;
  void SetStream(io::ifstream* stream, int64_t loop_offset);
  // Forgets the stream, which its owner is about to close.
  void DropStream();
  // The first fill of a buffer from its file, and each refill.
  void FillFromStream(io::ifstream* stream, int64_t loop_offset);
  // Copies the samples (at most `available` bytes) into the whole buffer.
  void FillFromMemory(const uint8_t* samples, size_t available);
  uint32_t Play(bool loop);
  uint32_t StopAndRewind();
  uint32_t SetVolume(int32_t volume);
  uint32_t GetStatus(uint32_t* status) const;
  uint32_t GetVolume(int32_t* volume) const;
  bool IsPlaying() const;
  uint32_t StartWorker();
  void StopWorker();

  bool failed() const;
  int32_t kind() const;
  uint32_t size() const;
  uint32_t source_key() const;
  bool has_worker() const { return worker_.joinable(); }
  // Where the next refill starts, and how many of the worker's wakes have run to their end.
  uint32_t write_offset() const;
  uint64_t notifications_served() const;
  const EventSet& events() const { return *events_; }

 private:
  struct Core;
  SoundBuffer();
  // After the DirectSound buffer exists: the notify interface and worker of a streamed buffer.
  void FinishCreation();

  std::shared_ptr<Core> core_;
  std::shared_ptr<EventSet> events_;
  TimedThread worker_;
};

}  // namespace media
}  // namespace qor
