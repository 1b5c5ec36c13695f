/*
 * Assembles WAVE files in memory from the inside out: format fields and sample bytes become chunk
 * bodies, which RiffWave frames in order.
 */
#include "install/wave_builder.h"

#include "install/pe_image_builder.h"

namespace qor::install {

std::vector<uint8_t> WaveFormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t byte_rate,
                                    uint16_t block_align, uint16_t bits) {
  std::vector<uint8_t> body;
  AppendU16(body, tag);
  AppendU16(body, channels);
  AppendU32(body, rate);
  AppendU32(body, byte_rate);
  AppendU16(body, block_align);
  AppendU16(body, bits);
  return body;
}

std::vector<uint8_t> PcmFormatBody(uint16_t channels, uint32_t rate, uint16_t bits) {
  // Bytes per frame: 2 channels at 16 bits give 4. The division rounds down, so 12 bits would
  // count as 1 byte.
  const auto align = static_cast<uint16_t>(channels * (bits / 8));
  return WaveFormatBody(1, channels, rate, align * rate, align, bits);
}

std::vector<uint8_t> RiffWave(const std::vector<WaveChunk>& chunks, bool pad_last) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (size_t i = 0; i < chunks.size(); ++i) {
    const WaveChunk& chunk = chunks[i];
    out.insert(out.end(), chunk.id.begin(), chunk.id.end());
    AppendU32(out, static_cast<uint32_t>(chunk.body.size()));
    out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    // The pad byte is left out of the chunk's own size but counts in the RIFF size.
    if (chunk.body.size() % 2 != 0 && (pad_last || i + 1 < chunks.size())) out.push_back(0);
  }
  // The total is known only now; it excludes the first 8 bytes, so an empty chunk list gives 4.
  PutU32(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

std::vector<uint8_t> PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t frames) {
  std::vector<uint8_t> samples(static_cast<size_t>(frames) * channels * (bits / 8));
  // The bytes run 3, 10, 17 and wrap past 255: index 37 holds 6.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7 + 3);
  return RiffWave({{"fmt ", PcmFormatBody(channels, rate, bits)}, {"data", samples}});
}

}  // namespace qor::install
