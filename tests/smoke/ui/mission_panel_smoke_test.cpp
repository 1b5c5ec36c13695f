// The mission panel group on the invented game of side 1, with one of its characters at a system sent on a
// mission through its master: the estimate in the panel's row on opening, after a change and after the
// arrival, the character it picks, what it puts back, and the pictures it writes.
#include "smoke/ui/mission_panel_smoke.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/notify_context.h"
#include "core/objects/child_iterator.h"
#include "core/objects/object_registry.h"
#include "core/objects/typed_lookup.h"
#include "minwin/screen_surface.h"
#include "smoke/ui/object_words.h"
#include "support/file_bytes.h"
#include "support/scoped_environment.h"
#include "support/ui_smoke_fixture.h"
#include "world/role.h"

namespace qor::smoke {
namespace {

// Diplomacy, a mission kind of the invented game's data.
constexpr TypeKey kPanelSeed = TypeKey::Make(0x51, 1);

// The side-1 roles standing at systems, as the side sees them, in the panel's walk order.
std::vector<Role*> RolesAtSystems() {
  // Goes system by system and, within each, role by role. Roles of other sides that side 1 sees at
  // the same system are passed over. The order matters to the callers: the group takes the first
  // role that qualifies, so index 0 is tried before index 1.
  std::vector<Role*> roles;
  for (GameObj* system = SideFirstInTypeRange(1, lookup_range::kSystem, 1); system != nullptr;
       system = NextObjectInTypeRange(system, lookup_range::kSystem, 1)) {
    for (Role* role : RoleIterator::Existing(system).As<Role>()) {
      if (role->GetControlKind() == 1) roles.push_back(role);
    }
  }
  return roles;
}

// Sends the role's master on a mission of its own number; the side's copy follows.
void SendOnMission(Role& view, uint32_t mission, bool hidden, bool decoy) {
  // The assertions return from the function when they fail, which is why it is void and gives
  // nothing back; the calling test then carries on.
  auto* master = FindGameObj<Role>(view.GetKey());
  ASSERT_NE(master, nullptr);
  const NotifyContext ctx{};
  ASSERT_EQ(master->SetMissionSeedKey(kPanelSeed, ctx), 1);
  // The tests use a different number for each mission, while the seed stays the same for all of
  // them.
  ASSERT_EQ(master->SetMissionKey(ObjectKey::Make(0x51, mission), ctx), 1);
  if (hidden) {
    ASSERT_EQ(master->SetOnHiddenMission(1, ctx), 1);
  }
  if (decoy) {
    ASSERT_EQ(master->SetDecoy(1, ctx), 1);
  }
}

// What the group may change of the character, on both copies.
struct PanelWords {
  // Read from the master and the side's copy alike, since a value put back on only one of them
  // would leave the two at odds.
  uint32_t state = 0;
  int32_t eta = 0;
  uint32_t destination = 0;
  std::string name;
  // Kept next to the name because the text alone is not enough: a character given back the same
  // text but a different own-name setting would otherwise pass as unchanged.
  int32_t own_name = 0;
  bool operator==(const PanelWords&) const = default;
};

std::vector<PanelWords> WordsOfMissionPanel(Role& view) {
  std::vector<PanelWords> words;
  // The master comes first and the side's copy second. The cast gives both list entries one
  // pointer type, without which the braced list has no common type to loop over.
  for (GameObj* copy : {FindGameObj(view.GetKey()), static_cast<GameObj*>(&view)}) {
    words.push_back(PanelWords{StateWord(*copy), copy->GetETA(), DestinationWord(*copy).Value(), copy->GetNameRef(),
                          copy->HasOwnName()});
  }
  return words;
}

class MissionPanelSmokeTest : public test::UiSmokeGroupTest {
 protected:
  // Goes through the fixture class's group runner and yields the failure text, or "" on a pass.
  // The tests close their campaign scope before calling it.
  std::string Run() { return RunGroups({UiSmokeGroup{kMissionPanelGroup, "mission panel", RunMissionPanelSmoke}}); }
  // The scope covers only the walk; the pointers are used later under a scope opened by the test.
  std::vector<Role*> Roles() {
    CampaignScope scope(campaign());
    return RolesAtSystems();
  }
};

TEST_F(MissionPanelSmokeTest, PassesOnACharacterOnAVisibleMissionAndPutsItsWordsAndNameBack) {
  const std::vector<Role*> roles = Roles();
  ASSERT_GE(roles.size(), 2u);
  std::vector<PanelWords> before;
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[0], 501, false, false);
    // Taken after the character was sent off, so the mission itself belongs to the state that must
    // come back.
    before = WordsOfMissionPanel(*roles[0]);
  }
  EXPECT_EQ(Run(), "");
  CampaignScope scope(campaign());
  EXPECT_TRUE(WordsOfMissionPanel(*roles[0]) == before);
}

// Works in two stages on one game. With only a hidden mission there is nobody to choose and the
// group stops at its first check. Then the second role gets a visible mission and is chosen,
// although the hidden one comes earlier in the walk, so hidden characters are skipped and do not
// end the search.
TEST_F(MissionPanelSmokeTest, ACharacterOnAHiddenMissionIsNeverChosen) {
  const std::vector<Role*> roles = Roles();
  ASSERT_GE(roles.size(), 2u);
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[0], 502, true, false);
    EXPECT_EQ(FindMissionCharacter(1, false), nullptr);
  }
  EXPECT_EQ(Run(), "Native AI menu smoke: mission character available for ETA check");
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[1], 503, false, false);
    EXPECT_EQ(FindMissionCharacter(1, false), roles[1]);
  }
  EXPECT_EQ(Run(), "");
}

TEST_F(MissionPanelSmokeTest, ADecoyIsFoundOnTheDecoyTab) {
  const std::vector<Role*> roles = Roles();
  ASSERT_FALSE(roles.empty());
  {
    CampaignScope scope(campaign());
    // This decoy is the only mission sent in this game, so the group can pass only by accepting
    // it.
    SendOnMission(*roles[0], 504, false, true);
  }
  EXPECT_EQ(Run(), "");
}

TEST_F(MissionPanelSmokeTest, WithoutACharacterOnAMissionTheGroupFailsAtItsFirstCheck) {
  // Nobody is sent out here. A game just started thus has no character the group accepts, which is
  // what makes the other tests depend on their own SendOnMission call.
  EXPECT_EQ(Run(), "Native AI menu smoke: mission character available for ETA check");
}

TEST(MissionPanelSmoke, APortraitAsTallAsTheRowLeavesNoRoomForTheCaptionsSecondLine) {
  test::UiSmokeArt art;
  // The height has to be known when the fixture is built, so this test makes its own fixture and
  // runs the group directly instead of through the class's Run(). The portrait leaves no space
  // below it within the row, and the fit check throws.
  art.character_picture_height = 43;
  test::UiSmokeFixture fixture(art);
  ASSERT_TRUE(fixture.ok()) << fixture.failure();
  ASSERT_TRUE(fixture.StartGame(1));
  {
    CampaignScope scope(fixture.application().GetCampaign());
    const std::vector<Role*> roles = RolesAtSystems();
    ASSERT_FALSE(roles.empty());
    SendOnMission(*roles[0], 508, false, false);
  }
  NativeUiSmoke smoke({UiSmokeGroup{kMissionPanelGroup, "mission panel", RunMissionPanelSmoke}});
  EXPECT_EQ(test::ThrownText([&] { smoke.RunNativeUiSmoke(fixture.application()); }),
            "Native AI menu smoke: mission name and ETA fit below portrait within row");
}

std::string FileBytesMissionPanel(const std::filesystem::path& path) {
  return test::ReadFileText(path);
}

TEST_F(MissionPanelSmokeTest, TheImageVariableWritesTheEnRouteAndArrivedPanelsAsPpms) {
  const std::vector<Role*> roles = Roles();
  ASSERT_FALSE(roles.empty());
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[0], 505, false, false);
  }
  const std::string image = fixture_.sim().Path("mission.ppm");
  test::ScopedEnvironment set("QOR_MISSION_ETA_IMAGE", image.c_str());
  // The surface's real scale and width are read, so the expected size follows whatever the
  // headless screen uses.
  const int32_t scale = minwin::mwgdi::GetScreenScale();
  const int32_t width = minwin::mwgdi::GetScreenSurface().width;
  ASSERT_EQ(Run(), "");
  // A binary PPM has this short text header and then three bytes for each pixel. For a width of
  // 640 and a scale of 1 the header is 15 bytes and the pixels 640 * 480 * 3 = 921600, so the file
  // must be exactly 921615 bytes long.
  const std::string header = "P6\n" + std::to_string(width * scale) + " " + std::to_string(480 * scale) + "\n255\n";
  // The second picture's path is the first one's whole path with a suffix added, so mission.ppm is
  // joined by mission.ppm.arrived.ppm.
  for (const std::string& path : {image, image + ".arrived.ppm"}) {
    SCOPED_TRACE(path);
    const std::string bytes = FileBytesMissionPanel(path);
    ASSERT_GE(bytes.size(), header.size());
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.size(), header.size() + 3u * static_cast<size_t>(width * scale) * static_cast<size_t>(480 * scale));
  }
  EXPECT_NE(FileBytesMissionPanel(image), FileBytesMissionPanel(image + ".arrived.ppm")) << "the estimate is gone from the row";
}

TEST_F(MissionPanelSmokeTest, AnImageInAMissingFolderEndsTheRunWithTheScreenshotCheck) {
  const std::vector<Role*> roles = Roles();
  ASSERT_FALSE(roles.empty());
  std::vector<PanelWords> before;
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[0], 506, false, false);
    before = WordsOfMissionPanel(*roles[0]);
  }
  // The test never creates the folder, so the picture cannot be written and the group's own check
  // reports it.
  const std::string image = fixture_.sim().Path("missing/mission.ppm");
  test::ScopedEnvironment set("QOR_MISSION_ETA_IMAGE", image.c_str());
  EXPECT_EQ(Run(), "Native AI menu smoke: mission ETA screenshot written");
  CampaignScope scope(campaign());
  EXPECT_TRUE(WordsOfMissionPanel(*roles[0]) == before) << "the failure path puts the character back too";
}

TEST_F(MissionPanelSmokeTest, TheTransitReviewFolderGetsBothFourTimesCaptures) {
  const std::vector<Role*> roles = Roles();
  ASSERT_FALSE(roles.empty());
  {
    CampaignScope scope(campaign());
    SendOnMission(*roles[0], 507, false, false);
  }
  const std::filesystem::path folder = fixture_.sim().Path("review/transit");
  test::ScopedEnvironment set("QOR_CHARACTER_TRANSIT_REVIEW_DIR", folder.string().c_str());
  ASSERT_EQ(Run(), "");
  for (const char* name : {"character-transit-enroute.bmp", "character-transit-stationary.bmp"}) {
    SCOPED_TRACE(name);
    const std::string bytes = FileBytesMissionPanel(folder / name);
    ASSERT_GE(bytes.size(), 26u);
    // Only the signature that opens every BMP file is compared; the size of the picture is not
    // checked here.
    EXPECT_EQ(bytes.substr(0, 2), "BM");
  }
}

}  // namespace
}  // namespace qor::smoke
