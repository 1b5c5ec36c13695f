// The character manager's rules over the cast: creation and placement at new-game time, recruitment,
// mystic discovery, encounters between two characters and escape attempts.
#include <cstdint>
#include <limits>
#include <vector>

#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/objects/side_root.h"
#include "core/objects/typed_lookup.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/dat_record.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_formulas.h"
#include "world/story_character.h"
#include "world/cap_ship.h"
#include "world/character.h"
#include "world/character_mgr.h"
#include "world/character_mgr_walks.h"
#include "world/fleet.h"
#include "world/side.h"
#include "world/system.h"

namespace qor {

namespace {

// Record words of the side flags.
constexpr int kSide1Word = 20;
constexpr int kSide2Word = 21;

// The DestroyedReason an encounter's wounds carry.
constexpr int32_t kWoundReason = 10;
// The detail level at which both sides learn the system of an encounter.
constexpr int32_t kEncounterRevealLevel = 6;
// The recruit count comes from the data; far more rounds than any cast has minor characters would only
// stall the set-up.
constexpr int32_t kMaxRecruitRounds = 1024;

int32_t P(int32_t id) { return GetGeneralParamSlot(id); }

// The side a record names alone: 1 or 2, else 0 (both flags or neither).
int32_t RecordSide(const DatRecord& record) {
  // Any nonzero word counts as a set flag, so words (1, 0) give side 1, (0, 5) give side 2, and
  // (1, 1) or (0, 0) give 0, which CreateCharacters treats as a failed record.
  const bool side_1 = record.GetWord(kSide1Word) != 0;
  const bool side_2 = record.GetWord(kSide2Word) != 0;
  if (side_1 == side_2) return 0;
  return side_1 ? 1 : 2;
}

// The masters of the range in key order, passing over those under the SideRoot.
std::vector<GameObj*> MastersInRange(TypeCodeRange range) {
  // The list is complete before a caller works on it, so a caller may change the objects it loops
  // over, as PickRandomPlace does with RecomputeUsable, without disturbing the walk.
  std::vector<GameObj*> found;
  for (GameObj* object = FirstMasterInTypeRange(range); object != nullptr;
       object = NextInTypeRange(object, range, 1)) {
    found.push_back(object);
  }
  return found;
}

// The n-th entry (from 0) when n lies in the list; null otherwise.
template <class T>
T* Pick(const std::vector<T*>& list, int32_t n) {
  // The sign is tested before the cast, which would turn -1 into a huge index. An empty list gives
  // null for every n, so callers need no emptiness test of their own.
  return n >= 0 && static_cast<size_t>(n) < list.size() ? list[static_cast<size_t>(n)] : nullptr;
}

// Adds `amount` to a 16-bit rating through its setter; a sum the field cannot hold is refused (0).
template <class Setter>
int32_t AddToRating(Character& character, int32_t current, int32_t amount, Setter setter,
                    const NotifyContext& ctx) {
  // Summing in 64 bits lets the range test see the true total: 2147483647 + 1 is refused instead
  // of wrapping to a negative rating.
  const int64_t sum = int64_t{current} + amount;
  if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) return 0;
  return (character.*setter)(static_cast<int32_t>(sum), ctx);
}

// Both views of the character brought up to date, whatever they see.
int32_t SyncToBothViews(Character& character, const NotifyContext& ctx) {
  const int32_t ok = character.RefreshSideView(1, 0, ctx);
  // The second refresh stands left of the && so that a failure for side 1 does not skip side 2.
  return character.RefreshSideView(2, 0, ctx) && ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// New game

int32_t CharacterMgr::CreateCharacters(const NotifyContext& ctx) {
  GameObj* side_root = FindObject(kSideRootKey);
  int32_t ok = 1;
  for (uint32_t family : {type_code::kMajorChar30, type_code::kCharacter38}) {
    for (const DatRecord* record : ListTypeRecords(family)) {
      const int32_t side = RecordSide(*record);
      // A record that fails here is skipped but the rest of the cast is still created; the failure
      // shows only in the final answer. Without the SideRoot every record ends up here.
      if (side == 0 || side_root == nullptr) {
        ok = 0;
        continue;
      }
      GameObj* character = side_root->CreateChild(record->GetTypeKey(), side, ctx, 0, 0);
      if (character == nullptr) {
        ok = 0;
        continue;
      }
      // The call comes before ok in the &&, so it runs even after an earlier failure. The same
      // order is used throughout these rules and must be kept, or one failed step would silently
      // cancel the later ones.
      ok = character->InitAtUnitPlacement(ctx) && ok;
    }
  }
  return ok;
}

int32_t CharacterMgr::PlaceCharacter(ObjectKey key, GameObj* place, const NotifyContext& ctx) {
  Character* character = FindCharacter(key);
  // Created is what keeps a character from being placed twice. RecruitMinorCharacter reads the
  // same flag to find who is still free, so a character placed here drops out of later recruitment
  // draws.
  if (character == nullptr || place == nullptr || character->GetCreated()) return 0;
  int32_t ok = character->MoveTo(place->GetKey(), ctx);
  ok = character->SetCreated(1, ctx) && ok;
  return character->SetCompleted(1, ctx) && ok;
}

int32_t CharacterMgr::PickRandomPlace(int32_t side, GameObj** place, const NotifyContext& ctx) {
  *place = nullptr;
  std::vector<GameObj*> systems;
  // Only systems that are Usable and held by the side enter the draw; their number then marks
  // where the fleets begin in the combined index.
  for (GameObj* system : MastersInRange(lookup_range::kSystem)) {
    if (system->GetUsable() && system->GetControlKind() == side) systems.push_back(system);
  }
  std::vector<GameObj*> fleets;
  for (GameObj* fleet : MastersInRange(lookup_range::kFleet)) {
    // Usable is recomputed right before it is read, so that the test does not rest on an outdated
    // flag.
    fleet->RecomputeUsable(ctx);
    if (fleet->GetUsable() && fleet->GetControlKind() == side) fleets.push_back(fleet);
  }
  const int32_t m = static_cast<int32_t>(systems.size());
  // One roll covers both lists: indexes below m are systems, the rest are fleets shifted by m.
  // With 3 systems and 2 fleets the roll goes up to 4; a 1 takes the second system and a 3 the
  // first fleet. With both lists empty, Pick finds nothing and the answer is 0.
  const int32_t r = RollUpTo(m + static_cast<int32_t>(fleets.size()) - 1);
  if (r < m) {
    *place = Pick(systems, r);
    return *place != nullptr ? 1 : 0;
  }
  GameObj* fleet = Pick(fleets, r - m);
  if (fleet == nullptr) return 0;
  std::vector<GameObj*> ships;
  // The ship takes a second roll inside the chosen fleet, so a fleet weighs the same as one system
  // however many ships it has. A fleet with no matching ship fails the call; there is no redraw.
  for (GameObj* ship : CapShipIterator::Usable(fleet).Controlled(side)) ships.push_back(ship);
  *place = Pick(ships, RollUpTo(static_cast<int32_t>(ships.size()) - 1));
  return *place != nullptr ? 1 : 0;
}

int32_t CharacterMgr::PlaceCharacters(const NotifyContext& ctx) {
  GameObj* seat = FindObject(cast_key::kSeatOfPowerSystem);
  GameObj* home = FindObject(cast_key::kAllianceHomeSystem);
  // The headquarters has no fixed key: its place is the parent of the first facility found, so
  // that facility must already exist and stand somewhere when this stage runs.
  const GameObj* headquarters = FirstAllFacility<GameObj>();
  GameObj* headquarters_place = headquarters != nullptr ? headquarters->GetParent() : nullptr;
  // A missing fixed place fails the stage, but every placement that can still be made is made.
  int32_t ok = seat != nullptr && home != nullptr && headquarters_place != nullptr ? 1 : 0;

  auto place_at_random = [&](ObjectKey key) {
    const Character* character = FindCharacter(key);
    // A missing character returns before PickRandomPlace, so it uses up no roll.
    if (character == nullptr) return 0;
    GameObj* place = nullptr;
    if (!PickRandomPlace(character->GetControlKind(), &place, ctx)) return 0;
    return PlaceCharacter(key, place, ctx);
  };
  auto recruit = [&](int32_t side) {
    int32_t count = 0;
    // The count depends on the galaxy size, so SetGalaxySize must have been called before this
    // stage; the field is 0 until then.
    GetSideCharacterParam(side, galaxy_size_, count);
    int32_t all = 1;
    // Every round draws its place, even one that finds none or comes after the last candidate, so that
    // the rounds after it draw what they always draw. Only a count no cast could use is cut short.
    const int32_t rounds = MinInt(count, kMaxRecruitRounds);
    for (int32_t i = 0; i < rounds; ++i) {
      GameObj* place = nullptr;
      if (!PickRandomPlace(side, &place, ctx)) {
        all = 0;
        continue;
      }
      ObjectKey recruit_key;
      // Running out of candidates is not a failure, since RecruitMinorCharacter answers 1 for it.
      // A count larger than the side's free cast therefore just leaves the surplus rounds without
      // a recruit.
      all = RecruitMinorCharacter(place, side, &recruit_key, ctx) && all;
    }
    return all;
  };

  // The order of these placements matters twice. The random ones draw one after another, so moving
  // a line changes who lands where. The characters named in kMinorCharacters must also come before
  // the recruits, or a recruit round could take one of them first and its own placement would then
  // answer 0 as already Created.
  ok = PlaceCharacter(kMajorChar34Key, seat, ctx) && ok;
  ok = place_at_random(kMajorChar35Key) && ok;
  for (ObjectKey key : cast_key::kMinorCharacters) ok = place_at_random(key) && ok;
  ok = recruit(2) && ok;
  ok = PlaceCharacter(kMajorChar30Key, headquarters_place, ctx) && ok;
  for (ObjectKey key : {kTarvoKey, kImsaKey, kDoskelKey}) ok = PlaceCharacter(key, home, ctx) && ok;
  // These go before side 1's recruits for the same reason: once Created at the home system they
  // can no longer be drawn for a random place.
  for (ObjectKey key : cast_key::kHomeMinorCharacters) ok = PlaceCharacter(key, home, ctx) && ok;
  return recruit(1) && ok;
}

// ---------------------------------------------------------------------------------------------------------
// Recruitment

int32_t CharacterMgr::RecruitMinorCharacter(GameObj* place, int32_t side, ObjectKey* recruit,
                                            const NotifyContext& ctx) {
  *recruit = ObjectKey::Null();
  const GameObj* side_root = FindObject(kSideRootKey);
  if (side_root == nullptr) return 0;
  std::vector<ObjectKey> candidates;
  // Candidates are sought under the SideRoot, where CreateCharacters put the cast, and are told
  // apart by side and by the Created flag.
  for (const GameObj* character : MinorCharacterIterator::AnyState(side_root)) {
    if (character->GetControlKind() == side && !character->GetCreated())
      candidates.push_back(character->GetKey());
  }
  if (candidates.empty()) return 1;
  // The roll is an index into the list: 5 candidates give a roll up to 4. It is checked against
  // the list before use.
  const int32_t pick = RollUpTo(static_cast<int32_t>(candidates.size()) - 1);
  if (pick < 0 || static_cast<size_t>(pick) >= candidates.size()) return 0;
  *recruit = candidates[static_cast<size_t>(pick)];
  int32_t ok = PlaceCharacter(*recruit, place, ctx);
  // The list was built before the placement, so a size of 1 means the character just drawn was the
  // side's last candidate.
  if (candidates.size() == 1) {
    Side* side_object = FindSideMaster(side);
    ok = side_object != nullptr && side_object->SetRecruitmentDone(1, ctx) && ok;
  }
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Mystic discovery

int32_t CharacterMgr::DiscoverVyreUsers(Character* character, const NotifyContext& ctx) {
  if (character == nullptr || !character->GetDiscoveringVyreUser()) return 0;
  const GameObj* parent = character->GetParent();
  if (parent == nullptr) return 0;
  // The cast relies on the key: only the object under kTarvoKey is treated as a Tarvo. For any
  // other discoverer hero stays null, which rules out finding Imsa below.
  Tarvo* hero = character->GetKey() == kTarvoKey ? static_cast<Tarvo*>(character) : nullptr;
  // One call can make several companions aware. Those that do not qualify answer 1 so they leave
  // the result alone, and each discovery writes its key to the same field of the discoverer in
  // turn.
  return ForEachChildCharacter(
      CharacterIterator::Usable(parent),
      [&](Character& candidate) -> int32_t {
        if (&candidate == character || candidate.GetCaptured() || candidate.GetOnMission() ||
            !candidate.GetVyrePotential() || candidate.GetVyreAware()) {
          return 1;
        }
        int32_t ok = 1;
        // Imsa's gift shows only to the hero, and only once he knows his own heritage.
        if (candidate.GetKey() == kImsaKey) {
          if (hero == nullptr || !hero->GetKnowsHeritage()) return 1;
          // SetKnowsHeritage comes before the awareness that all discovered companions receive,
          // and its failure does not hold that back.
          ok = static_cast<Imsa&>(candidate).SetKnowsHeritage(1, ctx);
        }
        ok = candidate.SetVyreAware(1, ctx) && ok;
        return character->SetVyreUserDiscoveredKey(candidate.GetKey(), ctx) && ok;
      },
      character->GetControlKind());
}

// ---------------------------------------------------------------------------------------------------------
// Encounters

int32_t CharacterMgr::BeginEncounter(Character* a, Character* b, const NotifyContext& ctx) {
  // Both must be free before anything is changed, so a refused call leaves an encounter already
  // under way untouched.
  if (a == nullptr || b == nullptr || a->GetEncounterKey().IsValid() || b->GetEncounterKey().IsValid())
    return 0;
  const int32_t serial = NextCauseSerial();
  int32_t ok = 1;
  ObjectKey location;
  a->GetLocationKey(&location);
  // A location that names no system only skips the reveal; the encounter still begins.
  if (System* system = FindSystem(location)) {
    ok = system->RevealToSide(kEncounterRevealLevel, 1, ctx) && ok;
    ok = system->RevealToSide(kEncounterRevealLevel, 2, ctx) && ok;
  }
  ok = SyncToBothViews(*a, ctx) && ok;
  ok = SyncToBothViews(*b, ctx) && ok;
  // The two keys point at each other and both sides of the pair carry one serial. ResolveEncounter
  // demands exactly this, so all four setters belong together.
  ok = a->SetEncounterKey(b->GetKey(), ctx) && ok;
  ok = b->SetEncounterKey(a->GetKey(), ctx) && ok;
  ok = a->SetEncounterSerial(serial) && ok;
  return b->SetEncounterSerial(serial) && ok;
}

int32_t CharacterMgr::ResolveEncounter(Character* a, Character* b, const NotifyContext& ctx) {
  if (a == nullptr || b == nullptr) return 0;
  const int32_t serial = a->GetEncounterSerial();
  // Serial 0 is the cleared state that the end of an encounter leaves behind, so settling the same
  // pair a second time is refused.
  if (a->GetEncounterKey() != b->GetKey() || b->GetEncounterKey() != a->GetKey() || serial == 0 ||
      b->GetEncounterSerial() != serial) {
    return 0;
  }
  // A copy of the context carries the encounter's serial, so every change below is tied to the
  // cause that BeginEncounter drew, while the caller's context stays as it was.
  NotifyContext cause(ctx);
  cause.causeSerial = serial;

  const int32_t injury_before = a->GetInjury();
  int32_t ok = a->ResolveDuel(b->GetKey(), b->GetEnhancedCombat(), cause);
  // The duel's wound is read off as the rise in injury: from 10 to 25 gives 15. No rise, or a
  // fall, counts as 0.
  int32_t a_wound = a->GetInjury() > injury_before ? a->GetInjury() - injury_before : 0;
  // Both combat values are taken after the duel but before the wounds rolled below, so a wound
  // given to a does not alter the roll against b.
  const int32_t a_combat = a->GetEnhancedCombat();
  const int32_t b_combat = b->GetEnhancedCombat();
  // The extra roll for a is made only when the duel left it unhurt, so it takes at most one wound
  // from these two sources. A wound from the duel is already in its injury and must not be added
  // again.
  if (a_wound == 0) {
    RollRatingGain3(a_combat, b_combat, a_wound);
    if (a_wound != 0) ok = a->AddInjury(a_wound, kWoundReason, cause) && ok;
  }
  int32_t b_wound = 0;
  // The same roll with the combat values swapped. It does not depend on the wound of a, so both
  // can be wounded, and both can learn, in one encounter.
  RollRatingGain3(b_combat, a_combat, b_wound);
  // Whoever wounds the other learns from it.
  if (b_wound != 0) {
    ok = b->AddInjury(b_wound, kWoundReason, cause) && ok;
    ok = AddToRating(*a, a->GetBaseCombat(), P(param::kCombatExperience), &Character::SetBaseCombat, cause) &&
         ok;
  }
  if (a_wound != 0) {
    ok = AddToRating(*b, b->GetBaseCombat(), P(param::kCombatExperience), &Character::SetBaseCombat, cause) &&
         ok;
  }

  // Keys and serials are cleared on both characters before the views are refreshed, so that the
  // refresh works on the ended encounter.
  for (Character* one : {a, b}) ok = one->SetEncounterKey(ObjectKey::Null(), cause) && ok;
  for (Character* one : {a, b}) ok = one->SetEncounterSerial(0) && ok;
  for (Character* one : {a, b}) ok = SyncToBothViews(*one, cause) && ok;
  // Either argument may be the hero, so both orders are tried; a pair that does not fit in the
  // given order answers 1 and changes nothing.
  ok = ApplyStoryGains(*a, *b, cause) && ok;
  return ApplyStoryGains(*b, *a, cause) && ok;
}

int32_t CharacterMgr::ApplyStoryGains(Character& hero, Character& rival, const NotifyContext& ctx) {
  const uint32_t hero_type = hero.GetTypeCode();
  const uint32_t rival_type = rival.GetTypeCode();
  if ((hero_type != type_code::kTarvo && hero_type != type_code::kImsa) ||
      (rival_type != type_code::kMajorChar34 && rival_type != type_code::kMajorChar35)) {
    return 1;
  }
  const bool rival_is_warlord = rival_type == type_code::kMajorChar35;
  // Facing a stronger mystic teaches in proportion to the gap, never less than the base gain.
  auto gain = [&](int32_t base_param, int32_t share_param) {
    int32_t amount = P(base_param);
    if (hero.GetVyre() < rival.GetVyre()) {
      // With hero 40, rival 100 and a share of 50 percent, the gap of 60 yields 30. A base gain of
      // 10 is raised to 30, while a base of 35 stays. A hero level with the rival or above gets
      // the base gain alone.
      amount = MaxInt(amount, CheckedPercentOf(rival.GetVyre() - hero.GetVyre(), P(share_param)));
    }
    return AddToRating(hero, hero.GetVyreExperience(), amount, &Character::SetVyreExperience, ctx);
  };
  int32_t ok = 1;
  if (hero_type == type_code::kTarvo) {
    auto& tarvo = static_cast<Tarvo&>(hero);
    // The flag set here limits this branch to the first meeting that teaches the heritage. The
    // wound falls only on a Tarvo who is free and whose Vyre is still below the threshold.
    if (rival_is_warlord && !tarvo.GetKnowsHeritage()) {
      ok = tarvo.SetKnowsHeritage(1, ctx);
      if (!tarvo.GetCaptured() && tarvo.GetVyre() < P(param::kHeritageWoundVyre)) {
        int32_t wound = 0;
        RollStoryCharacterGain(wound);
        ok = tarvo.AddInjury(wound, kWoundReason, ctx) && ok;
      }
    }
    // The experience gain is separate from the heritage step, so a first meeting can bring both.
    // The rival's type selects which base and share parameters apply.
    if (!tarvo.GetCaptured()) ok = (rival_is_warlord ? gain(3084, 3072) : gain(3085, 3073)) && ok;
    return ok;
  }
  // Unlike Tarvo, Imsa gains nothing until VyreAware is set; that and captivity both answer 1 as
  // nothing to do.
  if (hero.GetVyreAware() && !hero.GetCaptured()) ok = rival_is_warlord ? gain(3086, 3074) : gain(3087, 3075);
  return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Escape

int32_t CharacterMgr::ResolveEscapeAttempt(Character* character, int32_t flag, const NotifyContext& ctx) {
  // Only a raised flag calls for a roll; its fall is answered as success before the character is
  // even looked at.
  if (flag == 0) return 1;
  if (character == nullptr) return 0;
  const GameObj* parent = character->GetParent();
  const bool can_escape = character->GetCanEscape() != 0;
  int32_t guards = 0;
  int32_t troops = 0;
  if (parent != nullptr && can_escape) {
    // The captive's allegiance is its captors' while it is held.
    const int32_t side = character->GetControlKind();
    int64_t combat_sum = 0;
    int32_t count = 0;
    ForEachChildCharacter(
        CharacterIterator::Usable(parent),
        [&](Character& guard) -> int32_t {
          // Other captives at the same place are controlled by the same side, so they must be left
          // out or they would count as guards.
          if (!guard.GetCaptured()) {
            combat_sum += guard.GetEnhancedCombat();
            ++count;
          }
          return 1;
        },
        side);
    // Guards enter the roll as their average combat, rounded toward zero: 50, 61 and 40 give 151 /
    // 3 = 50. More guards of equal skill thus do not raise the figure, and no guards give 0
    // without a division.
    guards = count != 0 ? static_cast<int32_t>(combat_sum / count) : 0;
    troops = TroopRegIterator::Usable(parent).Controlled(side).Count();
  }
  int32_t escapes = 0;
  const int32_t entry_found = RollEscapeChance(character->GetEnhancedCombat(),
                                               character->GetEnhancedEspionage(), guards, troops, escapes);
  int32_t ok = 1;
  // A successful roll only sets the request on the character; nothing here moves or frees it.
  if (escapes) ok = character->SetEscapeRequest(1, ctx);
  // The answer says whether the attempt was resolved properly, not whether it succeeded: a captive
  // that rolls and stays put still gives 1.
  return parent != nullptr && can_escape && entry_found && ok ? 1 : 0;
}

}  // namespace qor
