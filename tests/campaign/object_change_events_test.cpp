// The object-change events: the kinds the factory makes, their forms, and the listeners each handler reaches.
#include "sim/object_change_events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/campaign.h"
#include "core/base/crc32.h"
#include "core/objects/game_obj_child_set.h"
#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/base/save_stream.h"
#include "core/posting/event_posting.h"
#include "missions/mission_mgr.h"
#include "sim/object_change_events_listeners.h"
#include "support/factory_table_scope.h"
#include "support/test_campaign.h"
#include "support/test_game_obj.h"
#include "world/fleet.h"
#include "world/sector.h"
#include "sim/campaign_game.h"
#include "support/rank_classes.h"

namespace qor {
namespace {

// ---- the call log: every listener a handler reaches, in order, with the objects by name ----

std::vector<std::string>& Calls() {
  // One log lives for the whole test process, so it carries over between tests. The fixture
  // empties it at the end of its setup and Run empties it again before each event.
  static std::vector<std::string> calls;
  return calls;
}

// Place fills this map and the fixture's destructor empties it. Objects not yet registered here
// appear in the log by their key digits.
std::map<uint32_t, std::string>& Names() {
  static std::map<uint32_t, std::string> names;
  return names;
}

// An invalid key prints as null, a registered one by its short name, and any other as eight hex
// digits, so an unnamed key 0x14000777 would show as 14000777.
std::string Name(ObjectKey key) {
  if (!key.IsValid()) return "null";
  const auto found = Names().find(key.Value());
  if (found != Names().end()) return found->second;
  // Eight hex digits and the terminator need nine characters, so sixteen leave room for any 32-bit
  // key.
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(key.Value()));
  return text;
}

std::string S(int32_t value) { return std::to_string(value); }

// Joins the call into one line such as RulesMgr.MoveObject(ship, fleet2). Expected lists compare
// against this text exactly, so a change to the separators or brackets breaks nearly all of them.
void Log(const std::string& what, std::initializer_list<std::string> args) {
  std::string line = what + "(";
  bool first = true;
  for (const std::string& arg : args) {
    if (!first) line += ", ";
    line += arg;
    first = false;
  }
  Calls().push_back(line + ")");
}

// A test object whose content hooks and side refresh report themselves, and whose travel factor can be set.
template <class Base>
class Probe : public Base {
 public:
  using Base::Base;

  // The content hooks log and return 1 without calling Base. A probe fleet or sector therefore
  // reports being told but does none of its class's own work in these hooks.
  int32_t OnExistingContentMoved(GameObj* unit, int32_t flag, const NotifyContext&) override {
    return Record("OnExistingContentMoved", unit, flag);
  }
  int32_t OnUsableContentMoved(GameObj* unit, int32_t flag, const NotifyContext&) override {
    return Record("OnUsableContentMoved", unit, flag);
  }
  int32_t OnDamagedContentMoved(GameObj* unit, int32_t flag, const NotifyContext&) override {
    return Record("OnDamagedContentMoved", unit, flag);
  }
  int32_t OnExistingContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext&) override {
    return Record("OnExistingContentChangedSystem", unit, flag);
  }
  int32_t OnUsableContentChangedSystem(GameObj* unit, int32_t flag, const NotifyContext&) override {
    return Record("OnUsableContentChangedSystem", unit, flag);
  }
  // Logs both numbers, including the second one, so a test can see the values the handler passed,
  // as in ship.RefreshSideView(2, 1).
  int32_t RefreshSideView(int32_t side, int32_t ignored, const NotifyContext&) override {
    Log(Name(this->GetKey()) + ".RefreshSideView", {S(side), S(ignored)});
    return 1;
  }
  // A negative stored factor means no test has set one, and the base class answers. Zero is a real
  // setting: the autorouting tests use it for a unit that cannot travel.
  int32_t GetTravelTimeFactor(int32_t flag) const override {
    return travel_factor_ >= 0 ? travel_factor_ : Base::GetTravelTimeFactor(flag);
  }
  void SetTravelFactor(int32_t factor) { travel_factor_ = factor; }

 private:
  // The receiving object comes before the dot and the moving unit is the first argument:
  // fleet.OnExistingContentMoved(ship, 1) means the fleet was told about the ship.
  int32_t Record(const char* hook, GameObj* unit, int32_t flag) {
    Log(Name(this->GetKey()) + "." + hook, {Name(unit->GetKey()), S(flag)});
    return 1;
  }

  int32_t travel_factor_ = -1;
};

// The probes must override the hooks they record, which the game's final classes (the systems, the capital
// ship, the battle station, the build-queue managers) do not allow, and the campaign already holds the
// major characters with their fixed keys. Those probes are plain test classes under codes of the same
// ranges that no class of the game uses: the handlers tell objects apart by range, and so route them the
// same.
using ProbeObj = Probe<test::TestGameObj>;
// Add expects the object factory to make nothing for each probe code. If the game gains a class
// under one of these codes, that check fails and another free code from the same range is needed.
constexpr uint32_t kProbeSystem = 0x91;
constexpr uint32_t kProbeSystem2 = 0x93;
constexpr uint32_t kProbeShip = 0x15;
constexpr uint32_t kProbeStation = 0x19;
constexpr uint32_t kProbeHeadquarters = 0x21;  // the AllFacility range, which holds the headquarters
constexpr uint32_t kProbeAgent = 0x36;         // a major character
constexpr uint32_t kProbeBuilder = 0xA3;       // a build-queue manager
// The rules recognise a sector by its class; the game's fleets and sectors can carry the recording hooks.
using ProbeSector = Probe<Sector>;
using ProbeFleet = Probe<Fleet>;

// Every listener records its call; the rules' answers can be set.
class RecordingListeners : public ChangeListeners {
 public:
  // The parent and location come from the event, not from a fresh lookup, so the log shows what
  // the poster stamped on it. For the ship they print as fleet and system.
  int32_t CharacterMgrHandleExistingChanged(ObjectKey key, ObjectKey parent, ObjectKey location, int32_t flag,
                                            const NotifyContext&) override {
    return Record("CharacterMgr.HandleExistingChanged", {Name(key), Name(parent), Name(location), S(flag)});
  }
  int32_t CharacterMgrHandleUsableChanged(ObjectKey key, ObjectKey parent, ObjectKey location, int32_t flag,
                                          const NotifyContext&) override {
    return Record("CharacterMgr.HandleUsableChanged", {Name(key), Name(parent), Name(location), S(flag)});
  }
  int32_t CharacterMgrHandleParentChanged(ObjectKey key, ObjectKey old_parent, ObjectKey new_parent,
                                          const NotifyContext&) override {
    return Record("CharacterMgr.HandleParentChanged", {Name(key), Name(old_parent), Name(new_parent)});
  }
  int32_t CharacterMgrHandleCharacterStateChanged(ObjectKey key, int32_t old_state, int32_t new_state,
                                                  const NotifyContext&) override {
    return Record("CharacterMgr.HandleCharacterStateChanged", {Name(key), S(old_state), S(new_state)});
  }
  int32_t CharacterMgrHandleSystemBlockadeChanged(ObjectKey system, int32_t flag,
                                                  const NotifyContext&) override {
    return Record("CharacterMgr.HandleSystemBlockadeChanged", {Name(system), S(flag)});
  }
  int32_t CharacterMgrHandleSystemControlDataChanged(ObjectKey system, int32_t old_value, int32_t new_value,
                                                     const NotifyContext&) override {
    return Record("CharacterMgr.HandleSystemControlDataChanged", {Name(system), S(old_value), S(new_value)});
  }
  int32_t CharacterMgrResolveEscapeAttempt(GameObj& character, int32_t flag, const NotifyContext&) override {
    return Record("CharacterMgr.ResolveEscapeAttempt", {Name(character.GetKey()), S(flag)});
  }
  // The manager arrives as an object rather than a key, so a handler has to resolve the unit's
  // builder key before it can make this call.
  int32_t ManuMgrOnProductMoved(GameObj& manager, ObjectKey product, const NotifyContext&) override {
    return Record("ManuMgr.OnProductMoved", {Name(manager.GetKey()), Name(product)});
  }
  int32_t ManuMgrOnProductStateChanged(GameObj& manager, ObjectKey product, int32_t completed,
                                       const NotifyContext&) override {
    return Record("ManuMgr.OnProductStateChanged", {Name(manager.GetKey()), Name(product), S(completed)});
  }
  int32_t ManuMgrOnProductParentChanged(GameObj& manager, ObjectKey product, ObjectKey old_parent,
                                        ObjectKey new_parent, const NotifyContext&) override {
    return Record("ManuMgr.OnProductParentChanged",
                  {Name(manager.GetKey()), Name(product), Name(old_parent), Name(new_parent)});
  }
  // Takes bare keys for both ends, so it can be logged for a parent that no longer exists, as the
  // test with the gone parent shows.
  int32_t RulesMgrBeginTransit(GameObj& object, ObjectKey from, ObjectKey to, const NotifyContext&) override {
    return Record("RulesMgr.BeginTransit", {Name(object.GetKey()), Name(from), Name(to)});
  }
  int32_t RulesMgrEnforcePlacementRules(GameObj& object, const NotifyContext&) override {
    return Record("RulesMgr.EnforcePlacementRules", {Name(object.GetKey())});
  }
  // Answers through the out parameter, while the return value stays 1. Tests set settled_ to 0 to
  // keep a journey going and to 1 to let it end.
  int32_t RulesMgrCheckLocationChange(GameObj& object, int32_t* settled, const NotifyContext&) override {
    *settled = settled_;
    return Record("RulesMgr.CheckLocationChange", {Name(object.GetKey())});
  }
  // Three answers can be set apart from one another: the place found, whether the result accepts
  // it, and the return value that says whether the search was made. The autorouting tests need all
  // three to reach the different outcomes.
  int32_t RulesMgrFindFallbackDestination(GameObj& object, ObjectKey location, ObjectKey preferred,
                                          int32_t skip_parent_check, int32_t try_containers,
                                          ObjectKey* destination, CheckResult* result) override {
    *destination = fallback_;
    if (fallback_refused_) {
      // Any result other than accepted serves here; the handler's reaction to a refusal is what
      // the tests look at.
      result->SetGeneral(1);
    } else {
      result->SetAccepted();
    }
    Record("RulesMgr.FindFallbackDestination",
           {Name(object.GetKey()), Name(location), Name(preferred), S(skip_parent_check), S(try_containers)});
    // Returns the configured value instead of Record's 1, so a test can make the search itself
    // fail while the result still reads as accepted.
    return fallback_found_;
  }
  int32_t RulesMgrMoveObject(ObjectKey object, ObjectKey destination, const NotifyContext&) override {
    return Record("RulesMgr.MoveObject", {Name(object), Name(destination)});
  }
  int32_t RetargetIdleManagers(GameObj& object, const NotifyContext&) override {
    return Record("RetargetIdleManagers", {Name(object.GetKey())});
  }
  int32_t AssignNumberedName(GameObj& object, const NotifyContext&) override {
    return Record("AssignNumberedName", {Name(object.GetKey())});
  }
  int32_t RequestReparentIfEmpty(GameObj& object, const NotifyContext&) override {
    return Record("RequestReparentIfEmpty", {Name(object.GetKey())});
  }
  int32_t AcknowledgeIfDeletable(GameObj& object, const NotifyContext&) override {
    return Record("AcknowledgeIfDeletable", {Name(object.GetKey())});
  }
  int32_t RecomputeOssarakNearby(const NotifyContext&) override {
    return Record("RecomputeOssarakNearby", {});
  }
  int32_t SideRecomputeMaintenance(int32_t side, const NotifyContext&) override {
    return Record("Side.RecomputeMaintenance", {S(side)});
  }
  int32_t SideAddScrapRefund(int32_t side, GameObj& unit, const NotifyContext&) override {
    return Record("Side.AddScrapRefund", {S(side), Name(unit.GetKey())});
  }
  int32_t SystemRecomputeBattleFlags(GameObj& system, const NotifyContext&) override {
    return Record("System.RecomputeBattleFlags", {Name(system.GetKey())});
  }
  int32_t SystemRevealToSide(GameObj& system, int32_t detail_level, int32_t side,
                             const NotifyContext&) override {
    return Record("System.RevealToSide", {Name(system.GetKey()), S(detail_level), S(side)});
  }
  int32_t SystemCheckCapitalVictory(GameObj& system, int32_t flag, const NotifyContext&) override {
    return Record("System.CheckCapitalVictory", {Name(system.GetKey()), S(flag)});
  }
  int32_t SystemApplyControlChangeRules(GameObj& system, int32_t old_value, int32_t new_value,
                                        const NotifyContext&) override {
    return Record("System.ApplyControlChangeRules", {Name(system.GetKey()), S(old_value), S(new_value)});
  }
  int32_t EvaluateVictoryConditions(const NotifyContext&) override {
    return Record("EvaluateVictoryConditions", {});
  }
  int32_t ApplyHeadquartersLostEffect(GameObj& facility, int32_t flag, ObjectKey location,
                                      const NotifyContext&) override {
    return Record("ApplyHeadquartersLostEffect", {Name(facility.GetKey()), S(flag), Name(location)});
  }
  int32_t ApplyHeadquartersDepartureEffect(GameObj& facility, ObjectKey location,
                                           const NotifyContext&) override {
    return Record("ApplyHeadquartersDepartureEffect", {Name(facility.GetKey()), Name(location)});
  }
  int32_t ApplyBattleBalanceEffect(GameObj& system, int32_t side, int32_t value1, int32_t value2,
                                   const NotifyContext&) override {
    return Record("ApplyBattleBalanceEffect", {Name(system.GetKey()), S(side), S(value1), S(value2)});
  }
  int32_t ProcFacilStateChanged(ObjectKey facility, int32_t old_state, int32_t new_state,
                                const NotifyContext&) override {
    return Record("ProcFacilStateChanged", {Name(facility), S(old_state), S(new_state)});
  }

  // The defaults describe the smooth case: the journey has settled, and the search was made and
  // accepted. The fallback key starts out null, so a test that expects a move must set it first.
  int32_t settled_ = 1;
  ObjectKey fallback_;
  int32_t fallback_found_ = 1;
  bool fallback_refused_ = false;

 private:
  // Returns 1 for every listener, so none of the recorded calls reports failure to its handler
  // unless the listener replaces the value itself.
  static int32_t Record(const std::string& what, std::initializer_list<std::string> args) {
    Log(what, args);
    return 1;
  }
};

// The enum value is used directly as an index with no range check, so the names must stand in the
// same order as MissionReaction, and a new reaction needs its name added at the matching place.
const char* ReactionName(MissionReaction reaction) {
  static const char* const kNames[] = {
      "OnObjectExistingChanged", "OnObjectUsableChanged",   "OnObjectControlChanged",
      "OnObjectParentChanged",   "OnSystemUprisingChanged", "OnSystemBattlePendingChanged",
      "OnSystemBlockadeChanged", "OnSystemAssaultChanged",  "OnSystemBombardChanged",
      "OnRoleTransitChanged",    "OnRoleRoutingChanged",    "OnRoleCompleted",
      "OnCharacterStateChanged", "OnStoryFlagEvent",        "OnRoleRemoveRequest",
      "OnRoleResignRequest",     "OnRoleOnMissionChanged",
  };
  return kNames[static_cast<int32_t>(reaction)];
}

// A parent change carries its old and new state as two keys, whereas the other reactions carry two
// numbers. Logging the numbers for a parent change would hide which parents were involved.
int32_t RecordMissionReaction(const MissionChange& change, const NotifyContext&) {
  const std::string what = std::string("MissionMgr.") + ReactionName(change.reaction);
  if (change.reaction == MissionReaction::kObjectParentChanged) {
    Log(what, {Name(change.key), Name(change.old_parent), Name(change.new_parent)});
  } else {
    Log(what, {Name(change.key), S(change.old_value), S(change.new_value)});
  }
  return 1;
}

// The game's mission manager, watched: each reaction the handlers hand its master is noted, then run.
class WatchedMissionMgr final : public MissionMgr {
 public:
  // Makes another watched manager, not a plain MissionMgr, so a manager created from this one
  // through New is watched as well.
  std::unique_ptr<GameObj> New() const override { return std::make_unique<WatchedMissionMgr>(); }
  int32_t OnMissionChange(const MissionChange& change, const NotifyContext& ctx) override {
    // Logs before the real manager runs, so the reaction's line stands ahead of anything the
    // manager itself sets off. Managers other than the master run unlogged, which keeps one
    // reaction from showing up several times.
    if (IsMaster()) RecordMissionReaction(change, ctx);
    return MissionMgr::OnMissionChange(change, ctx);
  }
};

// Files the watched manager for the mission manager's code, ahead of the game's classes, for one test.
struct WatchedMissionMgrFiled {
  // Members are built before this body runs, so the scope has already emptied the factory table.
  // The watched class must be registered before RegisterTestClasses so that it holds the mission
  // manager's code when the game's classes arrive.
  WatchedMissionMgrFiled() {
    RegisterGameObjFactory(type_code::kMissionMgr, &MakeGameObj<WatchedMissionMgr>);
    test::RegisterTestClasses();
  }
  test::FactoryTableScope<GameObjFactoryTable> scope{GameObjFactories(), test::TableStart::kEmpty};
};

// What the type queue hook was handed while a test let the objects post.
std::vector<std::unique_ptr<EventBase>>& PostedEvents() {
  // The host hook is set to a plain function that can hold no state, so the collected events need
  // a home outside the fixture. The test that uses them clears the list before and after.
  static std::vector<std::unique_ptr<EventBase>> events;
  return events;
}

// Takes ownership of the event, so it stays alive after the posting object returns and can be run
// later by hand.
void CollectPosted(std::unique_ptr<EventBase> event) { PostedEvents().push_back(std::move(event)); }

// A small running campaign: two sectors with a system each, fleets, ships, a headquarters, a character and
// a build-queue manager, every one a probe; the real event factories; the recorders installed.
class ObjectChangeEventsTest : public ::testing::Test {
 protected:
  // Parents are created before their children because Place needs an existing parent. The first
  // sector holds the objects of side 1 and the second those of side 2, so a move between the
  // fleets crosses both a system and a sector.
  ObjectChangeEventsTest() {
    test::RegisterTestClasses();
    const NotifyContext ctx;
    sector_ = Place<ProbeSector>("sector", std::make_unique<ProbeSector>(), campaign_.root(), 3);
    sector2_ = Place<ProbeSector>("sector2", std::make_unique<ProbeSector>(), campaign_.root(), 3);
    system_ = Add("system", kProbeSystem, sector_, 1);
    system2_ = Add("system2", kProbeSystem2, sector2_, 2);
    // The fleet stands between the ship and the system. The ship's parent and its location
    // therefore differ, and a handler that mixed up the two would show in the log.
    fleet_ = Place<ProbeFleet>("fleet", std::make_unique<ProbeFleet>(), system_, 1);
    fleet2_ = Place<ProbeFleet>("fleet2", std::make_unique<ProbeFleet>(), system2_, 2);
    ship_ = Add("ship", kProbeShip, fleet_, 1);
    station_ = Add("station", kProbeStation, fleet_, 1);
    hq_ = Add("hq", kProbeHeadquarters, system_, 1);
    agent_ = Add("agent", kProbeAgent, system_, 1);
    builder_ = Add("builder", kProbeBuilder, system_, 1);
    // A unit of side 2 lost while still being built.
    wreck_ = Add("wreck", kProbeShip, fleet2_, 2);
    // Place leaves an object Completed, so the flag has to be taken back to 0 here. With its
    // builder key set, the wreck then reaches the ManuMgr calls that a finished ship does not.
    wreck_->SetBuilderKey(builder_->GetKey(), ctx);
    wreck_->SetCompleted(0, ctx);
    wreck_->Destroy(20, ctx);
    SetChangeListeners(CurrentCampaign(), &listeners_);
    // The mission manager master hears the reactions.
    if (dynamic_cast<WatchedMissionMgr*>(FindMissionMgr()) == nullptr) ADD_FAILURE() << "no mission manager";
    // Placing the objects may already have reached the recording hooks, so the log is emptied
    // last.
    Calls().clear();
  }

  ~ObjectChangeEventsTest() override {
    // The listeners must be taken out here. Members are destroyed in reverse order, so listeners_
    // goes before campaign_, and the campaign would otherwise still point at a dead recorder while
    // it is torn down.
    SetChangeListeners(CurrentCampaign(), nullptr);
    // The map outlives the fixture, so stale entries could give an object of a later test the name
    // of an object from this one.
    Names().clear();
  }

  // A probe of the type for the side under the parent, Created and Completed; systems are places. A code
  // the game has a class for is refused: a probe must not stand in for one.
  ProbeObj* Add(const char* name, uint32_t type_code, GameObj* parent, int32_t side) {
    EXPECT_EQ(CreateGameObj(static_cast<int32_t>(type_code)), nullptr) << type_code;
    auto object = std::make_unique<ProbeObj>(type_code);
    // Being a place is what makes the system the location of the things below it: the ship in the
    // fleet reports system as its location, and the system reports itself.
    object->SetIsPlace(type_range::kSystems.Contains(type_code));
    return Place<ProbeObj>(name, std::move(object), parent, side);
  }

  template <class P>
  P* Place(const char* name, std::unique_ptr<P> object, GameObj* parent, int32_t side) {
    // Brings an object into the campaign in a fixed order: Initialize attaches it, SetParent moves
    // it to its real parent, and then it becomes Created and Completed. The returned pointer is
    // borrowed, since the campaign owns the object from then on.
    const NotifyContext ctx;
    P* placed = object.get();
    EXPECT_EQ(placed->Initialize(side, ctx), 1);
    // Without a parent nothing in the campaign owns the object, so the unique_ptr keeps it and
    // frees it on return. Releasing it before this check would leak it.
    if (placed->GetParent() == nullptr) return nullptr;
    object.release();  // the SideRoot's child set owns it, then its parent's
    EXPECT_EQ(placed->SetParent(parent, ctx), 1);
    placed->SetCreated(1, ctx);
    placed->SetCompleted(1, ctx);
    // The name is entered under the key only once the object is placed. Names need not be unique:
    // several probes called unit have different keys and print alike.
    Names()[placed->GetKey().Value()] = name;
    probes_.push_back(placed);
    return placed;
  }

  // Searches in the order of creation and returns the first match, or null for an unknown name.
  // The pointers in probes_ are borrowed from the campaign.
  GameObj* Find(const std::string& name) const {
    for (GameObj* object : probes_) {
      if (Names()[object->GetKey().Value()] == name) return object;
    }
    return nullptr;
  }

  // The event of the code for the object, stamped as the posters stamp it, with the two values.
  static std::unique_ptr<SourceEvent> MakeValueEvent(int32_t code, const GameObj& object, int32_t old_value,
                                                     int32_t new_value) {
    // The table names codes, so the event comes by its code as a saved one does.
    std::unique_ptr<EventBase> made = CreateEvent(code);
    // A unique_ptr cannot be cast down directly, so the pointer is checked first and then changes
    // owner. For a code whose event is no SourceEvent, made still owns it and frees it on return.
    auto* source = dynamic_cast<SourceEvent*>(made.get());
    if (source == nullptr) return nullptr;
    made.release();
    ObjectKey parent;
    // Parent, location and view are read from the object as it stands now and stored in the event.
    // Changing the object after this call does not alter what the event carries.
    object.StoreParentKey(&parent);
    ObjectKey location;
    // The lookup has to succeed: a target with no location would give the handler a null key and
    // the expected lines could not match.
    EXPECT_NE(object.GetLocationKey(&location), 0);
    source->SetTarget(object.GetKey());
    source->SetParentKey(parent);
    source->SetLocationKey(location);
    source->SetViewIndex(object.GetViewIndex());
    source->SetValues(old_value, new_value);
    return std::unique_ptr<SourceEvent>(source);
  }

  // Executes the event and answers the calls it made.
  static std::vector<std::string> Run(EventBase& event) {
    // Emptying the log first means the answer holds only what this event caused, not the setup
    // steps taken since the last run.
    Calls().clear();
    // An event that has done its work answers 0 from Execute, also when it told no one.
    EXPECT_EQ(event.Execute(), 0);
    // Returns a copy, so a test can keep the result while a later Run empties the shared log.
    return Calls();
  }

  std::vector<std::string> RunValue(int32_t code, const GameObj& object, int32_t old_value,
                                    int32_t new_value) {
    std::unique_ptr<SourceEvent> event = MakeValueEvent(code, object, old_value, new_value);
    // Answers a line that no expected list contains, so a missing event shows as a readable
    // mismatch instead of a null dereference.
    if (event == nullptr) return {"no event"};
    return Run(*event);
  }

  // Only describes a move: the object stays where it is, and just the two keys in the event
  // differ. Tests can therefore run several moves of the same object from the same starting point.
  // A null parent becomes a default key.
  std::vector<std::string> RunParentChange(const GameObj& object, const GameObj* old_parent,
                                           const GameObj* new_parent) {
    std::unique_ptr<EventBase> event = CreateEvent(0x320);
    auto* keys = dynamic_cast<TwoKeyEvent*>(event.get());
    if (keys == nullptr) return {"no event"};
    keys->SetTarget(object.GetKey());
    keys->SetKeys(old_parent != nullptr ? old_parent->GetKey() : ObjectKey(),
                  new_parent != nullptr ? new_parent->GetKey() : ObjectKey());
    return Run(*event);
  }

  // Declared ahead of campaign_ on purpose: the watched factory must be filed before the campaign
  // builds its mission manager, and members are built in the order they are declared.
  WatchedMissionMgrFiled watched_;
  test::TestCampaign campaign_;
  RecordingListeners listeners_;
  // Borrowed pointers in creation order, kept for Find.
  std::vector<GameObj*> probes_;
  ProbeSector* sector_ = nullptr;
  ProbeSector* sector2_ = nullptr;
  ProbeObj* system_ = nullptr;
  ProbeObj* system2_ = nullptr;
  ProbeFleet* fleet_ = nullptr;
  ProbeFleet* fleet2_ = nullptr;
  ProbeObj* ship_ = nullptr;
  ProbeObj* station_ = nullptr;
  ProbeObj* hq_ = nullptr;
  ProbeObj* agent_ = nullptr;
  ProbeObj* builder_ = nullptr;
  ProbeObj* wreck_ = nullptr;
};

using Expected = std::vector<std::string>;

// ---- the kinds ----

TEST(ObjectChangeEventKindsTest, EachCodeMakesItsKindWithItsPriorityAndAcceptsEveryCheck) {
  // No campaign is set up here, so this test covers the form of the events alone: type, priority,
  // checks and an Execute that finds no one to tell.
  test::RegisterTestClasses();
  struct Kind {
    int32_t code;
    int32_t priority;
    // True for the codes whose event holds two keys instead of two numbers. The loop expects one
    // form or the other, not both.
    bool key_pair;
  };
  // Covers 29 of the 34 codes from 0x300 to 0x321; the five left out are checked after the loop. A
  // lower priority runs earlier. Most kinds share 16, then come the remove and resign requests at
  // 336 and 338, adrift at 512, autorouting at 768 and battle management at 1024. The view
  // refresh, the destroyed system and the deletion follow at 2048, 2049 and 2457.
  const Kind kKinds[] = {
      {0x300, 16, false},   {0x301, 16, false}, {0x302, 16, false},   {0x303, 16, false},
      {0x304, 16, false},   {0x305, 16, false}, {0x306, 16, false},   {0x307, 768, false},
      {0x308, 16, false},   {0x309, 16, false}, {0x30a, 16, false},   {0x30b, 336, false},
      {0x30e, 512, false},  {0x30f, 16, false}, {0x310, 16, false},   {0x311, 1024, false},
      {0x312, 16, false},   {0x313, 16, false}, {0x314, 338, false},  {0x315, 16, false},
      {0x316, 16, false},   {0x317, 16, false}, {0x318, 2048, false}, {0x319, 2049, false},
      {0x31a, 2457, false}, {0x31b, 16, false}, {0x31d, 16, false},   {0x320, 16, true},
      {0x321, 16, true},
  };
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.code);
    std::unique_ptr<EventBase> event = CreateEvent(kind.code);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->TypeId(), kind.code);
    // A fresh event starts with status 1 and is not yet satisfied; both are checked before
    // anything else touches it.
    EXPECT_EQ(event->GetStatus(), 1u);
    EXPECT_EQ(event->IsSatisfied(), 0);
    auto* plain = dynamic_cast<PlainEvent*>(event.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Priority(), kind.priority);
    EXPECT_EQ(dynamic_cast<TwoKeyEvent*>(event.get()) != nullptr, kind.key_pair);
    EXPECT_EQ(dynamic_cast<SourceEvent*>(event.get()) != nullptr, !kind.key_pair);
    // The result starts with a refusal, so the check passes only if Validate really writes
    // Accepted and does not just leave the result alone.
    CheckResult result = CheckResult::General(7);
    EXPECT_EQ(event->Validate(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    // Set back to the refusal, because the first check left Accepted behind and would hide a
    // second check that writes nothing.
    result = CheckResult::General(7);
    EXPECT_EQ(event->ValidateForExecution(&result), 1);
    EXPECT_EQ(result, CheckResult::Accepted());
    // Without a game every handler finds nothing to tell; the event still asks to be deleted.
    EXPECT_EQ(event->Execute(), 0);
  }
  // The mission events are the missions' own classes; the codes no change posts have none.
  EXPECT_NE(dynamic_cast<MissionMgrEvent30c*>(CreateEvent(0x30c).get()), nullptr);
  EXPECT_NE(dynamic_cast<MissionMgrEvent30d*>(CreateEvent(0x30d).get()), nullptr);
  // For a code without a class the factory answers null rather than an empty event, so callers
  // have to test what they get.
  for (int32_t code : {0x31c, 0x31e, 0x31f}) EXPECT_EQ(CreateEvent(code), nullptr) << code;
  // The move under the SideRoot carries only its target, and runs after every change event but 0x31a.
  std::unique_ptr<EventBase> reparent = CreateEvent(0x372);
  ASSERT_NE(reparent, nullptr);
  EXPECT_EQ(reparent->TypeId(), 0x372);
  auto* plain = dynamic_cast<PlainEvent*>(reparent.get());
  ASSERT_NE(plain, nullptr);
  // At 2456 this move stands just before the deletion event 0x31a at 2457, so an object waiting
  // for both is moved first and deleted afterwards.
  EXPECT_EQ(plain->Priority(), 2456);
  EXPECT_EQ(dynamic_cast<KeyedEvent*>(reparent.get()), nullptr);
  CheckResult result = CheckResult::General(7);
  EXPECT_EQ(reparent->ValidateForExecution(&result), 1);
  EXPECT_EQ(result, CheckResult::Accepted());
  EXPECT_EQ(reparent->Execute(), 0);
}

// Every field a source event carries: the head (status, spare, target, context), the keys, the view and
// the values.
void ExpectSameSourceEvent(const SourceEvent& copy, const SourceEvent& source) {
  // Compares through the getters, so the same check serves the clone and the loaded copy. A new
  // field on SourceEvent needs a line here, or its loss would go unseen.
  EXPECT_EQ(copy.TypeId(), source.TypeId());
  EXPECT_EQ(copy.GetStatus(), source.GetStatus());
  EXPECT_EQ(copy.GetSpare(), source.GetSpare());
  EXPECT_EQ(copy.GetTarget(), source.GetTarget());
  const NotifyContext& a = copy.GetContext();
  const NotifyContext& b = source.GetContext();
  // Gathering the six context fields in one list lets a single failure print them all side by
  // side, which shows at once whether two were swapped.
  EXPECT_EQ(std::vector<int32_t>({a.syncMode, a.visibleSides, a.notifySide1, a.notifySide2, a.causeSerial,
                                  a.causeCode}),
            std::vector<int32_t>({b.syncMode, b.visibleSides, b.notifySide1, b.notifySide2, b.causeSerial,
                                  b.causeCode}));
  EXPECT_EQ(copy.GetParentKey(), source.GetParentKey());
  EXPECT_EQ(copy.GetLocationKey(), source.GetLocationKey());
  EXPECT_EQ(copy.GetViewIndex(), source.GetViewIndex());
  EXPECT_EQ(copy.GetOldValue(), source.GetOldValue());
  EXPECT_EQ(copy.GetNewValue(), source.GetNewValue());
}

TEST(ObjectChangeEventKindsTest, CloneAndTheSavedFormKeepEveryField) {
  test::RegisterTestClasses();
  // No field at its default, and no two alike, so a field dropped or read into another shows.
  NotifyContext ctx;
  ctx.syncMode = 2;
  ctx.visibleSides = 3;
  ctx.notifySide1 = 0;
  ctx.notifySide2 = 4;
  ctx.causeSerial = 17;
  ctx.causeCode = 0x201;
  std::unique_ptr<EventBase> event = CreateEvent(0x31b);
  // The cast pointer borrows from event, which stays the owner and is the one that is cloned,
  // saved and summed below.
  auto* source = dynamic_cast<SourceEvent*>(event.get());
  ASSERT_NE(source, nullptr);
  source->SetStatus(6);
  source->SetSpare(8);
  source->SetTarget(ObjectKey(0x90000109u));
  source->SetParentKey(ObjectKey(0x80000001u));
  source->SetLocationKey(ObjectKey(0x9200010Au));
  source->SetViewIndex(2);
  source->SetContext(ctx);
  source->SetValues(5, 9);

  // Cloned through the base pointer, so the copy has to come back as the full SourceEvent with its
  // own fields, not as a bare base event.
  std::unique_ptr<EventBase> copy = event->Clone();
  auto* cloned = dynamic_cast<SourceEvent*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  {
    // The braces end the trace label with the block, so a failure names either the clone or the
    // saved form.
    SCOPED_TRACE("the clone");
    ExpectSameSourceEvent(*cloned, *source);
  }

  io::MemoryWriter out(1 << 16);
  ASSERT_EQ(event->Save(out), 1);
  // The loaded event starts as a fresh one from the factory, so each value it shows afterwards can
  // only have come from the saved bytes.
  std::unique_ptr<EventBase> loaded = CreateEvent(0x31b);
  io::MemoryReader in(out.GetBytes());
  ASSERT_EQ(loaded->Load(in), 1);
  // Load must use up exactly what Save wrote. A field that is saved but not read would leave bytes
  // over even if all the others matched.
  EXPECT_EQ(in.AtEnd(), 1);
  auto* read = dynamic_cast<SourceEvent*>(loaded.get());
  ASSERT_NE(read, nullptr);
  {
    SCOPED_TRACE("the saved form");
    ExpectSameSourceEvent(*read, *source);
  }
  // Both sums start from the same state, so equal values mean the loaded event feeds the same data
  // into a checksum as the original.
  Crc32 a;
  Crc32 b;
  event->Checksum(a);
  loaded->Checksum(b);
  EXPECT_EQ(a.Value(), b.Value());
}

// ---- each kind reaches its listeners ----

struct ReachCase {
  // The target is given by name because the objects belong to the fixture; Find turns the name
  // into the object when the case runs.
  const char* label;
  int32_t code;
  const char* target;
  int32_t old_value;
  int32_t new_value;
  Expected calls;
};

// All cases run one after another on a single fixture, without a reset in between. A new case that
// changes its target's state can therefore alter the calls of the cases below it.
TEST_F(ObjectChangeEventsTest, EachValueKindTellsItsListenersInOrder) {
  // The pairs of cases show what decides a call. The wreck adds the builder and scrap refund lines
  // that the ship lacks. A control change from 2 to 1 recomputes side 2 before side 1, and for a
  // fleet neither. A blockade enforces the placement rules on the headquarters and the character
  // in the system, but not on the fleet or the builder there. An empty list means the handler must
  // stay silent.
  const ReachCase kCases[] = {
      {"existing: a unit",
       0x300,
       "ship",
       0,
       1,
       {"MissionMgr.OnObjectExistingChanged(ship, 0, 1)",
        "CharacterMgr.HandleExistingChanged(ship, fleet, system, 1)", "fleet.OnDamagedContentMoved(ship, 1)",
        "fleet.OnExistingContentMoved(ship, 1)", "system.OnExistingContentChangedSystem(ship, 1)",
        "AssignNumberedName(ship)", "Side.RecomputeMaintenance(1)", "RequestReparentIfEmpty(ship)"}},
      {"existing: a destroyed unit the builder still holds",
       0x300,
       "wreck",
       1,
       0,
       {"MissionMgr.OnObjectExistingChanged(wreck, 1, 0)",
        "CharacterMgr.HandleExistingChanged(wreck, fleet2, system2, 0)", "RetargetIdleManagers(wreck)",
        "ManuMgr.OnProductMoved(builder, wreck)", "fleet2.OnDamagedContentMoved(wreck, 0)",
        "fleet2.OnExistingContentMoved(wreck, 0)", "system2.OnExistingContentChangedSystem(wreck, 0)",
        "AssignNumberedName(wreck)", "Side.RecomputeMaintenance(2)", "Side.AddScrapRefund(2, wreck)",
        "RequestReparentIfEmpty(wreck)"}},
      {"existing: the headquarters",
       0x300,
       "hq",
       1,
       0,
       {"MissionMgr.OnObjectExistingChanged(hq, 1, 0)",
        "CharacterMgr.HandleExistingChanged(hq, system, system, 0)", "system.OnDamagedContentMoved(hq, 0)",
        "system.OnExistingContentMoved(hq, 0)", "system.OnExistingContentChangedSystem(hq, 0)",
        "AssignNumberedName(hq)", "Side.RecomputeMaintenance(1)",
        "ApplyHeadquartersLostEffect(hq, 0, system)", "RequestReparentIfEmpty(hq)"}},
      {"existing: a system",
       0x300,
       "system",
       1,
       0,
       {"MissionMgr.OnObjectExistingChanged(system, 1, 0)",
        "CharacterMgr.HandleExistingChanged(system, sector, system, 0)",
        "sector.OnDamagedContentMoved(system, 0)", "sector.OnExistingContentMoved(system, 0)",
        "system.OnExistingContentChangedSystem(system, 0)", "AssignNumberedName(system)",
        "System.CheckCapitalVictory(system, 0)", "RequestReparentIfEmpty(system)"}},
      {"usable: a unit",
       0x301,
       "ship",
       0,
       1,
       {"MissionMgr.OnObjectUsableChanged(ship, 0, 1)",
        "CharacterMgr.HandleUsableChanged(ship, fleet, system, 1)", "fleet.OnUsableContentMoved(ship, 1)",
        "system.OnUsableContentChangedSystem(ship, 1)", "Side.RecomputeMaintenance(1)"}},
      {"usable: a battle station",
       0x301,
       "station",
       1,
       0,
       {"MissionMgr.OnObjectUsableChanged(station, 1, 0)",
        "CharacterMgr.HandleUsableChanged(station, fleet, system, 0)",
        "fleet.OnUsableContentMoved(station, 0)", "system.OnUsableContentChangedSystem(station, 0)",
        "Side.RecomputeMaintenance(1)", "RecomputeOssarakNearby()"}},
      {"usable: the headquarters",
       0x301,
       "hq",
       1,
       0,
       {"MissionMgr.OnObjectUsableChanged(hq, 1, 0)",
        "CharacterMgr.HandleUsableChanged(hq, system, system, 0)", "system.OnUsableContentMoved(hq, 0)",
        "system.OnUsableContentChangedSystem(hq, 0)", "Side.RecomputeMaintenance(1)",
        "ApplyHeadquartersDepartureEffect(hq, system)"}},
      {"control kind",
       0x302,
       "ship",
       2,
       1,
       {"MissionMgr.OnObjectControlChanged(ship, 2, 1)", "RetargetIdleManagers(ship)",
        "Side.RecomputeMaintenance(2)", "Side.RecomputeMaintenance(1)"}},
      {"control kind: not a unit",
       0x302,
       "fleet",
       2,
       1,
       {"MissionMgr.OnObjectControlChanged(fleet, 2, 1)", "RetargetIdleManagers(fleet)"}},
      {"uprising",
       0x303,
       "system",
       0,
       1,
       {"MissionMgr.OnSystemUprisingChanged(system, 0, 1)", "Side.RecomputeMaintenance(1)",
        "Side.RecomputeMaintenance(2)"}},
      {"battle pending", 0x304, "system", 0, 1, {"MissionMgr.OnSystemBattlePendingChanged(system, 0, 1)"}},
      {"blockade begins",
       0x305,
       "system",
       0,
       1,
       {"MissionMgr.OnSystemBlockadeChanged(system, 0, 1)",
        "CharacterMgr.HandleSystemBlockadeChanged(system, 1)", "RetargetIdleManagers(system)",
        "RulesMgr.EnforcePlacementRules(hq)", "RulesMgr.EnforcePlacementRules(agent)",
        "Side.RecomputeMaintenance(1)", "Side.RecomputeMaintenance(2)"}},
      {"hyperdrive: a unit", 0x306, "ship", 1, 0, {"RulesMgr.CheckLocationChange(ship)"}},
      {"hyperdrive: a character", 0x306, "agent", 1, 0, {"MissionMgr.OnRoleTransitChanged(agent, 1, 0)"}},
      {"autorouting: a completed character",
       0x307,
       "agent",
       0,
       1,
       {"MissionMgr.OnRoleRoutingChanged(agent, 0, 1)"}},
      {"autorouting: switched off", 0x307, "ship", 1, 0, {}},
      {"completed: a unit with a builder",
       0x308,
       "wreck",
       0,
       1,
       {"ManuMgr.OnProductStateChanged(builder, wreck, 1)", "RulesMgr.BeginTransit(wreck, builder, wreck)",
        "RulesMgr.EnforcePlacementRules(wreck)"}},
      {"completed: a character", 0x308, "agent", 0, 1, {"MissionMgr.OnRoleCompleted(agent, 0, 1)"}},
      {"completed: not a unit", 0x308, "fleet", 0, 1, {}},
      {"battle: no effect", 0x309, "system", 0, 1, {}},
      {"character state",
       0x30a,
       "agent",
       2,
       0,
       {"MissionMgr.OnCharacterStateChanged(agent, 2, 0)",
        "CharacterMgr.HandleCharacterStateChanged(agent, 2, 0)", "EvaluateVictoryConditions()"}},
      {"remove request", 0x30b, "agent", 0, 1, {"MissionMgr.OnRoleRemoveRequest(agent, 0, 1)"}},
      {"adrift", 0x30e, "agent", 0, 1, {"MissionMgr.OnRoleRoutingChanged(agent, 0, 1)"}},
      {"adrift: not a role", 0x30e, "ship", 0, 1, {}},
      {"assault", 0x30f, "system", 0, 1, {"MissionMgr.OnSystemAssaultChanged(system, 0, 1)"}},
      {"bombard", 0x310, "system", 0, 1, {"MissionMgr.OnSystemBombardChanged(system, 0, 1)"}},
      {"battle management", 0x311, "system", 0, 1, {"System.RecomputeBattleFlags(system)"}},
      {"battle management cleared", 0x311, "system", 1, 0, {}},
      {"on mission", 0x312, "agent", 1, 0, {"MissionMgr.OnRoleOnMissionChanged(agent, 1, 0)"}},
      {"story flag", 0x313, "agent", 0, 1, {"MissionMgr.OnStoryFlagEvent(agent, 0, 1)"}},
      {"resign request", 0x314, "agent", 0, 1, {"MissionMgr.OnRoleResignRequest(agent, 0, 1)"}},
      {"processing state", 0x315, "ship", 2, 3, {"ProcFacilStateChanged(ship, 2, 3)"}},
      {"unlocked", 0x316, "ship", 1, 0, {"RequestReparentIfEmpty(ship)"}},
      {"locked", 0x316, "ship", 0, 1, {}},
      {"escape attempt", 0x317, "agent", 0, 1, {"CharacterMgr.ResolveEscapeAttempt(agent, 1)"}},
      {"control kind view refresh", 0x318, "ship", 2, 1, {"ship.RefreshSideView(2, 1)"}},
      {"system destroyed",
       0x319,
       "system",
       0,
       1,
       {"System.RevealToSide(system, 11, 1)", "System.RevealToSide(system, 11, 2)"}},
      {"control data",
       0x31b,
       "system",
       6,
       9,
       {"CharacterMgr.HandleSystemControlDataChanged(system, 6, 9)",
        "System.ApplyControlChangeRules(system, 6, 9)"}},
      {"control data: not a system", 0x31b, "fleet", 6, 9, {}},
      {"damaged", 0x31d, "ship", 0, 1, {"fleet.OnDamagedContentMoved(ship, 1)"}},
  };
  for (const ReachCase& c : kCases) {
    SCOPED_TRACE(c.label);
    const GameObj* target = Find(c.target);
    ASSERT_NE(target, nullptr);
    // Comparing whole lists checks the order and also that no further listener was reached; a
    // search for single lines would miss both.
    EXPECT_EQ(RunValue(c.code, *target, c.old_value, c.new_value), c.calls);
  }
}

// The first move takes the ship from system to system2, so the parents and the systems are both
// told. For each kind of content the old holder gets 0 before the new one gets 1.
TEST_F(ObjectChangeEventsTest, AParentChangeMovesTheCountsAndTellsTheRules) {
  // The ship (Existing, Usable, Damaged) goes from the fleet in one sector to the fleet in the other.
  ship_->SetDamaged(1, NotifyContext());
  // The managers hear the move first, then the parents for Existing, Usable and Damaged, then the
  // two systems. The emptied old parent and the moved ship come last.
  EXPECT_EQ(
      RunParentChange(*ship_, fleet_, fleet2_),
      (Expected{"MissionMgr.OnObjectParentChanged(ship, fleet, fleet2)",
                "CharacterMgr.HandleParentChanged(ship, fleet, fleet2)",
                "RulesMgr.BeginTransit(ship, fleet, fleet2)", "fleet.OnExistingContentMoved(ship, 0)",
                "fleet2.OnExistingContentMoved(ship, 1)", "fleet.OnUsableContentMoved(ship, 0)",
                "fleet2.OnUsableContentMoved(ship, 1)", "fleet.OnDamagedContentMoved(ship, 0)",
                "fleet2.OnDamagedContentMoved(ship, 1)", "system.OnExistingContentChangedSystem(ship, 0)",
                "system2.OnExistingContentChangedSystem(ship, 1)",
                "system.OnUsableContentChangedSystem(ship, 0)",
                "system2.OnUsableContentChangedSystem(ship, 1)", "RequestReparentIfEmpty(fleet)",
                "AcknowledgeIfDeletable(ship)"}));

  // Within one place nothing changes for the place; a battle station that changes sector re-counts the
  // stations nearby, and a product still being built tells its builder.
  EXPECT_EQ(RunParentChange(*station_, fleet_, system_),
            (Expected{"MissionMgr.OnObjectParentChanged(station, fleet, system)",
                      "CharacterMgr.HandleParentChanged(station, fleet, system)",
                      "RulesMgr.BeginTransit(station, fleet, system)",
                      "fleet.OnExistingContentMoved(station, 0)", "system.OnExistingContentMoved(station, 1)",
                      "fleet.OnUsableContentMoved(station, 0)", "system.OnUsableContentMoved(station, 1)",
                      "RequestReparentIfEmpty(fleet)", "AcknowledgeIfDeletable(station)"}));
  // The station is still in the first fleet, since the run above moved nothing. This time the new
  // parent lies in another sector, which adds the four system lines and RecomputeOssarakNearby.
  EXPECT_EQ(RunParentChange(*station_, fleet_, fleet2_),
            (Expected{"MissionMgr.OnObjectParentChanged(station, fleet, fleet2)",
                      "CharacterMgr.HandleParentChanged(station, fleet, fleet2)",
                      "RulesMgr.BeginTransit(station, fleet, fleet2)",
                      "fleet.OnExistingContentMoved(station, 0)", "fleet2.OnExistingContentMoved(station, 1)",
                      "fleet.OnUsableContentMoved(station, 0)", "fleet2.OnUsableContentMoved(station, 1)",
                      "system.OnExistingContentChangedSystem(station, 0)",
                      "system2.OnExistingContentChangedSystem(station, 1)",
                      "system.OnUsableContentChangedSystem(station, 0)",
                      "system2.OnUsableContentChangedSystem(station, 1)", "RecomputeOssarakNearby()",
                      "RequestReparentIfEmpty(fleet)", "AcknowledgeIfDeletable(station)"}));

  // The wreck brings no content lines at all, neither for the fleets nor for the systems. Its
  // builder key still adds the ManuMgr line, placed between the character manager and the rules.
  EXPECT_EQ(RunParentChange(*wreck_, fleet2_, fleet_),
            (Expected{"MissionMgr.OnObjectParentChanged(wreck, fleet2, fleet)",
                      "CharacterMgr.HandleParentChanged(wreck, fleet2, fleet)",
                      "ManuMgr.OnProductParentChanged(builder, wreck, fleet2, fleet)",
                      "RulesMgr.BeginTransit(wreck, fleet2, fleet)", "RequestReparentIfEmpty(fleet2)",
                      "AcknowledgeIfDeletable(wreck)"}));
}

// Managers that take keys still hear of the missing old parent. The calls that need the parent as
// an object drop out: no content leaves it, its system is not told, and no RequestReparentIfEmpty
// follows.
TEST_F(ObjectChangeEventsTest, AParentThatIsGoneIsPassedOver) {
  const ObjectKey gone(0x08000999u);
  std::unique_ptr<EventBase> event = CreateEvent(0x320);
  auto* keys = dynamic_cast<TwoKeyEvent*>(event.get());
  ASSERT_NE(keys, nullptr);
  keys->SetTarget(ship_->GetKey());
  keys->SetKeys(gone, fleet_->GetKey());
  // Gives the dead key a name for the log; it would otherwise print as 08000999.
  Names()[gone.Value()] = "gone";
  EXPECT_EQ(Run(*event),
            (Expected{"MissionMgr.OnObjectParentChanged(ship, gone, fleet)",
                      "CharacterMgr.HandleParentChanged(ship, gone, fleet)",
                      "RulesMgr.BeginTransit(ship, gone, fleet)", "fleet.OnExistingContentMoved(ship, 1)",
                      "fleet.OnUsableContentMoved(ship, 1)", "system.OnExistingContentChangedSystem(ship, 1)",
                      "system.OnUsableContentChangedSystem(ship, 1)", "AcknowledgeIfDeletable(ship)"}));
}

// ---- failure paths ----

TEST_F(ObjectChangeEventsTest, AnObjectGoneBeforeItsEventRunsTellsNoOne) {
  // Keys of each kind's own class that name nothing: the handlers that start with the lookup stop there.
  struct Case {
    int32_t code;
    ObjectKey key;
    Expected calls;
  };
  // The keys fit the range each handler expects, so the range check lets them through and the
  // failed lookup is what stops the handler. With a wrong range the test would pass for another
  // reason.
  const ObjectKey unit(0x14000777u);
  const ObjectKey system(0x90000777u);
  const ObjectKey role(0x30000777u);
  // The two system kinds at the end differ. The uprising reaches the mission manager but
  // recomputes no side, while the blockade recomputes both sides even though the system cannot be
  // found.
  const Case kCases[] = {
      {0x300, unit, {}},
      {0x301, unit, {}},
      {0x302, unit, {}},
      {0x306, unit, {}},
      {0x307, unit, {}},
      {0x308, unit, {}},
      {0x30e, role, {}},
      {0x311, system, {}},
      {0x316, unit, {}},
      {0x317, role, {}},
      {0x318, unit, {}},
      {0x319, system, {}},
      {0x31a, unit, {}},
      {0x31b, system, {}},
      {0x31d, unit, {}},
      // The system reactions are the mission manager's to judge; the side recount needs the system.
      {0x303, system, {"MissionMgr.OnSystemUprisingChanged(00000000, 0, 1)"}},
      {0x305,
       system,
       {"MissionMgr.OnSystemBlockadeChanged(00000000, 0, 1)",
        "CharacterMgr.HandleSystemBlockadeChanged(00000000, 1)", "Side.RecomputeMaintenance(1)",
        "Side.RecomputeMaintenance(2)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    // Three different keys are in use, so each is given the same text; the expected lines can then
    // be written alike for any of them.
    Names()[c.key.Value()] = "00000000";
    std::unique_ptr<EventBase> event = CreateEvent(c.code);
    auto* source = dynamic_cast<SourceEvent*>(event.get());
    ASSERT_NE(source, nullptr);
    // Target and values are all that is set. Parent and location keep their defaults, since the
    // object they would be read from does not exist.
    source->SetTarget(c.key);
    source->SetValues(0, 1);
    EXPECT_EQ(Run(*event), c.calls);
  }
  // The parent change of a vanished object.
  std::unique_ptr<EventBase> moved = CreateEvent(0x320);
  auto* keys = dynamic_cast<TwoKeyEvent*>(moved.get());
  ASSERT_NE(keys, nullptr);
  keys->SetTarget(unit);
  // Both parents are real here, so the missing object alone must keep the handler from telling
  // anyone, the mission manager included.
  keys->SetKeys(fleet_->GetKey(), fleet2_->GetKey());
  EXPECT_EQ(Run(*moved), Expected{});
}

// The fleet is a living object with a valid key, so the lookup would succeed; it is the type that
// must turn these five handlers away.
TEST_F(ObjectChangeEventsTest, AKeyOfTheWrongClassTellsNoOne) {
  // Each handler recognises its objects by their type range: a fleet is no character, no system and no role.
  for (int32_t code : {0x311, 0x317, 0x319, 0x31b, 0x30e}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(RunValue(code, *fleet_, 0, 1), Expected{});
  }
  // A destroyed character is refused by the character check of the escape attempt.
  agent_->Destroy(20, NotifyContext());
  // The key and the range of the character are still right; what has changed since the successful
  // case in the table is that it is destroyed.
  EXPECT_EQ(RunValue(0x317, *agent_, 0, 1), Expected{});
}

TEST_F(ObjectChangeEventsTest, ListenersWithoutTheirManagerAreSkipped) {
  GameRoot* root = campaign_.root();
  // Emptying the slots in the root takes these objects away from the handlers. Listeners found by
  // another way, such as the parent's hooks, must go on being told.
  root->SetFixedObject(FixedObject::kMissionMgr, nullptr);
  root->SetFixedObject(FixedObject::kCharacterMgr, nullptr);
  root->SetFixedObject(FixedObject::kRulesMgr, nullptr);
  root->SetFixedObject(FixedObject::kSide2, nullptr);
  EXPECT_EQ(RunValue(0x300, *ship_, 0, 1),
            (Expected{"fleet.OnDamagedContentMoved(ship, 1)", "fleet.OnExistingContentMoved(ship, 1)",
                      "system.OnExistingContentChangedSystem(ship, 1)", "AssignNumberedName(ship)",
                      "Side.RecomputeMaintenance(1)", "RequestReparentIfEmpty(ship)"}));
  // With the second side's slot empty, the uprising recomputes side 1 alone, where the table's
  // case expects both.
  EXPECT_EQ(RunValue(0x303, *system_, 0, 1), Expected{"Side.RecomputeMaintenance(1)"});
  EXPECT_EQ(RunValue(0x305, *system_, 0, 1),
            (Expected{"RetargetIdleManagers(system)", "Side.RecomputeMaintenance(1)"}));
  // The build-queue manager is found through the wreck's builder key and not through a slot in the
  // root, so it is still told. The two RulesMgr lines are gone.
  EXPECT_EQ(RunValue(0x308, *wreck_, 0, 1), Expected{"ManuMgr.OnProductStateChanged(builder, wreck, 1)"});
  EXPECT_EQ(RunValue(0x317, *agent_, 0, 1), Expected{});
  // Old and new parent may be the same fleet here, as only the first line matters: with the three
  // managers gone, the content hooks come first.
  EXPECT_EQ(RunParentChange(*ship_, fleet_, fleet_).front(), "fleet.OnExistingContentMoved(ship, 0)");
}

TEST_F(ObjectChangeEventsTest, ABuilderKeyNamingNoManagerTellsNoBuilder) {
  // The fleet exists, so the lookup succeeds; its type is what keeps it from being treated as a
  // build-queue manager.
  wreck_->SetBuilderKey(fleet_->GetKey(), NotifyContext());
  const Expected calls = RunValue(0x300, *wreck_, 1, 0);
  for (const std::string& call : calls) EXPECT_EQ(call.find("ManuMgr"), std::string::npos) << call;
  // BeginTransit is still called and names the fleet as its origin, because it is handed the
  // builder key as it stands, without asking whether a manager is behind it.
  EXPECT_EQ(RunValue(0x308, *wreck_, 0, 1), (Expected{"RulesMgr.BeginTransit(wreck, fleet, wreck)",
                                                      "RulesMgr.EnforcePlacementRules(wreck)"}));
}

// ---- single kinds with state of their own ----

TEST_F(ObjectChangeEventsTest, BattlePendingSetsTheBattleWordAndClearingLeavesIt) {
  GameRoot* root = campaign_.root();
  // Starts from 0 so that the 1 seen after the event can only come from the handler.
  root->SetBattleInProgress(0);
  RunValue(0x304, *system_, 0, 1);
  EXPECT_EQ(root->GetBattleInProgress(), 1);
  // The change back to 0 must leave the word at 1, so whatever ends a battle has to clear it
  // elsewhere.
  RunValue(0x304, *system_, 1, 0);
  EXPECT_EQ(root->GetBattleInProgress(), 1);
}

TEST_F(ObjectChangeEventsTest, AJourneyThatEndedClearsEnrouteActive) {
  const NotifyContext ctx;
  // The flag must be on beforehand, otherwise its value after the event would prove nothing.
  ship_->SetEnrouteActive(1, ctx);
  // While the rules report the journey as unsettled the flag stays on; the same event with
  // settled_ at 1 then clears it.
  listeners_.settled_ = 0;
  RunValue(0x306, *ship_, 1, 0);
  EXPECT_EQ(ship_->GetEnrouteActive(), 1);
  listeners_.settled_ = 1;
  RunValue(0x306, *ship_, 1, 0);
  EXPECT_EQ(ship_->GetEnrouteActive(), 0);
  // Without a rules manager the journey ends at once.
  ship_->SetEnrouteActive(1, ctx);
  campaign_.root()->SetFixedObject(FixedObject::kRulesMgr, nullptr);
  EXPECT_EQ(RunValue(0x306, *ship_, 1, 0), Expected{});
  EXPECT_EQ(ship_->GetEnrouteActive(), 0);
}

TEST_F(ObjectChangeEventsTest, AutoroutingSendsTheUnitToTheFallbackPlace) {
  // Any factor above zero lets the unit travel. The fallback lies in another fleet, so a unit with
  // factor 0 would be destroyed instead of moved.
  ship_->SetTravelFactor(100);
  listeners_.fallback_ = fleet2_->GetKey();
  // The search gets the unit's location, no preferred place, 0 for skipping the parent check and 1
  // for trying containers. Its answer, fleet2, goes straight on to MoveObject.
  EXPECT_EQ(RunValue(0x307, *ship_, 0, 1),
            (Expected{"RulesMgr.FindFallbackDestination(ship, system, null, 0, 1)",
                      "RulesMgr.MoveObject(ship, fleet2)"}));
  EXPECT_EQ(ship_->GetDestroyed(), 0);
}

TEST_F(ObjectChangeEventsTest, AutoroutingPrefersWhereTheUnitWasGoingOrWhereItIsBuilt) {
  const NotifyContext ctx;
  ship_->SetTravelFactor(100);
  listeners_.fallback_ = fleet2_->GetKey();
  // Under way: back where it was heading.
  ship_->SetEnrouteActive(1, ctx);
  // The preferred place is used because the unit is under way with a recorded destination; system2
  // then appears as the third argument of the search.
  ship_->SetDestinationLocationAtDepartureKey(system2_->GetKey(), ctx);
  EXPECT_EQ(RunValue(0x307, *ship_, 0, 1).front(),
            "RulesMgr.FindFallbackDestination(ship, system, system2, 0, 1)");
  // A recorded place that is its own parent is no preference, and is forgotten.
  ship_->SetDestinationLocationAtDepartureKey(fleet_->GetKey(), ctx);
  EXPECT_EQ(RunValue(0x307, *ship_, 0, 1).front(),
            "RulesMgr.FindFallbackDestination(ship, system, null, 0, 1)");
  EXPECT_EQ(ship_->GetDestinationLocationAtDepartureKey(), ObjectKey::Null());
  // Not yet built: the builder's place, when it differs from the unit's.
  ProbeObj* hull = Add("hull", kProbeShip, fleet2_, 1);
  // Add leaves the hull Completed, so the flag is taken back. The hull's location is system2 and
  // its builder stands in system, so the two differ and the builder's place becomes the
  // preference.
  hull->SetCompleted(0, ctx);
  hull->SetBuilderKey(builder_->GetKey(), ctx);
  // No travel factor is set on the hull, yet it is not destroyed: the fallback fleet2 is already
  // its parent, so it has no way to go.
  EXPECT_EQ(RunValue(0x307, *hull, 0, 1),
            (Expected{"RulesMgr.FindFallbackDestination(hull, system2, system, 0, 1)",
                      "RulesMgr.MoveObject(hull, fleet2)"}));
}

TEST_F(ObjectChangeEventsTest, AutoroutingDestroysAUnitWithNowhereToGoOrNoWayToGetThere) {
  struct Case {
    const char* label;
    bool refused;
    int32_t travel_factor;
    // The reason recorded on the destroyed unit tells the two outcomes apart: 2 when no place was
    // accepted, 5 when a place was found that the unit cannot reach.
    int32_t reason;
  };
  // Each case fails on one point alone. The first can travel but is refused, and the second is
  // accepted but has factor 0 with its fallback in another fleet.
  const Case kCases[] = {
      {"no acceptable place", true, 100, 2},
      {"elsewhere and cannot travel", false, 0, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // A new unit is needed for each case, because the one before it has been destroyed.
    ProbeObj* unit = Add("unit", kProbeShip, fleet_, 1);
    unit->SetTravelFactor(c.travel_factor);
    listeners_.fallback_ = fleet2_->GetKey();
    listeners_.fallback_refused_ = c.refused;
    const Expected calls = RunValue(0x307, *unit, 0, 1);
    EXPECT_EQ(unit->GetDestroyed(), 1);
    EXPECT_EQ(unit->GetDestroyedReason(), c.reason);
    // A destroyed unit must not be sent anywhere as well, so no MoveObject line may appear in
    // either case.
    for (const std::string& call : calls) EXPECT_EQ(call.find("MoveObject"), std::string::npos) << call;
  }
  // A unit that cannot travel but is already where the fallback is stays.
  ProbeObj* unit = Add("unit", kProbeShip, fleet_, 1);
  // The same factor 0 that destroyed the last unit is harmless here, as the fallback is the fleet
  // the unit is in. MoveObject is still called.
  unit->SetTravelFactor(0);
  listeners_.fallback_ = fleet_->GetKey();
  listeners_.fallback_refused_ = false;
  EXPECT_EQ(RunValue(0x307, *unit, 0, 1).back(), "RulesMgr.MoveObject(unit, fleet)");
  EXPECT_EQ(unit->GetDestroyed(), 0);
  // A search that could not be made destroys nothing and moves nothing.
  listeners_.fallback_found_ = 0;
  listeners_.fallback_ = ObjectKey();
  EXPECT_EQ(RunValue(0x307, *unit, 0, 1),
            Expected{"RulesMgr.FindFallbackDestination(unit, system, null, 0, 1)"});
  EXPECT_EQ(unit->GetDestroyed(), 0);
}

TEST_F(ObjectChangeEventsTest, ReadyForDeleteDeletesTheObject) {
  ProbeObj* husk = Add("husk", kProbeShip, fleet_, 1);
  // The key is copied while the object exists, because the pointer must not be used once the
  // second event has run.
  const ObjectKey key = husk->GetKey();
  // Not yet ready: nothing happens.
  RunValue(0x31a, *husk, 1, 0);
  // Looked up by key rather than through the pointer, so this holds only if the object is still
  // registered. It is an ASSERT because the next line uses the object.
  ASSERT_EQ(FindObject(key), husk);
  husk->SetReadyForDelete(1, NotifyContext());
  RunValue(0x31a, *husk, 0, 1);
  EXPECT_EQ(FindObject(key), nullptr);
  // The object must leave its parent's child set as well as the registry; an entry left in the
  // fleet would refer to a deleted object.
  EXPECT_EQ(fleet_->GetChildSet()->Find(key), nullptr);
}

TEST_F(ObjectChangeEventsTest, ThePostersFillTheEventsTheHandlersRead) {
  // End to end: the objects' own hooks post, the type queue hook collects, the events run.
  std::vector<std::unique_ptr<EventBase>>& queue = PostedEvents();
  // The list lives as long as the process, so anything left in it would spoil the comparison of
  // codes below.
  queue.clear();
  test::TestHost host;
  host.post_type_queue_event = &CollectPosted;
  // The stage is raised just around the one change under test and set back to 2 right after it, so
  // the queue holds what SetControlKind posts and nothing else.
  SetSetupStage(kSetupStageFinished);
  const NotifyContext ctx;
  ship_->SetControlKind(2, ctx);
  SetSetupStage(2);
  // The empty hook frees whatever it is handed. Were the collector still in place, an event posted
  // while a queued one runs would be added to the very list the test is reading from.
  host.post_type_queue_event = [](std::unique_ptr<EventBase>) {};

  std::vector<int32_t> codes;
  for (const auto& event : queue) codes.push_back(event->TypeId());
  // One change posts two events, the control change and the view refresh, in this order. This is
  // an ASSERT because the lines below index both.
  ASSERT_EQ(codes, (std::vector<int32_t>{0x302, 0x318}));
  // The view refresh runs after every other change event of a step.
  EXPECT_LT(dynamic_cast<PlainEvent&>(*queue[0]).Priority(), dynamic_cast<PlainEvent&>(*queue[1]).Priority());
  // The ship began with control kind 1 and was set to 2, so the event carries 1 and 2, and side 1
  // is recomputed before side 2.
  EXPECT_EQ(Run(*queue[0]),
            (Expected{"MissionMgr.OnObjectControlChanged(ship, 1, 2)", "RetargetIdleManagers(ship)",
                      "Side.RecomputeMaintenance(1)", "Side.RecomputeMaintenance(2)"}));
  EXPECT_EQ(Run(*queue[1]), Expected{"ship.RefreshSideView(1, 2)"});
  queue.clear();
}

// Each campaign tells the listeners it names, so two campaigns in one process never share a test's recorder.
TEST(ChangeListenersTest, EachCampaignTellsItsOwnListeners) {
  // Serves only for its address; no event runs in this test. Declared before the campaigns, it
  // also outlives them.
  ChangeListeners recorder;
  Campaign first;
  Campaign second;
  // The call answers the listeners that were set before, and null when the campaign had none of
  // its own.
  EXPECT_EQ(SetChangeListeners(first, &recorder), nullptr);
  ChangeListeners* game_listeners = nullptr;
  {
    // The scope makes the second campaign the current one. Nothing was set for it, so it answers
    // with the game's listeners, whose address is kept for the last check.
    CampaignScope scope(second);
    game_listeners = &CurrentChangeListeners();
    EXPECT_NE(game_listeners, &recorder);
    // Scopes nest: the first campaign is current until the block ends, and its own recorder is
    // what the lookup finds.
    CampaignScope inner(first);
    EXPECT_EQ(&CurrentChangeListeners(), &recorder);
  }
  // Setting null hands back the recorder and returns the campaign to the default.
  EXPECT_EQ(SetChangeListeners(first, nullptr), &recorder);
  CampaignScope scope(first);
  // The address was taken from the second campaign, so this also shows that campaigns without
  // listeners of their own share the same default object.
  EXPECT_EQ(&CurrentChangeListeners(), game_listeners);  // the game's own again
}

}  // namespace
}  // namespace qor
