// The character travel-estimate group on the invented game of side 1: the arrival day in the name and in
// the personnel finder's row, the captured character's row, and what the group puts back.
#include "smoke/ui/character_eta_smoke.h"

#include <gtest/gtest.h>

#include <memory>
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
#include "ui/dialogs/personnel_finder_window.h"
#include "ui/map/galaxy_window.h"
#include "ui/toolkit/qor_list_item.h"
#include "world/character.h"
#include "world/fleet.h"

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
struct EtaCharacterWords {
  uint32_t state = 0;
  int32_t eta = 0;
  uint32_t destination = 0;
  int32_t captured = 0;
  const GameObj* parent = nullptr;
  std::string name;
  int32_t own_name = 0;
  bool operator==(const EtaCharacterWords&) const = default;
};

EtaCharacterWords WordsOfCopy(const Character& character) {
  return EtaCharacterWords{character.GetStateFlags(), character.GetETA(),
                        character.GetDestinationLocationAtDepartureKey().Value(), character.GetCaptured(),
                        character.GetParent(),      character.GetNameRef(), character.HasOwnName()};
}

// The words of the side's copy and of its master, where the group makes its changes.
using EtaCopies = std::vector<EtaCharacterWords>;
EtaCopies WordsOf(const Character& view) {
  EtaCopies copies{WordsOfCopy(view)};
  if (const Character* master = FindCharacter(view.GetKey())) copies.push_back(WordsOfCopy(*master));
  return copies;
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
  EtaCopies before;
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

TEST(CharacterEtaSmoke, AFailurePartWayPutsTheCharactersTravelBackAndLeavesTheRestToTheRun) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  Character* character = nullptr;
  GameObj* parent = nullptr;
  // A carrier that is nowhere: the character aboard it has no location.
  Fleet nowhere;
  EtaCopies before;
  {
    CampaignScope scope(fixture.application().GetCampaign());
    character = FirstCreatedOfSide(1);
    ASSERT_NE(character, nullptr);
    // With the Enroute bit set, the group changes it before it finds that the character has no place.
    ASSERT_EQ(FindCharacter(character->GetKey())->SetEnroute(1, NotifyContext{}), 1);
    before = WordsOf(*character);
    parent = character->GetParent();
    character->SetParentLink(&nowhere);
  }
  EXPECT_EQ(RunText(fixture), "Native AI menu smoke: character has travel owner");
  CampaignScope scope(fixture.application().GetCampaign());
  character->SetParentLink(parent);
  EXPECT_TRUE(WordsOf(*character) == before);
}

// A personnel finder opened before the character came into the side's view has no row for it; the group
// takes that open finder, finds no row and ends with the whole text, the character's travel put back.
TEST(CharacterEtaSmoke, AnOpenFinderWithoutTheCharactersRowEndsWithTheMissingRowText) {
  std::unique_ptr<ui::QorListItem> taken;
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  Character* character = nullptr;
  EtaCopies before;
  {
    CampaignScope scope(fixture.application().GetCampaign());
    character = FirstCreatedOfSide(1);
    ASSERT_NE(character, nullptr);
    before = WordsOf(*character);
  }
  bool removed = false;
  NativeUiSmoke smoke({UiSmokeGroup{kCharacterEtaGroup - 1, "finder opened earlier",
                                    [&](UiSmokeRun& run) {
                                      run.Galaxy()->OpenPersonnelFinder();
                                      auto* finder = dynamic_cast<dialogs::PersonnelFinderWindow*>(
                                          run.Galaxy()->Children().Find(dialogs::kPersonnelFinderId));
                                      if (finder == nullptr) return;
                                      for (ui::QorListItem* item : finder->Characters().AllItems()) {
                                        const auto* row = dynamic_cast<const ui::ObjectListItem*>(item);
                                        if (row == nullptr || row->key != character->GetKey()) continue;
                                        removed = finder->Characters().Remove(item) != 0;
                                        taken.reset(item);
                                        break;
                                      }
                                      finder->Fill(finder->Characters());
                                    }},
                       UiSmokeGroup{kCharacterEtaGroup, "character travel estimates", RunCharacterEtaSmoke}});
  EXPECT_EQ(test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); }),
            "Native ETA smoke: missing character row");
  EXPECT_TRUE(removed);
  CampaignScope scope(fixture.application().GetCampaign());
  EXPECT_TRUE(WordsOf(*character) == before);
}

TEST(CharacterTransitReview, WithTheFolderUnsetOrEmptyTheReviewChecksNothing) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  // No HD artwork is read here: a review that ran would fail at its high-resolution check.
  test::ScopedEnvironment no_hd("QOR_HD_ASSET_DIR", nullptr);
  for (const char* folder : {static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(folder == nullptr ? "unset" : "empty");
    test::ScopedEnvironment set("QOR_CHARACTER_TRANSIT_REVIEW_DIR", folder);
    EXPECT_EQ(RunText(fixture), "");
  }
}

// The transit review over the slot-10 pictures and their HD companions, HD read from the fixture's
// folder: the text it ends with, and the words of both ordinary characters and the ETA character after it.
std::string ReviewText(const test::UiSmokeArt& art, bool hd_on = true) {
  UiSmokeFixture fixture(art);
  EXPECT_TRUE(fixture.ok()) << fixture.failure();
  if (!fixture.ok() || !fixture.StartGame(1)) return "the game did not start";
  const std::string folder = fixture.sim().Path("transit");
  test::ScopedEnvironment set("QOR_CHARACTER_TRANSIT_REVIEW_DIR", folder.c_str());
  const std::string hd = fixture.HdFolder();
  test::ScopedEnvironment pictures("QOR_HD_ASSET_DIR", hd_on ? hd.c_str() : nullptr);
  std::vector<Character*> changed;
  std::vector<EtaCopies> before;
  {
    CampaignScope scope(fixture.application().GetCampaign());
    changed = OrdinaryCharactersOfSide(1);
    EXPECT_EQ(changed.size(), 2u);
    changed.push_back(FirstCreatedOfSide(1));
    for (Character* character : changed) before.push_back(WordsOf(*character));
  }
  const std::string text = RunText(fixture);
  CampaignScope scope(fixture.application().GetCampaign());
  for (size_t i = 0; i < changed.size(); ++i) EXPECT_TRUE(WordsOf(*changed[i]) == before[i]) << i;
  return text;
}

TEST(CharacterTransitReview, PassesOnTheHdPicturesAndPutsBothCharactersBack) {
  EXPECT_EQ(ReviewText(test::UiSmokeArt()), "");
}

TEST(CharacterTransitReview, WithoutHdArtworkTheCompositeHasNoHighResolutionPixels) {
  EXPECT_EQ(ReviewText(test::UiSmokeArt(), false),
            "Native AI menu smoke: character transit composite carries high-resolution pixels");
}

TEST(CharacterTransitReview, ABackdropOverAnOpaquePortraitSubPixelFails) {
  test::UiSmokeArt art;
  art.portrait_detail = true;
  EXPECT_EQ(ReviewText(art), "Native AI menu smoke: transit backdrop leaves every opaque portrait pixel unchanged");
}

TEST(CharacterTransitReview, APortraitAtScaleTwoUnderAScaleFourCompositeFails) {
  test::UiSmokeArt art;
  art.portrait_hd_scale = 2;
  EXPECT_EQ(ReviewText(art),
            "Native AI menu smoke: ordinary character portrait detail loads at the transit composite scale");
}

TEST(CharacterTransitReview, OneOrdinaryCharacterFailsTheFirstCheck) {
  UiSmokeFixture fixture;
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  test::ScopedEnvironment set("QOR_CHARACTER_TRANSIT_REVIEW_DIR", fixture.sim().Path("transit").c_str());
  CampaignScope scope(fixture.application().GetCampaign());
  std::vector<Character*> ordinary = OrdinaryCharactersOfSide(1);
  ASSERT_EQ(ordinary.size(), 2u);
  ordinary.pop_back();
  EXPECT_EQ(test::ThrownText([&] { RunCharacterTransitReview(ordinary); }),
            "Native AI menu smoke: character transit review has two ordinary characters");
}

}  // namespace
}  // namespace qor::smoke
