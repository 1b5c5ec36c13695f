// What a window holds to play a sound: a WAVE resource named by a resource-library slot and an id, or a
// file, and the buffer it last played on. Requests with the same key share one loaded sound.
// Thread rules: main thread only.
#pragma once

#include <cstdint>

namespace qor::media {

// Result codes of the sound operations (the emulated DirectSound's pass through unchanged).
inline constexpr uint32_t kSoundDone = 0;
inline constexpr uint32_t kSoundNoManager = 1;  // also: cannot load, volume out of range
inline constexpr uint32_t kNothingToUnload = 5;
inline constexpr uint32_t kSoundNotLoaded = 16;  // also the stop, refresh and volume no-manager code

class SoundRequest {
 public:
  static constexpr uint32_t kKindMask = 0x7;
  static constexpr uint32_t kWaveKind = 1;
  static constexpr uint32_t kLoopBit = 0x8;
  static constexpr uint32_t kKeepLoadedBit = 0x10;
  static constexpr uint32_t kPlayingBit = 0x20;
  static constexpr uint32_t kCopiedBit = 0x40;

  SoundRequest(uint32_t kind = kWaveKind, int32_t module_index = 0, int32_t resource_id = 0, bool loop = false,
               bool keep_loaded = false, uint32_t buffer_handle = 0);
  SoundRequest(const SoundRequest& other);
  SoundRequest& operator=(const SoundRequest& other) = default;
  virtual ~SoundRequest() = default;

  // The low 16 bits of the id and the module slot above them.
  uint32_t Key() const;

  // Loads the sound from its resource when needed and plays it: 0, 1 (no manager, cannot load), 16, or
  // the buffer's failure.
  uint32_t Play();
  // The same from a WAVE file, streamed.
  uint32_t PlayFile(const char* path, int64_t offset);
  // Stops and rewinds the request's buffer; free = 1 also deletes a duplicate. The playing bit stays.
  uint32_t Stop(int free);
  uint32_t RefreshPlaying();
  // -10000..0, else 1.
  uint32_t SetVolume(int32_t volume);
  // 0 when the sound was loaded, else 5.
  uint32_t Unload();

  int32_t resource_id() const { return resource_id_; }
  void set_resource_id(int32_t id) { resource_id_ = id; }
  int32_t module_index() const { return module_index_; }
  void set_module_index(int32_t index) { module_index_ = index; }
  uint32_t buffer_handle() const { return buffer_handle_; }
  void set_buffer_handle(uint32_t handle) { buffer_handle_ = handle; }
  uint32_t flags() const { return flags_; }
  void set_flags(uint32_t flags) { flags_ = flags; }
  bool playing() const { return (flags_ & kPlayingBit) != 0; }

 private:
  // The static source of the request's resource, entered under its key; false when it cannot be made.
  bool LoadResource();
  bool LoadFile(const char* path, int64_t offset);
  uint32_t PlayLoaded();

  int32_t resource_id_ = 0;
  int32_t module_index_ = 0;
  uint32_t buffer_handle_ = 0;
  uint32_t flags_ = 0;
};

}  // namespace qor::media
