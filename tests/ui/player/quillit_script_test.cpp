// Advisor scripts and voice lines: the record's form and cursor, the script file with its refusals, the
// voice-line lists of a slot-9 library, and object portraits.
#include "ui/player/quillit_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "minwin/module_cache.h"
#include "support/pe_image_builder.h"
#include "support/player_test_host.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/player/voice_lines.h"

namespace qor::player {
namespace {

using Entry = QuillitScript::Entry;

QuillitScript Script(int32_t id, int32_t enabled, std::vector<Entry> entries, int32_t cursor = 0) {
  QuillitScript script;
  script.SetId(id);
  script.SetEnabled(enabled);
  script.SetEntries(std::move(entries));
  script.SetCursor(cursor);
  return script;
}

std::vector<uint8_t> Bytes(std::initializer_list<QuillitScript*> scripts) {
  io::MemoryWriter writer(1 << 20);
  WriteInt32(writer, static_cast<int32_t>(scripts.size()));
  for (QuillitScript* script : scripts) script->Write(writer);
  return writer.TakeBytes();
}

std::vector<uint16_t> Played(QuillitScript& script) {
  std::vector<uint16_t> ids;
  while (std::optional<Entry> entry = script.NextEntry()) ids.push_back(entry->script_id);
  return ids;
}

TEST(QuillitScriptTest, ARecordIsSixteenBytesAndFourteenAnEntryAndReadsBackWhole) {
  for (size_t n : {0u, 1u, 3u}) {
    std::vector<Entry> entries;
    for (size_t i = 0; i < n; ++i) entries.push_back(Entry{static_cast<uint16_t>(100 + i), 2, -1, 0x12345678});
    QuillitScript script = Script(9, 1, entries, 1);
    io::MemoryWriter writer(1 << 20);
    script.Write(writer);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    EXPECT_EQ(bytes.size(), 16 + 14 * n);
    QuillitScript read;
    io::MemoryReader reader(bytes);
    read.Read(reader);
    EXPECT_EQ(io::IsStreamGood(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(read.GetId(), 9);
    EXPECT_EQ(read.GetEnabled(), 1);
    EXPECT_EQ(read.GetCursor(), 1);
    EXPECT_EQ(read.Entries(), entries);
  }
}

TEST(QuillitScriptTest, AStoredCursorStartsTheFirstPlaybackThereAndLaterOnesAtZero) {
  QuillitScript script = Script(1, 1, {Entry{10}, Entry{11}, Entry{12}}, 2);
  EXPECT_EQ(Played(script), std::vector<uint16_t>{12});
  EXPECT_EQ(script.GetCursor(), 0);
  EXPECT_EQ(Played(script), (std::vector<uint16_t>{10, 11, 12}));
  QuillitScript past_end = Script(2, 1, {Entry{10}}, 5);
  EXPECT_TRUE(Played(past_end).empty());
  EXPECT_EQ(Played(past_end), std::vector<uint16_t>{10});
  QuillitScript disabled = Script(3, 0, {Entry{10}}, 0);
  EXPECT_TRUE(Played(disabled).empty());
  QuillitScript empty = Script(4, 1, {}, 0);
  EXPECT_TRUE(Played(empty).empty());
}

TEST(QuillitScriptTest, ACountBeyondTheBytesLeftIsRefusedBeforeAnythingIsAllocated) {
  QuillitScript script = Script(1, 1, {Entry{10}, Entry{11}});
  io::MemoryWriter writer(1 << 20);
  script.Write(writer);
  std::vector<uint8_t> bytes = writer.TakeBytes();
  for (const uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::vector<uint8_t> damaged = bytes;
    for (int b = 0; b < 4; ++b) damaged[8 + b] = static_cast<uint8_t>(count >> (8 * b));
    QuillitScript read;
    io::MemoryReader reader(damaged);
    read.Read(reader);
    EXPECT_EQ(io::IsStreamGood(reader), 0) << count;
    EXPECT_TRUE(read.Entries().empty()) << count;
  }
}

TEST(QuillitScriptTest, TheFileStopsAtADuplicateIdKeepingTheRecordsBefore) {
  test::TempDir dir;
  QuillitScript first = Script(5, 1, {Entry{1}});
  QuillitScript second = Script(6, 1, {Entry{2}});
  QuillitScript again = Script(5, 1, {Entry{3}});
  QuillitScript after = Script(7, 1, {Entry{4}});
  const std::vector<uint8_t> bytes = Bytes({&first, &second, &again, &after});
  IdMap scripts;
  EXPECT_EQ(LoadAdvisorScriptFile(dir.Write("advisor.qsc", bytes), scripts), 0);
  EXPECT_EQ(scripts.Size(), 2u);
  ASSERT_NE(scripts.FindAs<QuillitScript>(5), nullptr);
  EXPECT_EQ(scripts.FindAs<QuillitScript>(5)->Entries(), std::vector<Entry>{Entry{1}});
  EXPECT_EQ(scripts.Find(7), nullptr);

  IdMap whole;
  EXPECT_EQ(LoadAdvisorScriptFile(dir.Write("good.qsc", Bytes({&first, &second})), whole), 1);
  EXPECT_EQ(whole.Size(), 2u);
  IdMap none;
  EXPECT_EQ(LoadAdvisorScriptFile(dir.File("missing.qsc"), none), 0);
  EXPECT_TRUE(none.Empty());
}

// A sprite and voice library in slot 9 with the voice-line lists of the cases.
class VoiceLineTest : public ::testing::Test {
 protected:
  VoiceLineTest() : cache_([this] { return dir_.path().string(); }) {
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    test::PeImageBuilder builder;
    const auto list = [&](uint16_t id, std::vector<uint8_t> bytes) {
      builder.Add(test::PeName::Id(10), test::PeName::Id(id), 0, std::move(bytes));
    };
    list(201, {1, 0, 0x34, 0x12});            // one line
    list(202, {0, 0});                        // empty
    list(203, {3, 0, 1, 0, 2, 0});            // counts more lines than it holds
    list(204, {2, 0, 7, 0, 8, 0});            // two lines
    list(205, {1});                           // no count
    dir_.Write("voices.dll", builder.Build());
    module_ = minwin::LoadLibraryA("voices.dll");
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
  }
  ~VoiceLineTest() override {
    if (module_ != nullptr) minwin::FreeLibrary(module_);
    minwin::InstallModuleCache(previous_cache_);
  }

  test::TempDir dir_;
  minwin::ModuleCache cache_;
  minwin::ModuleCache* previous_cache_ = nullptr;
  os::HMODULE module_ = nullptr;
  test::TestPlatform platform_;
  test::PlayerTestHost host_;
};

TEST_F(VoiceLineTest, APickIsZeroForAMissingEmptyOrOvercountedListAndTheOneIdOfASingleList) {
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(PickVoiceLine(201), 0x1234);
  EXPECT_EQ(PickVoiceLine(202), 0);
  EXPECT_EQ(PickVoiceLine(203), 0);
  EXPECT_EQ(PickVoiceLine(205), 0);
  EXPECT_EQ(PickVoiceLine(299), 0);
  // Without a session the draw answers 0: the first line.
  EXPECT_EQ(PickVoiceLine(204), 7);
  PlayVoiceLine(0x1234);
  EXPECT_EQ(host_.sounds, (std::vector<std::pair<int32_t, int32_t>>{{9, 0x1234}}));
}

}  // namespace
}  // namespace qor::player
