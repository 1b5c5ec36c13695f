// The WAVE header read from memory and from a file: where the data chunk lies, the refusals, and walks
// that stay inside the bytes they are given.
#include "media/wave_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/file_stream.h"
#include "media/sound_fixture.h"
#include "support/temp_dir.h"

namespace qor::media {
namespace {

using qor::install::Bytes;
using sound_test::MakeWave;
using sound_test::WaveSpec;

struct HeaderCase {
  const char* what;
  Bytes bytes;
  uint32_t result;
  uint32_t data_offset;
  uint32_t data_size;
};

WaveSpec WithList(uint32_t list_bytes) {
  WaveSpec spec;
  spec.between = {{"LIST", Bytes(list_bytes, 'x')}};
  spec.data = sound_test::LoudSamples(10);
  return spec;
}

Bytes Patched(Bytes bytes, size_t at, const std::string& tag) {
  for (size_t i = 0; i < tag.size(); ++i) bytes[at + i] = static_cast<uint8_t>(tag[i]);
  return bytes;
}

std::vector<HeaderCase> HeaderCases() {
  WaveSpec plain;
  plain.data = sound_test::LoudSamples(10);
  WaveSpec long_format = plain;
  long_format.fmt_size = 18;
  WaveSpec adpcm = plain;
  adpcm.tag = 2;
  WaveSpec floats = plain;
  floats.tag = 3;
  // "LIST" first, "fmt " after it.
  Bytes list_first = MakeWave(plain);
  list_first = Patched(list_first, 12, "LIST");
  return {
      {"data right after a 16-byte format", MakeWave(plain), kWaveParsed, 36, 10},
      {"a 26-byte LIST between them", MakeWave(WithList(26)), kWaveParsed, 70, 10},
      {"an 18-byte format", MakeWave(long_format), kWaveParsed, 38, 10},
      {"a LIST chunk first", list_first, kWaveNoFormatFirst, 12, 0},
      {"format tag 2", MakeWave(adpcm), kWaveNotPcmOrNoData, 36, 0},
      {"format tag 3", MakeWave(floats), kWaveNotPcmOrNoData, 36, 0},
      {"not RIFF", Patched(MakeWave(plain), 0, "RIFX"), kWaveNotRiff, 0, 0},
      {"not WAVE", Patched(MakeWave(plain), 8, "AVI "), kWaveNotRiff, 8, 0},
  };
}

TEST(WaveInfoTest, MemoryHeadersFindTheirDataOrSayWhyNot) {
  for (const HeaderCase& c : HeaderCases()) {
    WaveInfo info;
    EXPECT_EQ(info.ReadFromMemory(c.bytes.data(), c.bytes.size()), c.result) << c.what;
    if (c.result != kWaveParsed) continue;
    EXPECT_EQ(info.data_offset(), c.data_offset) << c.what;
    EXPECT_EQ(info.data_size(), c.data_size) << c.what;
    EXPECT_EQ(info.format().nChannels, 1) << c.what;
    EXPECT_EQ(info.format().nSamplesPerSec, 11025u) << c.what;
    EXPECT_EQ(info.format().wBitsPerSample, 8) << c.what;
    EXPECT_EQ(info.format().cbSize, 18) << c.what;
    const uint8_t* at = c.bytes.data();
    EXPECT_EQ(info.LocateData(at, c.bytes.size()), 1) << c.what;
    EXPECT_EQ(at - c.bytes.data(), c.data_offset) << c.what;
  }
  WaveInfo info;
  EXPECT_EQ(info.ReadFromMemory(nullptr, 40), kWaveNoBytes);
  const uint8_t* none = nullptr;
  EXPECT_EQ(info.LocateData(none, 0), 0);
}

TEST(WaveInfoTest, StreamHeadersFindTheirDataOrSayWhyNot) {
  qor::test::TempDir dir;
  for (const HeaderCase& c : HeaderCases()) {
    const std::string path = dir.Write("sound.wav", c.bytes);
    io::ifstream in(path.c_str(), io::ios::in | io::ios::nocreate | io::ios::binary);
    WaveInfo info;
    EXPECT_EQ(info.ReadFromStream(in), c.result) << c.what;
    if (c.result != kWaveParsed) continue;
    EXPECT_EQ(info.data_offset(), c.data_offset) << c.what;
    EXPECT_EQ(info.data_size(), c.data_size) << c.what;
    // The stream stands at the data chunk's header.
    EXPECT_EQ(in.tellg(), static_cast<int32_t>(c.data_offset)) << c.what;
  }
  io::ifstream closed(dir.File("missing.wav").c_str(), io::ios::in | io::ios::nocreate | io::ios::binary);
  WaveInfo info;
  EXPECT_EQ(info.ReadFromStream(closed), kWaveFileClosed);
  EXPECT_EQ(info.FindDataChunk(closed, 0), 0);
}

TEST(WaveInfoTest, ASmallRiffSizeStopsTheWalkBeforeItStarts) {
  Bytes bytes = MakeWave(WithList(26));
  qor::install::PutU32(bytes, 4, 4);
  WaveInfo info;
  EXPECT_EQ(info.ReadFromMemory(bytes.data(), bytes.size()), kWaveNotPcmOrNoData);
  EXPECT_EQ(info.data_size(), 0u);
  EXPECT_EQ(info.data_offset(), 0u);
}

// Sizes that would run the old walks past the resource or round in circles.
TEST(WaveInfoTest, MemoryWalksStayInsideTheBytesTheyAreGiven) {
  // A chunk whose size makes 8 + size wrap to 0 in 32 bits: the walk ends instead of returning to it.
  Bytes wrapping = MakeWave(WithList(26));
  qor::install::PutU32(wrapping, 40, 0xFFFFFFF8u);
  // A RIFF size far beyond the bytes, and no data chunk inside them.
  Bytes beyond = MakeWave(WithList(26));
  beyond.resize(70);
  qor::install::PutU32(beyond, 4, 0x7FFFFFF0u);
  for (const Bytes* bytes : {&wrapping, &beyond}) {
    WaveInfo info;
    EXPECT_EQ(info.ReadFromMemory(bytes->data(), bytes->size()), kWaveNotPcmOrNoData);
    const uint8_t* at = bytes->data();
    EXPECT_EQ(info.LocateData(at, bytes->size()), 0);
    EXPECT_EQ(at, bytes->data());
  }
  // A data chunk that states more samples than the resource holds keeps only those it holds.
  WaveSpec spec;
  spec.data = sound_test::LoudSamples(10);
  spec.stated_data_size = 5000;
  const Bytes truncated = MakeWave(spec);
  WaveInfo info;
  ASSERT_EQ(info.ReadFromMemory(truncated.data(), truncated.size()), kWaveParsed);
  EXPECT_EQ(info.data_size(), 10u);
  // Headers cut short are refused without reading past their end.
  for (size_t size : {3u, 11u, 15u, 30u}) {
    WaveInfo cut;
    EXPECT_NE(cut.ReadFromMemory(truncated.data(), size), kWaveParsed) << size;
  }
}

TEST(WaveInfoTest, AStreamWalkEndsAtTheEndOfTheFileWhateverTheChunkSizes) {
  qor::test::TempDir dir;
  Bytes bytes = MakeWave(WithList(26));
  qor::install::PutU32(bytes, 40, 0xFFFFFFF8u);
  const std::string path = dir.Write("sound.wav", bytes);
  io::ifstream in(path.c_str(), io::ios::in | io::ios::nocreate | io::ios::binary);
  WaveInfo info;
  EXPECT_EQ(info.ReadFromStream(in), kWaveNotPcmOrNoData);
  EXPECT_EQ(info.data_size(), 0u);
}

}  // namespace
}  // namespace qor::media
