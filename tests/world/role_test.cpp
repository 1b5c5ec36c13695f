// Tests of the role part: order sets, the mission-membership flags and their events, ratings and validation.
#include "world/role.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/base/save_stream.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"
#include "world/character.h"
#include "world/notif_payload_types.h"
#include "world/role_container.h"
#include "world/special_forces.h"
#include "world/story_character.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;
// No object is made under these two keys. The roles only store them, so mission membership can be
// tested without a mission in the world.
const ObjectKey kMission = ObjectKey::Make(0x41, 1400);
const ObjectKey kOtherMission = ObjectKey::Make(0x41, 1401);

// Fills in just the side and the order type; the tests below vary nothing else about an order.
OrderOrigin OrderRole(int32_t side, int32_t order_type) {
  OrderOrigin order;
  order.side = side;
  order.orderTypeId = order_type;
  return order;
}

// The type-queue events of one code, as (old, new) value pairs.
std::vector<std::pair<int32_t, int32_t>> EventValuesRole(TestWorld& world, int32_t code) {
  std::vector<std::pair<int32_t, int32_t>> values;
  for (const PostedEvent& posted : world.Events()) {
    // Scheduled events carry a delay of 0 or more and are skipped, so a timer that shared the code
    // would not be counted as a change.
    if (posted.delay_days >= 0 || posted.event->TypeId() != code) continue;
    // An event with the right code but without an old and new value is left out silently, so a
    // missing pair can also mean an event of another class.
    if (const auto* event = dynamic_cast<const SourceEvent*>(posted.event.get())) {
      values.emplace_back(event->GetOldValue(), event->GetNewValue());
    }
  }
  return values;
}

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Roles of every kind at a side-1 place, events on.
struct RoleScene {
  // Holds the world that the pointers below lead into; they are plain pointers and are valid only
  // as long as the scene is.
  SyntheticCharacters cast;
  GameObj* place = nullptr;
  Role* commander = nullptr;
  Role* officer = nullptr;
  Role* commandos = nullptr;

  RoleScene() {
    // Setup ends before anything is placed, so creation already posts events. The last two calls
    // of this constructor drop those events and notifications, and a test then sees only what its
    // own steps caused.
    cast.world().FinishSetup();
    place = cast.AddPlace(1);
    commander = cast.Add<Role>(cast::kCommander, 1, place);
    officer = cast.Add<Role>(cast::kOfficer, 1, place);
    commandos = cast.Add<Role>(cast::kCommandos, 1, place);
    cast.world().ClearEvents();
    cast.ClearNotifications();
  }
};

TEST(RoleTest, EveryRoleAcceptsExactlyItsOrderSet) {
  // Both lists are in ascending order because they are compared element by element with the codes
  // in the order the command map gives them.
  const std::vector<int32_t> role_codes = {513, 514, 516, 576, 577, 578};
  const std::vector<int32_t> character_codes = {513, 514, 516, 576, 577, 578, 608, 609, 610, 611, 616};
  RoleScene scene;
  const std::pair<Role*, const std::vector<int32_t>*> roles[] = {
      {scene.commandos, &role_codes}, {scene.commander, &character_codes}, {scene.officer, &character_codes}};
  for (const auto& [role, codes] : roles) {
    SCOPED_TRACE(role->GetTypeCode());
    CommandCodeMap allowed;
    ASSERT_EQ(role->GetAllowedCommands(0, &allowed), 1);
    std::vector<int32_t> listed;
    for (const auto& [code, value] : allowed) listed.push_back(code);
    EXPECT_EQ(listed, *codes);
    // Sweeps 496 to 640, which reaches beyond both ends of the sets at 513 and 616, so codes just
    // outside and in the gaps between are checked as well. The check itself answers 1 either way,
    // and the set decides the result.
    for (int32_t code = 0x1F0; code <= 0x280; ++code) {
      CheckResult result;
      ASSERT_EQ(role->CheckCommandAllowed(0, code, &result), 1);
      const bool in_set = allowed.count(code) != 0;
      EXPECT_EQ(result, in_set ? CheckResult::Accepted() : CheckResult::General(0x17)) << code;
    }
  }
  // Scrap and rename orders are refused as the GameObj refuses them.
  CheckResult result;
  // 0x215 is 533, a code that is in neither of the two lists.
  scene.commandos->CheckRename(OrderRole(1, 0x215), "New", &result);
  EXPECT_EQ(result, CheckResult::General(0x17));
}

// Setting a mission key raises the on-mission flag and records the role's parent and location at
// that moment. Clearing the key drops the flag, both recorded keys and the per-mission flags in
// one call.
TEST(RoleTest, MissionKeyDrivesOnMissionAndTheDepartureRecord) {
  RoleScene scene;
  Role& r = *scene.commandos;
  ASSERT_EQ(r.SetMissionKey(kMission, kCtx), 1);
  EXPECT_EQ(r.GetOnMission(), 1);
  // The role stands directly at the place, so parent and location are the same key here; the two
  // are still kept separately.
  EXPECT_EQ(r.GetParentAtMissionCompletionKey(), scene.place->GetKey());
  EXPECT_EQ(r.GetLocationAtMissionCompletionKey(), scene.place->GetKey());
  EXPECT_EQ(EventValuesRole(scene.cast.world(), 0x312), (Pairs{{0, 1}}));  // (not flag, flag)

  // The per-mission flags go when the role leaves its mission.
  for (auto set : {&Role::SetDecoy, &Role::SetCanResignFromMission, &Role::SetIsDecoying,
                   &Role::SetOnHiddenMission, &Role::SetMissionResignRequest}) {
    ASSERT_EQ((r.*set)(1, kCtx), 1);
  }
  ASSERT_EQ(r.SetMissionKey(ObjectKey::Null(), kCtx), 1);
  EXPECT_EQ(r.GetOnMission(), 0);
  // The whole flag word is compared with 0, so a per-mission flag that outlived the mission would
  // be noticed even if no getter were asked.
  EXPECT_EQ(r.GetRoleFlags(), 0u);
  EXPECT_EQ(r.GetParentAtMissionCompletionKey(), ObjectKey::Null());
  EXPECT_EQ(r.GetLocationAtMissionCompletionKey(), ObjectKey::Null());
}

TEST(RoleTest, MovingBetweenMissionsKeepsTheRoleAway) {
  RoleScene scene;
  Role& r = *scene.officer;
  ASSERT_EQ(r.SetMissionKey(kMission, kCtx), 1);
  // The move has to be marked while the role is still on its first mission; only then does
  // clearing the key leave it counted as away.
  ASSERT_EQ(r.SetMovingBetweenMissions(1, kCtx), 1);
  ASSERT_EQ(r.SetMissionKey(ObjectKey::Null(), kCtx), 1);
  EXPECT_EQ(r.GetOnMission(), 1);
  EXPECT_EQ(r.GetMovingBetweenMissions(), 1);
  // Joining the next mission ends the move.
  ASSERT_EQ(r.SetMissionKey(kOtherMission, kCtx), 1);
  EXPECT_EQ(r.GetMovingBetweenMissions(), 0);
  EXPECT_EQ(r.GetOnMission(), 1);
  ASSERT_EQ(r.SetMovingBetweenMissions(1, kCtx), 1);
  ASSERT_EQ(r.SetMissionKey(ObjectKey::Null(), kCtx), 1);
  // With no mission key left, ending the move is what brings the role home.
  ASSERT_EQ(r.SetMovingBetweenMissions(0, kCtx), 1);
  EXPECT_EQ(r.GetOnMission(), 0);
  // Two events for the whole walk: the change of mission in the middle must not look like a return
  // followed by a new departure.
  EXPECT_EQ(EventValuesRole(scene.cast.world(), 0x312), (Pairs{{0, 1}, {1, 0}}));
}

TEST(RoleTest, RemoveAndResignRequests) {
  RoleScene scene;
  Role& r = *scene.commandos;
  ASSERT_EQ(r.SetMissionKey(kMission, kCtx), 1);
  // Joining the mission posts events of its own; they are dropped so that the pairs below belong
  // to the requests alone.
  scene.cast.world().ClearEvents();
  ASSERT_EQ(r.SetMissionResignRequest(1, kCtx), 1);
  ASSERT_EQ(r.SetMissionRemoveRequest(1, kCtx), 1);
  EXPECT_EQ(r.GetMissionResignRequest(), 0);  // a removal supersedes a resignation
  // A resignation may be asked for while a removal is pending. The removal clears an earlier
  // request at the moment it is set, but does not block a later one.
  ASSERT_EQ(r.SetMissionResignRequest(1, kCtx), 1);
  ASSERT_EQ(r.SetMissionRemoveRequest(0, kCtx), 1);
  EXPECT_EQ(r.GetMissionResignRequest(), 1);  // clearing the removal leaves it
  EXPECT_EQ(EventValuesRole(scene.cast.world(), 0x30B), (Pairs{{0, 1}, {1, 0}}));
  // The middle pair is the removal clearing the resignation, so that side effect is announced like
  // a direct change.
  EXPECT_EQ(EventValuesRole(scene.cast.world(), 0x314), (Pairs{{0, 1}, {1, 0}, {0, 1}}));

  ASSERT_EQ(r.SetAdrift(1, kCtx), 1);
  EXPECT_EQ(EventValuesRole(scene.cast.world(), 0x30E), (Pairs{{0, 1}}));
}

TEST(RoleTest, DefeatAsksToResignOnlyWhenTheRoleMay) {
  struct Case {
    int32_t can_resign;
    bool on_mission;
    int32_t resigns;
  };
  // A resignation needs both the permission and a mission; each case lacks at most one of them.
  // The scene is built anew each time so that no request carries over.
  for (const Case& c : {Case{1, true, 1}, Case{0, true, 0}, Case{1, false, 0}}) {
    RoleScene scene;
    Role& r = *scene.commandos;
    if (c.on_mission) r.SetMissionKey(kMission, kCtx);
    r.SetCanResignFromMission(c.can_resign, kCtx);
    // Answers 1 whether or not a resignation follows, so the request flag is the thing to look at.
    ASSERT_EQ(r.OnDefeated(kCtx), 1);
    EXPECT_EQ(r.GetMissionResignRequest(), c.resigns);
  }
}

// The officer is on a mission and adrift when destroyed: it asks for removal and stops being
// adrift. The commandos are destroyed without a mission and must not ask, since there is nothing
// to be removed from.
TEST(RoleTest, ADestroyedRoleOnAMissionAsksToBeRemoved) {
  RoleScene scene;
  ASSERT_EQ(scene.officer->SetMissionKey(kMission, kCtx), 1);
  ASSERT_EQ(scene.officer->SetAdrift(1, kCtx), 1);
  ASSERT_EQ(scene.officer->Destroy(12, kCtx), 1);
  EXPECT_EQ(scene.officer->GetMissionRemoveRequest(), 1);
  EXPECT_EQ(scene.officer->GetAdrift(), 0);
  ASSERT_EQ(scene.commandos->Destroy(12, kCtx), 1);
  EXPECT_EQ(scene.commandos->GetMissionRemoveRequest(), 0);
}

TEST(RoleTest, MovingASettledRoleOffAMissionReportsFailureButMoves) {
  RoleScene scene;
  GameObj* other = scene.cast.AddPlace(1);
  GameObj* old_parent = scene.commandos->GetParent();
  ASSERT_EQ(scene.commandos->MoveTo(other->GetKey(), kCtx), 1);
  EXPECT_EQ(scene.commandos->GetParent(), other);
  // The handler is called by hand with the same move, because MoveTo answers 1 and so does not
  // show the 0 that this step gives. With a mission key set, the identical call answers 1.
  EXPECT_EQ(scene.commandos->OnParentChanged(old_parent, other, kCtx), 0);
  ASSERT_EQ(scene.commandos->SetMissionKey(kMission, kCtx), 1);
  EXPECT_EQ(scene.commandos->OnParentChanged(old_parent, other, kCtx), 1);
}

TEST(RoleTest, BaseRatingsAreRolledAtCreation) {
  RoleScene scene;
  const Role& r = *scene.commandos;
  // Exact numbers can be compared because the creation rolls for this record come out fixed in
  // this scene. Training comes before construction here, while the research lines below number
  // them the other way round.
  EXPECT_EQ((std::vector<int32_t>{r.GetBaseDiplomacy(), r.GetBaseEspionage(), r.GetBaseShipyardRD(),
                                  r.GetBaseTrainingFacilRD(), r.GetBaseConstructionYardRD(), r.GetBaseCombat(),
                                  r.GetBaseLeadership(), r.GetBaseLoyalty()}),
            (std::vector<int32_t>{40, 30, 20, 15, 10, 50, 60, 70}));
  // Loyalty is held to 0 through 100: one step outside either end is refused and the old 70 stays.
  // Combat is not limited that way; the save test below stores -12.
  EXPECT_EQ(scene.commandos->SetBaseLoyalty(101, kCtx), 0);
  EXPECT_EQ(scene.commandos->SetBaseLoyalty(-1, kCtx), 0);
  EXPECT_EQ(scene.commandos->GetBaseLoyalty(), 70);
  // The rating fields are 16 bits wide.
  EXPECT_EQ(scene.commandos->SetBaseCombat(40000, kCtx), 0);

  // Research ratings by line: shipyard, construction yard, training facility.
  int32_t value = -1;
  EXPECT_EQ(r.GetResearchRating(0, &value), 1);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(r.GetResearchRating(1, &value), 1);
  EXPECT_EQ(value, 10);
  EXPECT_EQ(r.GetBaseResearchRating(2, &value), 1);
  EXPECT_EQ(value, 15);
  // There are three lines, 0 to 2. An unknown one answers 0 and also overwrites the output with 0,
  // so the 15 from the previous call does not linger.
  EXPECT_EQ(r.GetResearchRating(3, &value), 0);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(scene.commander->SetBaseResearchRating(1, 33, kCtx), 1);
  EXPECT_EQ(scene.commander->GetConstructionYardRD(), 33);
  EXPECT_EQ(scene.commander->SetBaseResearchRating(5, 33, kCtx), 0);
}

TEST(RoleTest, MissionKeyNotifiesAndMovesTheLock) {
  RoleScene scene;
  ASSERT_EQ(scene.commandos->SetMissionKey(kMission, kCtx), 1);
  // Side 1 gets exactly one notification for the change; the old and new keys are then read from
  // the posted entry itself.
  EXPECT_EQ(scene.cast.NotifCodes(1), std::vector<int32_t>{0x380});
  const PostedNotif& posted = scene.cast.Notifications().front();
  EXPECT_EQ(posted.old_key, ObjectKey::Null());
  EXPECT_EQ(posted.new_key, kMission);
  // Each notifying view also posts the lock transfer.
  int32_t transfers = 0;
  for (const PostedEvent& event : scene.cast.world().Events()) {
    if (event.delay_days >= 0 || event.event->TypeId() != 0x321) continue;
    const auto* keys = dynamic_cast<const TwoKeyEvent*>(event.event.get());
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetNewKey(), kMission);
    ++transfers;
  }
  // Tests for at least one, since the number of transfers follows the number of views that notify.
  EXPECT_GE(transfers, 1);
}

TEST(RoleTest, EnrouteActiveHasTheRoleNotification) {
  RoleScene scene;
  ASSERT_EQ(scene.commandos->SetEnrouteActive(1, kCtx), 1);
  const std::vector<int32_t> codes = scene.cast.NotifCodes(1);
  ASSERT_FALSE(codes.empty());
  // Looks at the first code alone, so further notifications may follow it without failing the
  // test.
  EXPECT_EQ(codes.front(), 0x200);
}

TEST(RoleTest, ActivityChecksAndScrapping) {
  struct Case {
    const char* what;
    int32_t which;  // 0 commandos, 1 officer, 2 commander
    int32_t setup;  // 0 none, 1 on a mission, 2 in command, 3 captured
    CheckResult result;
  };
  const Case cases[] = {
      {"a free special force", 0, 0, CheckResult::Accepted()},
      {"a special force on a mission", 0, 1, {0x30, 1}},
      {"a free minor character", 1, 0, CheckResult::Accepted()},
      {"a minor character in command", 1, 2, {0x30, 1}},
      {"a captured minor character", 1, 3, {0x30, 2}},
      {"a major character", 2, 0, {0x30, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RoleScene scene;
    // The order must match the numbers in the which field above, because the case picks its role
    // by index.
    Role* roles[] = {scene.commandos, scene.officer, scene.commander};
    Role& role = *roles[c.which];
    int32_t side = 1;
    if (c.setup == 1) role.SetMissionKey(kMission, kCtx);
    // Command kind 2 together with a fleet's key puts the officer in command; no fleet is built
    // under that key.
    if (c.setup == 2) static_cast<Character&>(role).ApplyCommandKind(2, ObjectKey::Make(0x08, 1300), kCtx);
    if (c.setup == 3) {
      static_cast<Character&>(role).Capture(kMajorChar35Key, kCtx);
      // A captured character takes its orders from the captor's side. Ordering as side 2 makes the
      // capture itself the reason for the refusal, not a foreign side.
      side = 2;
    }
    CheckResult result;
    role.CheckActivity(OrderRole(side, 513), &result);
    EXPECT_EQ(result, c.result);
    // The scrap order is given whatever the check said. It must reach the same verdict by itself,
    // destroying the role in the accepted cases and leaving it alone in the others.
    role.ScrapOnCommand(OrderRole(side, 513), kCtx);
    EXPECT_EQ(role.GetDestroyed(), c.result.IsAccepted() ? 1 : 0);
    if (c.result.IsAccepted()) {
      EXPECT_EQ(role.GetDestroyedReason(), 20);
    }
  }
}

// The three orders differ in one respect each from an acceptable one: another side gives 0x14, and
// order type 515, which is in no role's set, gives 0x17. The check answers 1 throughout.
TEST(RoleTest, MoveCheck) {
  RoleScene scene;
  CheckResult result;
  EXPECT_EQ(scene.commandos->CheckMove(OrderRole(1, 514), &result), 1);
  EXPECT_TRUE(result.IsAccepted());
  EXPECT_EQ(scene.commandos->CheckMove(OrderRole(2, 514), &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x14));
  EXPECT_EQ(scene.commandos->CheckMove(OrderRole(1, 515), &result), 1);
  EXPECT_EQ(result, CheckResult::General(0x17));
}

TEST(RoleTest, Ranks) {
  RoleScene scene;
  // Each triple is rank, minor role, character. The commandos count as minor without being a
  // character, so the one must not be used to infer the other.
  const std::pair<Role*, std::vector<int32_t>> ranks[] = {
      {scene.commander, {3, 0, 1}}, {scene.officer, {2, 1, 1}}, {scene.commandos, {1, 1, 0}}};
  for (const auto& [role, expected] : ranks) {
    EXPECT_EQ((std::vector<int32_t>{role->GetRoleRank(), role->IsMinorRole(), role->IsCharacter()}), expected);
  }
}

TEST(RoleTest, Validation) {
  RoleScene scene;
  Role& r = *scene.officer;
  EXPECT_EQ(r.ValidateRole(), 1);
  // Off a mission, being adrift is by itself enough to make the role invalid.
  ASSERT_EQ(r.SetAdrift(1, kCtx), 1);
  EXPECT_EQ(r.ValidateRole(), 0);
  ASSERT_EQ(r.SetAdrift(0, kCtx), 1);

  // A role at a destroyed place is invalid unless it is itself destroyed and locked, or away on a mission.
  ASSERT_EQ(scene.place->Destroy(12, kCtx), 1);
  ASSERT_EQ(r.SetAdrift(0, kCtx), 1);
  // Adrift was cleared again after the place was destroyed, so the destroyed place is the only
  // ground left for this refusal.
  EXPECT_EQ(r.ValidateRole(), 0);
  ASSERT_EQ(r.SetMissionKey(kMission, kCtx), 1);
  EXPECT_EQ(r.ValidateRole(), 1);
  ASSERT_EQ(r.SetMissionKey(ObjectKey::Null(), kCtx), 1);
  ASSERT_EQ(r.Destroy(12, kCtx), 1);
  // Being destroyed is not enough at a destroyed place; the role becomes valid once the lock below
  // is added as well.
  EXPECT_EQ(r.ValidateRole(), 0);
  ASSERT_EQ(r.AddLock(kCtx), 1);
  EXPECT_EQ(r.ValidateRole(), 1);
}

TEST(RoleTest, DestroyedViewClearsTheMastersMission) {
  RoleScene scene;
  ASSERT_EQ(scene.commandos->SetMissionKey(kMission, kCtx), 1);
  GameObj* view = scene.commandos->GetView(1);
  // On the master the call answers 0 and changes nothing that the next step relies on; the work is
  // done when the view of side 1 is asked, and it clears the mission key in the view and in the
  // master.
  EXPECT_EQ(scene.commandos->OnDestroyedInView(kCtx), 0);  // a view step
  ASSERT_EQ(view->OnDestroyedInView(kCtx), 1);
  EXPECT_EQ(scene.commandos->GetMissionKey(), ObjectKey::Null());
  EXPECT_EQ(static_cast<Role*>(view)->GetMissionKey(), ObjectKey::Null());
}

// Every role class and the container: the saved forms of master and view read back into the same bytes
// and checksum, and a changed role field changes the checksum.
TEST(RoleTest, SaveLoadAndChecksumRoundTripForEveryClass) {
  struct Case {
    TypeKey record;
    int32_t side;
  };
  const Case cases[] = {{cast::kCommander, 1}, {cast::kImsa, 1},   {cast::kTarvo, 1},     {cast::kDoskel, 1},
                        {cast::kRegent, 2},    {cast::kWarlord, 2}, {cast::kOfficer, 1},   {cast::kCommandos, 1},
                        {cast::kContainer1088, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record.Value());
    std::vector<uint8_t> master_bytes;
    std::vector<uint8_t> view_bytes;
    uint32_t crc = 0;
    {
      SyntheticCharacters cast;
      // The container needs no place around it, whereas a role has to be added at one, so the two
      // are made by different calls.
      GameObj* object = c.record.GetTypeCode() == type_code::kRoleContainer
                            ? cast.AddContainer(c.record, c.side)
                            : cast.AddRole(c.record, c.side, cast.AddPlace(c.side));
      ASSERT_NE(object, nullptr);
      if (auto* role = dynamic_cast<Role*>(object)) {
        role->SetMissionKey(kMission, kCtx);
        role->SetCanResignFromMission(1, kCtx);
        // A negative rating checks that the sign survives the 16-bit field on the way through the
        // save.
        role->SetBaseCombat(-12, kCtx);
      }
      if (auto* tarvo = dynamic_cast<Tarvo*>(object)) tarvo->SetKnowsHeritage(1, kCtx);
      master_bytes = SavedForm(*object);
      view_bytes = SavedForm(*object->GetView(1));
      crc = ChecksumOf(*object);
    }
    ASSERT_FALSE(master_bytes.empty());
    // A new cast supplies the type records again, which the object read below has to find by its
    // key. The objects that were saved are already gone.
    SyntheticCharacters cast;
    std::unique_ptr<GameObj> master = CreateGameObj(static_cast<int32_t>(c.record.GetTypeCode()));
    io::MemoryReader reader(master_bytes.data(), master_bytes.size());
    ASSERT_EQ(master->Read(reader), 1);
    // The reader must stand at the end: a class that reads less than it wrote could otherwise pass
    // unnoticed.
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(master->GetTypeRecord(), FindTypeRecord(c.record));
    EXPECT_EQ(SavedForm(*master), master_bytes);
    EXPECT_EQ(ChecksumOf(*master), crc);
    if (auto* role = dynamic_cast<Role*>(master.get())) {
      EXPECT_EQ(role->GetMissionKey(), kMission);
      EXPECT_EQ(role->GetBaseCombat(), -12);
      // Changed only after the checksum comparison, to show that a single base rating reaches the
      // checksum.
      ASSERT_EQ(role->SetBaseEspionage(1, kCtx), 1);
      EXPECT_NE(ChecksumOf(*master), crc);
    }
    std::unique_ptr<GameObj> view = CreateGameObj(static_cast<int32_t>(c.record.GetTypeCode()));
    io::MemoryReader view_reader(view_bytes.data(), view_bytes.size());
    ASSERT_EQ(view->Read(view_reader), 1);
    EXPECT_EQ(view->IsView(), 1);
    EXPECT_EQ(SavedForm(*view), view_bytes);
  }
}

// The enroute notification of a role learns its mission, and whether it leads it, from the posting side.
TEST(RoleTest, EnrouteNotificationLearnsTheMissionAndWhetherTheRoleLeadsIt) {
  RoleScene scene;
  // A test object under a mission's code: the missions are a layer above the roles.
  const ObjectKey mission = scene.cast.world().NewObject(0x41, 1)->GetKey();
  // Fetches side 1's copy of the mission, because the payload below is resolved for view 1 and
  // takes the leader from there.
  auto* mission_view = dynamic_cast<TestGameObj*>(FindObjectCopy(mission, 1));
  ASSERT_NE(mission_view, nullptr);
  ASSERT_EQ(scene.commander->SetMissionKey(mission, kCtx), 1);
  SyntheticCharacters::Reveal(scene.commander);
  struct Case {
    const char* name;
    ObjectKey role;
    ObjectKey leader;
    ObjectKey mission;
    int32_t leader_flag;
  };
  // In the third case the officer is named as leader of a mission it is not on, and the flag still
  // has to be 0: the role's own mission key is looked at before the leader. An unknown role yields
  // a null mission instead of a failure.
  const Case cases[] = {
      {"the leader", scene.commander->GetKey(), scene.commander->GetKey(), mission, 1},
      {"a member", scene.commander->GetKey(), scene.officer->GetKey(), mission, 0},
      {"a role on no mission", scene.officer->GetKey(), scene.officer->GetKey(), ObjectKey::Null(), 0},
      {"no such role", ObjectKey::Make(0x30, 999), scene.commander->GetKey(), ObjectKey::Null(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mission_view->SetMissionLeaderKey(c.leader);
    UiNotif200 payload;
    payload.SetObjectKey(c.role);
    payload.SetViewIndex(1);
    // The object key and the view index have to be set first, since resolving uses them to find
    // the role, its mission and the leader.
    payload.ResolveKeys();
    EXPECT_EQ(payload.GetMissionKey(), c.mission);
    EXPECT_EQ(payload.GetLeaderFlag(), c.leader_flag);
  }
}

}  // namespace
}  // namespace qor::test
