// The kept seeds of the battle host's fuzz targets are the fixtures built here: qoi_image's atlases from
// libqoi and by hand, sprite_pack's manifests that load and that are refused, wave_resource's sound
// resources, and demo_battle's snapshots of the battle fixtures. QOR_UPDATE_PICTURES=1 writes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/battle_snapshot.h"
#include "install/wave_builder.h"
#include "native/space_battle/audio_player.h"
#include "native/space_battle/qoi_image.h"
#include "native/space_battle/space_battle_demo.h"
#include "native/space_battle/sprite_pack.h"
#include "support/file_bytes.h"
#include "support/fuzz_battle_snapshot.h"
#include "support/qoi_file.h"
#include "support/test_folders.h"

namespace qor::battle_sprites {
namespace {

// Builds every seed in memory on each call of NativeFuzzSeeds, and both tests walk that list. One
// compares a seed's bytes with the file kept under fuzz/corpus, in the folder of its target; the
// other feeds them to the decoder that the target selects. The name carries the verdict: "refused"
// in it means the decoder must turn the bytes down. The demo_battle seeds are the exception, being
// held to the answer of the snapshot reader.
struct Seed {
  std::string target;
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<Seed> NativeFuzzSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back({"qoi_image", "rgb_pattern_9x7.qoi", test::EncodeQoi(test::PatternPixels(9, 7, 3), 9, 7, 3)});
  seeds.push_back({"qoi_image", "rgba_pattern_16x6.qoi", test::EncodeQoi(test::PatternPixels(16, 6, 4), 16, 6, 4)});
  seeds.push_back({"qoi_image", "every_chunk_8x1.qoi",
                   test::QoiChunks(8, 1, 3, {0xFE, 100, 50, 20, 0x76, 0xA4, 0x5A, 39, 0xC1, 0xFF, 1, 2, 3, 128, 0x7A})});
  seeds.push_back({"qoi_image", "run_cut_2x2.qoi", test::QoiChunks(2, 2, 4, {0xFF, 9, 8, 7, 6, 0xFD})});
  seeds.push_back({"qoi_image", "tag_in_end_refused.qoi", test::QoiChunks(2, 1, 4, {0xFE, 1, 2, 3})});

  const std::string header = "qorvessan-tactical-sprites 1\n";
  std::string full = header +
                     "setting pitch_degrees 40\n"
                     "atlas 0 ships.qoi 64 32\n"
                     "class 12 frigate empire 120.5 Escort Frigate\n"
                     "class 3 cruiser alliance 300\n"
                     "view 12 top large 1 0.5\n"
                     "frame 12 top large 0 0 4 8 20 10 10.5 5\n"
                     "view 12 top small 1 2\n"
                     "frame 12 top small 0 0 0 0 5 3 2 1\n"
                     "view 3 angled large 4 1.5\n";
  // Four frames for the four headings the view line declares. Their x runs 0, 16, 32, 48 at y 16,
  // so the last one ends at (64, 32), exactly the corner of the declared atlas.
  for (int h = 0; h < 4; ++h) full += "frame 3 angled large " + std::to_string(h) + " 0 " + std::to_string(16 * h) + " 16 16 16 8 8\n";
  seeds.push_back({"sprite_pack", "two_classes.txt", Bytes(full)});
  // No atlas and no class: a header followed by comments, blank lines and a setting is still a
  // pack that loads.
  seeds.push_back({"sprite_pack", "comments_only.txt", Bytes(header + "# nothing\n\n  \t\nsetting other 1\n")});
  // Written out in full because the shared header ends in a bare newline, and here each line must
  // end in CR LF.
  seeds.push_back({"sprite_pack", "crlf.txt",
                   Bytes("qorvessan-tactical-sprites 1\r\natlas 0 a.qoi 8 8\r\nclass 1 a b 10\r\n"
                         "view 1 top large 1 1\r\nframe 1 top large 0 0 0 0 8 8 4 4\r\n")});
  // The view declares eight headings but only heading 0 has a frame.
  seeds.push_back({"sprite_pack", "missing_frames_refused.txt",
                   Bytes(header + "atlas 0 a.qoi 8 8\nclass 1 a b 10\nview 1 angled small 8 1\n"
                                  "frame 1 angled small 0 0 0 0 1 1 0 0\n")});
  // The atlas name leads out of the pack's own folder.
  seeds.push_back({"sprite_pack", "bad_atlas_refused.txt", Bytes(header + "atlas 0 ../a.qoi 8 8\n")});

  // Two channels of 16 bits make a frame of 4 bytes. The 16 data bytes of the next seed but one
  // are four whole frames, while the 6 bytes of the refused one are a frame and a half.
  const install::WaveChunk stereo16 = {"fmt ", install::PcmFormatBody(2, 22050, 16)};
  seeds.push_back({"wave_resource", "mono_8bit.wav", install::PcmWave(1, 11025, 8, 9)});
  seeds.push_back({"wave_resource", "data_before_fmt.wav",
                   install::RiffWave({{"data", std::vector<uint8_t>(16, 0x11)}, stereo16})});
  // The LIST body has 3 bytes. RIFF keeps chunks on even offsets, so the format chunk after it is
  // found only by stepping over a pad byte.
  seeds.push_back(
      {"wave_resource", "odd_list_padded.wav",
       install::RiffWave(
           {{"LIST", {'a', 'b', 'c'}}, {"fmt ", install::PcmFormatBody(1, 8000, 8)}, {"data", {1, 2, 3, 4, 5}}},
           false)});
  seeds.push_back({"wave_resource", "partial_frame_refused.wav",
                   install::RiffWave({stereo16, {"data", std::vector<uint8_t>(6, 0x22)}})});
  // Six bytes are two whole mono frames of 3 bytes, which leaves the sample depth as the reason
  // for refusal.
  seeds.push_back(
      {"wave_resource", "24_bit_refused.wav",
       install::RiffWave({{"fmt ", install::PcmFormatBody(1, 22050, 24)}, {"data", std::vector<uint8_t>(6, 0)}})});
  for (const auto& [name, text] : test::BattleSnapshotSeedInputs()) seeds.push_back({"demo_battle", name, Bytes(text)});
  return seeds;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  return test::ReadFileBytes(path);
}

TEST(NativeFuzzSeeds, TheKeptCorporaHoldTheFixturesBuiltHere) {
  const char* update = std::getenv("QOR_UPDATE_PICTURES");
  const bool write = update != nullptr && std::string(update) == "1";
  for (const Seed& seed : NativeFuzzSeeds()) {
    const std::filesystem::path path =
        std::filesystem::path(test::SourceFolder("fuzz/corpus")) / seed.target / seed.name;
    if (write) {
      // Opening an output stream does not create missing folders.
      std::filesystem::create_directories(path.parent_path());
      // Binary mode keeps line ends in the text seeds unchanged. The stream is a temporary, closed
      // at the end of this statement, so the read below sees the whole file even on an updating
      // run.
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(seed.bytes.data()),
                                                   static_cast<std::streamsize>(seed.bytes.size()));
    }
    EXPECT_EQ(ReadFile(path), seed.bytes) << path;
  }
}

TEST(NativeFuzzSeeds, EachSeedIsTakenOrRefusedAsItsNameSays) {
  for (const Seed& seed : NativeFuzzSeeds()) {
    const bool refused = seed.name.find("refused") != std::string::npos;
    if (seed.target == "qoi_image") {
      QoiImage image;
      EXPECT_EQ(DecodeQoi(seed.bytes.data(), seed.bytes.size(), image), !refused) << seed.name;
    } else if (seed.target == "wave_resource") {
      EXPECT_EQ(native::space_battle::ParseWaveResource(seed.bytes.data(), seed.bytes.size()).valid, !refused)
          << seed.name;
    } else if (seed.target == "demo_battle") {
      // The demonstration builds every battle the snapshot reader takes.
      const std::string text(seed.bytes.begin(), seed.bytes.end());
      native::space_battle::DemoBattle demo;
      // The name is not consulted here: the loader has to agree with the reader, whichever way the
      // reader decides.
      EXPECT_EQ(native::space_battle::LoadDemoBattleFromText(demo, text), battle::TryReadBattleSnapshot(text).has_value())
          << seed.name;
    } else {
      // Every target not named above lands here, so a seed for a new target needs its own branch
      // or it is parsed as a sprite manifest.
      std::string error;
      EXPECT_EQ(ReadSpritePack(std::string(seed.bytes.begin(), seed.bytes.end()), "pack", &error).has_value(), !refused)
          << seed.name << ": " << error;
    }
  }
}

}  // namespace
}  // namespace qor::battle_sprites
