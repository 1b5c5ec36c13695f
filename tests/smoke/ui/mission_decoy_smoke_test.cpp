// The mission-with-decoys group on the invented game of side 1: its sixteen order steps, the decoy entry of
// the right-click menu and the targeting both menu commands start, what it puts back on success and on
// failure, and the campaigns it cannot run on.
#include "smoke/ui/mission_decoy_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/typed_lookup.h"
#include "smoke/ui/object_words.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "ui/map/galaxy_window.h"
#include "world/character.h"

namespace qor::smoke {
namespace {

using test::UiSmokeFixture;

// The masters of the side's characters that it controls, in key order.
std::vector<Character*> OwnCharacters(int32_t side) {
  std::vector<Character*> characters;
  for (Character* view = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 0); view != nullptr;
       view = NextObjectInTypeRange<Character>(view, lookup_range::kCharacter, 0)) {
    if (view->GetControlKind() == side) characters.push_back(FindCharacter(view->GetKey()));
  }
  return characters;
}

struct Found {
  int32_t control_kind;
  uint32_t state;
  uint32_t role_flags;
  uint32_t character_flags;
  int32_t injury;
  int32_t command_kind;
  uint32_t mission;
  const GameObj* parent;
  bool operator==(const Found&) const = default;
};

Found WordsOf(Character& character) {
  const CharacterWords words = CharacterWords::Of(character);
  return Found{words.control_kind, words.state,        words.role_flags,      words.character_flags,
               words.injury,       words.command_kind, words.mission.Value(), words.parent};
}

// The galaxy window's targeting as the group after the decoys found it.
struct TargetingAfter {
  bool ran = false;
  bool pending = false;
  int32_t mouse_mode = 0;
};

std::string RunDecoys(UiSmokeFixture& fixture, const std::function<void(int32_t)>& before_check = {},
                      TargetingAfter* after = nullptr) {
  std::vector<UiSmokeGroup> groups{UiSmokeGroup{kMissionDecoyGroup, "mission decoys", [&](UiSmokeRun& run) {
                                                  CheckMissionWithDecoys(run, before_check);
                                                }}};
  if (after != nullptr) {
    groups.push_back(UiSmokeGroup{kMissionDecoyGroup + 1, "targeting after", [after](UiSmokeRun& run) {
                                    *after = TargetingAfter{true, run.Galaxy()->PendingOrder() != nullptr,
                                                            run.Galaxy()->MouseMode()};
                                  }});
  }
  NativeUiSmoke smoke(std::move(groups));
  return test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); });
}

class MissionDecoySmokeTest : public test::UiSmokeGroupTest {
 protected:
  std::vector<Found> Words() {
    CampaignScope scope(campaign());
    std::vector<Found> words;
    for (Character* character : OwnCharacters(1)) words.push_back(WordsOf(*character));
    return words;
  }
};

TEST_F(MissionDecoySmokeTest, TheSixteenStepsPassInOrderEachExclusionUndoneAndEverythingIsPutBack) {
  const std::vector<Found> before = Words();
  ASSERT_GE(before.size(), 2u);
  std::vector<int32_t> steps;
  Found candidate_at_fleet_step{};
  TargetingAfter after;
  const std::string text = RunDecoys(
      fixture_,
      [&](int32_t step) {
        steps.push_back(step);
        if (step == 11) candidate_at_fleet_step = WordsOf(*OwnCharacters(1)[1]);
      },
      &after);
  EXPECT_EQ(text, "");
  std::vector<int32_t> expected;
  for (int32_t step = 1; step <= 16; ++step) expected.push_back(step);
  EXPECT_EQ(steps, expected);
  // At the fleet cases the candidate is the available character of step 1 again, aboard its ship.
  EXPECT_EQ(candidate_at_fleet_step.control_kind, 1);
  EXPECT_EQ(candidate_at_fleet_step.injury, 0);
  EXPECT_EQ(candidate_at_fleet_step.command_kind, 0);
  EXPECT_EQ(candidate_at_fleet_step.character_flags & CharacterFlags::Captured, 0u);
  EXPECT_EQ(candidate_at_fleet_step.state & GameObjStateFlags::Enroute, 0u);
  EXPECT_EQ(candidate_at_fleet_step.role_flags & RoleFlags::OnMission, 0u);
  EXPECT_TRUE(Words() == before);
  EXPECT_TRUE(after.ran);
  EXPECT_FALSE(after.pending);
  EXPECT_EQ(after.mouse_mode, 1) << "the targeting the menu started is over";
}

TEST_F(MissionDecoySmokeTest, AFailurePlantedAtStepNineStillWritesBothCharactersBack) {
  const std::vector<Found> before = Words();
  const std::string text = RunDecoys(fixture_, [](int32_t step) {
    if (step != 9) return;
    // The candidate is its side's again: it is still gathered, so the foreign-side check fails.
    PutControlKind(*OwnCharacters(1)[1], 1);
  });
  EXPECT_EQ(text, "Native AI menu smoke: foreign-side character is excluded from decoys");
  EXPECT_TRUE(Words() == before);
}

TEST_F(MissionDecoySmokeTest, AFailureAmongTheFleetCasesPutsTheParentsBackAfterTheShipsAreGone) {
  const std::vector<Found> before = Words();
  const std::string text = RunDecoys(fixture_, [](int32_t step) {
    if (step == 13) OwnCharacters(1)[1]->SetParentLink(OwnCharacters(1)[0]->GetParent()->GetParent());
  });
  EXPECT_EQ(text, "Native AI menu smoke: characters in a different fleet at the same planet are excluded");
  EXPECT_TRUE(Words() == before);
}

TEST_F(MissionDecoySmokeTest, ASideWithOneCharacterOfItsOwnFailsTheFirstCheckAndChangesNothing) {
  {
    CampaignScope scope(campaign());
    std::vector<Character*> own = OwnCharacters(1);
    ASSERT_GE(own.size(), 2u);
    // The side's copies say the others are not its own; the group walks those copies.
    for (size_t i = 1; i < own.size(); ++i) PutControlKind(*FindCharacterView(1, own[i]->GetKey()), 2);
  }
  const std::vector<Found> before = Words();
  EXPECT_EQ(RunDecoys(fixture_), "Native AI menu smoke: mission decoy smoke has two characters and two systems");
  EXPECT_TRUE(Words() == before);
}

TEST_F(MissionDecoySmokeTest, TheReviewFolderGetsTheMenuCapture) {
  const std::filesystem::path folder = fixture_.sim().Path("review/decoys");
  test::ScopedEnvironment set("QOR_MISSION_DECOYS_REVIEW_DIR", folder.string().c_str());
  ASSERT_EQ(RunDecoys(fixture_), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "menu.bmp"));
}

// The decoy entry follows the ordinary mission entry wherever the menu record puts that one.
TEST(MissionDecoySmoke, TheDecoyEntryFollowsTheMissionEntrysPositionWhateverItIs) {
  for (const uint16_t position : {uint16_t{7}, uint16_t{300}}) {
    SCOPED_TRACE(position);
    test::UiSmokeArt art;
    art.mission_menu_position = position;
    UiSmokeFixture fixture(art);
    ASSERT_TRUE(fixture.ok()) << fixture.failure();
    ASSERT_TRUE(fixture.StartGame(1));
    EXPECT_EQ(RunDecoys(fixture), "");
  }
}

TEST(MissionDecoySmoke, WithoutTheMissionEntrysRecordTheMenuHasNoDecoyEntry) {
  test::UiSmokeArt art;
  art.mission_menu_position = 0;
  UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  EXPECT_EQ(RunDecoys(fixture), "Native AI menu smoke: right-click menu contains the decoy mission entry");
}

}  // namespace
}  // namespace qor::smoke
