// The mission outcome notices over a real galaxy with real missions: which results are shown, the offer to
// send a mission again (kept through a save, submitted on accept only while the mission exists, dropped on
// decline) and the other side's missions.
#include "ui/player/mission_notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_root.h"
#include "core/objects/typed_lookup.h"
#include "missions/mission.h"
#include "missions/system_target_missions.h"
#include "sim/game_session.h"
#include "sim/order_base.h"
#include "support/notice_fixture.h"
#include "support/test_players.h"
#include "support/world_builder.h"
#include "ui/player/voice_lines.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::GroupBuilder;
using test::TemplateText;

// Each test places a mission with NewMission, wraps its key and a status in a notification group,
// builds the notice for side 1 from that group and reads the notice back. The target starts in
// side 2's hands and both it and the agent get fixed names, because the expected texts are built
// from "Kell" and "Agent".
class MissionNoticesTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    // A fatal assertion in the base only returns from the base's own function, so without this
    // check the lines below would go on to use a galaxy that may not have been built.
    if (HasFatalFailure()) return;
    target_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(target_, 2), 1);
    Name(target_, "Kell");
    // The loop does not stop at the first match, so the last character of type 0x38 becomes the
    // agent. If there is none, agent_ stays null and the assertion below ends the test.
    for (Character* character : test::AiGalaxyBuilder::CharactersOf(1)) {
      if (character->GetKey().GetTypeCode() == 0x38) agent_ = character;
    }
    ASSERT_NE(agent_, nullptr);
    Name(agent_, "Agent");
  }

  // A mission of the kind and side aimed at the target, led by the leader, shown to both sides.
  Mission* NewMission(std::unique_ptr<GameObj> kind, int32_t side, GameObj* leader, const std::string& name) {
    // The kind passed in must be a Mission, since the cast below is unchecked. Failures here use
    // EXPECT with an early return because ASSERT cannot be used in a function that returns a
    // value, so callers have to check for null themselves.
    GameObj* placed = test::PlaceNewObject(std::move(kind), GetGameRoot(), side);
    EXPECT_NE(placed, nullptr);
    if (placed == nullptr) return nullptr;
    auto* mission = static_cast<Mission*>(placed);
    const NotifyContext ctx;
    mission->SetTargetLocationKey(target_->GetKey(), ctx);
    if (leader != nullptr) mission->SetLeaderKey(leader->GetKey(), ctx);
    mission->SetName(name, ctx);
    // Showing comes after the target, leader and name are set. The check that follows makes sure
    // side 1 has a view of the mission, also when the mission belongs to side 2.
    test::AiGalaxyBuilder::Show(mission);
    EXPECT_NE(FindMissionView(1, mission->GetKey()), nullptr);
    return mission;
  }

  static std::vector<uint8_t> Saved(const UiNotice& notice) {
    io::MemoryWriter writer(1u << 20);
    EXPECT_EQ(notice.Save(writer), 1);
    const auto bytes = writer.GetBytes();
    // The bytes are copied into a vector because the writer ends with this function.
    return {bytes.begin(), bytes.end()};
  }

  // Gives null when the controller in seat 1 is not a TestHuman, so a test has to assert the
  // result before it reads the recorded calls.
  test::TestHuman* Human() const {
    return dynamic_cast<test::TestHuman*>(galaxy_->game().driver().GetSession()->GetController(1));
  }

  System* target_ = nullptr;
  Character* agent_ = nullptr;
};

TEST_F(MissionNoticesTest, TheBattleStationSabotageIsNeverShown) {
  for (int32_t status = 0; status <= 12; ++status) {
    // No mission is placed for this 0x6a key. All thirteen statuses from 0 to 12 have to be
    // refused, including 2 and 3, which are valid for a diplomacy mission.
    const Notice22 notice(GroupBuilder().Value(0x1f0, ObjectKey::Make(0x6a, 5), status).Close(), 1);
    EXPECT_EQ(notice.IsValid(), 0) << status;
  }
}

TEST_F(MissionNoticesTest, AnUnlistedDiplomacyStatusIsInvalidButItsTextStillGetsTheHoldersLine) {
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  // The holder is read from side 1's view of the system, and the expected line follows from it: 1
  // gives 28889, 2 gives 28888 and anything else 28890. The test therefore holds for whichever
  // holder the view reports.
  const int32_t holder = SystemViewOf(1, target_->GetKey())->GetControlData().GetL();
  const int32_t line = holder == 1 ? 28889 : holder == 2 ? 28888 : 28890;
  const Notice22 odd(GroupBuilder().Value(0x1f0, talks->GetKey(), 4).Close(), 1);
  EXPECT_EQ(odd.IsValid(), 0);
  EXPECT_EQ(odd.Title(), TemplateText(28884, {"Agent", "Kell"}));
  // Status 4 has no outcome sentence of its own, so the text starts straight with the holder's
  // line. Status 3 below puts 28885 in front of the same two lines.
  EXPECT_EQ(odd.Text(), TemplateText(line) + TemplateText(28891));
  const Notice22 won(GroupBuilder().Value(0x1f0, talks->GetKey(), 3).Close(), 1);
  EXPECT_EQ(won.IsValid(), 1);
  EXPECT_EQ(won.Text(), TemplateText(28885, {"Kell"}) + TemplateText(line) + TemplateText(28891));
  EXPECT_EQ(won.SubjectKind(), 5);
  EXPECT_EQ(won.GetAdvisorEvent(), 21);
  EXPECT_EQ(won.SubjectKey(), agent_->GetKey());
  EXPECT_EQ(won.GetMedia().main_picture, 1044);
  EXPECT_EQ(won.GetMedia().subject_picture, ObjectPortraitId(agent_));
  // A diplomacy success carries an offer, an order of type 0x250 that would send the mission
  // again. The check is fatal because the next line dereferences it.
  ASSERT_NE(won.GetOffer(), nullptr);
  EXPECT_EQ(won.GetOffer()->TypeId(), 0x250);
}

TEST_F(MissionNoticesTest, AStoryLeadersResultTakesHisEventAndTheVoiceOfSuccessOrFailure) {
  Character* tarvo = FindCharacter(kTarvoKey);
  ASSERT_NE(tarvo, nullptr);
  Name(tarvo, "Tarvo");
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, tarvo, "Talks");
  ASSERT_NE(talks, nullptr);
  // Both outcomes share the title 28880 and event 22, where the ordinary agent's success above
  // gives title 28884's counterpart event 21. Only the voice tells them apart: status 3 expects
  // 202 and status 2 expects 203, each plus the test offset.
  for (const int32_t status : {3, 2}) {
    const Notice22 result(GroupBuilder().Value(0x1f0, talks->GetKey(), status).Close(), 1);
    EXPECT_EQ(result.IsValid(), 1);
    EXPECT_EQ(result.Title(), TemplateText(28880, {"Tarvo", "Kell"}));
    EXPECT_EQ(result.GetAdvisorEvent(), 22);
    EXPECT_EQ(result.GetMedia().voice_line, (status == 3 ? 202 : 203) + test::kVoiceLineOffset) << status;
  }
}

TEST_F(MissionNoticesTest, ALeaderWhoIsNoCharacterShowsItsPortraitUnlessTheMissionWasSpying) {
  // A leader key that names no character (here a fleet): its portrait is the main picture, which the
  // arrival picture replaces except for a reconnaissance.
  Fleet* fleet = galaxy_->AddFleet(target_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, fleet, "Talks");
  Mission* scouting = NewMission(std::make_unique<MissionRecon>(), 1, fleet, "Scouting");
  ASSERT_NE(talks, nullptr);
  ASSERT_NE(scouting, nullptr);
  // For the diplomacy mission the arrival picture 1046 takes the place of the fleet's portrait,
  // and the portrait does not move to the subject picture, which stays 0.
  const Notice23 arrived(GroupBuilder().Value(0x1f1, talks->GetKey(), 3).Close(), 1);
  EXPECT_EQ(arrived.GetMedia().main_picture, 1046);
  EXPECT_EQ(arrived.GetMedia().subject_picture, 0);
  const Notice23 scouted(GroupBuilder().Value(0x1f1, scouting->GetKey(), 3).Close(), 1);
  EXPECT_EQ(scouted.GetMedia().main_picture, ObjectPortraitId(fleet));
}

TEST_F(MissionNoticesTest, ASuccessfulEspionageListsTheSystemsItSaw) {
  Mission* spying = NewMission(std::make_unique<MissionEspionage>(), 1, agent_, "Spying");
  ASSERT_NE(spying, nullptr);
  System* seen = galaxy_->SystemAt(2, 2);
  ASSERT_EQ(galaxy_->SetControl(seen, 1), 1);
  Name(seen, "Vast");
  // Each 0x370 group entry names a seen system in its third key. The second entry's key, 0x90 with
  // number 0xFFFF, adds nothing to the expected text, so an entry that cannot be named has to be
  // skipped without spoiling the list.
  const Notice22 result(GroupBuilder()
                            .Value(0x1f0, spying->GetKey(), 3)
                            .Keys(0x370, ObjectKey(), ObjectKey(), seen->GetKey())
                            .Keys(0x370, ObjectKey(), ObjectKey(), ObjectKey::Make(0x90, 0xFFFF))
                            .Close(),
                        1);
  EXPECT_EQ(result.IsValid(), 1);
  EXPECT_EQ(result.Title(), TemplateText(28939, {"Kell"}));
  EXPECT_EQ(result.Text(), TemplateText(28940, {"Kell"}) + TemplateText(28942) + TemplateText(28943, {"Vast"}));
  EXPECT_EQ(result.SubjectKind(), 3);
  EXPECT_EQ(result.GetOffer(), nullptr);
  // A failure gives the single sentence 28941, with neither the list heading 28942 nor any system
  // line.
  const Notice22 failed(GroupBuilder().Value(0x1f0, spying->GetKey(), 2).Close(), 1);
  EXPECT_EQ(failed.Text(), TemplateText(28941, {"Kell"}));
}

TEST_F(MissionNoticesTest, AMissionThatFoundItsTargetTakenNamesTheHolder) {
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  const Notice23 taken(GroupBuilder().Value(0x1f1, talks->GetKey(), 8).Close(), 1);
  EXPECT_EQ(taken.IsValid(), 1);
  EXPECT_EQ(taken.Title(), TemplateText(28994, {"Agent", "Talks"}));
  // The fourth argument is "Empire" because SetUp gave the target to side 2. The closing 28903 is
  // the line for members who are nowhere.
  EXPECT_EQ(taken.Text(), TemplateText(28995, {"Agent", "Talks", "Kell", "Empire"}) + TemplateText(28903));
  const Notice23 failed(GroupBuilder().Value(0x1f1, talks->GetKey(), 6).Close(), 1);
  EXPECT_EQ(failed.Title(), TemplateText(28986, {"Agent", "Talks"}));
  EXPECT_EQ(failed.IsValid(), 1);
  // For the side's own mission, status 12 makes no valid notice, while 8 and 6 above do.
  EXPECT_EQ(Notice23(GroupBuilder().Value(0x1f1, talks->GetKey(), 12).Close(), 1).IsValid(), 0);
}

TEST_F(MissionNoticesTest, AnOfferedOrderComesBackFromASaveForTheSameMission) {
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  const Notice22 won(GroupBuilder().Value(0x1f0, talks->GetKey(), 3).Close(), 1);
  ASSERT_NE(won.GetOffer(), nullptr);
  const std::vector<uint8_t> bytes = Saved(won);
  Notice22 loaded;
  io::MemoryReader reader(bytes);
  ASSERT_EQ(loaded.Load(reader), 1);
  // Load has to consume exactly what Save wrote, or whatever follows the notice in a larger stream
  // would be read from the wrong place.
  EXPECT_EQ(reader.AtEnd(), 1);
  const OrderBase* offer = loaded.GetOffer();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->TypeId(), 0x250);
  EXPECT_EQ(offer->GetSide(), 1);
  // The offer carries no target of its own. What it is about sits in its object set, as a single
  // entry with the mission's key and the value 0.
  EXPECT_FALSE(offer->GetTarget().IsValid());
  ASSERT_EQ(offer->Objects().Size(), 1u);
  const auto& [key, node] = *offer->Objects().GetItems().begin();
  EXPECT_EQ(key, talks->GetKey());
  EXPECT_EQ(static_cast<const ObjectKeyValueNode&>(*node).GetValue(), 0);
  EXPECT_EQ(loaded.SubjectKind(), 5);
  EXPECT_EQ(loaded.NoticeType(), 22);
  // Saving the loaded notice must give the same bytes, which also covers saved fields that have no
  // check of their own here.
  EXPECT_EQ(Saved(loaded), bytes);
  // A result without an offer loads without one.
  const Notice22 plain(GroupBuilder().Value(0x1f0, ObjectKey::Make(0x6a, 5), 2).Close(), 1);
  Notice22 loaded_plain;
  const std::vector<uint8_t> plain_bytes = Saved(plain);
  io::MemoryReader plain_reader(plain_bytes);
  ASSERT_EQ(loaded_plain.Load(plain_reader), 1);
  EXPECT_EQ(loaded_plain.GetOffer(), nullptr);
}

TEST_F(MissionNoticesTest, AcceptingSubmitsTheOfferOnlyWhileTheMissionExistsAndDecliningDropsIt) {
  test::TestHuman* human = Human();
  ASSERT_NE(human, nullptr) << "the galaxy's local side is a human seat";
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  Notice22 accepted(GroupBuilder().Value(0x1f0, talks->GetKey(), 3).Close(), 1);
  ASSERT_NE(accepted.GetOffer(), nullptr);
  accepted.Accept();
  // Accepting uses the offer up: the notice no longer has one, and the order turns up in the
  // human's submitted list.
  EXPECT_EQ(accepted.GetOffer(), nullptr);
  ASSERT_EQ(human->calls, std::vector<std::string>{"SubmitOrder 1"});
  ASSERT_EQ(human->submitted.size(), 1u);
  EXPECT_EQ(human->submitted[0]->TypeId(), 0x250);
  // Saved with an offer for a mission that is gone by the time the player accepts.
  std::vector<uint8_t> bytes;
  Notice22 stale;
  {
    Notice22 offered(GroupBuilder().Value(0x1f0, talks->GetKey(), 3).Close(), 1);
    bytes = Saved(offered);
    // The key is written low byte first. In a record of n bytes it fills n-12 to n-9, the leader
    // key n-8 to n-5 and the offer word n-4 to n-1, so only the mission changes.
    const ObjectKey gone = ObjectKey::Make(0x51, 0xFFFFF);
    // The mission key sits before the leader key and the offer word at the end of the body.
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 12 + i] = static_cast<uint8_t>(gone.Value() >> (8 * i));
  }
  io::MemoryReader reader(bytes);
  ASSERT_EQ(stale.Load(reader), 1);
  // Loading does not check that the mission exists, so the offer is still there. The check comes
  // in Accept, which drops the offer without submitting it.
  ASSERT_NE(stale.GetOffer(), nullptr);
  stale.Accept();
  EXPECT_EQ(stale.GetOffer(), nullptr);
  EXPECT_EQ(human->calls.size(), 1u) << "nothing submitted for a vanished mission";
  Notice22 declined(GroupBuilder().Value(0x1f0, talks->GetKey(), 3).Close(), 1);
  declined.Decline();
  EXPECT_EQ(declined.GetOffer(), nullptr);
  EXPECT_EQ(human->calls.size(), 1u);
}

TEST_F(MissionNoticesTest, TheOtherSidesMissionIsReportedWhateverItsStatus) {
  Character* enemy = nullptr;
  for (Character* character : test::AiGalaxyBuilder::CharactersOf(2)) {
    if (character->GetKey().GetTypeCode() == 0x38) enemy = character;
  }
  ASSERT_NE(enemy, nullptr);
  Mission* raid = NewMission(std::make_unique<MissionDiplomacy>(), 2, enemy, "Raid");
  ASSERT_NE(raid, nullptr);
  // Status 11 is invalid for the side's own mission, as the end of this test shows, and 3 and 8
  // have their own texts there. Seen from the other side all five give the same title, text and
  // picture, and neither text names the leader.
  for (int32_t status : {0, 3, 8, 11, 13}) {
    const Notice23 seen(GroupBuilder().Value(0x1f1, raid->GetKey(), status).Close(), 1);
    EXPECT_EQ(seen.IsValid(), 1) << status;
    EXPECT_EQ(seen.Title(), TemplateText(28990, {"Raid"})) << status;
    EXPECT_EQ(seen.Text(), TemplateText(28991, {"Raid", "Kell"})) << status;
    EXPECT_EQ(seen.GetMedia().main_picture, 1073);
    EXPECT_EQ(seen.NoticeType(), 23);
    EXPECT_EQ(seen.SubjectKind(), 3);
  }
  // The own side's travel ended: the leader's texts and where the members are (nowhere: 28903).
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  const Notice23 arrived(GroupBuilder().Value(0x1f1, talks->GetKey(), 3).Close(), 1);
  EXPECT_EQ(arrived.IsValid(), 1);
  EXPECT_EQ(arrived.Title(), TemplateText(29002, {"Agent", "Talks"}));
  EXPECT_EQ(arrived.Text(), TemplateText(29003, {"Agent", "Talks", "Kell"}) + TemplateText(28903));
  EXPECT_EQ(arrived.SubjectKey(), agent_->GetKey());
  EXPECT_EQ(arrived.GetAdvisorEvent(), 21);
  const Notice23 broken(GroupBuilder().Value(0x1f1, talks->GetKey(), 11).Close(), 1);
  EXPECT_EQ(broken.IsValid(), 0);
}

TEST_F(MissionNoticesTest, ObjectsReportedDestroyedAreReleasedOnlyWhenTheNoticeIsDeletedInPlay) {
  Mission* talks = NewMission(std::make_unique<MissionDiplomacy>(), 1, agent_, "Talks");
  ASSERT_NE(talks, nullptr);
  const ObjectKey lost = ObjectKey::Make(0x38, 0xFFF);
  {
    // The notice takes over the key in the 0x302 entry. The inner scope destroys the notice, and
    // the check after it shows that plain destruction releases nothing.
    const Notice22 result(
        GroupBuilder().Value(0x1f0, talks->GetKey(), 2).Keys(0x302, lost, target_->GetKey()).Close(), 1);
    EXPECT_NE(result.DestroyedKeys().Find(lost), nullptr);
  }
  EXPECT_TRUE(released_.empty()) << "taken by the notice, not released by the base";
  Notice23 ended(GroupBuilder().Value(0x1f1, talks->GetKey(), 3).Keys(0x302, lost, target_->GetKey()).Close(), 1);
  // This explicit call is what hands the kept objects back, and the lost key is then released
  // exactly once.
  ended.ReleaseKeptObjects();
  EXPECT_EQ(released_, (std::vector<std::pair<int32_t, ObjectKey>>{{1, lost}}));
}

}  // namespace
}  // namespace qor::player
