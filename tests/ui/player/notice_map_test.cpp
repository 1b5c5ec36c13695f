// The notice base's fields, expiry and saved body, the registry of kinds by type number, and the notice
// map's stream: numbering, order, refusals, the 16-bit count, and what deleting a notice hands back.
#include "ui/player/notice_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "support/test_host.h"
#include "ui/player/battle_notices.h"
#include "ui/player/character_notices.h"
#include "ui/player/mission_notices.h"
#include "ui/player/system_notices.h"

namespace qor::player {
namespace {

// Pins down the notice classes and their map from outside, mostly by comparing saved bytes. The
// little-endian helpers and Join build expected streams by hand, SavedBytes produces the real
// ones, and the cases load, resave or damage them. The fixture's hooks supply the step count that
// notices are stamped with and record each object key handed back, so a case must set the step
// before it constructs a notice. Notices are built with unique_ptr and released into the map,
// which then owns them.
std::vector<uint8_t> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}
std::vector<uint8_t> Le16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

// Parts are appended in order with no padding or separators, so a text field needs its own Le16
// length in front of its characters.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Works for a single notice and for a whole map. The bytes are copied into a vector, so the result
// outlives the local writer. The check is an EXPECT because the fatal ASSERT macros cannot be used
// in a function that returns a value.
template <class Saved>
std::vector<uint8_t> SavedBytes(const Saved& saved) {
  io::MemoryWriter writer(1u << 26);
  EXPECT_EQ(saved.Save(writer), 1);
  const auto bytes = writer.GetBytes();
  return {bytes.begin(), bytes.end()};
}

// A campaign of the case's own whose step count and released objects the case controls.
class NoticeMapTest : public ::testing::Test {
 protected:
  // Both hooks capture this and read the fixture when called, so a later assignment to step_ takes
  // effect at once without reinstalling anything.
  NoticeMapTest() {
    services_.step_count = [this] { return step_; };
    services_.ready_for_delete = [this](int32_t side, ObjectKey key) { released_.emplace_back(side, key); };
  }

  static std::unique_ptr<Notice10> Chat(const std::string& text) { return std::make_unique<Notice10>(text, 1, 1); }

  // Declared first because scope_ and services_ are both constructed from it, and members are
  // built in declaration order.
  Campaign campaign_;
  CampaignScope scope_{campaign_};
  test::TestGameServices services_{campaign_};
  int32_t step_ = 0;
  // One entry for each release, as side and key, in call order; the comparisons depend on that
  // order.
  std::vector<std::pair<int32_t, ObjectKey>> released_;
};

TEST_F(NoticeMapTest, ANoticeExpiresOnlyAfterMoreThanThreeHundredSteps) {
  step_ = 100;
  const Notice44 notice;
  EXPECT_EQ(notice.GetCreationTick(), 100);
  // Created at 100, so 400 is an age of exactly 300 and still alive, while 401 makes it 301 and
  // expired. The limit itself is not yet expiry.
  step_ = 400;
  EXPECT_FALSE(notice.IsExpired());
  step_ = 401;
  EXPECT_TRUE(notice.IsExpired());
  // The chat line, the tip, the report and the discovery never expire.
  const Notice10 chat("hello", 1, 1);
  const Notice42 tip(1, 0);
  step_ = 100000;
  EXPECT_FALSE(chat.IsExpired());
  EXPECT_FALSE(tip.IsExpired());
  EXPECT_FALSE(Notice15().IsExpired());
  EXPECT_FALSE(Notice28().IsExpired());
}

TEST_F(NoticeMapTest, ANewTextNoticeIsNewAboutNothingAndShowingItLeavesOnlyTheSeenBit) {
  Notice3 notice;
  EXPECT_EQ(notice.SubjectKey().Value(), 2u);
  EXPECT_EQ(notice.SecondKey().Value(), 0u);
  EXPECT_EQ(notice.GetFlags(), UiNotice::kNewFlag);
  EXPECT_EQ(notice.GetId(), 0);
  EXPECT_EQ(notice.GetSide(), 0);
  EXPECT_EQ(notice.IsValid(), 0);  // kinds built from a group start invalid
  EXPECT_EQ(notice.GetCategory(), 1);
  // Sets many bits but not bit 0. Had showing the notice merely added the seen bit, the result
  // would be 0xFFFF00F1; getting 1 shows that the whole word is replaced.
  notice.SetFlags(0xFFFF00F0u);
  notice.MarkSeen();
  EXPECT_EQ(notice.GetFlags(), 1u);
}

TEST_F(NoticeMapTest, TheBodyKeepsEveryFieldAtItsWidthButNotTheId) {
  // Order on the stream: ready word, side, creation tick, a 16-bit reserved word, valid flag,
  // advisor event, four 16-bit media numbers, category, flags, title, text, subject key, second
  // key. Each text is a 16-bit length and its characters, so the empty one is just two zero bytes.
  // This body is 52 bytes long.
  const std::vector<uint8_t> body = Join({Le32(0x01020304), Le32(2), Le32(0x11223344), Le16(0xBEEF), Le32(1), Le32(41),
                                          Le16(0x1001), Le16(1040), Le16(1122), Le16(7), Le32(32), Le32(0x10),
                                          Le16(2), {'H', 'i'}, Le16(0), Le32(0x90000005), Le32(0x3c000009)});
  Notice10 notice;
  io::MemoryReader reader(body);
  ASSERT_EQ(notice.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(notice.GetReadyWord(), 0x01020304);
  EXPECT_EQ(notice.GetSide(), 2);
  EXPECT_EQ(notice.GetCreationTick(), 0x11223344);
  EXPECT_EQ(notice.GetReserved(), 0xBEEF);
  EXPECT_EQ(notice.IsValid(), 1);
  EXPECT_EQ(notice.GetAdvisorEvent(), 41);
  EXPECT_EQ(notice.GetMedia().subject_picture, 0x1001);
  EXPECT_EQ(notice.GetMedia().main_picture, 1040);
  EXPECT_EQ(notice.GetMedia().sound, 1122);
  EXPECT_EQ(notice.GetMedia().voice_line, 7);
  EXPECT_EQ(notice.GetCategory(), 32);
  EXPECT_EQ(notice.GetFlags(), 0x10u);
  EXPECT_EQ(notice.Title(), "Hi");
  EXPECT_EQ(notice.Text(), "");
  EXPECT_EQ(notice.SubjectKey().Value(), 0x90000005u);
  EXPECT_EQ(notice.SecondKey().Value(), 0x3c000009u);
  // The id is changed just before saving, and the bytes must still equal the loaded body, which
  // proves that the id is not part of it.
  notice.SetId(77);
  EXPECT_EQ(SavedBytes(notice), body);
  // A short body fails the stream.
  Notice10 cut;
  // One byte less leaves three of the four bytes of the second key, so the failure comes at the
  // very last field.
  const std::vector<uint8_t> short_body(body.begin(), body.end() - 1);
  io::MemoryReader short_reader(short_body);
  EXPECT_EQ(cut.Load(short_reader), 0);
}

TEST_F(NoticeMapTest, TheRegistryFilesEveryKindAtItsTypeNumberAndLeavesFourSlotsEmpty) {
  // Runs from -1 to the slot count inclusive, so one number beyond each end of the table is probed
  // as well.
  for (int32_t type = -1; type <= kNoticeRegistrySlots; ++type) {
    const bool empty = type < 0 || type >= kNoticeRegistrySlots || type == 0 || type == 17 || type == 18 || type == 27;
    EXPECT_EQ(IsNoticeTypeFiled(type), empty ? 0 : 1) << type;
    const std::unique_ptr<UiNotice> notice = CreateNotice(type);
    ASSERT_EQ(notice == nullptr, empty) << type;
    if (notice == nullptr) continue;
    EXPECT_EQ(notice->NoticeType(), type);
    EXPECT_EQ(notice->GetSide(), 0);
    EXPECT_EQ(notice->GetCategory(), notice->DefaultFlags()) << type;
    EXPECT_NE(notice->CreateInstance(), nullptr);
  }
  // Two classes share number 26; the registry builds Notice26a for it, which decides what a saved
  // Notice26b comes back as.
  EXPECT_NE(dynamic_cast<Notice26a*>(CreateNotice(26).get()), nullptr);
}

TEST_F(NoticeMapTest, AMapSavesInIdOrderAndLoadsNumberedFromOne) {
  NoticeMap map;
  auto seven = std::make_unique<Notice44>();
  auto three = Chat("three");
  auto twelve = std::make_unique<Notice42>(2, 0x40);
  // Ids are set out of insertion order, 7, 3, 12, so that sorting by id can be told apart from
  // keeping insertion order.
  seven->SetId(7);
  three->SetId(3);
  twelve->SetId(12);
  ASSERT_EQ(map.Insert(seven.release()), 7u);
  ASSERT_EQ(map.Insert(three.release()), 3u);
  ASSERT_EQ(map.Insert(twelve.release()), 12u);
  const std::vector<uint8_t> bytes = SavedBytes(map);
  ASSERT_GE(bytes.size(), 6u);
  // The stream opens with the 16-bit count, 3, then the type number of the lowest id: the chat
  // line with id 3, type 10.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), Join({Le16(3), Le32(10)}));
  NoticeMap loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  EXPECT_EQ(reader.AtEnd(), 1);
  ASSERT_EQ(loaded.Size(), 3u);
  EXPECT_EQ(loaded.FindNotice(1)->NoticeType(), 10);
  EXPECT_EQ(loaded.FindNotice(1)->Text(), "three");
  EXPECT_EQ(loaded.FindNotice(2)->NoticeType(), 44);
  EXPECT_EQ(loaded.FindNotice(3)->NoticeType(), 42);
  EXPECT_EQ(loaded.FindNotice(3)->GetSide(), 2);
  // Ids 3, 7 and 12 became 1, 2 and 3, so the next is 4. Since ids are not saved, the renumbered
  // map still writes identical bytes.
  EXPECT_EQ(loaded.GetNextFreeId(), 4u);
  EXPECT_EQ(SavedBytes(loaded), bytes);
}

TEST_F(NoticeMapTest, AnEmptyMapIsTwoZeroBytes) {
  NoticeMap map;
  EXPECT_EQ(SavedBytes(map), (std::vector<uint8_t>{0, 0}));
  NoticeMap loaded;
  const std::vector<uint8_t> empty = {0, 0};
  io::MemoryReader reader(empty);
  EXPECT_EQ(loaded.Load(reader), 1);
  EXPECT_TRUE(loaded.Empty());
}

TEST_F(NoticeMapTest, AnEntryWithoutAKindFailsAtOnceAndLeavesTheMapEmpty) {
  // Covers empty slots, a number past the table and one that is -1 when read as signed.
  for (uint32_t type : {17u, 0u, 27u, 46u, 0xFFFFFFFFu}) {
    // The 64 zero bytes are more than an empty base body needs, so the refusal is due to the type
    // and not to a short stream.
    const std::vector<uint8_t> bytes = Join({Le16(1), Le32(type), std::vector<uint8_t>(64, 0)});
    NoticeMap map;
    io::MemoryReader reader(bytes);
    EXPECT_EQ(map.Load(reader), 0) << type;
    EXPECT_FALSE(io::IsStreamGood(reader)) << type;
    EXPECT_TRUE(map.Empty()) << type;
  }
}

TEST_F(NoticeMapTest, ACharacterNoticeOfTheDamageKindComesBackAsTheBountyKindWithItsFields) {
  NoticeMap map;
  auto injured = std::make_unique<Notice26b>();
  injured->TitleText() = "title";
  injured->BodyText() = "text";
  injured->SetSubjectKey(ObjectKey(0x30000240));
  injured->SetAdvisorEvent(23);
  injured->SetMainPicture(1050);
  injured->SetValid(1);
  const Notice26b& original = *injured;
  const std::vector<uint8_t> body = SavedBytes(original);
  ASSERT_NE(map.Insert(injured.release()), 0u);
  NoticeMap loaded;
  const std::vector<uint8_t> bytes = SavedBytes(map);
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  const auto* bounty = dynamic_cast<const Notice26a*>(loaded.FindNotice(1));
  ASSERT_NE(bounty, nullptr);
  // Equal bytes mean the two classes share one body layout; a field added to only one of them
  // would break loading type 26.
  EXPECT_EQ(SavedBytes(*bounty), body);
  EXPECT_EQ(bounty->Title(), "title");
  EXPECT_EQ(bounty->SubjectKey().Value(), 0x30000240u);
}

TEST_F(NoticeMapTest, AFailedBodyIsDeletedAndTheNoticesBeforeItStay) {
  NoticeMap map;
  map.Insert(Chat("first").release());
  map.Insert(Chat("second").release());
  std::vector<uint8_t> bytes = SavedBytes(map);
  // Cuts into the last key of the second notice. The count still says 2, but only the first body
  // is complete.
  bytes.resize(bytes.size() - 3);
  NoticeMap loaded;
  io::MemoryReader reader(bytes);
  EXPECT_EQ(loaded.Load(reader), 0);
  EXPECT_FALSE(io::IsStreamGood(reader));
  ASSERT_EQ(loaded.Size(), 1u);
  EXPECT_EQ(loaded.FindNotice(1)->Text(), "first");
}

TEST_F(NoticeMapTest, AMissionOutcomeWhoseTypeWordIsNotItsKindsFailsToLoad) {
  const Notice22 outcome;
  std::vector<uint8_t> body = SavedBytes(outcome);
  // The tail: first flag, type word, mission type, subject word, mission key, leader key, offer word.
  ASSERT_GE(body.size(), 28u);
  // The tail is seven 32-bit words, 28 bytes; skipping the first flag puts the type word 24 bytes
  // from the end.
  const size_t type_word = body.size() - 24;
  EXPECT_EQ(std::vector<uint8_t>(body.begin() + type_word, body.begin() + type_word + 4), Le32(22));
  {
    // The untouched body loads first, so the later failure can only come from the single changed
    // byte.
    Notice22 loaded;
    io::MemoryReader reader(body);
    EXPECT_EQ(loaded.Load(reader), 1);
  }
  // Little-endian puts the low byte first, so this one byte turns 22 into 23.
  body[type_word] = 23;
  Notice22 loaded;
  io::MemoryReader reader(body);
  EXPECT_EQ(loaded.Load(reader), 0);
  // In a map the notice is refused and deleted.
  const std::vector<uint8_t> map_bytes = Join({Le16(1), Le32(22), body});
  NoticeMap map;
  io::MemoryReader map_reader(map_bytes);
  EXPECT_EQ(map.Load(map_reader), 0);
  EXPECT_TRUE(map.Empty());
}

TEST_F(NoticeMapTest, AMapBeyondTheSixteenBitCountFailsItsSaveInsteadOfWrappingTheCount) {
  NoticeMap map;
  // Each notice arrives with id 0 and the map must give it a nonzero one.
  for (uint32_t i = 0; i < NoticeMap::kMaxSavedNotices; ++i) ASSERT_NE(map.Insert(new Notice44()), 0u);
  {
    io::MemoryWriter writer(1u << 28);
    EXPECT_EQ(map.Save(writer), 1);
    const auto bytes = writer.GetBytes();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
  }
  // The map itself accepts one more than the count can express, 65536 notices; only saving
  // refuses. A wrapped count would have been written as 0.
  ASSERT_NE(map.Insert(new Notice44()), 0u);
  io::MemoryWriter writer(1u << 28);
  EXPECT_EQ(map.Save(writer), 0);
  EXPECT_FALSE(io::IsStreamGood(writer));
  // The refusal comes before the first byte, so no partial map reaches the stream.
  EXPECT_TRUE(writer.GetBytes().empty());
}

TEST_F(NoticeMapTest, ANoticeDeletedInPlayHandsBackItsLossesAndAClearedMapHandsBackNothing) {
  const auto report = [] {
    auto notice = std::make_unique<Notice15>();
    // Lost outside any system (no view, a fleet as the place), then at a system.
    notice->OnKeyNotif(0x302, ObjectKey::Make(0x14, 9), ObjectKey::Make(0x08, 1));
    notice->OnKeyNotif(0x302, ObjectKey::Make(0x10, 5), ObjectKey::Make(0x90, 3));
    return notice;
  };
  NoticeMap map;
  const uint32_t id = map.Insert(report().release());
  map.Insert(report().release());
  // An id that is not in the map returns 0 and releases nothing, as the exact list below confirms.
  EXPECT_EQ(map.DeleteInPlay(99), 0);
  EXPECT_EQ(map.DeleteInPlay(id), 1);
  // Both losses come back under side 0, the notice's own side, in the order they were reported.
  // The second report is still in the map and contributes nothing yet.
  EXPECT_EQ(released_, (std::vector<std::pair<int32_t, ObjectKey>>{{0, ObjectKey::Make(0x14, 9)},
                                                                  {0, ObjectKey::Make(0x10, 5)}}));
  // Emptied so that the final check sees only what Clear and the destruction of a filled map would
  // add.
  released_.clear();
  map.Clear();
  { NoticeMap dropped; dropped.Insert(report().release()); }
  EXPECT_TRUE(released_.empty());
  // A destroyed object a kind does not take is released at once, in play, by the base.
  Notice7 blockade;
  blockade.OnKeyNotif(0x302, ObjectKey::Make(0x1c, 4), ObjectKey::Make(0x90, 3));
  Notice4 control;
  control.OnKeyNotif(0x302, ObjectKey::Make(0x1c, 5), ObjectKey::Make(0x90, 3));
  // Key 5 is absent because Notice4 takes the object and keeps it while the notice lives; only the
  // one Notice7 did not take is released.
  EXPECT_EQ(released_, (std::vector<std::pair<int32_t, ObjectKey>>{{0, ObjectKey::Make(0x1c, 4)}}));
}

}  // namespace
}  // namespace qor::player
