// The mission-with-decoys group on the invented game of side 1: its sixteen order steps, the decoy entry of
// the right-click menu and the targeting both menu commands start, what it puts back on success and on
// failure, and the campaigns it cannot run on.
#include "smoke/ui/mission_decoy_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/base/campaign.h"
#include "core/objects/object_registry.h"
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
  // The control kind is read from the walked copy, while the object returned is the master looked
  // up by its key. A character whose master is given to another side therefore keeps its place in
  // the list, and one whose copy is changed drops out. The tests rely on this order: index 1 is
  // the candidate that the exclusion steps alter.
  std::vector<Character*> characters;
  for (Character* view = SideFirstInTypeRange<Character>(side, lookup_range::kCharacter, 0); view != nullptr;
       view = NextObjectInTypeRange<Character>(view, lookup_range::kCharacter, 0)) {
    if (view->GetControlKind() == side) characters.push_back(FindCharacter(view->GetKey()));
  }
  return characters;
}

// A snapshot taken before and after a run and compared as a whole. The parent is compared by
// address, so a character counts as put back only when it hangs under the very object it started
// in.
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
  // Set only by the follow-up group. Without it the default false of `pending` would look like a
  // good result even if that group had not run.
  bool ran = false;
  bool pending = false;
  int32_t mouse_mode = 0;
};

// Runs the decoy group alone, or with a second group that reads the targeting, and returns the
// text the run threw, or "" when it passed. `before_check` gets the step number before that step's
// check, so a test can look at the characters or spoil them there. The group holds it by
// reference, which is enough because the run ends before this function returns.
std::string RunDecoys(UiSmokeFixture& fixture, const std::function<void(int32_t)>& before_check = {},
                      TargetingAfter* after = nullptr) {
  std::vector<UiSmokeGroup> groups{UiSmokeGroup{kMissionDecoyGroup, "mission decoys", [&](UiSmokeRun& run) {
                                                  CheckMissionWithDecoys(run, before_check);
                                                }}};
  if (after != nullptr) {
    // Groups run in the order of their numbers, so one number higher puts this reading after the
    // decoy group has finished and written its records back. It does not run when the decoy group
    // fails.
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
  // Opens its own campaign scope, so it can be called before and after a run, outside any other
  // scope. The list covers only characters whose side-1 copy says side 1, so a copy left with
  // another side shows as a shorter list.
  std::vector<Found> Words() {
    CampaignScope scope(campaign());
    std::vector<Found> words;
    for (Character* character : OwnCharacters(1)) words.push_back(WordsOf(*character));
    return words;
  }
};

TEST_F(MissionDecoySmokeTest, TheSixteenStepsPassInOrderEachExclusionUndoneAndEverythingIsPutBack) {
  const std::vector<Found> before = Words();
  // The step callback below indexes the second character without a check of its own.
  ASSERT_GE(before.size(), 2u);
  std::vector<int32_t> steps;
  Found candidate_at_fleet_step{};
  TargetingAfter after;
  const std::string text = RunDecoys(
      fixture_,
      [&](int32_t step) {
        steps.push_back(step);
        // Step 11 is the first after the exclusion steps 4 to 10, so the words read here show
        // whether the last of those changes was undone.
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
  // Only the one bit is masked out in each flag word, as other bits may rightly be set on an
  // available character.
  EXPECT_EQ(candidate_at_fleet_step.character_flags & CharacterFlags::Captured, 0u);
  EXPECT_EQ(candidate_at_fleet_step.state & GameObjStateFlags::Enroute, 0u);
  EXPECT_EQ(candidate_at_fleet_step.role_flags & RoleFlags::OnMission, 0u);
  EXPECT_TRUE(Words() == before);
  EXPECT_TRUE(after.ran);
  EXPECT_FALSE(after.pending);
  EXPECT_EQ(after.mouse_mode, 1) << "the targeting the menu started is over";
}

// Step 9 gives the candidate's master to another side. The callback still reaches it at index 1,
// because the list is filtered by the side's copies, and sets the master back to side 1 just
// before the check. The exclusion then does not happen, the check throws, and the snapshot must
// still match although the run stopped halfway.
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
    // Moves the candidate to the object that holds the first character's parent. The two then
    // share a fleet again, so the exclusion expected at step 13 for a different fleet cannot hold.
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
  // Taken after the copies were changed, so the comparison shows what the run did and not what the
  // setup did.
  const std::vector<Found> before = Words();
  EXPECT_EQ(RunDecoys(fixture_), "Native AI menu smoke: mission decoy smoke has two characters and two systems");
  EXPECT_TRUE(Words() == before);
}

// The other systems parked under the side's SideRoot, which the walk passes over: the side sees one system.
TEST_F(MissionDecoySmokeTest, ASideThatSeesOneSystemFailsTheFirstCheckAndChangesNothing) {
  std::vector<std::pair<GameObj*, GameObj*>> parked;
  {
    CampaignScope scope(campaign());
    GameObj* side_root = FindObjectCopy(ObjectKey::Make(type_code::kSideRoot, 3), 1);
    ASSERT_NE(side_root, nullptr);
    GameObj* first = SideFirstInTypeRange(1, lookup_range::kSystem, 1);
    ASSERT_NE(first, nullptr);
    // The walk goes on from the system in hand, so every later system is gathered with its parent
    // first and moved only afterwards. Moving one inside the loop would cut the walk short.
    for (GameObj* system = NextObjectInTypeRange(first, lookup_range::kSystem, 1); system != nullptr;
         system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
      parked.emplace_back(system, system->GetParent());
    }
    ASSERT_FALSE(parked.empty());
    for (const auto& [system, parent] : parked) system->SetParentLink(side_root);
    // Proves the setup before the run: from the first system the walk now finds no other.
    ASSERT_EQ(NextObjectInTypeRange(first, lookup_range::kSystem, 1), nullptr);
  }
  const std::vector<Found> before = Words();
  const std::string text = RunDecoys(fixture_);
  // Read before the systems go back under their parents, so the comparison covers the run alone.
  const std::vector<Found> after = Words();
  CampaignScope scope(campaign());
  // The parents are restored before the expectations, so the campaign is whole again whether or
  // not they hold.
  for (const auto& [system, parent] : parked) system->SetParentLink(parent);
  EXPECT_EQ(text, "Native AI menu smoke: mission decoy smoke has two characters and two systems");
  EXPECT_TRUE(after == before);
}

// Each exclusion step differs from the available candidate of steps 1 to 3 in its own field alone: the
// change of the step before it was undone.
TEST_F(MissionDecoySmokeTest, EachExclusionStepChangesOneFieldOfTheCandidateAndUndoesItBeforeTheNext) {
  // One row for each exclusion step. The field text must match a label pushed in the callback
  // below, since the two are compared as strings.
  struct Changed {
    int32_t step;
    const char* field;
  };
  const Changed expected[] = {{4, "command kind"}, {5, "injury"}, {6, "character flags"}, {7, "state"},
                              {8, "role flags"},   {9, "side"},   {10, "parent"}};
  Found available{};
  std::vector<std::pair<int32_t, std::vector<std::string>>> seen;
  // The run must pass first; after a failure the steps seen would be incomplete and the comparison
  // below would say nothing.
  ASSERT_EQ(RunDecoys(fixture_,
                      [&](int32_t step) {
                        const Found now = WordsOf(*OwnCharacters(1)[1]);
                        // Step 3 is the last one with the available candidate, so its words are
                        // the baseline for steps 4 to 10. At step 5, for example, only the injury
                        // may differ: had step 4's command kind been left in place, the list would
                        // hold two fields and the comparison would fail.
                        if (step == 3) available = now;
                        if (step < 4 || step > 10) return;
                        std::vector<std::string> fields;
                        if (now.command_kind != available.command_kind) fields.emplace_back("command kind");
                        if (now.injury != available.injury) fields.emplace_back("injury");
                        if (now.character_flags != available.character_flags) fields.emplace_back("character flags");
                        if (now.state != available.state) fields.emplace_back("state");
                        if (now.role_flags != available.role_flags) fields.emplace_back("role flags");
                        if (now.control_kind != available.control_kind) fields.emplace_back("side");
                        if (now.parent != available.parent) fields.emplace_back("parent");
                        // No step is expected to change the mission, so this label appears in no
                        // row of the table and any such change fails the test.
                        if (now.mission != available.mission) fields.emplace_back("mission");
                        seen.emplace_back(step, fields);
                      }),
            "");
  // Steps 4 to 10 seen once each give seven entries. Asserting the size first keeps the index into
  // the table in range.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(expected[i].step);
    EXPECT_EQ(seen[i].first, expected[i].step);
    EXPECT_EQ(seen[i].second, std::vector<std::string>{expected[i].field});
  }
}

TEST_F(MissionDecoySmokeTest, TheReviewFolderGetsTheMenuCapture) {
  // The variable is set before the run and names a folder this test does not create itself.
  const std::filesystem::path folder = fixture_.sim().Path("review/decoys");
  test::ScopedEnvironment set("QOR_MISSION_DECOYS_REVIEW_DIR", folder.string().c_str());
  ASSERT_EQ(RunDecoys(fixture_), "");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "menu.bmp"));
}

// The decoy entry follows the ordinary mission entry wherever the menu record puts that one.
TEST(MissionDecoySmoke, TheDecoyEntryFollowsTheMissionEntrysPositionWhateverItIs) {
  // The second value does not fit in one byte, so a position cut to eight bits would turn 300 into
  // 44 and be noticed. Each position needs its own fixture, because the art is handed over when
  // the fixture is built.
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
  // Position 0 stands for a menu without the mission entry's record. The decoy entry is placed
  // after that one, so it is absent too and the run ends at the menu check.
  art.mission_menu_position = 0;
  UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  EXPECT_EQ(RunDecoys(fixture), "Native AI menu smoke: right-click menu contains the decoy mission entry");
}

}  // namespace
}  // namespace qor::smoke
