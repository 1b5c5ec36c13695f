// The character, story and movie-alert notices over a real galaxy with the story characters: which groups
// make them, and their templates, pictures and advisor events.
#include "ui/player/character_notices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/objects/typed_lookup.h"
#include "support/notice_fixture.h"
#include "ui/player/voice_lines.h"
#include "world/character.h"
#include "world/fleet.h"
#include "world/notif_payload_types.h"
#include "world/story_character.h"
#include "world/system.h"

namespace qor::player {
namespace {

using test::GroupBuilder;
using test::TemplateText;

// Sets up what each test shares: a system named Kell under side 1's control, and one named
// character of type code 0x38 per side. A typical test fills a notification group, constructs a
// notice from that group and a viewing side, then compares validity, template texts, media and
// advisor event. After changing a character's state, the tests call AiGalaxyBuilder::Show on it
// before building the notice that depends on that state.
class CharacterNoticesTest : public test::NoticeGame {
 protected:
  void SetUp() override {
    NoticeGame::SetUp();
    // An ASSERT in the base SetUp returns only from that function, so without this check the code
    // below would go on with a galaxy that may not be ready.
    if (HasFatalFailure()) return;
    system_ = galaxy_->SystemAt(2, 1);
    ASSERT_EQ(galaxy_->SetControl(system_, 1), 1);
    Name(system_, "Kell");
    // There is no break, so the last 0x38 character of each side is kept. A test that needs a
    // second one has to compare against agent_.
    for (int32_t side : {1, 2}) {
      for (Character* character : test::AiGalaxyBuilder::CharactersOf(side)) {
        if (character->GetKey().GetTypeCode() == 0x38) (side == 1 ? agent_ : enemy_) = character;
      }
    }
    // The loop may match nothing and leave these null. A fatal failure here also keeps the test
    // body from running, so tests use both pointers without checking them again.
    ASSERT_NE(agent_, nullptr);
    ASSERT_NE(enemy_, nullptr);
    Name(agent_, "Agent");
    Name(enemy_, "Spy");
  }

  static Character* Master(ObjectKey key) { return FindCharacter(key); }
  // The name a template shows of the object in the side's view (a side may not know another's agents).
  static std::string NameSeenBy(int32_t side, ObjectKey key) {
    std::string name;
    // Without a view for this side the name stays empty. Expected titles are built with this
    // helper where a side looks at the other side's character, because the plain name set in SetUp
    // may not be what it sees.
    if (const GameObj* view = ViewOf(side, key)) view->FormatName(name, 1, '~');
    return name;
  }

  // A role's en-route notification with its mission.
  static std::unique_ptr<NotifPayload> RoleArrived(ObjectKey role, ObjectKey mission, int32_t leader, int32_t value) {
    // The factory returns the base type, and the cast below only borrows the pointer to reach the
    // setters. Ownership stays with the returned payload and passes to the group it is added to.
    std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x200);
    auto* arrived = dynamic_cast<UiNotif200*>(payload.get());
    // ASSERT macros need a void function and this one returns a value, so the failure is recorded
    // with EXPECT and the explicit return below avoids using a null pointer.
    EXPECT_NE(arrived, nullptr);
    if (arrived == nullptr) return payload;
    arrived->SetObjectKey(role);
    arrived->SetValues(1, value);
    // The leader argument is 1 for the role that heads the mission and 0 for one that follows, as
    // the arrival test uses it.
    arrived->SetMission(mission, leader);
    return payload;
  }

  System* system_ = nullptr;
  Character* agent_ = nullptr;
  Character* enemy_ = nullptr;
};

TEST_F(CharacterNoticesTest, DoskelFreedWhileTheBountyHuntersHoldHimIsNotShown) {
  Character* doskel = Master(kDoskelKey);
  ASSERT_NE(doskel, nullptr);
  Name(doskel, "Doskel");
  // The last two arguments select the kind of change: 0 and 1 give kind 3, freed, while 2 and 0
  // further down give kind 2, captured.
  const Notice25 freed(GroupBuilder().Value(0x1e0, kDoskelKey, 0, 1).Close(), 1);
  EXPECT_EQ(freed.IsValid(), 1);
  EXPECT_EQ(freed.GetKindOfChange(), 3);
  EXPECT_EQ(freed.Title(), TemplateText(29016, {"Doskel", "", "Empire"}));
  EXPECT_EQ(freed.GetAdvisorEvent(), 33);
  // The next group is identical to the first, so only this state can turn the notice invalid. Show
  // has to follow the setter, because the notice judges the character as the side sees him.
  ASSERT_EQ(static_cast<Doskel*>(doskel)->SetCapturedByBountyHunters(1, NotifyContext()), 1);
  test::AiGalaxyBuilder::Show(doskel);
  const Notice25 held(GroupBuilder().Value(0x1e0, kDoskelKey, 0, 1).Close(), 1);
  EXPECT_EQ(held.IsValid(), 0);
  // Captured: the other side's view of its own capture.
  const Notice25 taken(GroupBuilder().Value(0x1e0, agent_->GetKey(), 2, 0).Close(), 2);
  EXPECT_EQ(taken.IsValid(), 1);
  EXPECT_EQ(taken.GetKindOfChange(), 2);
  // Both titles name the side opposite the viewer: Empire for side 1 above, Alliance for side 2
  // here.
  EXPECT_EQ(taken.Title(), TemplateText(29022, {NameSeenBy(2, agent_->GetKey()), "", "Alliance"}));
  EXPECT_EQ(taken.GetAdvisorEvent(), 36);
  EXPECT_EQ(taken.GetMedia().main_picture, 1029);
}

TEST_F(CharacterNoticesTest, AnEncounterWithACharacterOfNoSideIsInvalid) {
  // Each participant gets its own 0x360 entry. The group is destroyed when the lambda returns,
  // while the notice is still read afterwards, so a notice must not depend on its group once
  // constructed.
  const auto encounter = [](ObjectKey first, ObjectKey second, int32_t side) {
    GroupBuilder group;
    group.Keys(0x360, first, ObjectKey()).Keys(0x360, second, ObjectKey()).Close();
    return std::make_unique<Notice36>(group, side);
  };
  // A key that names no character the side sees, and a key of another object.
  EXPECT_EQ(encounter(agent_->GetKey(), ObjectKey::Make(0x38, 0xFFFF), 1)->IsValid(), 0);
  EXPECT_EQ(encounter(agent_->GetKey(), system_->GetKey(), 1)->IsValid(), 0);
  const auto meeting = encounter(agent_->GetKey(), enemy_->GetKey(), 1);
  EXPECT_EQ(meeting->IsValid(), 1);
  // The viewer's own character comes first, whatever the order in the group. The same two keys
  // give Agent then Spy for side 1, and Spy then the agent's visible name for side 2.
  EXPECT_EQ(meeting->Title(), TemplateText(29104, {"Agent", "Spy"}));
  EXPECT_EQ(meeting->Text(), TemplateText(29105, {"Agent", "Spy"}));
  EXPECT_EQ(meeting->SubjectKey(), agent_->GetKey());
  EXPECT_EQ(meeting->GetAdvisorEvent(), 21);
  EXPECT_EQ(meeting->GetMedia().subject_picture, ObjectPortraitId(agent_));
  const auto seen_by_empire = encounter(agent_->GetKey(), enemy_->GetKey(), 2);
  EXPECT_EQ(seen_by_empire->Title(), TemplateText(29104, {"Spy", NameSeenBy(2, agent_->GetKey())}));
}

TEST_F(CharacterNoticesTest, APalaceMissionIsNeverShownToSideTwo) {
  const ObjectKey palace = ObjectKey::Make(0x64, 3);
  for (int32_t side : {1, 2}) {
    AiNoticeGroup group;
    // The group is filled by hand because the mission payload comes ready made from RoleArrived.
    // The closing payload goes in last.
    group.Add(RoleArrived(agent_->GetKey(), palace, 1, 1));
    group.Add(CreateNotifPayload(AiNoticeGroup::kClosingCode));
    const Notice40 departs(group, side);
    EXPECT_EQ(departs.IsValid(), side == 1 ? 1 : 0) << side;
    // Title and subject are checked only where the notice is valid; for side 2 the test relies on
    // IsValid alone.
    if (side == 1) {
      EXPECT_EQ(departs.Title(), TemplateText(29162, {"Agent"}));
      EXPECT_EQ(departs.SubjectKey(), agent_->GetKey());
    }
  }
  // Another mission kind keeps it invalid.
  AiNoticeGroup other;
  other.Add(RoleArrived(agent_->GetKey(), ObjectKey::Make(0x51, 3), 1, 1));
  EXPECT_EQ(Notice40(other, 1).IsValid(), 0);
}

TEST_F(CharacterNoticesTest, ADestroyedSystemNamesTheBombardingSideOnlyForSideOneOrTwo) {
  Fleet* fleet = galaxy_->AddFleet(system_, 2, 1);
  ASSERT_NE(fleet, nullptr);
  // Values 1 and 2 name a side, Alliance and Empire, through template 28873. Values 0 and 3 lie on
  // either side of that range and must fall back to 28874, which names only the system.
  for (int32_t value : {0, 1, 2, 3}) {
    // The same fleet is in every group while the expected side changes, so the name has to come
    // from the value in the first 0x14f entry and not from the fleet.
    const Notice21 alert(GroupBuilder()
                             .Value(0x14f, system_->GetKey(), 1, value)
                             .Value(0x182, fleet->GetKey(), 1)
                             .Value(0x14f, system_->GetKey(), 0, 1)
                             .Close(),
                         1);
    EXPECT_EQ(alert.IsValid(), 1) << value;
    EXPECT_EQ(alert.GetMovie(), 111);
    EXPECT_EQ(alert.Title(), TemplateText(28872, {"", "Kell"}));
    // For 0 and 3 this also yields Empire, but the expectation below then picks the template
    // without a side and ignores it.
    const std::string side_name = value == 1 ? "Alliance" : "Empire";
    EXPECT_EQ(alert.Text(), value == 1 || value == 2 ? TemplateText(28873, {side_name, "", "Kell"})
                                                     : TemplateText(28874, {"", "Kell"}))
        << value;
    EXPECT_EQ(alert.SubjectKind(), 6);
  }
}

TEST_F(CharacterNoticesTest, ADiscoveredImsaUsesHerTemplatesAndHerPicture) {
  Character* tarvo = Master(kTarvoKey);
  Character* imsa = Master(kImsaKey);
  Character* doskel = Master(kDoskelKey);
  ASSERT_NE(tarvo, nullptr);
  ASSERT_NE(imsa, nullptr);
  Name(tarvo, "Tarvo");
  Name(doskel, "Doskel");
  // The first key is the character who makes the discovery and the third is the one discovered.
  const Notice28 found(GroupBuilder().Keys(0x362, kTarvoKey, ObjectKey(), kImsaKey).Close(), 1);
  EXPECT_EQ(found.IsValid(), 1);
  // Imsa's templates take no arguments, and the picture, subject and event 24 are hers, although
  // Tarvo is the first key.
  EXPECT_EQ(found.Title(), TemplateText(29144));
  EXPECT_EQ(found.Text(), TemplateText(29145));
  EXPECT_EQ(found.GetMedia().subject_picture, ObjectPortraitId(imsa));
  EXPECT_EQ(found.SubjectKey(), kImsaKey);
  EXPECT_EQ(found.GetAdvisorEvent(), 24);
  EXPECT_EQ(found.GetMedia().voice_line, 292 + test::kVoiceLineOffset);
  // With anyone else discovered, the general template names the discovered character first and the
  // finder second. Picture and event then belong to the finder: Tarvo's portrait and his event 22.
  const Notice28 other(GroupBuilder().Keys(0x362, kTarvoKey, ObjectKey(), kDoskelKey).Close(), 1);
  EXPECT_EQ(other.Title(), TemplateText(29048, {"Doskel", "Tarvo"}));
  EXPECT_EQ(other.GetMedia().subject_picture, ObjectPortraitId(tarvo));
  EXPECT_EQ(other.GetAdvisorEvent(), 22);
  // The other side's discovery is not shown.
  EXPECT_EQ(Notice28(GroupBuilder().Keys(0x362, kTarvoKey, ObjectKey(), kImsaKey).Close(), 2).IsValid(), 0);
}

TEST_F(CharacterNoticesTest, TheCharacterRuleGivesEachStoryInstanceItsEventAndVoice) {
  // The six list numbers stand in the same order as the first six cases below, so 240 goes with
  // kMajorChar30Key and 250 with key 0x35000281. The separate 210 replaces Tarvo's 200 once his
  // training is complete.
  const StoryVoices voices{{240, 220, 200, 230, 260, 250}, 210};
  struct Case {
    ObjectKey key;
    int32_t event;
    // Zero means that no voice line is expected.
    int32_t list;
  };
  const Case cases[] = {
      {kMajorChar30Key, 23, 240}, {kImsaKey, 24, 220}, {kTarvoKey, 22, 200}, {kDoskelKey, 25, 230},
      {ObjectKey(0x34000280u), 26, 260}, {ObjectKey(0x35000281u), 27, 250},
      // Outside the story range: event 21 and no voice; another instance in it: nothing set.
      {ObjectKey::Make(0x38, 0x341), 21, 0}, {ObjectKey::Make(0x30, 0x999), 99, 0},
  };
  for (const Case& c : cases) {
    Notice45 notice;
    // 99 is a marker that the rule does not assign to any of these keys. It tells an event left
    // alone, as in the last case, from one that was set.
    notice.SetAdvisorEvent(99);
    ApplyCharacterRule(notice, c.key, &voices);
    EXPECT_EQ(notice.GetAdvisorEvent(), c.event) << std::hex << c.key.Value();
    // The expected line is the list number plus the fixture's constant offset, so Imsa gives 220
    // plus the offset. Without a list the line stays exactly 0, with no offset added.
    EXPECT_EQ(notice.GetMedia().voice_line, c.list == 0 ? 0 : c.list + test::kVoiceLineOffset) << std::hex << c.key.Value();
    Notice45 silent;
    // Without the voices argument no line may be set, even for the story characters that have a
    // list.
    ApplyCharacterRule(silent, c.key);
    EXPECT_EQ(silent.GetMedia().voice_line, 0);
  }
  // Tarvo's list once his Zelvoth training is complete, as his side sees him.
  Notice45 untrained(GroupBuilder().Close(), 1);
  // This notice is built for side 1, unlike the default ones in the loop, because the training
  // state is looked up through the viewing side. Before the training he still gets list 200.
  ApplyCharacterRule(untrained, kTarvoKey, &voices);
  EXPECT_EQ(untrained.GetMedia().voice_line, 200 + test::kVoiceLineOffset);
  Character* tarvo = Master(kTarvoKey);
  ASSERT_NE(tarvo, nullptr);
  ASSERT_EQ(static_cast<Tarvo*>(tarvo)->SetZelvothCompleted(1, NotifyContext()), 1);
  test::AiGalaxyBuilder::Show(tarvo);
  Notice45 trained(GroupBuilder().Close(), 1);
  ApplyCharacterRule(trained, kTarvoKey, &voices);
  EXPECT_EQ(trained.GetMedia().voice_line, 210 + test::kVoiceLineOffset);
}

TEST_F(CharacterNoticesTest, ADuelOfTheHeroAndTheMysticNamesWhoWasHurt) {
  Character* tarvo = Master(kTarvoKey);
  Character* mystic = Master(ObjectKey(0x35000281u));
  ASSERT_NE(tarvo, nullptr);
  ASSERT_NE(mystic, nullptr);
  Name(tarvo, "Tarvo");
  Name(mystic, "Vey");
  const std::string vey = NameSeenBy(1, mystic->GetKey());
  // The lambda keeps no result, so calling it again after the injury builds an equal group and a
  // new notice that reads the mystic's current state.
  const auto duel = [&](int32_t side) {
    GroupBuilder group;
    group.Keys(0x360, kTarvoKey, ObjectKey()).Keys(0x360, mystic->GetKey(), ObjectKey()).Close();
    return std::make_unique<Notice36>(group, side);
  };
  const auto unhurt = duel(1);
  EXPECT_EQ(unhurt->IsValid(), 1);
  EXPECT_EQ(unhurt->Title(), TemplateText(29096, {"Tarvo", vey}));
  // The text is the duel's opening followed by an outcome: 29102 when nobody is hurt, 29101 with
  // the mystic's name once she is.
  EXPECT_EQ(unhurt->Text(), TemplateText(29097, {"Tarvo", vey}) + TemplateText(29102));
  EXPECT_EQ(unhurt->GetMedia().main_picture, 1059);
  EXPECT_EQ(unhurt->GetMedia().voice_line, 280 + test::kVoiceLineOffset);
  EXPECT_EQ(unhurt->SubjectKey(), kTarvoKey);
  EXPECT_EQ(unhurt->GetAdvisorEvent(), 22);
  ASSERT_EQ(mystic->SetInjury(3, NotifyContext()), 1);
  test::AiGalaxyBuilder::Show(mystic);
  const auto hurt = duel(1);
  // The name is read again instead of reusing vey, so that the expectation follows the view as
  // refreshed by Show.
  EXPECT_EQ(hurt->Text(), TemplateText(29097, {"Tarvo", NameSeenBy(1, mystic->GetKey())}) +
                              TemplateText(29101, {NameSeenBy(1, mystic->GetKey())}));
  // The heritage scene when Tarvo learns who he is in the same encounter.
  GroupBuilder heritage;
  // The same two participants as in the duel, plus one 0x211 entry for Tarvo, which is enough to
  // replace the duel's title, text and picture. The mystic's injury from above still stands here,
  // so the order of these blocks is part of the setup.
  heritage.Keys(0x360, kTarvoKey, ObjectKey()).Keys(0x360, mystic->GetKey(), ObjectKey()).Value(0x211, kTarvoKey, 1);
  const Notice36 learned(heritage.Close(), 1);
  EXPECT_EQ(learned.Title(), TemplateText(29088));
  EXPECT_EQ(learned.Text(), TemplateText(29089) + TemplateText(29093) + TemplateText(29095));
  EXPECT_EQ(learned.GetMedia().main_picture, 1058);
  // The final battle names Tarvo whoever met.
  GroupBuilder final_battle;
  // Tarvo is not in this group at all: the only participant is the agent and the 0x220 entry
  // carries an empty key, so the notice has to supply him itself.
  final_battle.Keys(0x360, agent_->GetKey(), ObjectKey()).Value(0x220, ObjectKey(), 1);
  const Notice36 last(final_battle.Close(), 1);
  EXPECT_EQ(last.SubjectKey(), kTarvoKey);
  EXPECT_EQ(last.Title(), TemplateText(29152));
  EXPECT_EQ(last.Text(), TemplateText(29153));
  EXPECT_EQ(last.GetMedia().voice_line, 284 + test::kVoiceLineOffset);
}

TEST_F(CharacterNoticesTest, ATraitorAVyreRiseAndASabotagedStationAreReported) {
  const Notice39 traitor(GroupBuilder().Keys(0x361, agent_->GetKey(), ObjectKey(), enemy_->GetKey()).Close(), 1);
  EXPECT_EQ(traitor.IsValid(), 1);
  EXPECT_EQ(traitor.Title(), TemplateText(29160, {"Agent", "Spy"}));
  EXPECT_EQ(traitor.Text(), TemplateText(29161, {"Agent", "Spy", "Empire"}));
  EXPECT_EQ(traitor.GetAdvisorEvent(), 21);
  // The same pair the other way round is not shown to side 1, because the first key is then the
  // other side's character.
  EXPECT_EQ(Notice39(GroupBuilder().Keys(0x361, enemy_->GetKey(), ObjectKey(), agent_->GetKey()).Close(), 1).IsValid(), 0);
  const Notice29 grows(GroupBuilder().Value(0x1e1, agent_->GetKey(), 5, 3).Close(), 1);
  EXPECT_EQ(grows.IsValid(), 1);
  EXPECT_EQ(grows.Title(), TemplateText(29056, {"Agent"}));
  // Only the last value differs from the valid notice above, 0 in place of 3, and that alone
  // suppresses it. The line below keeps the values and changes the character to one of the other
  // side.
  EXPECT_EQ(Notice29(GroupBuilder().Value(0x1e1, agent_->GetKey(), 5, 0).Close(), 1).IsValid(), 0);
  EXPECT_EQ(Notice29(GroupBuilder().Value(0x1e1, enemy_->GetKey(), 5, 3).Close(), 1).IsValid(), 0);
  Fleet* fleet = galaxy_->AddFleet(system_, 1, 1);
  ASSERT_NE(fleet, nullptr);
  // The payload holds a key of type 0x18 and a fleet but no system, so Kell in the text comes from
  // where the fleet is.
  const Notice35 station(GroupBuilder().Keys(0x305, ObjectKey::Make(0x18, 7), fleet->GetKey()).Close(), 1);
  EXPECT_EQ(station.IsValid(), 1);
  EXPECT_EQ(station.Text(), TemplateText(29118, {"Kell"}));
  EXPECT_EQ(station.GetMovie(), 114);
  // Each of these breaks one condition: first the type code is 0x14 instead of 0x18, then the
  // second key names a system instead of a fleet.
  EXPECT_EQ(Notice35(GroupBuilder().Keys(0x305, ObjectKey::Make(0x14, 7), fleet->GetKey()).Close(), 1).IsValid(), 0);
  EXPECT_EQ(Notice35(GroupBuilder().Keys(0x305, ObjectKey::Make(0x18, 7), system_->GetKey()).Close(), 1).IsValid(), 0);
}

TEST_F(CharacterNoticesTest, CharactersArrivedListTheFollowersAfterTheLeader) {
  // The arrival payloads carry a role and a mission but no place. The characters must really stand
  // in the system for the notice to name Kell.
  ASSERT_NE(galaxy_->MoveCharacter(agent_->GetKey(), system_), nullptr);
  Character* second = nullptr;
  for (Character* character : test::AiGalaxyBuilder::CharactersOf(1)) {
    if (character->GetKey().GetTypeCode() == 0x38 && character != agent_) second = character;
  }
  ASSERT_NE(second, nullptr);
  ASSERT_NE(galaxy_->MoveCharacter(second->GetKey(), system_), nullptr);
  Name(second, "Aide");
  const ObjectKey travel = ObjectKey::Make(0x41, 9);
  AiNoticeGroup group;
  group.Add(RoleArrived(agent_->GetKey(), travel, 1, 0));
  group.Add(RoleArrived(second->GetKey(), travel, 0, 0));
  group.Add(CreateNotifPayload(AiNoticeGroup::kClosingCode));
  const Notice20 arrived(group, 1);
  EXPECT_EQ(arrived.IsValid(), 1);
  EXPECT_EQ(arrived.Title(), TemplateText(28864, {"Agent", "Kell"}));
  // The text opens with a heading for the leader, then has one line per character, the leader
  // included: 28867 for Agent, 28866 for Agent, 28866 for Aide.
  EXPECT_EQ(arrived.Text(), TemplateText(28867, {"Agent", "Kell"}) + TemplateText(28866, {"Agent", "Kell"}) +
                                TemplateText(28866, {"Aide", "Kell"}));
  EXPECT_EQ(arrived.SubjectKey(), agent_->GetKey());
  EXPECT_EQ(arrived.GetAdvisorEvent(), 21);
  EXPECT_EQ(arrived.GetMedia().subject_picture, ObjectPortraitId(agent_));
  // A story leader's text tells whether others came with him.
  ASSERT_NE(galaxy_->MoveCharacter(kTarvoKey, system_), nullptr);
  Name(Master(kTarvoKey), "Tarvo");
  for (const bool followed : {true, false}) {
    AiNoticeGroup story;
    story.Add(RoleArrived(kTarvoKey, travel, 1, 0));
    // The follower entry is the only difference between the two passes, and it switches the
    // opening template from 28869 to 28868.
    if (followed) story.Add(RoleArrived(second->GetKey(), travel, 0, 0));
    story.Add(CreateNotifPayload(AiNoticeGroup::kClosingCode));
    const Notice20 hero(story, 1);
    EXPECT_EQ(hero.Title(), TemplateText(28865, {"Tarvo", "Kell"})) << followed;
    const std::string head = TemplateText(followed ? 28868 : 28869, {"Tarvo", "Kell"});
    // Only the opening is compared, since its length is known from the template and whatever
    // follows is left unchecked here.
    EXPECT_EQ(hero.Text().substr(0, head.size()), head) << followed;
    EXPECT_EQ(hero.GetAdvisorEvent(), 22);
    EXPECT_EQ(hero.GetMedia().voice_line, 200 + test::kVoiceLineOffset);
  }
  // A mission of another kind: not an arrival.
  AiNoticeGroup other;
  other.Add(RoleArrived(agent_->GetKey(), ObjectKey::Make(0x51, 9), 1, 0));
  EXPECT_EQ(Notice20(other, 1).IsValid(), 0);
}

TEST_F(CharacterNoticesTest, AKilledCharacterIsReportedUnlessHeWasAssassinated) {
  const NotifyContext ctx;
  ASSERT_EQ(agent_->SetStateFlag(GameObjStateFlags::Destroyed, 1, ctx), 1);
  test::AiGalaxyBuilder::Show(agent_);
  // A destroyed character must still have a view on his own side, or the notice could not name
  // him.
  ASSERT_NE(ViewOf(1, agent_->GetKey()), nullptr);
  const Notice26b killed(GroupBuilder().Value(0x106, agent_->GetKey(), 1, 0).Close(), 1);
  EXPECT_EQ(killed.IsValid(), 1);
  EXPECT_EQ(killed.Title(), TemplateText(29028, {"Agent"}));
  EXPECT_EQ(killed.Text(), TemplateText(29541, {"Agent"}));
  EXPECT_EQ(killed.GetMedia().main_picture, 1070);
  // The next group equals the one above, so the reason alone decides. It is set on the already
  // destroyed character and shown again before the notice is built.
  ASSERT_EQ(agent_->SetDestroyedReason(7, ctx), 1);
  test::AiGalaxyBuilder::Show(agent_);
  EXPECT_EQ(Notice26b(GroupBuilder().Value(0x106, agent_->GetKey(), 1, 0).Close(), 1).IsValid(), 0);
}

TEST_F(CharacterNoticesTest, TheStoryAlertsTakeTheirTemplatesMoviesAndSides) {
  // The capital is looked up by its fixed key. The payload for Notice30 has an empty key, yet its
  // subject must be this system, which the checks after the loop confirm.
  System* capital = FindSystem(ObjectKey(0x90000109u));
  ASSERT_NE(capital, nullptr);
  ASSERT_EQ(galaxy_->SetControl(capital, 1), 1);
  struct Case {
    const char* name;
    // Held through the base class so that one table can mix notice types.
    std::unique_ptr<UiNotice> notice;
    int32_t valid;
    std::string title;
    int32_t event;
  };
  // The order matters: the checks after the loop use the first entry, the second and the last by
  // position. New cases belong between the second and the last.
  std::vector<Case> cases;
  cases.push_back({"the capital taken", std::make_unique<Notice30>(GroupBuilder().Value(0x128, ObjectKey(), 1).Close(), 2),
                   1, TemplateText(29040), 2});
  cases.push_back({"victory", std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 3).Close(), 1), 1,
                   TemplateText(29064), 17});
  // Value 2 lacks the lowest bit that 3 has. The notice is then not only invalid but also empty,
  // with no title and event 0.
  cases.push_back({"no victory bit", std::make_unique<Notice31>(GroupBuilder().Value(0x128, ObjectKey(), 2).Close(), 1),
                   0, "", 0});
  cases.push_back({"the seat of power for side 2",
                   std::make_unique<Notice38>(GroupBuilder().Value(0x230, ObjectKey(), 1).Close(), 2), 1,
                   TemplateText(29128), 26});
  // An invalid notice can still be filled in: the wrong side gets the same title and event as side
  // 2, and only IsValid differs. The assassination case below behaves the same way.
  cases.push_back({"the seat of power for side 1",
                   std::make_unique<Notice38>(GroupBuilder().Value(0x230, ObjectKey(), 1).Close(), 1), 0,
                   TemplateText(29128), 26});
  cases.push_back({"a pickup", std::make_unique<Notice41>(GroupBuilder().Value(0x231, ObjectKey(), 1).Close(), 1), 1,
                   TemplateText(29184), 27});
  cases.push_back({"recruitment", std::make_unique<Notice45>(GroupBuilder().Value(0x12c, ObjectKey(), 1).Close(), 1),
                   1, TemplateText(29200), 0});
  cases.push_back({"an assassination seen by side 2",
                   std::make_unique<Notice43>(GroupBuilder().Keys(0x306, agent_->GetKey(), system_->GetKey()).Close(), 2),
                   0, TemplateText(29192, {NameSeenBy(2, agent_->GetKey()), "Kell", "Kell"}), 21});
  // The same 0x106 code that reports a death with 1 and 0 reports a recovery with 0 and 1.
  cases.push_back({"a character healed",
                   std::make_unique<Notice26b>(GroupBuilder().Value(0x106, agent_->GetKey(), 0, 1).Close(), 1), 1,
                   TemplateText(29026, {"Agent"}), 21});
  cases.push_back({"a bounty attack seen by side 1",
                   std::make_unique<Notice26a>(GroupBuilder().Value(0x212, kDoskelKey, 0, 1).Close(), 1), 1,
                   TemplateText(29032), 25});
  for (const Case& c : cases) {
    EXPECT_EQ(c.notice->IsValid(), c.valid) << c.name;
    EXPECT_EQ(c.notice->Title(), c.title) << c.name;
    EXPECT_EQ(c.notice->GetAdvisorEvent(), c.event) << c.name;
  }
  // The casts reach members of the concrete type and are unchecked, so each index must match the
  // type pushed there.
  EXPECT_EQ(static_cast<const Notice30&>(*cases[0].notice).GetMovie(), 116);
  EXPECT_EQ(static_cast<const Notice30&>(*cases[0].notice).GetExtraValue(), 1);
  EXPECT_EQ(cases[0].notice->SubjectKey(), capital->GetKey());
  EXPECT_EQ(static_cast<const Notice31&>(*cases[1].notice).GetMovie(), 115);
  // A movie alert keeps its movie, texts and extra value through its saved form.
  io::MemoryWriter writer(1u << 20);
  ASSERT_EQ(cases[0].notice->Save(writer), 1);
  // Starts as a default notice, so what is compared below has to come from the saved bytes.
  Notice30 loaded;
  io::MemoryReader reader(writer.GetBytes());
  ASSERT_EQ(loaded.Load(reader), 1);
  // Load must consume exactly what Save wrote; bytes left over would mean the two disagree on the
  // format.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(loaded.GetMovie(), 116);
  EXPECT_EQ(loaded.GetExtraValue(), 1);
  EXPECT_EQ(loaded.Title(), TemplateText(29040));
  EXPECT_EQ(loaded.SubjectKey(), capital->GetKey());
  // This is the bounty attack, which has to stay the last entry in the table.
  EXPECT_EQ(cases.back().notice->GetMedia().voice_line, 288 + test::kVoiceLineOffset);
}

}  // namespace
}  // namespace qor::player
