// Tests of the story characters: the KnowsHeritage flags and the story flag word in the saved form.
#include "world/story_character.h"

#include <gtest/gtest.h>

#include "core/objects/object_factory.h"
#include "core/objects/typed_lookup.h"
#include "core/base/save_stream.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;

TEST(StoryCharacterTest, StoryCharactersHaveTheirFixedKeys) {
  SyntheticCharacters cast;
  GameObj* place = cast.AddPlace(1);
  auto* tarvo = cast.Add<Tarvo>(cast::kTarvo, 1, place);
  auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, place);
  auto* doskel = cast.Add<Doskel>(cast::kDoskel, 1, place);
  ASSERT_TRUE(tarvo && imsa && doskel);
  EXPECT_EQ(tarvo->GetKey(), kTarvoKey);
  EXPECT_EQ(imsa->GetKey(), kImsaKey);
  EXPECT_EQ(doskel->GetKey(), kDoskelKey);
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
  cast.ClearNotifications();

  auto* tarvo_view = static_cast<Tarvo*>(tarvo->GetView(1));
  EXPECT_EQ(tarvo_view->SetKnowsHeritage(1, kCtx), 0);  // master only
  ASSERT_EQ(tarvo->SetKnowsHeritage(1, kCtx), 1);
  EXPECT_EQ(tarvo->GetKnowsHeritage(), 1);
  EXPECT_EQ(tarvo->GetHeroFlags(), StoryFlags::KnowsHeritage);
  EXPECT_EQ(tarvo_view->GetKnowsHeritage(), 1);
  // Tarvo's handler posts the flag notification 0x211; Imsa's only traces.
  EXPECT_EQ(cast.NotifCodes(1), std::vector<int32_t>{0x211});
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
  ASSERT_EQ(tarvo->SetVyreExperience(0, kCtx), 1);
  ASSERT_EQ(imsa->SetVyreExperience(0, kCtx), 1);
  EXPECT_EQ(tarvo->Validate(), 0);
  EXPECT_EQ(imsa->Validate(), 1);
}

TEST(StoryCharacterTest, TheStoryWordIsSavedAndChecksummed) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    SyntheticCharacters cast;
    auto* imsa = cast.Add<Imsa>(cast::kImsa, 1, cast.AddPlace(1));
    ASSERT_NE(imsa, nullptr);
    const uint32_t unknowing = ChecksumOf(*imsa);
    ASSERT_EQ(imsa->SetKnowsHeritage(1, kCtx), 1);
    EXPECT_NE(ChecksumOf(*imsa), unknowing);
    bytes = SavedForm(*imsa);
    crc = ChecksumOf(*imsa);
  }
  {
    SyntheticCharacters cast;
    std::unique_ptr<GameObj> copy = CreateGameObj(type_code::kImsa);
    io::MemoryReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(copy->Read(reader), 1);
    EXPECT_EQ(static_cast<Imsa&>(*copy).GetKnowsHeritage(), 1);
    EXPECT_EQ(ChecksumOf(*copy), crc);
  }
  // Without the story word the read fails.
  SyntheticCharacters cast;
  std::unique_ptr<GameObj> short_copy = CreateGameObj(type_code::kImsa);
  io::MemoryReader short_reader(bytes.data(), bytes.size() - 4);
  EXPECT_EQ(short_copy->Read(short_reader), 0);
}

}  // namespace
}  // namespace qor::test
