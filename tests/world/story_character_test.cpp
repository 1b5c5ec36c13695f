// Tests of the story characters: their story flags and the story flag word in the saved form, Tarvo's
// readiness for the final battle and his name after the training, the gains of a withstood encounter,
// and the bounty hunters' hold on Doskel.
#include "world/story_character.h"

#include <gtest/gtest.h>

#include "core/objects/object_factory.h"
#include "core/objects/typed_lookup.h"
#include "core/base/save_stream.h"
#include "core/tables/rule_param_ids.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;

TEST(StoryCharacterTest, StoryCharactersHaveTheirFixedKeys) {
  SyntheticCharacters cast;
  GameObj* place = cast.AddPlace(1);
  // The casts to concrete types rest on the record passed beside them, so type and record must be
  // changed together.
  auto* tarvo = cast.Add<Tarvo>(cast::kTarvo, 1, place);
  auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, place);
  auto* doskel = cast.Add<Doskel>(cast::kDoskel, 1, place);
  ASSERT_TRUE(tarvo && imsa && doskel);
  EXPECT_EQ(tarvo->GetKey(), kTarvoKey);
  EXPECT_EQ(imsa->GetKey(), kImsaKey);
  EXPECT_EQ(doskel->GetKey(), kDoskelKey);
  // The finders take no argument, so each must come back with the very object added above, not
  // merely one with an equal key.
  EXPECT_EQ(FindTarvo(), tarvo);
  EXPECT_EQ(FindImsa(), imsa);
  EXPECT_EQ(FindDoskel(), doskel);
  EXPECT_EQ(tarvo->GetRoleRank(), 3);
  EXPECT_EQ(tarvo->IsMinorRole(), 0);
}

TEST(StoryCharacterTest, KnowsHeritageIsAFlagPropertyOfTheStoryWord) {
  SyntheticCharacters cast;
  cast.world().FinishSetup();
  GameObj* place = cast.AddPlace(1);
  auto* tarvo = cast.Add<Tarvo>(cast::kTarvo, 1, place);
  auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, place);
  ASSERT_TRUE(tarvo && imsa);
  // Adding the characters may post notifications of its own. Clearing them here lets the later
  // check demand exactly one code.
  cast.ClearNotifications();

  // View 1 is side 1's copy of the master. The setter refuses to work on the view and returns 0;
  // the flag reaches it only when the master is changed.
  auto* tarvo_view = static_cast<Tarvo*>(tarvo->GetView(1));
  EXPECT_EQ(tarvo_view->SetKnowsHeritage(1, kCtx), 0);  // master only
  ASSERT_EQ(tarvo->SetKnowsHeritage(1, kCtx), 1);
  EXPECT_EQ(tarvo->GetKnowsHeritage(), 1);
  EXPECT_NE(tarvo->GetHeroFlags() & HeroFlags::KnowsHeritage, 0u);
  EXPECT_EQ(tarvo_view->GetKnowsHeritage(), 1);
  // Tarvo's handler posts the flag notification 0x211; Imsa's only traces.
  EXPECT_EQ(cast.NotifCodes(1), std::vector<int32_t>{0x211});
  // Without this second clearing, Tarvo's 0x211 would still be in the list and the check that Imsa
  // posts nothing would fail.
  cast.ClearNotifications();
  ASSERT_EQ(imsa->SetKnowsHeritage(1, kCtx), 1);
  EXPECT_EQ(static_cast<Imsa*>(imsa->GetView(1))->GetKnowsHeritage(), 1);
  EXPECT_TRUE(cast.Notifications().empty());
}

TEST(StoryCharacterTest, TarvoNeedsTheMysticPower) {
  SyntheticCharacters cast;
  GameObj* place = cast.AddPlace(1);
  auto* tarvo = cast.Add<Tarvo>(cast::kTarvo, 1, place);
  auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, place);
  ASSERT_TRUE(tarvo && imsa);
  EXPECT_EQ(tarvo->Validate(), 1);
  // Both characters lose their experience, so the different results of Validate come from their
  // types: Tarvo becomes invalid at 0 while Imsa stays valid.
  ASSERT_EQ(tarvo->SetVyreExperience(0, kCtx), 1);
  ASSERT_EQ(imsa->SetVyreExperience(0, kCtx), 1);
  EXPECT_EQ(tarvo->Validate(), 0);
  EXPECT_EQ(imsa->Validate(), 1);
}

TEST(StoryCharacterTest, TheStoryWordIsSavedAndChecksummed) {
  // The bytes and checksum are declared outside the blocks because they must outlive the first
  // cast, which is gone before the second one is built.
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    SyntheticCharacters cast;
    auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, cast.AddPlace(1));
    ASSERT_NE(imsa, nullptr);
    // This checksum is taken before the flag is set. If the story word were left out of the sum,
    // the two values would be equal and the next check would fail.
    const uint32_t unknowing = ChecksumOf(*imsa);
    ASSERT_EQ(imsa->SetKnowsHeritage(1, kCtx), 1);
    EXPECT_NE(ChecksumOf(*imsa), unknowing);
    bytes = SavedForm(*imsa);
    crc = ChecksumOf(*imsa);
  }
  {
    SyntheticCharacters cast;
    // The copy comes straight from the factory and is never given the flag by a setter, so a value
    // of 1 after Read can only have come from the saved bytes.
    std::unique_ptr<GameObj> copy = CreateGameObj(type_code::kImsa);
    io::MemoryReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(copy->Read(reader), 1);
    EXPECT_EQ(static_cast<Imsa&>(*copy).GetKnowsHeritage(), 1);
    EXPECT_EQ(ChecksumOf(*copy), crc);
  }
  // Without the story word the read fails.
  SyntheticCharacters cast;
  std::unique_ptr<GameObj> short_copy = CreateGameObj(type_code::kImsa);
  // The story word is the last thing written, so cutting four bytes removes just that word.
  // Anything saved after it would make this cut hit something else.
  io::MemoryReader short_reader(bytes.data(), bytes.size() - 4);
  EXPECT_EQ(short_copy->Read(short_reader), 0);
}

// The parameters the story characters read, distinct from everything else the cast's rules hold.
constexpr int32_t kReadyVyre = 40;
// The two gains differ so that a mix-up shows: from 20, Tarvo must reach 27 and Imsa 25.
constexpr int32_t kTarvoGain = 7;
constexpr int32_t kImsaGain = 5;

class StoryCharacterRulesTest : public ::testing::Test {
 protected:
  // The rules are loaded first, then setup is finished, and only then are the characters added. A
  // failed assertion here stops the test body from running, so the tests may use the pointers
  // without checking them again.
  void SetUp() override {
    ASSERT_EQ(cast_.LoadRules(CharacterRules()
                                  .SetGeneral(::qor::param::kFinalBattleReadyVyre, kReadyVyre)
                                  .SetGeneral(::qor::param::kTarvoWithstoodExperience, kTarvoGain)
                                  .SetGeneral(::qor::param::kImsaWithstoodExperience, kImsaGain)),
              1);
    cast_.world().FinishSetup();
    place_ = cast_.AddPlace(1);
    tarvo_ = cast_.Add<Tarvo>(cast::kTarvo, 1, place_);
    imsa_ = cast_.Add<Imsa>(cast::kImsa, 1, place_);
    doskel_ = cast_.Add<Doskel>(cast::kDoskel, 1, place_);
    ASSERT_TRUE(tarvo_ && imsa_ && doskel_);
  }

  // Vyre follows VyreExperience (no training yet).
  void SetVyre(Character* character, int32_t vyre) {
    // With training at 0, Vyre equals the experience, so the tests can choose the rating directly.
    // A failed assertion leaves only this helper, not the calling test, which then goes on with
    // the old rating.
    ASSERT_EQ(character->SetVyreTraining(0, kCtx), 1);
    ASSERT_EQ(character->SetVyreExperience(vyre, kCtx), 1);
    ASSERT_EQ(character->GetVyre(), vyre);
  }

  SyntheticCharacters cast_;
  GameObj* place_ = nullptr;
  Tarvo* tarvo_ = nullptr;
  Imsa* imsa_ = nullptr;
  Doskel* doskel_ = nullptr;
};

TEST_F(StoryCharacterRulesTest, TarvoIsReadyForTheFinalBattleFromTheRatingOnceHeKnowsHisHeritage) {
  // With the threshold at 40, the rows try 90 without the heritage, then 39, 40 and 41 with it.
  // The threshold itself counts as ready, and no rating makes up for the missing heritage.
  const struct {
    int32_t knows;
    int32_t vyre;
    int32_t ready;
  } cases[] = {{0, kReadyVyre + 50, 0}, {1, kReadyVyre - 1, 0}, {1, kReadyVyre, 1}, {1, kReadyVyre + 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "knows " << c.knows << ", Vyre " << c.vyre);
    // All rows use the same Tarvo, so both inputs are set in each pass. Here the heritage is set
    // before the rating; the steps after the loop take the other order, since either change must
    // update readiness.
    ASSERT_EQ(tarvo_->SetKnowsHeritage(c.knows, kCtx), 1);
    SetVyre(tarvo_, c.vyre);
    EXPECT_EQ(tarvo_->GetFinalBattleReady(), c.ready);
    EXPECT_EQ(static_cast<Tarvo*>(tarvo_->GetView(1))->GetFinalBattleReady(), c.ready);
  }
  // Learning his heritage at a rating high enough makes him ready at once; his Vyre falling does not wait.
  ASSERT_EQ(tarvo_->SetKnowsHeritage(0, kCtx), 1);
  SetVyre(tarvo_, kReadyVyre);
  EXPECT_EQ(tarvo_->GetFinalBattleReady(), 0);
  ASSERT_EQ(tarvo_->SetKnowsHeritage(1, kCtx), 1);
  EXPECT_EQ(tarvo_->GetFinalBattleReady(), 1);
  SetVyre(tarvo_, kReadyVyre - 1);
  EXPECT_EQ(tarvo_->GetFinalBattleReady(), 0);
}

TEST_F(StoryCharacterRulesTest, AfterTheZelvothTrainingTarvoIsNamedByItsText) {
  // The record's name is kept for the end of the test, where clearing the flag must bring it back:
  // the trained name replaces it only while the flag is set.
  const int32_t record_name = tarvo_->GetNameTextId();
  EXPECT_NE(record_name, Tarvo::kTrainedNameTextId);
  cast_.ClearNotifications();
  ASSERT_EQ(tarvo_->SetZelvothCompleted(1, kCtx), 1);
  // The literal pins the text id itself; a comparison with kTrainedNameTextId would still pass if
  // that constant were changed.
  EXPECT_EQ(tarvo_->GetNameTextId(), 2128);
  EXPECT_EQ(cast_.NotifCodes(1), std::vector<int32_t>{0x210});
  ASSERT_EQ(tarvo_->SetZelvothCompleted(0, kCtx), 1);
  EXPECT_EQ(tarvo_->GetNameTextId(), record_name);
}

TEST_F(StoryCharacterRulesTest, AWithstoodEncounterTeachesTarvoAlwaysAndImsaOnlyWhenAware) {
  SetVyre(tarvo_, 20);
  ASSERT_EQ(tarvo_->OnDefeated(kCtx), 1);
  EXPECT_EQ(tarvo_->GetVyreExperience(), 20 + kTarvoGain);

  // Unaware, Imsa stays at 20; aware, he reaches 20 + 5 = 25. The rating is set back to 20 in each
  // pass so that a gain cannot carry over.
  for (int32_t aware : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "aware " << aware);
    ASSERT_EQ(imsa_->SetVyreAware(aware, kCtx), 1);
    SetVyre(imsa_, 20);
    ASSERT_EQ(imsa_->OnDefeated(kCtx), 1);
    EXPECT_EQ(imsa_->GetVyreExperience(), aware ? 20 + kImsaGain : 20);
  }
}

TEST_F(StoryCharacterRulesTest, ReleasingDoskelEndsTheHuntersHoldAndCapturingHimDoesNotStartIt) {
  ASSERT_EQ(doskel_->Capture(ObjectKey::Null(), kCtx), 1);
  ASSERT_EQ(doskel_->GetCaptured(), 1);
  EXPECT_EQ(doskel_->GetCapturedByBountyHunters(), 0);
  // Capture set only the captured flag, so the hunters' hold is set by hand here. Release then has
  // to clear both.
  ASSERT_EQ(doskel_->SetCapturedByBountyHunters(1, kCtx), 1);
  ASSERT_EQ(doskel_->Release(kCtx), 1);
  EXPECT_EQ(doskel_->GetCaptured(), 0);
  EXPECT_EQ(doskel_->GetCapturedByBountyHunters(), 0);
}

TEST_F(StoryCharacterRulesTest, BothSidesLearnOfTheBountyAttackWhateverTheySeeOfDoskel) {
  cast_.ClearNotifications();
  ASSERT_EQ(doskel_->SetBountyAttack(1, kCtx), 1);
  // Doskel was added for side 1, yet view 2 must show the attack and receive its own 0x212 as
  // well.
  for (int32_t view_index : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "view " << view_index);
    EXPECT_EQ(static_cast<Doskel*>(doskel_->GetView(view_index))->GetBountyAttack(), 1);
    EXPECT_EQ(cast_.NotifCodes(view_index), std::vector<int32_t>{0x212});
  }
}

}  // namespace
}  // namespace qor::test
