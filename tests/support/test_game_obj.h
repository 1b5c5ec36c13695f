// A concrete game object of any type code and a small world (registry, GameRoot, SideRoot) for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/objects/game_obj.h"
#include "core/posting/event_base.h"
#include "support/test_host.h"

namespace qor::test {

// Codes no class of the game uses and outside every class range, so no typed lookup ever takes a test
// object for one of the game's classes: the fixtures of the object model's own tests.
inline constexpr uint32_t kTestUnitCode = 0xB0;
// A test place answers its own key as the location of what is inside it, as systems do.
inline constexpr uint32_t kTestPlaceCode = 0xB1;
inline constexpr uint32_t kTestHolderCode = 0xB2;

// A game object with only the GameObj part; Read, Write, AddToCrc, Validate, SyncView and
// Initialize are the base parts. Which commands it accepts and whether it is permanent are set by
// the test.
class TestGameObj : public GameObj {
 public:
  explicit TestGameObj(uint32_t type_code = kTestUnitCode) : type_code_(type_code) {}

  uint32_t GetTypeCode() const override { return type_code_; }
  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  int32_t Validate() const override { return ValidateBase(); }
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override;
  int32_t IsPermanent() const override { return permanent_ ? 1 : 0; }
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  // The codes AllowCommand gave, each with value 1 as the game's command tables have them.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t GetLocationKey(ObjectKey* out) const override;
  // As a mission in the tests of the layers below the missions: the key its Objective locks, its leader.
  ObjectKey GetHeldLockKey() const override { return held_lock_key_; }
  ObjectKey GetMissionLeaderKey() const override { return leader_key_; }

  void SetPermanent(bool permanent) { permanent_ = permanent; }
  // A place answers its own key as the location of everything inside it, as systems do.
  void SetIsPlace(bool is_place) { is_place_ = is_place; }
  // Codes answered with no objection; every other code gets (1, 0x17).
  void AllowCommand(int32_t command_code) { allowed_.insert(command_code); }
  void SetHeldLockKey(ObjectKey key) { held_lock_key_ = key; }
  void SetMissionLeaderKey(ObjectKey key) { leader_key_ = key; }

 private:
  uint32_t type_code_;
  bool permanent_ = false;
  bool is_place_ = false;
  std::set<int32_t> allowed_;
  ObjectKey held_lock_key_;
  ObjectKey leader_key_;
};

// One event the type queue or the timer queue was handed.
struct PostedEvent {
  std::unique_ptr<EventBase> event;
  int32_t delay_days = -1;  // -1 for the type queue
};

// Test kinds of the event bases for tests of the posters and queues themselves: they accept every check and
// do nothing when they run. Never registered for a code the game defines; the world registers the game's
// own classes.
template <class Base>
class TestEventOf : public Base {
 public:
  explicit TestEventOf(int32_t code) : code_(code) {}
  std::unique_ptr<EventBase> Clone() const override { return std::make_unique<TestEventOf>(*this); }
  int32_t Validate(CheckResult* out) override {
    out->SetAccepted();
    return 1;
  }
  int32_t ValidateForExecution(CheckResult* out) override { return Validate(out); }
  int32_t Execute() override { return 0; }
  int32_t TypeId() const override { return code_; }

 private:
  int32_t code_;
};

using TestSourceEvent = TestEventOf<SourceEvent>;
using TestPlainEvent = TestEventOf<PlainEvent>;
using TestTimerEvent = TestEventOf<TimerEvent>;

// A fresh registry and deleted-key set, the game's GameRoot (type 0xF1, instance 4) whose three copies
// the world owns (never the running root), and the game's SideRoot (type 0xF2, instance 3) under it. The
// factory tables hold the game's own classes (RegisterTestClasses), so every posted event and
// every object made from a type record or a type code is the kind the game makes. While the world lives
// it installs hooks that number new objects from 1280, answer its game day, and collect every posted
// event without running it. One world at a time.
class TestWorld {
 public:
  // Filing the classes again finds every one already there and changes nothing, but it searches each table
  // for each class: a fuzz target that makes a world per input files them once for the process instead.
  enum class Classes { kRegister, kAlreadyRegistered };
  explicit TestWorld(Classes classes = Classes::kRegister);
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  GameObj* GameRoot(int32_t view_index = kMasterView) const { return game_root_[view_index].get(); }
  GameObj* SideRoot(int32_t view_index = kMasterView) const;

  // A new initialised master of the code's class for the side, parked under the SideRoot: the game's own
  // class, made by the object factory. Only a code no class is registered for gets a TestGameObj (the
  // missions until they exist, and the test codes below); systems (0x90..0x97) and kTestPlaceCode among
  // them are places. Null when Initialize fails.
  GameObj* NewObject(uint32_t type_code, int32_t side = 3);
  // A TestGameObj of a code no class is registered for, as NewObject; null for a code the game has a
  // class for, so a test cannot stand in for one of the game's classes by accident.
  TestGameObj* NewTestObject(uint32_t type_code, int32_t side = 3);
  // Initialises a new master of any class for the side; once placed, the SideRoot's child set owns it.
  // Null when Initialize fails.
  GameObj* InitializeNew(std::unique_ptr<GameObj> object, int32_t side = 3);
  template <class T>
  T* InitializeNewOf(std::unique_ptr<T> object, int32_t side = 3) {
    return static_cast<T*>(InitializeNew(std::move(object), side));
  }
  // NewObject or NewTestObject, then moved under a new parent and marked Created and Completed.
  GameObj* NewPlacedObject(uint32_t type_code, GameObj* parent, int32_t side = 3);
  TestGameObj* NewPlacedTestObject(uint32_t type_code, GameObj* parent, int32_t side = 3);

  // Sets up stage 26, so events are posted; before that they are not.
  void FinishSetup();
  void SetGameDay(int32_t day) { game_day_ = day; }

  std::vector<PostedEvent>& Events() { return events_; }
  // The codes of the collected type-queue events, in posting order.
  std::vector<int32_t> EventCodes() const;
  void ClearEvents() { events_.clear(); }

 private:
  // The numbering, the game day and the collection of posted events, while the world lives.
  TestHost host_;
  std::unique_ptr<GameObj> game_root_[3];
  int32_t next_serial_ = 1280;
  int32_t game_day_ = 0;
  std::vector<PostedEvent> events_;
};

// Files the test classes at the first call in the process and answers kAlreadyRegistered, for the fuzz
// targets: nothing they run changes the factory tables between inputs.
TestWorld::Classes RegisterTestClassesOnce();

}  // namespace qor::test
