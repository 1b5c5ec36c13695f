// Tests of characters: derived ratings, injury, healing, capture, escape, loyalty, commands and saved form.
#include "world/character.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "support/synthetic_characters.h"
#include "support/test_notify_context.h"

namespace qor::test {
namespace {

using ::qor::test::kCtx;

// Fills in side, serial and order type and leaves the remaining fields at their defaults. The
// serial is fixed at 1, so the tests vary their outcomes through side and type alone.
OrderOrigin OrderCharacter(int32_t side, int32_t order_type) {
  OrderOrigin order;
  order.side = side;
  order.serial = 1;
  order.orderTypeId = order_type;
  return order;
}

// A side-1 commander at a side-1 place, with events and notifications switched on.
struct CommanderScene {
  // The member shares its name with the namespace cast. cast::kCommander still resolves inside
  // this struct, because a name before :: is looked up among namespaces, types and templates and
  // not among data members.
  SyntheticCharacters cast;
  GameObj* place = nullptr;
  MajorChar30* commander = nullptr;

  // FinishSetup runs before the place and the commander are added, and both logs are cleared last,
  // so a test sees just what its own steps cause. Pass false to leave the world in setup, as the
  // saved-form and loss-of-place tests do.
  explicit CommanderScene(bool finish_setup = true) {
    if (finish_setup) cast.world().FinishSetup();
    place = cast.AddPlace(1);
    commander = cast.Add<MajorChar30>(cast::kCommander, 1, place);
    cast.world().ClearEvents();
    cast.ClearNotifications();
  }
  Character* View(int32_t side) const { return static_cast<Character*>(commander->GetView(side)); }
};

bool Contains(const std::vector<int32_t>& codes, int32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The type-queue events of one code, as (old, new) value pairs.
std::vector<std::pair<int32_t, int32_t>> EventValues(TestWorld& world, int32_t code) {
  std::vector<std::pair<int32_t, int32_t>> values;
  for (const PostedEvent& posted : world.Events()) {
    // A negative delay marks an event posted to the type queue. Events with a delay of 0 days or
    // more are scheduled ones and are left out.
    if (posted.delay_days >= 0 || posted.event->TypeId() != code) continue;
    // An event of the right code that is not a SourceEvent is dropped without a word, so an empty
    // result does not by itself prove that nothing was posted.
    if (const auto* event = dynamic_cast<const SourceEvent*>(posted.event.get())) {
      values.emplace_back(event->GetOldValue(), event->GetNewValue());
    }
  }
  return values;
}

TEST(CharacterTest, CreationRollsTheRatingsAndDerivesTheRest) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  EXPECT_EQ(c.GetKey(), kMajorChar30Key);  // the record's id is the instance number
  EXPECT_EQ(c.GetVyreAware(), 1);
  EXPECT_EQ(c.GetVyrePotential(), 1);
  // Vyre is experience plus training. No training has been given yet, so both readings equal the
  // first experience, 20.
  EXPECT_EQ(c.GetVyreExperience(), cast::kFirstExperience);
  EXPECT_EQ(c.GetVyre(), cast::kFirstExperience);
  // Base + Base * Vyre / 100 for diplomacy, espionage and combat; the research ratings as they are.
  const std::vector<int32_t> enhanced = {c.GetEnhancedDiplomacy(),     c.GetEnhancedEspionage(),
                                         c.GetEnhancedShipyardRD(),    c.GetEnhancedTrainingFacilRD(),
                                         c.GetEnhancedConstructionYardRD(), c.GetEnhancedCombat(),
                                         c.GetEnhancedLeadership(),    c.GetEnhancedLoyalty()};
  // With Vyre 20 a diplomacy base of 40 gives 40 + 40 * 20 / 100 = 48, espionage 30 gives 36 and
  // combat 50 gives 60.
  EXPECT_EQ(enhanced, (std::vector<int32_t>{48, 36, 20, 15, 10, 60, 60, 70}));
  // The plain getter answers the enhanced value, not the base of 40 from which it is derived.
  EXPECT_EQ(c.GetDiplomacy(), 48);
  EXPECT_EQ(c.GetLoyalty(), 70);
  EXPECT_EQ(c.GetFastHeal(), 0);
  EXPECT_EQ(c.GetCanHeal(), 1);
  // Word 50 set and Vyre 20 above the discovery threshold of 15, Usable, free, at home.
  EXPECT_EQ(c.GetDiscoveringVyreUser(), 1);
  EXPECT_EQ(c.GetCharacterData()->GetDiscoveryTimer()->IsActive(), 1);
  EXPECT_EQ(c.GetState(), kStateNeverCaptured);
  EXPECT_EQ(c.GetMissionHyperdriveModifier(), cast_param::kTravelFactor);
  EXPECT_EQ(c.Validate(), 1);
  // The timers were given their settings by the initialisation.
  CharacterData* data = c.MutableCharacterData();
  // FastHeal is 0 at Vyre 20, so the heal timer starts with the slow delay; the next test drives
  // it to the fast one.
  EXPECT_EQ(data->GetHealTimer()->GetBase(), cast_param::kSlowHealDelay);
  EXPECT_EQ(data->GetEscapeTimer()->GetBase(), cast_param::kEscapeDelay);
  EXPECT_EQ(data->GetEscapeTimer()->GetSpread(), cast_param::kEscapeSpread);
  EXPECT_EQ(data->GetDiscoveryTimer()->GetBase(), cast_param::kDiscoveryDelay);
  EXPECT_EQ(data->GetDiscoveryTimer()->GetSpread(), cast_param::kDiscoverySpread);
  // The view took every value.
  EXPECT_EQ(scene.View(1)->GetEnhancedDiplomacy(), 48);
  EXPECT_EQ(scene.View(2)->GetVyre(), cast::kFirstExperience);

  // The counter-case: with VyreAware 0 there is no experience, so diplomacy stays at its base of
  // 40 and no discovery begins.
  auto* unaware = scene.cast.Add<MajorChar30>(cast::kUnaware, 1, scene.place);
  ASSERT_NE(unaware, nullptr);
  EXPECT_EQ(unaware->GetVyreAware(), 0);
  EXPECT_EQ(unaware->GetVyreExperience(), 0);
  EXPECT_EQ(unaware->GetEnhancedDiplomacy(), 40);
  EXPECT_EQ(unaware->GetDiscoveringVyreUser(), 0);
}

TEST(CharacterTest, VyreFeedsTheRatingsButAZeroVyreLeavesThem) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  // Training 30 on top of experience 20 makes Vyre 50, so diplomacy becomes 40 + 20 = 60 and
  // combat 50 + 25 = 75.
  ASSERT_EQ(c.SetVyreTraining(30, kCtx), 1);
  EXPECT_EQ(c.GetVyre(), 50);
  EXPECT_EQ(c.GetEnhancedDiplomacy(), 60);
  EXPECT_EQ(c.GetEnhancedCombat(), 75);
  // At the fast-heal threshold the heal timer's delay becomes the fast one.
  EXPECT_EQ(c.GetFastHeal(), 1);
  EXPECT_EQ(c.GetCharacterData()->GetHealTimer()->GetBase(), cast_param::kFastHealDelay);
  // The whole list is compared, so the order of the two codes is part of the rule and an extra
  // notification would fail here.
  EXPECT_EQ(scene.cast.NotifCodes(1), (std::vector<int32_t>{0x1E5, 0x1E1}));

  // The order of these two calls matters. Dropping training first takes Vyre from 50 to 20, which
  // recomputes the ratings; dropping experience then takes it to 0, which does not. The other way
  // round the last nonzero Vyre would be 30 and diplomacy would read 40 + 12 = 52.
  ASSERT_EQ(c.SetVyreTraining(0, kCtx), 1);
  ASSERT_EQ(c.SetVyreExperience(0, kCtx), 1);
  EXPECT_EQ(c.GetVyre(), 0);
  EXPECT_EQ(c.GetEnhancedDiplomacy(), 48);  // from the last nonzero Vyre, 20
  EXPECT_EQ(c.GetFastHeal(), 0);            // set back when Vyre was 20, not at 0
  EXPECT_EQ(c.Validate(), 1);               // a MajorChar30 needs no mystic power
}

TEST(CharacterTest, InjuryWeakensCombatAndIsKeptInRange) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  // A wound of 0 is accepted and changes nothing, while a negative one is refused. The second
  // argument is the reason recorded if the wound kills.
  EXPECT_EQ(c.AddInjury(0, 10, kCtx), 1);
  EXPECT_EQ(c.AddInjury(-3, 10, kCtx), 0);
  EXPECT_EQ(c.GetInjury(), 0);
  EXPECT_TRUE(scene.cast.Notifications().empty());

  ASSERT_EQ(c.AddInjury(5, 10, kCtx), 1);
  EXPECT_EQ(c.GetInjury(), 5);
  // Injury comes straight off the enhanced combat rating: 60 - 5 = 55.
  EXPECT_EQ(c.GetEnhancedCombat(), 55);
  EXPECT_EQ(c.GetDamaged(), 1);
  EXPECT_EQ(c.GetHealing(), 1);
  EXPECT_EQ(c.GetCharacterData()->GetHealTimer()->IsActive(), 1);
  EXPECT_TRUE(Contains(scene.cast.NotifCodes(1), 0x1E3));

  // Wounds pile up to the limit and never wrap; a major character never dies of them.
  ASSERT_EQ(c.AddInjury(0x7FF0, 10, kCtx), 1);
  // The raw sum would be 5 + 32752 + 32752 = 65509. AddInjury caps it at kMaxInjury and still
  // answers 1, whereas SetInjury below refuses a value out of range and keeps the old one.
  ASSERT_EQ(c.AddInjury(0x7FF0, 10, kCtx), 1);
  EXPECT_EQ(c.GetInjury(), kMaxInjury);
  // The injury is now far larger than the rating of 60, so the subtraction must stop at 0 instead
  // of going negative.
  EXPECT_EQ(c.GetEnhancedCombat(), 0);
  EXPECT_EQ(c.GetDestroyed(), 0);
  EXPECT_EQ(c.SetInjury(-1, kCtx), 0);
  EXPECT_EQ(c.SetInjury(kMaxInjury + 1, kCtx), 0);
  EXPECT_EQ(c.GetInjury(), kMaxInjury);
}

TEST(CharacterTest, HealingNeverGoesBelowZero) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  // Slow healing takes 5 a step: 12, 7, 2, and then 0 because 2 - 5 is held at 0. The fourth step
  // finds nothing left to heal and still answers 1.
  ASSERT_EQ(c.SetInjury(12, kCtx), 1);
  std::vector<int32_t> steps;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(c.HealStep(kCtx), 1);
    steps.push_back(c.GetInjury());
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{7, 2, 0, 0}));
  // Reaching 0 injury also clears the two derived flags and gives combat back its full 60.
  EXPECT_EQ(c.GetHealing(), 0);
  EXPECT_EQ(c.GetDamaged(), 0);
  EXPECT_EQ(c.GetEnhancedCombat(), 60);

  // Fast healing takes the larger amount.
  ASSERT_EQ(c.SetVyreTraining(30, kCtx), 1);
  // The wound must be at least kFastHealAmount, or the stop at 0 would hide the amount that the
  // next check measures.
  ASSERT_EQ(c.SetInjury(25, kCtx), 1);
  ASSERT_EQ(c.HealStep(kCtx), 1);
  EXPECT_EQ(c.GetInjury(), 25 - cast_param::kFastHealAmount);
}

TEST(CharacterTest, MinorCharactersDieOfWoundsAsTheParameterSays) {
  struct Case {
    int32_t chance;
    TypeKey record;
    int32_t dies;
  };
  // Chances of 0 and 100 make the outcome certain, so the test does not depend on a random roll.
  const Case cases[] = {
      {0, cast::kOfficer, 0},
      {100, cast::kOfficer, 1},
      {100, cast::kCommander, 0},  // major characters never die of wounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chance);
    SyntheticCharacters cast;
    ASSERT_EQ(cast.LoadRules(CharacterRules().SetGeneral(2577, c.chance)), 1);
    // Added through the base type Character, because the table mixes minor and major records.
    auto* character = cast.Add<Character>(c.record, 1, cast.AddPlace(1));
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->AddInjury(1, 10, kCtx), 1);
    EXPECT_EQ(character->GetDestroyed(), c.dies);
    // The reason handed to AddInjury, 10, comes back as the destroyed reason when the wound kills,
    // and stays 0 for a survivor.
    EXPECT_EQ(character->GetDestroyedReason(), c.dies ? 10 : 0);
    EXPECT_EQ(character->GetInjury(), 1);
  }
}

TEST(CharacterTest, InjuryRollsCarryTheirDestroyedReasons) {
  SyntheticCharacters cast;
  // Parameter 2577 at 100 makes any wound fatal to a minor character, so the destroyed reason can
  // be checked whatever amount is rolled.
  ASSERT_EQ(cast.LoadRules(CharacterRules().SetGeneral(2577, 100)), 1);
  GameObj* place = cast.AddPlace(1);
  auto* assassinated = cast.Add<Character38>(cast::kOfficer, 1, place);
  ASSERT_NE(assassinated, nullptr);
  // The amount is random, so the checks give a range: the base plus 0 to 100. This roll supplies
  // its own destroyed reason, 7, where AddInjury takes one from its caller.
  ASSERT_EQ(assassinated->RollAssassinationInjury(kCtx), 1);
  EXPECT_GE(assassinated->GetInjury(), kAssassinationInjuryBase);
  EXPECT_LE(assassinated->GetInjury(), kAssassinationInjuryBase + 100);
  EXPECT_EQ(assassinated->GetDestroyedReason(), 7);
  // A destroyed character stays registered.
  EXPECT_EQ(assassinated->IsDeletedWhenDestroyed(), 0);
  EXPECT_EQ(FindObject(assassinated->GetKey()), assassinated);

  auto* commander = cast.Add<MajorChar30>(cast::kCommander, 1, place);
  // The same certain-death rule is in force here, yet the commander survives because a major
  // character is not killed by wounds.
  ASSERT_EQ(commander->RollShipLossInjury(kCtx), 1);
  EXPECT_GE(commander->GetInjury(), kShipLossInjuryBase);
  EXPECT_LE(commander->GetInjury(), kShipLossInjuryBase + 100);
  EXPECT_EQ(commander->GetDestroyed(), 0);
}

TEST(CharacterTest, CaptureHandsTheCaptiveToTheOtherSide) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  const ObjectKey captor = kMajorChar35Key;
  // One call sets the state, the source key, the controlling side and the escape timer together.
  // The checks below follow these linked values, which must change as a group.
  ASSERT_EQ(c.Capture(captor, kCtx), 1);
  EXPECT_EQ(c.GetState(), kStateCaptured);
  EXPECT_EQ(c.GetCaptured(), 1);
  EXPECT_EQ(c.IsCaptured(), 1);
  EXPECT_EQ(c.GetStateSourceKey(), captor);
  EXPECT_EQ(c.GetControlKind(), 2);
  EXPECT_EQ(c.GetCanEscape(), 1);
  EXPECT_EQ(c.GetCharacterData()->GetEscapeTimer()->IsActive(), 1);
  EXPECT_EQ(c.GetCanHeal(), 0);  // held at a place of the other side
  EXPECT_EQ(c.GetDiscoveringVyreUser(), 0);
  EXPECT_GE(c.GetInjury(), kDefeatInjuryBase);  // the defeat wound comes first
  // The captive now belongs to side 2 but still stands at a side-1 place, so it is marked to be
  // routed away.
  EXPECT_EQ(c.GetAutorouting(), 1);
  // The complete list is compared: one state change must post this event once, so a repeat would
  // fail.
  EXPECT_EQ(EventValues(scene.cast.world(), 0x30A), (std::vector<std::pair<int32_t, int32_t>>{{4, 0}}));
  EXPECT_TRUE(Contains(scene.cast.NotifCodes(1), 0x1E0));

  // Freed by another object: state 3, back to its own side.
  ASSERT_EQ(c.Free(kTarvoKey, kCtx), 1);
  EXPECT_EQ(c.GetState(), kStateFreed);
  EXPECT_EQ(c.GetCaptured(), 0);
  // Free replaces the captor with the one who freed the character. Release, further down, clears
  // the source to null instead.
  EXPECT_EQ(c.GetStateSourceKey(), kTarvoKey);
  EXPECT_EQ(c.GetControlKind(), 1);
  EXPECT_EQ(c.GetCanEscape(), 0);

  ASSERT_EQ(c.Release(kCtx), 1);
  EXPECT_EQ(c.GetState(), kStateReleased);
  EXPECT_EQ(c.GetStateSourceKey(), ObjectKey::Null());
}

TEST(CharacterTest, ACaptiveOfNoTypeSideServesSideOne) {
  SyntheticCharacters cast;
  auto* neutral = cast.Add<MajorChar30>(cast::kNeutral, 2, cast.AddPlace(2));
  ASSERT_NE(neutral, nullptr);
  EXPECT_EQ(neutral->GetTypeSide(), 0);
  EXPECT_EQ(neutral->GetControlKind(), 2);
  // The neutral starts under side 2 so that the change shows. Its type side is 0, which has no
  // opposite side to be handed to, and capture puts it under side 1.
  ASSERT_EQ(neutral->Capture(kMajorChar34Key, kCtx), 1);
  EXPECT_EQ(neutral->GetControlKind(), 1);
}

TEST(CharacterTest, ADestroyedCharacterIsNotCaptured) {
  CommanderScene scene;
  ASSERT_EQ(scene.commander->Destroy(12, kCtx), 1);
  // Capturing a destroyed character answers 1 but does nothing. The unchanged injury shows that
  // even the defeat wound is skipped, so the answer alone does not prove a capture.
  EXPECT_EQ(scene.commander->Capture(kMajorChar35Key, kCtx), 1);
  EXPECT_EQ(scene.commander->GetState(), kStateNeverCaptured);
  EXPECT_EQ(scene.commander->GetInjury(), 0);
}

TEST(CharacterTest, EscapeRequestsAndAttempts) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  ASSERT_EQ(c.Capture(kMajorChar35Key, kCtx), 1);
  scene.cast.world().ClearEvents();

  // The escape timer pulses EscapeAttempt; each edge posts event 0x317.
  ASSERT_EQ(c.EscapeStep(kCtx), 1);
  EXPECT_EQ(c.GetEscapeAttempt(), 0);
  EXPECT_EQ(EventValues(scene.cast.world(), 0x317), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 0}}));

  // A captive away on a mission does not slip away; at the place it does.
  ASSERT_EQ(c.SetMovingBetweenMissions(1, kCtx), 1);
  // The request is stored and answered with 1 even though no escape follows; the state must be
  // read to learn whether it worked.
  ASSERT_EQ(c.SetEscapeRequest(1, kCtx), 1);
  EXPECT_EQ(c.GetState(), kStateCaptured);
  // Lowering the request before the character returns makes the later call a real change from 0 to
  // 1. It also keeps the return itself from meeting a request that is still standing.
  ASSERT_EQ(c.SetEscapeRequest(0, kCtx), 1);
  ASSERT_EQ(c.SetMovingBetweenMissions(0, kCtx), 1);
  ASSERT_EQ(c.SetEscapeRequest(1, kCtx), 1);
  EXPECT_EQ(c.GetState(), kStateEscaped);
  EXPECT_EQ(c.GetCaptured(), 0);
  EXPECT_EQ(c.GetEscapeRequest(), 0);  // cleared with Captured
  EXPECT_EQ(c.GetControlKind(), 1);

  // Without CanEscape the step does nothing.
  scene.cast.world().ClearEvents();
  // The escape has cleared CanEscape along with Captured, so this step answers 1 but posts no
  // pulse.
  ASSERT_EQ(c.EscapeStep(kCtx), 1);
  EXPECT_TRUE(EventValues(scene.cast.world(), 0x317).empty());
}

// From a loyalty of 70, a shift of 10 toward the character's type side gives 80 and toward the
// other side 60. Results are held to 0..100, so 70 + 50 gives 100 and 70 - 90 gives 0. Side 3 is
// refused, while an exempt character answers 1 and stays at 70. The INT32_MAX case checks that a
// huge amount ends at 0 and does not wrap.
TEST(CharacterTest, LoyaltyShiftsFollowTheTypeSideUnlessExempt) {
  struct Case {
    TypeKey record;
    int32_t amount;
    int32_t side;
    int32_t answer;
    int32_t loyalty;
  };
  const Case cases[] = {
      {cast::kCommander, 10, 1, 1, 80},   {cast::kCommander, 10, 2, 1, 60},   {cast::kCommander, 50, 1, 1, 100},
      {cast::kCommander, -90, 1, 1, 0},   {cast::kCommander, 10, 3, 0, 70},   {cast::kExempt, 10, 2, 1, 70},
      {cast::kCommander, 0x7FFFFFFF, 2, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " toward side " << c.side);
    SyntheticCharacters cast;
    auto* character = cast.Add<MajorChar30>(c.record, 1, cast.AddPlace(1));
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->ShiftLoyalty(c.amount, c.side, kCtx), c.answer);
    // The base value itself moves, not an adjustment on top of it, so base and enhanced loyalty
    // must agree.
    EXPECT_EQ(character->GetBaseLoyalty(), c.loyalty);
    EXPECT_EQ(character->GetEnhancedLoyalty(), c.loyalty);
  }
}

TEST(CharacterTest, CommandOrdersAssignAndRelieve) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  // No fleet is created under this key. The command stores the key alone, which is enough for this
  // test.
  const ObjectKey fleet = ObjectKey::Make(0x08, 1300);
  CheckResult result;
  ASSERT_EQ(c.CheckCommand(OrderCharacter(1, 609), &result), 1);
  EXPECT_TRUE(result.IsAccepted());

  ASSERT_EQ(c.ExecuteCommandOrder(OrderCharacter(1, 609), fleet, kCtx), 1);
  EXPECT_EQ(c.GetCommandKind(), 1);
  EXPECT_EQ(c.GetCommandingKey(), fleet);
  // The title of the command replaces the name: the record's name id + 26624, same module.
  EXPECT_EQ(c.GetNameRef(), "1:" + std::to_string(2876 + 26624));
  EXPECT_EQ(scene.cast.NotifCodes(1), (std::vector<int32_t>{0x1E2, 0x500, 0x362}));
  int32_t satisfied = 0;
  // The return value says the question could be answered; the verdict is in the out parameter.
  // That is why order 610 also returns 1 here while satisfied becomes 0.
  ASSERT_EQ(c.IsCommandSatisfied(OrderCharacter(1, 609), &satisfied), 1);
  EXPECT_EQ(satisfied, 1);
  ASSERT_EQ(c.IsCommandSatisfied(OrderCharacter(1, 610), &satisfied), 1);
  EXPECT_EQ(satisfied, 0);

  // The same order again relieves.
  scene.cast.ClearNotifications();
  // Execution acts as a toggle: repeating the order of the kind already held clears kind, key and
  // title, and posts the same three codes as the assignment did.
  ASSERT_EQ(c.ExecuteCommandOrder(OrderCharacter(1, 609), fleet, kCtx), 1);
  EXPECT_EQ(c.GetCommandKind(), 0);
  EXPECT_EQ(c.GetCommandingKey(), ObjectKey::Null());
  EXPECT_EQ(c.GetNameRef(), "1:2876");
  EXPECT_EQ(scene.cast.NotifCodes(1), (std::vector<int32_t>{0x1E2, 0x500, 0x362}));

  // Another kind replaces the one held, with its own title.
  ASSERT_EQ(c.ExecuteCommandOrder(OrderCharacter(1, 610), fleet, kCtx), 1);
  // A different kind takes over directly, with no relieving order in between, and brings its own
  // commanded key.
  ASSERT_EQ(c.ExecuteCommandOrder(OrderCharacter(1, 609), ObjectKey::Make(0x90, 101), kCtx), 1);
  EXPECT_EQ(c.GetCommandKind(), 1);
  EXPECT_EQ(c.GetCommandingKey(), ObjectKey::Make(0x90, 101));
}

TEST(CharacterTest, CommandOrderRefusals) {
  struct Case {
    const char* what;
    int32_t order_type;
    int32_t side;
    int32_t setup;  // 0 none, 1 injured, 2 captured, 3 on a mission
    // The answer CheckCommand returns, which is apart from its verdict. A refused command order
    // still answers 1 with the refusal in result, while order 616 answers 0 and leaves result
    // accepted. Both have to be compared.
    int32_t answer;
    CheckResult result;
  };
  // The captured case gives its order from side 2, because capture has put the commander under
  // that side; an order from side 1 would then come from the other side.
  const Case cases[] = {
      {"relieving without a command", 608, 1, 0, 1, {0x30, 4}},
      {"a trait the record lacks (word 48)", 611, 1, 0, 1, {0x30, 4}},
      {"trait of word 46", 610, 1, 0, 1, CheckResult::Accepted()},
      {"injured", 609, 1, 1, 1, {0x30, 3}},
      {"captured", 609, 2, 2, 1, {0x30, 2}},
      {"on a mission", 609, 1, 3, 1, {0x30, 1}},
      {"the other side", 609, 2, 0, 1, {1, 0x14}},
      {"not a command order", 616, 1, 0, 0, CheckResult::Accepted()},
      {"not a character order", 612, 1, 0, 0, {1, 0x17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommanderScene scene;
    if (c.setup == 1) scene.commander->SetInjury(1, kCtx);
    if (c.setup == 2) {
      scene.commander->Capture(kMajorChar35Key, kCtx);
      scene.commander->SetInjury(0, kCtx);  // the capture's own wound would be refused first
    }
    // A mission of kind 0x41 blocks a new command, though the lapse test below shows that it does
    // not take away one already held.
    if (c.setup == 3) scene.commander->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx);
    CheckResult result;
    EXPECT_EQ(scene.commander->CheckCommand(OrderCharacter(c.side, c.order_type), &result), c.answer);
    EXPECT_EQ(result, c.result);
  }
}

TEST(CharacterTest, ACommandLapsesWhenItsHolderCannotHoldIt) {
  struct Case {
    const char* what;
    int32_t lapses;
    // A plain function pointer is enough, since the lambdas capture nothing: kCtx is visible at
    // namespace scope.
    void (*change)(MajorChar30&);
  };
  const Case cases[] = {
      {"wounded", 1, [](MajorChar30& c) { c.AddInjury(3, 10, kCtx); }},
      {"captured", 1, [](MajorChar30& c) { c.Capture(kMajorChar35Key, kCtx); }},
      {"on a mission of kind 0x51", 1, [](MajorChar30& c) { c.SetMissionKey(ObjectKey::Make(0x51, 1400), kCtx); }},
      {"on a mission of kind 0x41", 0, [](MajorChar30& c) { c.SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx); }},
      {"destroyed", 1, [](MajorChar30& c) { c.Destroy(12, kCtx); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommanderScene scene;
    // Sets the command directly, without an order check, so each case starts from kind 2 and what
    // follows is due to the change alone.
    ASSERT_EQ(scene.commander->ApplyCommandKind(2, ObjectKey::Make(0x08, 1300), kCtx), 1);
    c.change(*scene.commander);
    EXPECT_EQ(scene.commander->GetCommandKind(), c.lapses ? 0 : 2);
  }
}

TEST(CharacterTest, CommandKindAboveThreeIsStoredButChangesNoName) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  EXPECT_EQ(c.SetCommandKind(-1, kCtx), 0);
  // The setter answers 1 for kind 5, while the change handler called directly below answers 0. A
  // kind above 3 is therefore kept as data without a title.
  ASSERT_EQ(c.SetCommandKind(5, kCtx), 1);
  EXPECT_EQ(c.GetCommandKind(), 5);
  EXPECT_EQ(c.GetNameRef(), "1:2876");
  EXPECT_EQ(c.OnCommandKindChanged(0, 5, kCtx), 0);
}

TEST(CharacterTest, RevealAndMissionRules) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  CheckResult result;
  ASSERT_EQ(c.CheckReveal(OrderCharacter(1, 616), &result), 1);
  EXPECT_EQ(result, (CheckResult{0x30, 6}));  // Vyre 20 below 30
  // Training 10 brings Vyre to exactly 30, which shows that the threshold itself is enough.
  ASSERT_EQ(c.SetVyreTraining(10, kCtx), 1);
  ASSERT_EQ(c.CheckReveal(OrderCharacter(1, 616), &result), 1);
  EXPECT_TRUE(result.IsAccepted());

  // Only the mission order (576) refuses the wounded.
  ASSERT_EQ(c.SetInjury(4, kCtx), 1);
  ASSERT_EQ(c.CheckMission(OrderCharacter(1, 576), 0, &result), 1);
  EXPECT_EQ(result, (CheckResult{0x30, 3}));
  // result still holds the refusal from the order before, so this also checks that an accepted
  // order overwrites it.
  ASSERT_EQ(c.CheckMission(OrderCharacter(1, 577), 0, &result), 1);
  EXPECT_TRUE(result.IsAccepted());
}

TEST(CharacterTest, FormatNamePicksTheMysticRankByVyre) {
  // The pairs sit on both edges of each band: below 10, 10 to 19, 20 to 79, 80 to 99, 100 to 119,
  // and 120 upward. A negative Vyre lands in the top band. The text ids do not rise in step with
  // the bands, so one cannot be computed from the other.
  const std::pair<int32_t, int32_t> ranks[] = {{0, 34644},   {9, 34644},   {10, 34633},  {19, 34633},
                                               {20, 34640},  {79, 34640},  {80, 34641},  {99, 34641},
                                               {100, 34642}, {119, 34642}, {120, 34643}, {-1, 34643}};
  CommanderScene scene;
  for (const auto& [vyre, text] : ranks) {
    SCOPED_TRACE(vyre);
    ASSERT_EQ(scene.commander->SetVyre(vyre, kCtx), 1);
    // Starting from a non-empty string proves that FormatName appends and keeps what the caller
    // has already written.
    std::string out = "Rank ";
    scene.commander->FormatName(out, 7, 0);
    EXPECT_EQ(out, "Rank 2:" + std::to_string(text));
  }
  std::string name;
  scene.commander->FormatName(name, 1, 0);
  EXPECT_EQ(name, "1:2876");
}

TEST(CharacterTest, KeyPropertiesPostTheirCodes) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  ASSERT_EQ(c.SetEncounterKey(kMajorChar35Key, kCtx), 1);
  EXPECT_EQ(scene.cast.NotifCodes(1), std::vector<int32_t>{0x360});
  EXPECT_EQ(scene.cast.NotifCodes(2), std::vector<int32_t>{0x360});
  scene.cast.ClearNotifications();
  ASSERT_EQ(c.SetTraitorDiscoveredKey(kImsaKey, kCtx), 1);
  ASSERT_EQ(c.SetVyreUserDiscoveredKey(kImsaKey, kCtx), 1);
  ASSERT_EQ(c.SetCommandingKey(ObjectKey::Make(0x08, 1300), kCtx), 1);
  // Two different setters post the same code 0x362, so the code alone does not tell which property
  // changed. The commanding key is set last so that back() below picks its notification.
  EXPECT_EQ(scene.cast.NotifCodes(1), (std::vector<int32_t>{0x361, 0x362, 0x362}));
  const PostedNotif& last = scene.cast.Notifications().back();
  EXPECT_EQ(last.old_key, ObjectKey::Null());
  EXPECT_EQ(last.new_key, ObjectKey::Make(0x08, 1300));
  // Views never take a setter.
  EXPECT_EQ(scene.View(1)->SetCommandingKey(kImsaKey, kCtx), 0);
}

TEST(CharacterTest, TravelFactorFollowsTheMissionModifier) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  EXPECT_EQ(c.GetTravelTimeFactor(0), cast_param::kTravelFactor);
  ASSERT_EQ(c.SetMissionKey(ObjectKey::Make(0x51, 1400), kCtx), 1);
  // Set after the mission key, since clearing that key later puts the modifier back to its
  // default.
  ASSERT_EQ(c.SetMissionHyperdriveModifier(150, kCtx), 1);
  EXPECT_EQ(c.GetTravelTimeFactor(1), 150);
  // Back from the mission the default returns.
  ASSERT_EQ(c.SetMissionKey(ObjectKey::Null(), kCtx), 1);
  EXPECT_EQ(c.GetMissionHyperdriveModifier(), cast_param::kTravelFactor);
  EXPECT_EQ(c.SetMissionHyperdriveModifier(-1, kCtx), 0);
}

TEST(CharacterTest, LossOfThePlaceSendsAwayOrStrands) {
  struct Case {
    int32_t reason;
    int32_t on_mission;
    int32_t autorouting;
    int32_t adrift;
  };
  // Reason 20 sends the character away by routing, and reason 12 leaves it adrift. On a mission,
  // reason 12 does neither.
  const Case cases[] = {{20, 0, 1, 0}, {12, 0, 0, 1}, {12, 1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    CommanderScene scene(false);
    if (c.on_mission) scene.commander->SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx);
    ASSERT_EQ(scene.place->Destroy(c.reason, kCtx), 1);
    EXPECT_EQ(scene.commander->GetAutorouting(), c.autorouting);
    EXPECT_EQ(scene.commander->GetAdrift(), c.adrift);
    // In none of the cases does the loss of the place destroy the character.
    EXPECT_EQ(scene.commander->GetDestroyed(), 0);
  }
}

TEST(CharacterTest, ACaptiveIsReleasedWhenAdriftOrWhenThePlaceChangesHands) {
  {
    // The inner block ends this scene before the next one builds a commander with the same key.
    CommanderScene scene(false);
    ASSERT_EQ(scene.commander->Capture(kMajorChar35Key, kCtx), 1);
    ASSERT_EQ(scene.commander->SetAdrift(1, kCtx), 1);
    EXPECT_EQ(scene.commander->GetState(), kStateReleased);
  }
  CommanderScene scene(false);
  ASSERT_EQ(scene.commander->Capture(kMajorChar35Key, kCtx), 1);
  // Capture has already switched Autorouting on. Clearing it here makes the last check prove that
  // the change of hands set it again.
  ASSERT_EQ(scene.commander->SetAutorouting(0, kCtx), 1);
  ASSERT_EQ(scene.place->SetControlKind(3, kCtx), 1);
  EXPECT_EQ(scene.commander->GetState(), kStateReleased);
  EXPECT_EQ(scene.commander->GetControlKind(), 1);
  EXPECT_EQ(scene.commander->GetAutorouting(), 1);  // still not of the place's side: it leaves
}

TEST(CharacterTest, Validation) {
  SyntheticCharacters cast;
  GameObj* home = cast.AddPlace(1);
  GameObj* palace = cast.AddPlace(2);
  auto* regent = cast.Add<MajorChar34>(cast::kRegent, 2, palace);
  auto* warlord = cast.Add<MajorChar35>(cast::kWarlord, 2, palace);
  auto* unaware = cast.Add<MajorChar30>(cast::kUnaware, 1, home);
  auto* officer = cast.Add<Character38>(cast::kOfficer, 1, home);
  auto* commander = cast.Add<MajorChar30>(cast::kCommander, 1, home);
  ASSERT_TRUE(regent && warlord && unaware && officer && commander);
  EXPECT_EQ(regent->Validate(), 1);
  EXPECT_EQ(unaware->Validate(), 1);  // Vyre 0 is fine for a MajorChar30
  // These two types need a Vyre above 0 to validate. Without training, zero experience brings Vyre
  // to 0; the regent validated a moment earlier, so this change is what fails it.
  ASSERT_EQ(regent->SetVyreExperience(0, kCtx), 1);
  ASSERT_EQ(warlord->SetVyreExperience(0, kCtx), 1);
  EXPECT_EQ(regent->Validate(), 0);
  EXPECT_EQ(warlord->Validate(), 0);

  // A destroyed minor character validates; a destroyed major one does not.
  ASSERT_EQ(officer->Destroy(12, kCtx), 1);
  EXPECT_EQ(officer->Validate(), 1);
  ASSERT_EQ(unaware->Destroy(12, kCtx), 1);
  EXPECT_EQ(unaware->Validate(), 0);

  // A pending encounter is not a valid saved state.
  ASSERT_EQ(commander->SetEncounterKey(kMajorChar35Key, kCtx), 1);
  EXPECT_EQ(commander->Validate(), 0);
}

// A captive records its captor, a freed character the one who freed it: both are sound states of a game,
// and a source left over in any other state is not.
TEST(CharacterTest, ACapturedOrFreedCharacterValidates) {
  CommanderScene scene;
  MajorChar30& c = *scene.commander;
  GameObj* prison = scene.cast.AddPlace(2);
  ASSERT_EQ(c.Validate(), 1);
  ASSERT_EQ(c.Capture(kMajorChar35Key, kCtx), 1);
  ASSERT_EQ(c.GetDestroyed(), 0);
  // Taken where its captors hold it, which ends the routing the capture asked for.
  c.MoveTo(prison->GetKey(), kCtx);
  ASSERT_EQ(c.GetAutorouting(), 0);
  EXPECT_EQ(c.GetStateSourceKey(), kMajorChar35Key);
  EXPECT_EQ(c.Validate(), 1);

  ASSERT_EQ(c.Free(kTarvoKey, kCtx), 1);
  c.MoveTo(scene.place->GetKey(), kCtx);
  ASSERT_EQ(c.GetAutorouting(), 0);
  EXPECT_EQ(c.GetStateSourceKey(), kTarvoKey);
  EXPECT_EQ(c.Validate(), 1);

  ASSERT_EQ(c.Release(kCtx), 1);
  // The character is already at home when released, so it goes out and back to arrive there afresh
  // before it is validated.
  c.MoveTo(prison->GetKey(), kCtx);
  c.MoveTo(scene.place->GetKey(), kCtx);
  EXPECT_EQ(c.Validate(), 1);
  // A released character must have a null source. This setter writes the key without touching the
  // state, which produces exactly the mismatch that Validate must reject.
  ASSERT_EQ(c.SetStateSourceKey(kTarvoKey), 1);
  EXPECT_EQ(c.Validate(), 0);
}

// Builds a commander with state in every part of its saved form, in a cast of its own.
struct SavedCommander {
  std::vector<uint8_t> master;
  std::vector<uint8_t> view;
  uint32_t master_crc = 0;
};

// Hands back bytes and a checksum by value, so nothing in the result refers to the scene, which is
// gone before the caller loads the data.
SavedCommander SaveBusyCommander() {
  CommanderScene scene(false);
  MajorChar30& c = *scene.commander;
  c.SetMissionKey(ObjectKey::Make(0x41, 1400), kCtx);
  c.SetMissionSeedKey(TypeKey::Make(0x41, 3), kCtx);
  c.SetVyreTraining(7, kCtx);
  c.SetLeadershipAdjustment(10, kCtx);
  c.SetInjury(9, kCtx);
  // This has to follow SetInjury, because a new wound makes a command lapse. The mission is of
  // kind 0x41 for the same reason: kind 0x51 would end the command.
  c.ApplyCommandKind(3, ObjectKey::Make(0x08, 1300), kCtx);
  c.SetTraitorDiscoveredKey(kImsaKey, kCtx);
  c.SetEncounterSerial(77);
  c.SetStateSourceKey(kTarvoKey);
  SavedCommander saved{SavedForm(c), SavedForm(*c.GetView(1)), ChecksumOf(c)};
  return saved;
}

TEST(CharacterTest, SaveLoadAndChecksumRoundTrip) {
  const SavedCommander saved = SaveBusyCommander();
  ASSERT_FALSE(saved.master.empty());
  SyntheticCharacters cast;
  // The factory makes an empty object from its type code, and Read then fills it in, key included.
  std::unique_ptr<GameObj> master = CreateGameObj(type_code::kMajorChar30);
  io::MemoryReader reader(saved.master.data(), saved.master.size());
  ASSERT_EQ(master->Read(reader), 1);
  // Read must use up the form exactly; leftover bytes would mean that reading and writing disagree
  // about the layout.
  EXPECT_EQ(reader.AtEnd(), 1);
  auto& c = static_cast<MajorChar30&>(*master);
  EXPECT_EQ(c.GetKey(), kMajorChar30Key);
  EXPECT_EQ(c.GetMissionKey(), ObjectKey::Make(0x41, 1400));
  EXPECT_EQ(c.GetMissionSeedKey(), TypeKey::Make(0x41, 3));
  EXPECT_EQ(c.GetOnMission(), 1);
  // Experience 20 plus the training of 7 set before saving.
  EXPECT_EQ(c.GetVyre(), 27);
  // 66 is 60 + 60 * 10 / 100: the leadership adjustment of 10 works as a percentage, not as 10
  // points.
  EXPECT_EQ(c.GetEnhancedLeadership(), 66);
  EXPECT_EQ(c.GetInjury(), 9);
  EXPECT_EQ(c.GetCommandKind(), 3);
  EXPECT_EQ(c.GetCommandingKey(), ObjectKey::Make(0x08, 1300));
  EXPECT_EQ(c.GetTraitorDiscoveredKey(), kImsaKey);
  EXPECT_EQ(c.GetEncounterSerial(), 77);
  EXPECT_EQ(c.GetStateSourceKey(), kTarvoKey);
  EXPECT_EQ(c.GetCharacterData()->GetHealTimer()->IsActive(), 1);
  // Writing the loaded object again must give the same bytes, which also covers fields that have
  // no check of their own above.
  EXPECT_EQ(SavedForm(c), saved.master);
  EXPECT_EQ(ChecksumOf(c), saved.master_crc);

  // The checksum covers the character fields and the data record.
  c.SetEncounterSerial(78);
  EXPECT_NE(ChecksumOf(c), saved.master_crc);
  // Puts the serial back first, so the next difference in the checksum comes from the injury
  // alone.
  c.SetEncounterSerial(77);
  ASSERT_EQ(c.SetInjury(10, kCtx), 1);
  EXPECT_NE(ChecksumOf(c), saved.master_crc);

  // Views use the same type code as the master; what was read decides that this object is a view,
  // and it has no data record.
  std::unique_ptr<GameObj> view = CreateGameObj(type_code::kMajorChar30);
  io::MemoryReader view_reader(saved.view.data(), saved.view.size());
  ASSERT_EQ(view->Read(view_reader), 1);
  EXPECT_EQ(view->IsView(), 1);
  EXPECT_EQ(view->GetData(), nullptr);
  EXPECT_EQ(static_cast<Character&>(*view).GetCommandKind(), 3);
  EXPECT_EQ(SavedForm(*view), saved.view);
}

TEST(CharacterTest, TruncatedSavedFormFails) {
  const SavedCommander saved = SaveBusyCommander();
  // The cuts are counted from the end of the form, so the data runs out at several depths. Each
  // must make Read answer 0, even when a single byte is missing.
  for (size_t cut : {size_t{1}, size_t{4}, size_t{13}, size_t{40}, size_t{60}}) {
    SCOPED_TRACE(cut);
    SyntheticCharacters cast;
    std::unique_ptr<GameObj> master = CreateGameObj(type_code::kMajorChar30);
    io::MemoryReader reader(saved.master.data(), saved.master.size() - cut);
    EXPECT_EQ(master->Read(reader), 0);
  }
}

}  // namespace
}  // namespace qor::test
