/*
 * A sound is played from one DirectSound buffer, either filled once or kept going as a ring that a
 * worker thread refills from a stream. Position events wake RunSoundWorker, which calls
 * OnNotification; that runs Fill while data lasts and PlayOutEnd once the data has run out, and
 * the latter posts the ended notice. FillRegion is where the data's end is noticed, and MarkEnding
 * turns it into a count of bytes still to be heard. The public methods and the worker meet in Core
 * under its mutex, which is not recursive, so StartWorker, StopWorker and GetStatus must be called
 * without holding it.
 */
#include "media/sound_buffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/base/file_stream.h"
#include "media/sound_manager.h"
#include "media/sound_notice_queue.h"

namespace qor::media {
namespace {

// Lock reports a lost buffer with this error, while GetStatus reports it with the status bit
// below. Either way the buffer memory must be restored before it can be used again.
constexpr minwin::HRESULT kBufferLost = static_cast<minwin::HRESULT>(0x88780096);
constexpr minwin::DWORD kStatusLost = 0x2;

}  // namespace

// The count goes up after OnNotification returns, so a reader who sees it change knows that wake's
// work is over. Event 2 returns before the count, so the stop itself is not counted.
void RunSoundWorker(SoundWorkerJob& job, EventSet& events) {
  if (!job.Begin()) return;
  for (;;) {
    if (events.Wait() == 2) return;
    job.OnNotification();
    job.served.fetch_add(1);
  }
}

// Held by shared_ptr from both the SoundBuffer and the worker's lambda, so it lives until the
// later of the two lets go.
struct SoundBuffer::Core : SoundWorkerJob {
  bool Begin() override;
  void OnNotification() override;

  // The rest run under `lock`.
  // Bytes the play cursor has passed since the last fill; the whole ring for a buffer at rest whose
  // cursor stands at the write offset (its first fill), nothing for a playing one.
  uint32_t PlayedSinceFill();
  void Fill();
  // One locked region: samples while the data lasts (from the loop offset again for a looping ring),
  // then silence. `before` counts the bytes of this fill written ahead of the region.
  void FillRegion(uint8_t* at, uint32_t length, uint32_t before, uint32_t fill_bytes);
  // The data ended `at` bytes into a fill of `fill_bytes`: the cursor will have passed its last sample
  // once it has played the rest of the ring's older content and those bytes.
  void MarkEnding(uint32_t at, uint32_t fill_bytes);
  // After the data's end: silence where the cursor passed; once past the last sample, stop and report.
  void PlayOutEnd();
  bool LockRing(uint32_t offset, uint32_t bytes, void** first, minwin::DWORD* first_bytes, void** second,
                minwin::DWORD* second_bytes);
  void SetPositions(bool with_end);

  std::mutex lock;
  minwin::IDirectSoundBuffer* buffer = nullptr;  // one reference owned
  minwin::IDirectSoundNotify* notify = nullptr;
  io::ifstream* stream = nullptr;  // the source's; dropped before the source closes it
  minwin::DSBUFFERDESC description{};
  std::shared_ptr<SoundNoticeQueue> notices;
  uint64_t event_handles[EventSet::kEventCount] = {};
  uint32_t id = 0;
  uint32_t source_key = 0;
  int32_t failed = 0;
  // Ring length in bytes; 0 when no DirectSound buffer exists, which makes Fill return at once.
  uint32_t size = 0;
  int32_t kind = kStreamedBuffer;
  // Ring offset where the next write starts. It advances only after a successful Unlock, modulo
  // size.
  uint32_t write_offset = 0;
  uint32_t lock_flags = 0;
  // total is the length of the sound's data and stays fixed; remaining is what is left to read in
  // the current pass and is set back to total at each loop.
  uint32_t total = 0;
  uint32_t remaining = 0;
  int64_t loop_offset = 0;
  // Atomic and outside the lock, so StopWorker can ask whether a refill is running without waiting
  // for that refill to finish.
  std::atomic<int32_t> busy{0};
  int32_t looping = 0;
  // Set by MarkEnding when the last data byte has been written; from then on notifications play
  // out the end instead of reading.
  int32_t ending = 0;
  bool ended = false;
  int64_t unplayed = 0;   // data bytes still ahead of the cursor once ending
  uint32_t end_position = 0;
  uint8_t silence = 0;
  // Tells a volume set on this buffer from none, since 0 is itself a valid volume.
  int32_t own_volume_set = 0;
  int32_t own_volume = 0;
};

// Runs on the worker thread before its first wait. A failed buffer posts its ended notice here, as
// no later notification would do it.
bool SoundBuffer::Core::Begin() {
  std::lock_guard guard(lock);
  if (failed == 0) return true;
  if (notices != nullptr) notices->Post(kSoundEndedNotice, source_key, id);
  return false;
}

void SoundBuffer::Core::OnNotification() {
  // An overlapping call returns at once instead of queueing on the lock.
  if (busy.exchange(1) == 1) return;
  {
    std::lock_guard guard(lock);
    // The destructor nulls the buffer under this lock, so a worker that outlived it does nothing
    // here.
    if (buffer != nullptr) {
      if (kind == kStreamedBuffer && ending != 0) {
        PlayOutEnd();
      } else {
        Fill();
      }
    }
  }
  busy.store(0);
}

// The distance from write_offset forward to the play cursor, round the ring. With size 1000,
// write_offset 800 and the cursor at 100, it is 100 + 1000 - 800 = 300 bytes. If the position
// can't be read, the whole ring counts as played.
uint32_t SoundBuffer::Core::PlayedSinceFill() {
  minwin::DWORD play = 0;
  minwin::DWORD write = 0;
  if (buffer->lpVtbl->GetCurrentPosition(buffer, &play, &write) != minwin::S_OK) return size;
  if (write_offset < play) return play - write_offset;
  if (write_offset > play) return play + size - write_offset;
  minwin::DWORD status = 0;
  buffer->lpVtbl->GetStatus(buffer, &status);
  // Two notifications in one mix wake the worker twice with the cursor where the first fill left it.
  return (status & minwin::DSBSTATUS_PLAYING) != 0 ? 0 : size;
}

// Restores a lost buffer and retries once; a second failure is returned as false, and the callers
// then write nothing.
bool SoundBuffer::Core::LockRing(uint32_t offset, uint32_t bytes, void** first, minwin::DWORD* first_bytes,
                                 void** second, minwin::DWORD* second_bytes) {
  minwin::HRESULT result =
      buffer->lpVtbl->Lock(buffer, offset, bytes, first, first_bytes, second, second_bytes, lock_flags);
  if (result == kBufferLost) {
    buffer->lpVtbl->Restore(buffer);
    result = buffer->lpVtbl->Lock(buffer, offset, bytes, first, first_bytes, second, second_bytes, lock_flags);
  }
  return result == minwin::S_OK;
}

// Refills exactly the part already played, so unheard samples are not overwritten; a static buffer
// is written whole. Without an open stream nothing is touched. The caller holds the lock.
void SoundBuffer::Core::Fill() {
  if (buffer == nullptr || stream == nullptr || !stream->is_open() || size == 0) return;
  const uint32_t bytes = kind == kStaticBuffer ? size : PlayedSinceFill();
  if (bytes == 0) return;
  void* first = nullptr;
  void* second = nullptr;
  minwin::DWORD first_bytes = 0;
  minwin::DWORD second_bytes = 0;
  if (!LockRing(write_offset, bytes, &first, &first_bytes, &second, &second_bytes)) return;
  // A lock that crosses the ring's end comes back in two pieces. With size 1000, write_offset 800
  // and 300 bytes, the first piece is 200 and the second 100, and write_offset becomes 1100 % 1000
  // = 100.
  const uint32_t fill_bytes = first_bytes + second_bytes;
  if (first != nullptr) FillRegion(static_cast<uint8_t*>(first), first_bytes, 0, fill_bytes);
  if (second != nullptr) FillRegion(static_cast<uint8_t*>(second), second_bytes, first_bytes, fill_bytes);
  if (buffer->lpVtbl->Unlock(buffer, first, first_bytes, second, second_bytes) == minwin::S_OK) {
    write_offset = static_cast<uint32_t>((uint64_t{write_offset} + fill_bytes) % size);
  }
}

void SoundBuffer::Core::FillRegion(uint8_t* at, uint32_t length, uint32_t before, uint32_t fill_bytes) {
  uint32_t done = 0;
  bool just_looped = false;
  while (done < length) {
    // When the data ended in the first piece of a fill, ending is already set for the second
    // piece, which becomes pure silence.
    if (ending != 0 || stream == nullptr) break;
    const uint32_t want = std::min(remaining, length - done);
    int got = 0;
    if (want > 0 && stream->good()) {
      stream->read(at + done, static_cast<int>(want));
      got = std::max(stream->gcount(), 0);
    }
    done += static_cast<uint32_t>(got);
    remaining -= static_cast<uint32_t>(got);
    // A file shorter than its data chunk ends the data where the file ends.
    if (static_cast<uint32_t>(got) < want) remaining = 0;
    // Data left over means the read was limited by the region, not by the data, so the region is
    // full and the loop ends.
    if (remaining != 0) continue;
    if (kind == kStreamedBuffer && looping != 0) {
      // A loop start that yields nothing would spin for ever: the rest is silence.
      if ((got == 0 && just_looped) || total == 0) break;
      // A short read may have left the stream in a state that the good() test above would refuse,
      // so it is cleared before seeking back.
      stream->clear();
      stream->seekg(static_cast<io::streampos>(loop_offset));
      remaining = total;
      just_looped = true;
      continue;
    }
    // Only a ring needs its end tracked; a static buffer just gets silence after its data.
    if (kind == kStreamedBuffer) MarkEnding(before + done, fill_bytes);
    break;
  }
  if (done < length) std::memset(at + done, silence, length - done);
}

// Must run before Fill advances write_offset, which is still the start of this fill. With size
// 1000, write_offset 500, a fill of 500 and the data ending 200 bytes into it, unplayed is 1000 -
// 500 + 200 = 700 and end_position is 700.
void SoundBuffer::Core::MarkEnding(uint32_t at, uint32_t fill_bytes) {
  ending = 1;
  unplayed = static_cast<int64_t>(size) - fill_bytes + at;
  end_position = static_cast<uint32_t>((uint64_t{write_offset} + at) % size);
  // Positions can only change while the buffer rests (its first fill): one at the data's end then stops
  // it on the spot. A playing ring stops at the first notification after its last sample.
  minwin::DWORD status = 0;
  buffer->lpVtbl->GetStatus(buffer, &status);
  if ((status & minwin::DSBSTATUS_PLAYING) == 0) SetPositions(true);
}

// The data's end shares event 1 with the ring's end, so the worker needs no separate case for it.
// The new list replaces the one set before, and passing 2 leaves the third entry out.
void SoundBuffer::Core::SetPositions(bool with_end) {
  if (notify == nullptr) return;
  const minwin::DSBPOSITIONNOTIFY positions[3] = {
      {size / 2, reinterpret_cast<minwin::HANDLE>(event_handles[0])},
      {size - 1, reinterpret_cast<minwin::HANDLE>(event_handles[1])},
      {end_position, reinterpret_cast<minwin::HANDLE>(event_handles[1])},
  };
  notify->lpVtbl->SetNotificationPositions(notify, with_end ? 3 : 2, positions);
}

// The ring keeps looping in DirectSound, so passed samples must be silenced or they would be heard
// again on the next round.
void SoundBuffer::Core::PlayOutEnd() {
  // Later wakes stop here, so the ended notice is not posted twice.
  if (ended) return;
  const uint32_t bytes = PlayedSinceFill();
  if (bytes > 0) {
    void* first = nullptr;
    void* second = nullptr;
    minwin::DWORD first_bytes = 0;
    minwin::DWORD second_bytes = 0;
    if (LockRing(write_offset, bytes, &first, &first_bytes, &second, &second_bytes)) {
      if (first != nullptr) std::memset(first, silence, first_bytes);
      if (second != nullptr) std::memset(second, silence, second_bytes);
      if (buffer->lpVtbl->Unlock(buffer, first, first_bytes, second, second_bytes) == minwin::S_OK) {
        write_offset = static_cast<uint32_t>((uint64_t{write_offset} + first_bytes + second_bytes) % size);
      }
    }
    unplayed -= bytes;
  }
  // With 700 bytes unplayed and 500 passed at each wake, the first leaves 200 and returns; the
  // second gives -300 and goes on to stop the buffer.
  if (unplayed > 0) return;
  minwin::DWORD status = 0;
  if (buffer->lpVtbl->GetStatus(buffer, &status) == minwin::S_OK) {
    if ((status & kStatusLost) != 0) buffer->lpVtbl->Restore(buffer);
    if ((status & (minwin::DSBSTATUS_PLAYING | minwin::DSBSTATUS_LOOPING)) != 0) buffer->lpVtbl->Stop(buffer);
  }
  ended = true;
  if (notices != nullptr) notices->Post(kSoundEndedNotice, source_key, id);
}

// The notice queue is taken from the manager current at creation; without one it stays null and
// each post is skipped.
SoundBuffer::SoundBuffer() : core_(std::make_shared<Core>()), events_(std::make_shared<EventSet>()) {
  for (int i = 0; i < EventSet::kEventCount; ++i) core_->event_handles[i] = events_->Handle(i);
  if (SoundManager* manager = CurrentSoundManager()) core_->notices = manager->notices();
}

SoundBuffer::SoundBuffer(uint32_t source_key, minwin::WAVEFORMATEX* format, uint32_t bytes, int32_t kind,
                         uint32_t data_bytes)
    : SoundBuffer() {
  Core& core = *core_;
  core.source_key = source_key;
  core.kind = kind;
  core.total = data_bytes;
  core.remaining = data_bytes;
  core.description = {sizeof(minwin::DSBUFFERDESC), kStreamedBufferFlags, bytes, 0, format};
  if (kind == kStaticBuffer) {
    core.description.dwFlags = kStaticBufferFlags;
    core.lock_flags = minwin::DSBLOCK_FROMWRITECURSOR;
  }
  // 8-bit PCM is unsigned with its midpoint at 0x80, while 16-bit PCM is signed and rests at 0.
  core.silence = format != nullptr && format->wBitsPerSample == 8 ? 0x80 : 0;
  NewDirectSoundBuffer(core.description, &core.buffer);
  FinishCreation();
}

// The master's lock is held through the DirectSound duplication so its buffer can't be released
// meanwhile. The copy needs no lock yet, as its worker starts only in FinishCreation. Stream,
// write_offset and the ending state keep their defaults.
std::unique_ptr<SoundBuffer> SoundBuffer::Duplicate(const SoundBuffer& master) {
  std::unique_ptr<SoundBuffer> copy(new SoundBuffer());
  Core& core = *copy->core_;
  {
    Core& from = *master.core_;
    std::lock_guard guard(from.lock);
    core.kind = from.kind;
    core.size = from.size;
    core.lock_flags = from.lock_flags;
    core.remaining = from.remaining;
    core.description = from.description;
    core.source_key = from.source_key;
    core.silence = from.silence;
    core.own_volume_set = from.own_volume_set;
    core.own_volume = from.own_volume;
    if (from.buffer != nullptr) DuplicateDirectSoundBuffer(from.buffer, &core.buffer);
  }
  copy->FinishCreation();
  return copy;
}

// A missing buffer leaves size 0, while a ring that lacks its notify interface or worker keeps its
// size but is marked failed, which makes Play refuse it.
void SoundBuffer::FinishCreation() {
  Core& core = *core_;
  if (core.buffer == nullptr) {
    core.size = 0;
    core.failed = 1;
    return;
  }
  core.size = core.description.dwBufferBytes;
  if (core.kind != kStreamedBuffer) return;
  void* notify = nullptr;
  if (core.buffer->lpVtbl->QueryInterface(core.buffer, minwin::IID_IDirectSoundNotify, &notify) != minwin::S_OK ||
      notify == nullptr) {
    core.failed = 1;
    return;
  }
  core.notify = static_cast<minwin::IDirectSoundNotify*>(notify);
  // Called without the lock, because StartWorker takes it itself.
  if (StartWorker() != 0) {
    std::lock_guard guard(core.lock);
    core.failed = 1;
  }
}

SoundBuffer::~SoundBuffer() {
  // The worker is stopped before the lock is taken here: it may need that lock to finish its
  // refill, and the join would otherwise wait on it in vain.
  if (core_->kind == kStreamedBuffer) StopWorker();
  {
    Core& core = *core_;
    std::lock_guard guard(core.lock);
    if (core.buffer != nullptr) {
      minwin::DWORD status = 0;
      if (core.buffer->lpVtbl->GetStatus(core.buffer, &status) == minwin::S_OK) {
        if ((status & kStatusLost) != 0) core.buffer->lpVtbl->Restore(core.buffer);
        if ((status & minwin::DSBSTATUS_PLAYING) != 0) core.buffer->lpVtbl->Stop(core.buffer);
      }
      core.buffer->lpVtbl->Release(core.buffer);
      core.buffer = nullptr;
      core.size = 0;
    }
    if (core.notify != nullptr) {
      core.notify->lpVtbl->Release(core.notify);
      core.notify = nullptr;
    }
    core.stream = nullptr;
  }
  worker_.Detach();
}

void SoundBuffer::set_key(uint32_t key) {
  KeyedSoundNode::set_key(key);
  std::lock_guard guard(core_->lock);
  // The worker posts notices with this copy, read under the lock, rather than the node's own key.
  core_->id = key;
}

void SoundBuffer::SetStream(io::ifstream* stream, int64_t loop_offset) {
  std::lock_guard guard(core_->lock);
  core_->stream = stream;
  core_->loop_offset = loop_offset;
}

void SoundBuffer::DropStream() {
  std::lock_guard guard(core_->lock);
  core_->stream = nullptr;
}

// The given stream stands in for the kept one during a single Fill. The lock is held from the swap
// to the restore, so the worker never sees the temporary stream.
void SoundBuffer::FillFromStream(io::ifstream* stream, int64_t loop_offset) {
  std::lock_guard guard(core_->lock);
  io::ifstream* const kept = core_->stream;
  const int64_t kept_offset = core_->loop_offset;
  core_->stream = stream;
  core_->loop_offset = loop_offset;
  core_->Fill();
  core_->stream = kept;
  core_->loop_offset = kept_offset;
}

void SoundBuffer::FillFromMemory(const uint8_t* samples, size_t available) {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (core.buffer == nullptr || core.total == 0) return;
  void* first = nullptr;
  minwin::DWORD first_bytes = 0;
  void* second = nullptr;
  minwin::DWORD second_bytes = 0;
  minwin::HRESULT result = core.buffer->lpVtbl->Lock(core.buffer, 0, core.total, &first, &first_bytes, &second,
                                              &second_bytes, 0);
  if (result == kBufferLost) {
    core.buffer->lpVtbl->Restore(core.buffer);
    result = core.buffer->lpVtbl->Lock(core.buffer, 0, core.total, &first, &first_bytes, &second, &second_bytes, 0);
  }
  if (result != minwin::S_OK) return;
  // Null samples count as none available. With 1000 bytes locked and 600 available, 600 are copied
  // and the other 400 become silence.
  const size_t copied = std::min<size_t>(first_bytes, samples != nullptr ? available : 0);
  if (copied > 0) std::memcpy(first, samples, copied);
  std::memset(static_cast<uint8_t*>(first) + copied, core.silence, first_bytes - copied);
  core.buffer->lpVtbl->Unlock(core.buffer, first, first_bytes, second, second_bytes);
}

// Returns the DirectSound result as an unsigned value, 0 for success. Playback starts from
// wherever the cursor stands; StopAndRewind is what takes it back to 0.
uint32_t SoundBuffer::Play(bool loop) {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (core.failed != 0 || core.buffer == nullptr) return kSoundBufferFailed;
  minwin::DWORD status = 0;
  core.buffer->lpVtbl->GetStatus(core.buffer, &status);
  if ((status & kStatusLost) != 0) core.buffer->lpVtbl->Restore(core.buffer);
  // Stopping comes before SetPositions below, since notification positions can't be changed on a
  // playing buffer.
  if ((status & (minwin::DSBSTATUS_PLAYING | minwin::DSBSTATUS_LOOPING)) != 0) core.buffer->lpVtbl->Stop(core.buffer);
  core.looping = loop ? 1 : 0;
  // A ring whose whole data went in before a looping play goes round the data instead of ending.
  if (loop && core.kind == kStreamedBuffer && core.ending != 0 && !core.ended) {
    // Clearing ending sends the worker back to Fill, and remaining at 0 makes FillRegion seek to
    // the loop offset before it reads. SetPositions(false) then removes the notification at the
    // data's end.
    core.ending = 0;
    core.remaining = 0;
    core.SetPositions(false);
  }
  // The buffer's own volume wins over the manager's default; with neither, 0 is used, which in
  // DirectSound means no attenuation.
  int32_t volume = 0;
  if (core.own_volume_set != 0) {
    volume = core.own_volume;
  } else if (SoundManager* manager = CurrentSoundManager()) {
    volume = manager->default_volume();
  }
  core.buffer->lpVtbl->SetVolume(core.buffer, volume);
  // A ring always loops in DirectSound even when the sound plays once, because the worker keeps
  // renewing it; whether the data repeats is decided by looping.
  const minwin::DWORD flags = loop || core.kind == kStreamedBuffer ? minwin::DSBPLAY_LOOPING : 0;
  return static_cast<uint32_t>(core.buffer->lpVtbl->Play(core.buffer, 0, 0, flags));
}

// Each step must succeed before the next, and the cursor is moved only on a restored and stopped
// buffer.
uint32_t SoundBuffer::StopAndRewind() {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (core.buffer == nullptr) return kSoundBufferFailed;
  minwin::DWORD status = 0;
  if (core.buffer->lpVtbl->GetStatus(core.buffer, &status) != minwin::S_OK) return kSoundBufferFailed;
  if ((status & kStatusLost) != 0 && core.buffer->lpVtbl->Restore(core.buffer) != minwin::S_OK) {
    return kSoundBufferFailed;
  }
  if ((status & minwin::DSBSTATUS_PLAYING) != 0 && core.buffer->lpVtbl->Stop(core.buffer) != minwin::S_OK) {
    return kSoundBufferFailed;
  }
  return static_cast<uint32_t>(core.buffer->lpVtbl->SetCurrentPosition(core.buffer, 0));
}

uint32_t SoundBuffer::SetVolume(int32_t volume) {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (core.buffer == nullptr) return kSoundBufferFailed;
  // Remembered even if the DirectSound call below fails, so the next Play applies this volume
  // instead of the manager's default.
  core.own_volume_set = 1;
  core.own_volume = volume;
  return static_cast<uint32_t>(core.buffer->lpVtbl->SetVolume(core.buffer, volume));
}

uint32_t SoundBuffer::GetStatus(uint32_t* status) const {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (status == nullptr || core.buffer == nullptr) return kSoundBufferFailed;
  minwin::DWORD word = 0;
  // The word starts at 0 and is stored whatever the result, so callers must check the return value
  // before trusting the status.
  const minwin::HRESULT result = core.buffer->lpVtbl->GetStatus(core.buffer, &word);
  *status = word;
  return static_cast<uint32_t>(result);
}

uint32_t SoundBuffer::GetVolume(int32_t* volume) const {
  Core& core = *core_;
  std::lock_guard guard(core.lock);
  if (volume == nullptr || core.buffer == nullptr) return kSoundBufferFailed;
  return static_cast<uint32_t>(core.buffer->lpVtbl->GetVolume(core.buffer, volume));
}

// A buffer whose status can't be read counts as not playing.
bool SoundBuffer::IsPlaying() const {
  uint32_t status = 0;
  return GetStatus(&status) == 0 && (status & (minwin::DSBSTATUS_PLAYING | minwin::DSBSTATUS_LOOPING)) != 0;
}

// Returns 0 on success. Every failure after the first check goes through StopWorker, so no thread
// is left waiting on events that will not come.
uint32_t SoundBuffer::StartWorker() {
  Core& core = *core_;
  {
    std::lock_guard guard(core.lock);
    if (core.buffer == nullptr || core.notify == nullptr) return kSoundBufferFailed;
  }
  events_->ClearMask();
  // The lambda captures these copies and not this, so a detached worker does not depend on the
  // SoundBuffer's lifetime.
  std::shared_ptr<Core> shared = core_;
  std::shared_ptr<EventSet> events = events_;
  if (!worker_.Start([shared, events] { RunSoundWorker(*shared, *events); })) {
    StopWorker();
    return kSoundBufferFailed;
  }
  minwin::HRESULT result;
  {
    std::lock_guard guard(core.lock);
    // For a ring of 1000 bytes the events fire at offsets 500 and 999. The buffer must be at rest
    // here for DirectSound to accept them.
    const minwin::DSBPOSITIONNOTIFY positions[2] = {
        {core.size / 2, reinterpret_cast<minwin::HANDLE>(core.event_handles[0])},
        {core.size - 1, reinterpret_cast<minwin::HANDLE>(core.event_handles[1])},
    };
    result = core.notify->lpVtbl->SetNotificationPositions(core.notify, 2, positions);
  }
  if (result != minwin::S_OK) {
    StopWorker();
    return static_cast<uint32_t>(result);
  }
  return 0;
}

// The lock is released before the join, as the worker needs it to complete a notification and
// reach the stop event.
void SoundBuffer::StopWorker() {
  Core& core = *core_;
  {
    std::lock_guard guard(core.lock);
    if (core.buffer == nullptr) return;
  }
  if (worker_.joinable()) {
    events_->Signal(2);
    // The calling thread can be held here for up to 1500 + 4500 = 6000 ms, the second part only if
    // a refill is running.
    if (!worker_.JoinFor(kWorkerJoinMs)) {
      // A worker in the middle of a refill gets longer; either way it holds its own shares of the core
      // and the event set, so leaving it to finish alone is safe.
      if (core.busy.load() == 0 || !worker_.JoinFor(kBusyWorkerExtraMs)) worker_.Detach();
    }
  }
  std::lock_guard guard(core.lock);
  // Once the notify interface is gone StartWorker refuses, since only FinishCreation obtains it; a
  // stopped ring can't be given a new worker.
  if (core.notify != nullptr) {
    core.notify->lpVtbl->Release(core.notify);
    core.notify = nullptr;
  }
}

bool SoundBuffer::failed() const {
  std::lock_guard guard(core_->lock);
  return core_->failed != 0;
}
// Read without the lock because kind is set during construction, before a worker exists, and does
// not change afterwards; source_key below follows the same rule.
int32_t SoundBuffer::kind() const { return core_->kind; }
uint32_t SoundBuffer::size() const {
  std::lock_guard guard(core_->lock);
  return core_->size;
}
uint32_t SoundBuffer::source_key() const { return core_->source_key; }
uint32_t SoundBuffer::write_offset() const {
  std::lock_guard guard(core_->lock);
  return core_->write_offset;
}
uint64_t SoundBuffer::notifications_served() const { return core_->served.load(); }

}  // namespace qor::media
