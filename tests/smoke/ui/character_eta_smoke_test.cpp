// The character travel-estimate group on the invented game of side 1: the arrival day in the name and in
// the personnel finder's row, the captured character's row, and what the group puts back.
#include "smoke/ui/character_eta_smoke.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/character_transit_review.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/dialogs/finder_window.h"
#include "ui/map/galaxy_window.h"
#include "world/character.h"

namespace qor::smoke {
namespace {

using test::UiSmokeFixture;

// Whether the personnel finder was still open, or still took object updates, when the next group ran.
struct FinderAfter {
  bool ran = false;
  bool open = false;
  bool updated = false;
};

std::string RunText(UiSmokeFixture& fixture, FinderAfter* after = nullptr) {
  std::vector<UiSmokeGroup> groups{
      UiSmokeGroup{kCharacterEtaGroup, "character travel estimates", RunCharacterEtaSmoke}};
  if (after != nullptr) {
    groups.push_back(UiSmokeGroup{kCharacterEtaGroup + 1, "finder after", [after](UiSmokeRun& run) {
                                    after->ran = true;
                                    after->open = run.Galaxy()->Children().Find(dialogs::kPersonnelFinderId) != nullptr;
                                    after->updated = run.Galaxy()->OpenDialogIds().count(dialogs::kPersonnelFinderId) != 0;
                                  }});
  }
  NativeUiSmoke smoke(std::move(groups));
  return test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); });
}

// What the group may change of a character, compared before and after it.
struct CharacterWords {
  uint32_t state = 0;
  int32_t eta = 0;
  uint32_t destination = 0;
  int32_t captured = 0;
  const GameObj* parent = nullptr;
  std::string name;
  bool operator==(const CharacterWords&) const = default;
};

CharacterWords WordsOf(const Character& character) {
  return CharacterWords{character.GetStateFlags(), character.GetETA(),
                        character.GetDestinationLocationAtDepartureKey().Value(), character.GetCaptured(),
                        character.GetParent(), character.GetNameRef()};
}

Character* FirstCreatedOfSide(int32_t side) {
  for (Character* character = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 1);
       character != nullptr; character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    if (character->GetCreated() != 0 && character->GetTypeSide() == side) return character;
  }
  return nullptr;
}

TEST(CharacterEtaSmoke, PassesOnTheSideOneGameAndLeavesTheCharacterAndTheFinderAsFound) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  Character* character = nullptr;
  CharacterWords before;
  {
    CampaignScope scope(fixture.application().GetCampaign());
    character = FirstCreatedOfSide(1);
    ASSERT_NE(character, nullptr);
    before = WordsOf(*character);
  }
  FinderAfter after;
  EXPECT_EQ(RunText(fixture, &after), "");
  CampaignScope scope(fixture.application().GetCampaign());
  EXPECT_TRUE(WordsOf(*character) == before);
  EXPECT_TRUE(after.ran);
  EXPECT_FALSE(after.open);
  EXPECT_FALSE(after.updated);
}

TEST(CharacterEtaSmoke, ASideWithoutACreatedCharacterOfItsOwnTypeFailsAtTheFirstCheck) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  {
    CampaignScope scope(fixture.application().GetCampaign());
    for (Character* character = FirstCreatedOfSide(1); character != nullptr; character = FirstCreatedOfSide(1)) {
      ASSERT_EQ(FindCharacter(character->GetKey())->SetCreated(0, NotifyContext{}), 1);
    }
  }
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: character available for ETA check");
}

TEST(CharacterTransitReview, WithTheFolderUnsetOrEmptyTheReviewChecksNothing) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  test::ScopedEnvironment empty("QOR_CHARACTER_TRANSIT_REVIEW_DIR", "");
  EXPECT_EQ(RunText(fixture), "");
}

TEST(CharacterTransitReview, WithTheFolderSetAMissingListPictureFailsAndBothCharactersArePutBack) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  const std::string folder = fixture.sim().Path("transit");
  test::ScopedEnvironment set("QOR_CHARACTER_TRANSIT_REVIEW_DIR", folder.c_str());
  std::vector<Character*> changed;
  std::vector<CharacterWords> before;
  {
    CampaignScope scope(fixture.application().GetCampaign());
    changed = OrdinaryCharactersOfSide(1);
    ASSERT_EQ(changed.size(), 2u);
    changed.push_back(FirstCreatedOfSide(1));
    for (Character* character : changed) before.push_back(WordsOf(*character));
  }
  // The installation's unit pictures have no character list pictures.
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: ordinary character transit composites load from UNITPICT");
  CampaignScope scope(fixture.application().GetCampaign());
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_TRUE(WordsOf(*changed[i]) == before[i]) << i;
}

}  // namespace
}  // namespace qor::smoke
