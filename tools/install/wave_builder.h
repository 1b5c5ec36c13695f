// WAVE sounds built in memory, for the installation, the battle audio tests and the fuzz seeds: chunks in any order, a
// "fmt " body with every field given, and the usual PCM clip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::install {

struct WaveChunk {
  std::string id;  // four characters
  std::vector<uint8_t> body;
};

// The "fmt " body of the fields as given (16 bytes).
std::vector<uint8_t> WaveFormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byte_rate,
                                    uint16_t block_align, uint16_t bits);
// The consistent PCM "fmt " body.
std::vector<uint8_t> PcmFormatBody(uint16_t channels, uint32_t rate, uint16_t bits);
// "RIFF", the size, "WAVE" and the chunks, each odd body followed by a pad byte unless `pad_last` is
// false and it is the last chunk.
std::vector<uint8_t> RiffWave(const std::vector<WaveChunk>& chunks, bool pad_last = true);
// "fmt " then "data": a clip of `frames` frames of a ramp.
std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames);

}  // namespace qor::install
