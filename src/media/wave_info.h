// The header of a RIFF/WAVE sound, read from bytes in memory (a resource) or from an open file stream
// (a music file): the PCM format, the size of the samples and where their chunk lies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minwin/win32_types.h"

namespace qor {

namespace io {
class ifstream;
}

namespace media {

inline constexpr uint32_t kWaveParsed = 0;
inline constexpr uint32_t kWaveNotRiff = 0xE003;
inline constexpr uint32_t kWaveNoFormatFirst = 0xE006;
inline constexpr uint32_t kWaveNotPcmOrNoData = 0xE007;
inline constexpr uint32_t kWaveNoBytes = 0xE008;
inline constexpr uint32_t kWaveFileClosed = 0xE00B;

class WaveInfo {
 public:
  WaveInfo() = default;
  virtual ~WaveInfo() = default;

  // Parses `size` bytes; every read and every chunk step stays inside them and inside the RIFF size.
  uint32_t ReadFromMemory(const uint8_t* bytes, size_t size);
  // Moves `bytes` from the start of the sound to its data chunk's 8-byte header: 1 found, 0 not (data
  // size and offset then 0).
  int LocateData(const uint8_t*& bytes, size_t size);
  // Reads the header from the stream's current position.
  uint32_t ReadFromStream(io::ifstream& in);
  // Finds the data chunk of the sound that starts at `base` and leaves the stream at its header.
  int FindDataChunk(io::ifstream& in, int64_t base);

  // The first seven fields as DirectSound takes a format.
  const minwin::WAVEFORMATEX& format() const { return format_; }
  minwin::WAVEFORMATEX* mutable_format() { return &format_; }
  uint32_t data_size() const { return data_size_; }
  // Of the data chunk's header, from the start of the RIFF header.
  uint32_t data_offset() const { return data_offset_; }

 private:
  // Walks the chunks from offset 12 up to `limit` for "data"; takes its size and offset.
  bool WalkMemory(const uint8_t* bytes, uint64_t limit);

  minwin::WAVEFORMATEX format_{0, 0, 0, 0, 0, 0, 18};
  uint32_t data_size_ = 0;
  uint32_t data_offset_ = 0;
};

}  // namespace media
}  // namespace qor
