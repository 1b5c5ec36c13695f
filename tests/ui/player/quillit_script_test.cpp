// Advisor scripts and voice lines: the record's form and cursor, the script file with its refusals, the
// voice-line lists of a slot-9 library, and object portraits.
#include "ui/player/quillit_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "install/pe_image_builder.h"
#include "minwin/module_cache.h"
#include "sim/order_base.h"
#include "support/player_test_host.h"
#include "support/player_test_parts.h"
#include "support/rank_classes.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "ui/player/human_player.h"
#include "ui/player/voice_lines.h"

namespace qor::player {
namespace {

using EntryQuillitScript = QuillitScript::Entry;

// Nothing here checks the cursor against the entries, so a test can build a script whose cursor
// lies past the end.
QuillitScript Script(int32_t id, int32_t enabled, std::vector<EntryQuillitScript> entries, int32_t cursor = 0) {
  QuillitScript script;
  script.SetId(id);
  script.SetEnabled(enabled);
  script.SetEntries(std::move(entries));
  script.SetCursor(cursor);
  return script;
}

// Builds the contents of a script file: a 32-bit count, then the records one after another with
// nothing between them. The scripts come as pointers because Write is called on the originals.
std::vector<uint8_t> Bytes(std::initializer_list<QuillitScript*> scripts) {
  io::MemoryWriter writer(1 << 20);
  WriteInt32(writer, static_cast<int32_t>(scripts.size()));
  for (QuillitScript* script : scripts) script->Write(writer);
  return writer.TakeBytes();
}

// Runs one playback to its end by calling NextEntry until it answers no entry. The loop relies on
// that empty answer, which also leaves the cursor ready for the next playback, so calling this
// twice plays two rounds.
std::vector<uint16_t> Played(QuillitScript& script) {
  std::vector<uint16_t> ids;
  while (std::optional<EntryQuillitScript> entry = script.NextEntry()) ids.push_back(entry->script_id);
  return ids;
}

// Three entries give 16 + 14 × 3 = 58 bytes. The cursor of 1 lies past the end when there are no
// entries and at the end when there is one, yet it must come back unchanged: reading does not
// clamp it.
TEST(QuillitScriptTest, ARecordIsSixteenBytesAndFourteenAnEntryAndReadsBackWhole) {
  for (size_t n : {0u, 1u, 3u}) {
    std::vector<EntryQuillitScript> entries;
    for (size_t i = 0; i < n; ++i) entries.push_back(EntryQuillitScript{static_cast<uint16_t>(100 + i), 2, -1, 0x12345678});
    QuillitScript script = Script(9, 1, entries, 1);
    io::MemoryWriter writer(1 << 20);
    script.Write(writer);
    const std::vector<uint8_t> bytes = writer.TakeBytes();
    EXPECT_EQ(bytes.size(), 16 + 14 * n);
    QuillitScript read;
    io::MemoryReader reader(bytes);
    read.Read(reader);
    // A good stream shows that Read did not run short, and AtEnd shows that it left no bytes over;
    // together they tie the reader to the exact length the writer produced.
    EXPECT_EQ(io::IsStreamGood(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(read.GetId(), 9);
    EXPECT_EQ(read.GetEnabled(), 1);
    EXPECT_EQ(read.GetCursor(), 1);
    EXPECT_EQ(read.Entries(), entries);
  }
}

TEST(QuillitScriptTest, AStoredCursorStartsTheFirstPlaybackThereAndLaterOnesAtZero) {
  QuillitScript script = Script(1, 1, {EntryQuillitScript{10}, EntryQuillitScript{11}, EntryQuillitScript{12}}, 2);
  // With cursor 2 of three entries the first round holds just the entry 12. Reaching the end puts
  // the cursor back to 0, so the second round has all three.
  EXPECT_EQ(Played(script), std::vector<uint16_t>{12});
  EXPECT_EQ(script.GetCursor(), 0);
  EXPECT_EQ(Played(script), (std::vector<uint16_t>{10, 11, 12}));
  // Cursor 5 with one entry yields nothing, but that empty round still resets the cursor, and the
  // next round plays entry 10.
  QuillitScript past_end = Script(2, 1, {EntryQuillitScript{10}}, 5);
  EXPECT_TRUE(Played(past_end).empty());
  EXPECT_EQ(Played(past_end), std::vector<uint16_t>{10});
  QuillitScript disabled = Script(3, 0, {EntryQuillitScript{10}}, 0);
  EXPECT_TRUE(Played(disabled).empty());
  QuillitScript empty = Script(4, 1, {}, 0);
  EXPECT_TRUE(Played(empty).empty());
}

TEST(QuillitScriptTest, ACountBeyondTheBytesLeftIsRefusedBeforeAnythingIsAllocated) {
  QuillitScript script = Script(1, 1, {EntryQuillitScript{10}, EntryQuillitScript{11}});
  io::MemoryWriter writer(1 << 20);
  script.Write(writer);
  std::vector<uint8_t> bytes = writer.TakeBytes();
  // The two entries occupy 28 bytes, so a count of 3, needing 42, is already too many. The two
  // large counts would overflow a 32-bit size when multiplied by 14, and the last is -1 as a
  // signed number.
  for (const uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::vector<uint8_t> damaged = bytes;
    // The entry count is the little-endian 32-bit word at byte 8 of the record.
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
  QuillitScript first = Script(5, 1, {EntryQuillitScript{1}});
  QuillitScript second = Script(6, 1, {EntryQuillitScript{2}});
  QuillitScript again = Script(5, 1, {EntryQuillitScript{3}});
  QuillitScript after = Script(7, 1, {EntryQuillitScript{4}});
  // The repeated id 5 stands third of four, so one good record follows it and shows whether
  // reading goes on after the failure.
  const std::vector<uint8_t> bytes = Bytes({&first, &second, &again, &after});
  IdMap scripts;
  EXPECT_EQ(LoadAdvisorScriptFile(dir.Write("advisor.qsc", bytes), scripts), 0);
  EXPECT_EQ(scripts.Size(), 2u);
  ASSERT_NE(scripts.FindAs<QuillitScript>(5), nullptr);
  // The entry is still 1 and not 3: the duplicate does not replace the record that came first.
  EXPECT_EQ(scripts.FindAs<QuillitScript>(5)->Entries(), std::vector<EntryQuillitScript>{EntryQuillitScript{1}});
  EXPECT_EQ(scripts.Find(7), nullptr);

  IdMap whole;
  EXPECT_EQ(LoadAdvisorScriptFile(dir.Write("good.qsc", Bytes({&first, &second})), whole), 1);
  EXPECT_EQ(whole.Size(), 2u);
  IdMap none;
  // A file that cannot be found answers 0, the same as a damaged one, and leaves the map empty.
  EXPECT_EQ(LoadAdvisorScriptFile(dir.File("missing.qsc"), none), 0);
  EXPECT_TRUE(none.Empty());
}

// A sprite and voice library in slot 9 with the voice-line lists of the cases.
class VoiceLineTest : public ::testing::Test {
 protected:
  VoiceLineTest() : cache_([this] { return dir_.path().string(); }) {
    // The previous cache is kept so that the destructor can put it back; the installed cache is
    // shared by code outside this fixture.
    previous_cache_ = minwin::InstallModuleCache(&cache_);
    install::PeImageBuilder builder;
    // Adds one voice-line list as a resource of type 10 (RCDATA). Its bytes are little-endian
    // 16-bit words, the count first and then the line ids: 1, 0, 0x34, 0x12 is one line with id
    // 0x1234.
    const auto list = [&](uint16_t id, std::vector<uint8_t> bytes) {
      builder.Add(install::PeName::Id(10), install::PeName::Id(id), 0, std::move(bytes));
    };
    list(201, {1, 0, 0x34, 0x12});            // one line (also the hero's ordinary lines)
    list(202, {0, 0});                        // empty
    list(203, {3, 0, 1, 0, 2, 0});            // counts more lines than it holds
    list(204, {2, 0, 7, 0, 8, 0});            // two lines
    list(205, {1});                           // no count
    list(305, {0, 0});                        // his lines before the training: none picked
    list(221, {1, 0, 21, 2});                 // instance 577's move and mission lines
    list(225, {1, 0, 25, 2});                 // its follow-up lines
    list(251, {1, 0, 51, 2});                 // instance 641's
    dir_.Write("voices.dll", builder.Build());
    module_ = minwin::LoadLibraryA("voices.dll");
    // Slot 9 is the one slot that resolves, so a lookup in another slot finds no module.
    platform_.find_resource_module = [this](int32_t slot) { return slot == 9 ? module_ : nullptr; };
  }
  ~VoiceLineTest() override {
    // The library was loaded while this fixture's cache was installed, so it is released before
    // the previous cache returns.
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

// Each case builds an order over its objects and compares the sounds heard. The table comes from
// the instance number, but the key's type must fit too: 577 under type 0x38 stays silent. Two
// characters are silent even when both have tables.
TEST_F(VoiceLineTest, AnOrderOfOneCharacterPlaysTheLineOfItsInstancesTable) {
  test::RegisterClassesUpToMissions();
  test::TestPlayerParts parts;
  HumanPlayer player(1, parts);
  struct Case {
    const char* name;
    int32_t type;
    std::vector<ObjectKey> objects;
    std::vector<std::pair<int32_t, int32_t>> played;
  };
  const ObjectKey instance577 = ObjectKey::Make(0x30, 577);
  const std::vector<Case> cases = {
      {"move of 577", 0x201, {instance577}, {{9, 0x0215}}},
      {"mission of 577", 0x240, {instance577}, {{9, 0x0215}}},
      {"move of 641 (type 0x37)", 0x201, {ObjectKey::Make(0x37, 641)}, {{9, 0x0233}}},
      {"two characters", 0x201, {instance577, ObjectKey::Make(0x30, 641)}, {}},
      {"not a character type", 0x201, {ObjectKey::Make(0x38, 577)}, {}},
      {"an instance without a table", 0x201, {ObjectKey::Make(0x30, 580)}, {}},
      {"an instance whose list is missing", 0x201, {ObjectKey::Make(0x30, 579)}, {}},
      {"another order", 0x200, {instance577}, {}},
  };
  for (const Case& c : cases) {
    // The set holds keys with a value; the value is 0 here because the cases differ by key alone.
    ObjectKeyValueSet objects;
    for (const ObjectKey key : c.objects) objects.InsertValue(key, 0);
    std::unique_ptr<OrderBase> order = player.MakeOrder(c.type, objects, ObjectKey());
    ASSERT_NE(order, nullptr) << c.name;
    // Sounds pile up in the host across cases, so they are cleared just before the call under
    // test.
    host_.sounds.clear();
    player.VoiceOrderComment(*order);
    EXPECT_EQ(host_.sounds, c.played) << c.name;
  }
}

// The choice of table needs no library and no player, so this runs without the fixture. In the
// rows a follow-up order (0x250) takes the instance's move table plus 4, as 241 becomes 245 and
// 221 becomes 225.
TEST(OrderVoiceTableTest, TheHerosTableDependsOnHisTrainingAndWhereHeIs) {
  using Hero = HumanPlayer::HeroState;
  // The top byte is the key's type and the rest its instance, 0xF9. The second case changes the
  // top byte to 0x95 and must still match.
  const ObjectKey zelvoth_system(0x900000F9);
  struct Case {
    const char* name;
    int32_t type;
    uint32_t instance;
    Hero hero;
    int32_t table;
  };
  const std::vector<Case> cases = {
      {"untrained at the training system", 0x201, 578, Hero{true, false, zelvoth_system}, 305},
      {"the same system in another type of the range", 0x240, 578, Hero{true, false, ObjectKey(0x950000F9)}, 305},
      {"trained", 0x201, 578, Hero{true, true, zelvoth_system}, 201},
      {"elsewhere", 0x201, 578, Hero{true, false, ObjectKey::Make(0x90, 0xFA)}, 201},
      {"without the hero's view", 0x201, 578, Hero{}, 0},
      {"a follow-up", 0x250, 578, Hero{}, 205},
      {"576", 0x201, 576, Hero{}, 241}, {"576 follow-up", 0x250, 576, Hero{}, 245},
      {"577 follow-up", 0x250, 577, Hero{}, 225}, {"579", 0x240, 579, Hero{}, 231},
      {"579 follow-up", 0x250, 579, Hero{}, 235}, {"640", 0x201, 640, Hero{}, 261},
      {"640 follow-up", 0x250, 640, Hero{}, 265}, {"641 follow-up", 0x250, 641, Hero{}, 255},
      {"another order", 0x202, 577, Hero{}, 0}, {"another instance", 0x201, 642, Hero{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HumanPlayer::OrderVoiceTable(c.type, c.instance, c.hero), c.table) << c.name;
}

TEST_F(VoiceLineTest, AHeroLineOfZeroFallsBackToHisOrdinaryTable) {
  // List 305 exists but is empty, so its pick is 0 and the hero's ordinary list 201 supplies
  // 0x1234. Table 231 is missing as well, yet it gets no such fallback and stays 0.
  EXPECT_EQ(HumanPlayer::PickOrderVoiceLine(305), 0x1234);
  EXPECT_EQ(HumanPlayer::PickOrderVoiceLine(221), 0x0215);
  EXPECT_EQ(HumanPlayer::PickOrderVoiceLine(231), 0);
  EXPECT_EQ(HumanPlayer::PickOrderVoiceLine(0), 0);
}

}  // namespace
}  // namespace qor::player
