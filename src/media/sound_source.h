// A loaded sound: its parsed WAVE header and its buffers (a master, id 1, and duplicates that share its
// samples), with the open file of a streamed sound. The manager keeps the sources by request key.
// Thread rules: main thread only; the buffers' workers reach only their buffers' cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/sound_buffer.h"
#include "media/sound_id_tree.h"
#include "media/wave_info.h"

namespace qor {

namespace io {
class ifstream;
}

namespace media {

class SoundRequest;

// Buffer ids: 1 is the master's, duplicates count on from 2.
class SoundBufferList : public SoundList<SoundBuffer> {
 public:
  SoundBufferList() : SoundList<SoundBuffer>(2) {}
};

class SoundSource : public KeyedSoundNode {
 public:
  SoundSource();
  // A static source from WAVE bytes (a resource of `size` bytes); the master's id goes into the
  // request's buffer handle (0 when no buffer object resulted).
  SoundSource(const uint8_t* bytes, size_t size, int32_t kind, SoundRequest& request);
  // Buffers first, then the stream.
  ~SoundSource() override;

  // A streamed source from the WAVE file at `offset` of the file, or a static one when the data lasts
  // under two seconds. A file that does not open leaves the source without buffers.
  void OpenFile(const char* path, int64_t offset, int32_t kind, SoundRequest& request);
  // Clears the key, the stream pointer and the base offset (the stream is not closed).
  void Reset();
  // The master buffer, or a duplicate of it once there is one; `kind` becomes static when a streamed
  // sound turns out shorter than its ring.
  SoundBuffer* CreateBuffer(int32_t& kind);
  uint32_t Play(uint32_t& handle, bool loop);
  uint32_t Stop(uint32_t& handle, int free);
  uint32_t SetVolume(uint32_t id, int32_t volume);
  uint32_t RefreshStatus(SoundRequest& request);
  bool IsAnyPlaying() const;

  const WaveInfo& wave() const { return wave_; }
  SoundBufferList& buffers() { return buffers_; }
  const SoundBufferList& buffers() const { return buffers_; }
  bool has_stream() const { return stream_ != nullptr; }
  int64_t base_offset() const { return base_offset_; }
  int32_t keep_loaded() const { return keep_loaded_; }
  void set_keep_loaded(int32_t keep) { keep_loaded_ = keep; }

 private:
  WaveInfo wave_;
  SoundBufferList buffers_;
  std::unique_ptr<io::ifstream> stream_;
  int64_t base_offset_ = 0;
  int32_t keep_loaded_ = 0;
};

using SoundSourceList = SoundList<SoundSource>;
// Nothing fills it; it is emptied with the manager.
using SoundCatalogList = SoundList<KeyedSoundNode>;

// Deletes every source that is neither marked keep-loaded nor playing; one collection at a time.
void CollectIdleSounds();
// 1: every source; otherwise every source not marked keep-loaded, playing or not.
void UnloadSounds(int all);

}  // namespace media
}  // namespace qor
