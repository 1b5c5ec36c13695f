/*
 * Finds the PCM format and the sample data of a RIFF WAVE, in a block of memory or through a
 * stream. Both readers want the RIFF, WAVE and "fmt " tags at bytes 0, 8 and 12, copy the format,
 * and look for the "data" chunk right behind it; if it is not there, they walk the chunks from
 * byte 12. The result is shared through data_offset_, which points at the chunk's header and not
 * at its samples, and data_size_, the sample bytes. LocateData and FindDataChunk try the recorded
 * offset first, then walk.
 */
#include "media/wave_info.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/base/file_stream.h"

namespace qor::media {
namespace {

uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}
uint16_t ReadU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Compares four bytes, so four must be readable at `at`; the blank in "fmt " is part of its tag.
bool IsTag(const uint8_t* at, const char* tag) { return std::memcmp(at, tag, 4) == 0; }

// The six fields of a PCM format chunk, 16 bytes.
void CopyFormat(const uint8_t* at, minwin::WAVEFORMATEX& format) {
  format.wFormatTag = ReadU16(at);
  format.nChannels = ReadU16(at + 2);
  format.nSamplesPerSec = ReadU32(at + 4);
  format.nAvgBytesPerSec = ReadU32(at + 8);
  format.nBlockAlign = ReadU16(at + 12);
  format.wBitsPerSample = ReadU16(at + 14);
}

// Stream positions are 32-bit: anything past them is past the end of any file the stream can read.
constexpr int64_t kMaxStreamPosition = std::numeric_limits<int32_t>::max();

bool ReadExact(io::ifstream& in, uint8_t* bytes, int count) {
  in.read(bytes, count);
  return in.gcount() == count;
}

bool ReadTag(io::ifstream& in, const char* tag) {
  uint8_t bytes[4];
  return ReadExact(in, bytes, 4) && IsTag(bytes, tag);
}

bool SeekTo(io::ifstream& in, int64_t position) {
  if (position < 0 || position > kMaxStreamPosition) return false;
  // A read that ran into the end leaves the stream failed, and seeking would then fail too;
  // clearing first lets the walk start over.
  in.clear();
  in.seekg(static_cast<io::streampos>(position));
  return !in.fail();
}

}  // namespace

bool WaveInfo::WalkMemory(const uint8_t* bytes, uint64_t limit) {
  // 64-bit steps: a chunk size near 4 GB must end the walk, not wrap it back to its start.
  uint64_t at = 12;
  // The limit must not exceed the bytes held, as both callers ensure. From 12, a format chunk of
  // 16 bytes leads to 12 + 8 + 16 = 36.
  while (at < limit && at + 8 <= limit) {
    if (IsTag(bytes + at, "data")) {
      data_offset_ = static_cast<uint32_t>(at);
      data_size_ = static_cast<uint32_t>(std::min<uint64_t>(ReadU32(bytes + at + 4), limit - at - 8));
      return true;
    }
    at += 8 + static_cast<uint64_t>(ReadU32(bytes + at + 4));
  }
  data_size_ = 0;
  data_offset_ = 0;
  return false;
}

uint32_t WaveInfo::ReadFromMemory(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return kWaveNoBytes;
  // The offset is moved on before each check, so after an early failure it tells which position
  // was being examined.
  data_offset_ = 0;
  if (size < 4 || !IsTag(bytes, "RIFF")) return kWaveNotRiff;
  data_offset_ = 8;
  if (size < 12 || !IsTag(bytes + 8, "WAVE")) return kWaveNotRiff;
  data_offset_ = 12;
  if (size < 16 || !IsTag(bytes + 12, "fmt ")) return kWaveNoFormatFirst;
  // The format's 16 bytes start at 20, so 36 bytes are needed before CopyFormat may read them.
  if (size < 36) return kWaveNotPcmOrNoData;
  const uint64_t data_at = 20 + static_cast<uint64_t>(ReadU32(bytes + 16));
  // Only the stored offset is capped to 32 bits; the checks below use the full data_at.
  data_offset_ = static_cast<uint32_t>(std::min<uint64_t>(data_at, std::numeric_limits<uint32_t>::max()));
  CopyFormat(bytes + 20, format_);
  if (format_.wFormatTag != minwin::WAVE_FORMAT_PCM) return kWaveNotPcmOrNoData;
  // The RIFF size leaves out its own tag and size field, hence the 8; the walk stops at the stated
  // end or the real one, whichever comes first.
  const uint64_t limit = std::min<uint64_t>(static_cast<uint64_t>(ReadU32(bytes + 4)) + 8, size);
  if (data_at + 8 <= size && IsTag(bytes + data_at, "data")) {
    // Samples that the resource does not hold are not played.
    data_size_ = static_cast<uint32_t>(std::min<uint64_t>(ReadU32(bytes + data_at + 4), size - data_at - 8));
    return kWaveParsed;
  }
  return WalkMemory(bytes, limit) ? kWaveParsed : kWaveNotPcmOrNoData;
}

// On success `bytes` is moved to the data chunk's header while data_offset_ stays relative to the
// old start, so a repeated call needs the original pointer. On failure the pointer is unchanged
// and both fields are 0.
int WaveInfo::LocateData(const uint8_t*& bytes, size_t size) {
  if (bytes == nullptr) {
    data_size_ = 0;
    data_offset_ = 0;
    return 0;
  }
  const uint64_t at = data_offset_;
  if (at + 8 <= size && IsTag(bytes + at, "data")) {
    data_size_ = static_cast<uint32_t>(std::min<uint64_t>(ReadU32(bytes + at + 4), size - at - 8));
    bytes += at;
    return 1;
  }
  if (size < 8) {
    data_size_ = 0;
    data_offset_ = 0;
    return 0;
  }
  const uint64_t limit = std::min<uint64_t>(static_cast<uint64_t>(ReadU32(bytes + 4)) + 8, size);
  if (!WalkMemory(bytes, limit)) return 0;
  bytes += data_offset_;
  return 1;
}

uint32_t WaveInfo::ReadFromStream(io::ifstream& in) {
  if (!in.is_open()) return kWaveFileClosed;
  // Offsets count from where the stream stands on entry, so a WAVE inside a larger file can be
  // read; if the position is unknown, 0 is used.
  const int64_t base = in.tellg();
  data_offset_ = 0;
  uint8_t word[4];
  if (!ReadTag(in, "RIFF") || !ReadExact(in, word, 4)) return kWaveNotRiff;
  data_offset_ = 8;
  if (!ReadTag(in, "WAVE")) return kWaveNotRiff;
  data_offset_ = 12;
  if (!ReadTag(in, "fmt ") || !ReadExact(in, word, 4)) return kWaveNoFormatFirst;
  const uint64_t data_at = 20 + static_cast<uint64_t>(ReadU32(word));
  data_offset_ = static_cast<uint32_t>(std::min<uint64_t>(data_at, std::numeric_limits<uint32_t>::max()));
  uint8_t fields[16];
  if (!ReadExact(in, fields, 16)) return kWaveNotPcmOrNoData;
  CopyFormat(fields, format_);
  if (format_.wFormatTag != minwin::WAVE_FORMAT_PCM) return kWaveNotPcmOrNoData;
  return FindDataChunk(in, base < 0 ? 0 : base) == 1 ? kWaveParsed : kWaveNotPcmOrNoData;
}

int WaveInfo::FindDataChunk(io::ifstream& in, int64_t base) {
  auto not_found = [this] {
    data_size_ = 0;
    data_offset_ = 0;
    return 0;
  };
  if (!in.is_open()) return not_found();
  int64_t at = data_offset_;
  bool found = SeekTo(in, base + at) && ReadTag(in, "data");
  if (!found) {
    at = 12;
    if (!SeekTo(in, base + at)) return not_found();
    // Each step moves on by at least a header, and reads past the end of the file fail: the walk ends.
    while (!found) {
      uint8_t header[8];
      // The tag is read apart from the size, so that on a match the stream stands at the size
      // field, just as after ReadTag above.
      if (!ReadExact(in, header, 4)) return not_found();
      if (IsTag(header, "data")) {
        found = true;
        break;
      }
      if (!ReadExact(in, header + 4, 4)) return not_found();
      at += 8 + static_cast<int64_t>(ReadU32(header + 4));
      if (!SeekTo(in, base + at)) return not_found();
    }
  }
  uint8_t size[4];
  // Goes back to the chunk's tag after reading the size, so the caller finds the stream at base +
  // data_offset_.
  if (!ReadExact(in, size, 4) || !SeekTo(in, base + at)) return not_found();
  data_offset_ = static_cast<uint32_t>(at);
  data_size_ = ReadU32(size);
  return 1;
}

}  // namespace qor::media
