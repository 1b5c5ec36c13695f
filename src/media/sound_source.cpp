/*
 * Loads WAVE data from memory or a file into a master buffer, then plays, stops and queries that
 * buffer and its duplicates by id. Both loading paths parse the header, find the data chunk, call
 * CreateBuffer and only then fill the buffer; the request's buffer handle reports the outcome, 0
 * meaning no buffer. Later calls find a buffer in the source's list by such a handle. A streamed
 * buffer borrows the source's file stream, which therefore has to outlive that use. The functions
 * at the end thin out the manager's sources.
 */
#include "media/sound_source.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/base/file_stream.h"
#include "media/sound_manager.h"
#include "media/sound_request.h"
#include "os/file_path.h"
#include "os/miss_trace.h"

namespace qor::media {
namespace {

// Input, raw bytes, never creating the file.
constexpr int kOpenForReading = io::ios::in | io::ios::nocreate | io::ios::binary;

}  // namespace

SoundSource::SoundSource() = default;

SoundSource::SoundSource(const uint8_t* bytes, size_t size, int32_t kind, SoundRequest& request) {
  set_key(request.Key());
  wave_.ReadFromMemory(bytes, size);
  const uint8_t* data = bytes;
  wave_.LocateData(data, size);
  SoundBuffer* buffer = CreateBuffer(kind);
  if (buffer == nullptr) {
    request.set_buffer_handle(0);
    return;
  }
  // The 8 bytes are the chunk's id and length. With the chunk at byte 36 of a 1044-byte resource,
  // header_end is 44 and 1000 bytes of samples are passed on. Without a chunk, or with its header
  // cut off, the buffer gets null and a length of 0.
  const size_t header_end = data != nullptr ? static_cast<size_t>(data - bytes) + 8 : size;
  buffer->FillFromMemory(data != nullptr && header_end <= size ? data + 8 : nullptr,
                         header_end <= size ? size - header_end : 0);
  request.set_buffer_handle(buffer->key());
}

SoundSource::~SoundSource() {
  // Streamed buffers were given a raw pointer to this stream by SetStream, so they go before it is
  // closed.
  buffers_.Clear();
  if (stream_ != nullptr) stream_->close();
}

void SoundSource::Reset() {
  set_key(0);
  // The buffers must let go of their raw stream pointer before the stream object is destroyed
  // below; they stay in the list themselves.
  for (const auto& [id, node] : buffers_.items()) static_cast<SoundBuffer&>(*node).DropStream();
  stream_.reset();
  base_offset_ = 0;
}

void SoundSource::OpenFile(const char* path, int64_t offset, int32_t kind, SoundRequest& request) {
  const std::string resolved = os::ResolveDataPath(path != nullptr ? path : "");
  auto stream = std::make_unique<io::ifstream>(resolved.c_str(), kOpenForReading);
  Reset();
  set_key(request.Key());
  if (!stream->is_open()) {
    os::TraceMiss("sound file " + resolved);
    request.set_buffer_handle(0);
    return;
  }
  if (offset != 0 && offset <= std::numeric_limits<int32_t>::max()) {
    stream->seekg(static_cast<io::streampos>(offset));
  }
  base_offset_ = std::max<int64_t>(stream->tellg(), 0);
  stream_ = std::move(stream);
  wave_.ReadFromStream(*stream_);
  wave_.FindDataChunk(*stream_, base_offset_);
  SoundBuffer* buffer = CreateBuffer(kind);
  if (buffer == nullptr) {
    request.set_buffer_handle(0);
    return;
  }
  // The chunk's offset counts from the start of the WAVE, not of the file: a sound at 1000 with
  // its data chunk at 36 has its first sample at 1044.
  const int64_t loop_offset = base_offset_ + wave_.data_offset() + 8;
  if (loop_offset <= std::numeric_limits<int32_t>::max()) {
    // Reading the header can leave an end or fail state behind, which could make the seek fail.
    stream_->clear();
    stream_->seekg(static_cast<io::streampos>(loop_offset));
  }
  buffer->FillFromStream(stream_.get(), loop_offset);
  // The buffer's own kind decides, since CreateBuffer may have turned a streamed request into a
  // static one.
  if (buffer->kind() == kStaticBuffer) {
    stream_->close();
    stream_.reset();
    base_offset_ = 0;
  } else {
    buffer->SetStream(stream_.get(), loop_offset);
  }
  request.set_buffer_handle(buffer->key());
}

SoundBuffer* SoundSource::CreateBuffer(int32_t& kind) {
  if (SoundBuffer* master = buffers_.Find(1)) {
    std::unique_ptr<SoundBuffer> copy = SoundBuffer::Duplicate(*master);
    SoundBuffer* made = copy.get();
    return buffers_.Insert(copy) != 0 ? made : nullptr;
  }
  const uint32_t data = wave_.data_size();
  uint64_t bytes = data;
  if (kind == kStreamedBuffer) {
    // Two seconds of sound; 64 bits, since a hostile byte rate times 2000 passes 32.
    const uint64_t two_seconds = uint64_t{wave_.format().nAvgBytesPerSec} * 2000 / 1000;
    // At 44100 bytes a second the ring is 88200 bytes: 60000 bytes of data become a static buffer
    // of 60000, while exactly 88200 stay streamed.
    if (data < two_seconds) {
      kind = kStaticBuffer;
    } else {
      bytes = two_seconds;
    }
  }
  // Neither path leaves bytes above data, which has 32 bits, so the clamp does not change the
  // value.
  auto buffer = std::make_unique<SoundBuffer>(
      key(), const_cast<minwin::WAVEFORMATEX*>(&wave_.format()),
      static_cast<uint32_t>(std::min<uint64_t>(bytes, std::numeric_limits<uint32_t>::max())), kind, data);
  buffer->set_key(1);
  SoundBuffer* made = buffer.get();
  return buffers_.Insert(buffer) != 0 ? made : nullptr;
}

// A known handle plays that very buffer and an unknown nonzero one fails. Handle 0 takes the
// master when it is idle, or a new duplicate when it is busy, and the chosen id is written back
// for later calls.
uint32_t SoundSource::Play(uint32_t& handle, bool loop) {
  if (SoundBuffer* buffer = buffers_.Find(handle)) return buffer->Play(loop);
  if (handle != 0) return kSoundBufferFailed;
  SoundBuffer* master = buffers_.Find(1);
  if (master == nullptr) return kSoundBufferFailed;
  if (master->IsPlaying()) {
    int32_t kind = master->kind();
    SoundBuffer* copy = CreateBuffer(kind);
    if (copy == nullptr) return kSoundBufferFailed;
    handle = copy->key();
    return copy->Play(loop);
  }
  handle = 1;
  return master->Play(loop);
}

uint32_t SoundSource::Stop(uint32_t& handle, int free) {
  SoundBuffer* buffer = buffers_.Find(handle);
  if (buffer == nullptr) return kSoundBufferFailed;
  const uint32_t result = buffer->StopAndRewind();
  // The master stays even when freeing is asked for, because CreateBuffer makes later duplicates
  // from it. Zeroing the handle lets the next Play choose a buffer afresh.
  if (free == 1 && handle != 1) {
    buffers_.Delete(buffer);
    handle = 0;
  }
  return result;
}

uint32_t SoundSource::SetVolume(uint32_t id, int32_t volume) {
  SoundBuffer* buffer = buffers_.Find(id);
  return buffer != nullptr ? buffer->SetVolume(volume) : kSoundBufferFailed;
}

uint32_t SoundSource::RefreshStatus(SoundRequest& request) {
  SoundBuffer* buffer = buffers_.Find(request.buffer_handle());
  if (buffer == nullptr) return kSoundBufferFailed;
  uint32_t status = 0;
  const uint32_t result = buffer->GetStatus(&status);
  if (result != 0) return result;
  uint32_t flags = request.flags() & ~(SoundRequest::kLoopBit | SoundRequest::kPlayingBit);
  if ((status & minwin::DSBSTATUS_PLAYING) != 0) flags |= SoundRequest::kPlayingBit;
  request.set_flags(flags);
  return 0;
}

bool SoundSource::IsAnyPlaying() const {
  for (const auto& [id, node] : buffers_.items()) {
    // A buffer whose status cannot be read counts as not playing.
    uint32_t status = 0;
    if (static_cast<const SoundBuffer&>(*node).GetStatus(&status) == 0 &&
        (status & minwin::DSBSTATUS_PLAYING) != 0) {
      return true;
    }
  }
  return false;
}

void CollectIdleSounds() {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr || !ClaimCollection()) return;
  // Sources are gathered first and deleted afterwards, as deleting would change the list during
  // the walk.
  std::vector<const SoundSource*> idle;
  for (const auto& [key, node] : manager->sources().items()) {
    const auto& source = static_cast<const SoundSource&>(*node);
    if (source.keep_loaded() == 0 && !source.IsAnyPlaying()) idle.push_back(&source);
  }
  for (const SoundSource* source : idle) manager->sources().Delete(source);
  EndCollection();
}

void UnloadSounds(int all) {
  SoundManager* manager = CurrentSoundManager();
  if (manager == nullptr) return;
  if (all == 1) {
    manager->sources().Clear();
    return;
  }
  std::vector<const SoundSource*> loose;
  for (const auto& [key, node] : manager->sources().items()) {
    if (static_cast<const SoundSource&>(*node).keep_loaded() == 0) loose.push_back(static_cast<SoundSource*>(node.get()));
  }
  for (const SoundSource* source : loose) manager->sources().Delete(source);
}

}  // namespace qor::media
