// The test game object and the test world with its hooks.
#include "support/test_game_obj.h"

#include <utility>

#include "core/objects/game_root.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/side_root.h"
#include "core/posting/event_posting.h"
#include "support/rank_classes.h"

namespace qor::test {

// Copies only the settings this class adds; nothing of the GameObj part is carried over here. A
// new field needs its own line, or copies silently fall back to its default.
std::unique_ptr<GameObj> TestGameObj::New() const {
  auto copy = std::make_unique<TestGameObj>(type_code_);
  copy->permanent_ = permanent_;
  copy->is_place_ = is_place_;
  copy->allowed_ = allowed_;
  copy->held_lock_key_ = held_lock_key_;
  copy->leader_key_ = leader_key_;
  return copy;
}

int32_t TestGameObj::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  out->clear();
  for (const int32_t code : allowed_) (*out)[code] = 1;
  return 1;
}

// The return value is 1 for both outcomes; the verdict on the command is in out.
int32_t TestGameObj::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  if (allowed_.count(command_code) != 0) {
    out->SetAccepted();
  } else {
    out->SetGeneral(0x17);
  }
  return 1;
}

int32_t TestGameObj::GetLocationKey(ObjectKey* out) const {
  if (!is_place_) return GameObj::GetLocationKey(out);
  *out = GetKey();
  return 1;
}

TestWorld::Classes RegisterTestClassesOnce() {
  // A function-local static is initialised once per process, so later calls skip the registration.
  // The comma expression only gives the flag a value.
  static const bool registered = (RegisterTestClasses(), true);
  static_cast<void>(registered);
  return TestWorld::Classes::kAlreadyRegistered;
}

TestWorld::TestWorld(Classes classes) {
  if (classes == Classes::kRegister) RegisterTestClasses();
  SetSetupStage(2);
  // Both stores are made before any object, since the roots below are registered as they are
  // built.
  CreateObjectRegistry();
  CreateDeletedObjectKeys();
  // Post-increment hands out the current number: the first object gets 1280, the next 1281.
  host_.next_game_root_serial = [this](GameObj*) { return next_serial_++; };
  host_.game_day = [this] { return game_day_; };
  host_.post_type_queue_event = [this](std::unique_ptr<EventBase> event) {
    // The -1 marks a type-queue event; EventCodes relies on it to leave timer events out.
    events_.push_back({std::move(event), -1});
  };
  host_.schedule_timer_event = [this](std::unique_ptr<EventBase> event, int32_t delay_days) {
    events_.push_back({std::move(event), delay_days});
  };

  // The GameRoot is attached nowhere: the world keeps its three copies, each following its master. It is
  // never the running root, so destroying it frees only itself.
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    auto root = std::make_unique<qor::GameRoot>();
    root->SetViewIndex(view);
    root->SetVisibilityMode(kVisibilityFollows);
    RegisterObject(root.get());
    game_root_[view] = std::move(root);
  }
  const NotifyContext ctx;
  // Only the master is marked here; the other two views were set to follow it in the loop above.
  game_root_[kMasterView]->SetCreated(1, ctx);
  game_root_[kMasterView]->SetCompleted(1, ctx);

  auto side_root = std::make_unique<qor::SideRoot>();
  qor::SideRoot* placed = side_root.get();
  const int32_t initialized = placed->Initialize(3, ctx);
  if (placed->GetParent() != nullptr) side_root.release();  // the GameRoot's child set owns it
  // If nothing took the object, side_root still owns it, so placed can be asked for its parent
  // here; it is then freed when the constructor ends.
  if (initialized && placed->GetParent() != nullptr) {
    for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
      placed->GetView(view)->SetVisibilityMode(kVisibilityFollows);
    }
    placed->SetCreated(1, ctx);
    placed->SetCompleted(1, ctx);
  }
}

TestWorld::~TestWorld() {
  // The roots go first, taking the objects their child sets own with them, while the registry
  // those objects were registered in still exists.
  for (auto& root : game_root_) root.reset();
  DestroyObjectRegistry();
  DestroyDeletedObjectKeys();
  SetSetupStage(1);
}

GameObj* TestWorld::SideRoot(int32_t view_index) const {
  return FindObjectCopy(ObjectKey::Make(type_code::kSideRoot, 3), view_index);
}

GameObj* TestWorld::NewObject(uint32_t type_code, int32_t side) {
  std::unique_ptr<GameObj> object = CreateGameObj(static_cast<int32_t>(type_code));
  if (object == nullptr) return NewTestObject(type_code, side);
  return InitializeNew(std::move(object), side);
}

TestGameObj* TestWorld::NewTestObject(uint32_t type_code, int32_t side) {
  // Test classes filed under test codes are fine; a class of the game is not.
  const std::unique_ptr<GameObj> registered = CreateGameObj(static_cast<int32_t>(type_code));
  if (registered != nullptr && dynamic_cast<TestGameObj*>(registered.get()) == nullptr) return nullptr;
  auto object = std::make_unique<TestGameObj>(type_code);
  object->SetIsPlace(type_code == kTestPlaceCode || type_range::kSystems.Contains(type_code));
  return InitializeNewOf(std::move(object), side);
}

// The parent, not the answer of Initialize, decides ownership. A placed object is released from
// the unique_ptr, or it would be freed twice; if Initialize failed after placing it, it stays in
// the world and the caller gets null. An object that was never placed is freed here, even when
// Initialize answered success.
GameObj* TestWorld::InitializeNew(std::unique_ptr<GameObj> object, int32_t side) {
  const int32_t initialized = object->Initialize(side, NotifyContext());
  // Once placed, the master belongs to the SideRoot's child set whatever Initialize answered.
  if (object->GetParent() != nullptr) {
    GameObj* placed = object.release();
    return initialized ? placed : nullptr;
  }
  return nullptr;
}

namespace {

// A template so that each caller gets back the pointer type it passed in, without a cast. Null
// from a failed creation passes straight through. The object is moved under its parent before it
// is marked Created and then Completed.
template <class T>
T* PlaceInWorld(T* object, GameObj* parent) {
  if (object == nullptr) return nullptr;
  const NotifyContext ctx;
  object->SetParent(parent, ctx);
  object->SetCreated(1, ctx);
  object->SetCompleted(1, ctx);
  return object;
}

}  // namespace

GameObj* TestWorld::NewPlacedObject(uint32_t type_code, GameObj* parent, int32_t side) {
  return PlaceInWorld(NewObject(type_code, side), parent);
}

TestGameObj* TestWorld::NewPlacedTestObject(uint32_t type_code, GameObj* parent, int32_t side) {
  return PlaceInWorld(NewTestObject(type_code, side), parent);
}

void TestWorld::FinishSetup() { SetSetupStage(kSetupStageFinished); }

std::vector<int32_t> TestWorld::EventCodes() const {
  std::vector<int32_t> codes;
  for (const PostedEvent& posted : events_) {
    // Delays of -1, 0 and -1 give the codes of the first and third events: a timer event due in 0
    // days is still a timer event.
    if (posted.delay_days < 0) codes.push_back(posted.event->TypeId());
  }
  return codes;
}

}  // namespace qor::test
