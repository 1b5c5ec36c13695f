// The AI's fleet groups and strategic targets. A task record picks a target system, gathers capital ships
// into one fleet, lands the fleet's troops and characters there and moves the fleet on, one step per call;
// a task object is one strategic target of the strategy (a sector, an objective kind, a value), kept in a
// list of targets by id.
#pragma once

#include <cstdint>
#include <memory>

#include "ai/ai_ranked_list.h"
#include "core/base/base_node.h"
#include "core/base/id_map.h"
#include "core/base/object_key.h"
#include "core/base/object_key_set.h"

namespace qor {

class AiWorldModel;
class OrderBase;
namespace io {
class istream;
class ostream;
}  // namespace io

// Filed in the model's task-record pool under its id.
class AiTaskRecord : public IdNode {
 public:
  // The cycle's stages; 0 (or any unknown value) starts it again.
  enum Stage : int32_t {
    kStart = 0,
    kChooseTarget = 1,
    kSplitLoose = 2,
    kBalance = 3,
    kAdjust = 4,
    kLandTroops = 5,
    kLandCharacters = 6,
    kMove = 7,
    kRelease = 8,
  };

  // Blank, for a load: side and model 0.
  AiTaskRecord();
  AiTaskRecord(int32_t side, AiWorldModel* model);
  ~AiTaskRecord() override;
  AiTaskRecord(const AiTaskRecord&) = delete;
  AiTaskRecord& operator=(const AiTaskRecord&) = delete;

  void Attach(AiWorldModel* model) { model_ = model; }
  AiWorldModel* Model() const { return model_; }
  int32_t GetSide() const { return side_; }
  void SetSide(int32_t side) { side_ = side; }
  int32_t GetStage() const { return stage_; }
  void SetStage(int32_t stage) { stage_ = stage; }
  // Strength still wanted: negative means ships wanted, positive a surplus.
  int32_t GetBalance() const { return balance_; }
  void SetBalance(int32_t balance) { balance_ = balance; }
  int32_t GetRefreshFlag() const { return refresh_; }
  const ObjectKeySet& Ships() const { return ships_; }
  ObjectKey GetFleet() const { return fleet_; }
  // Stores the key without touching the fleet's evaluation (fixtures).
  void SetFleet(ObjectKey fleet) { fleet_ = fleet; }
  ObjectKey GetTargetSystem() const { return target_; }
  // Stores the key without touching the system's evaluation (fixtures).
  void SetTargetSystem(ObjectKey key) { target_ = key; }
  int32_t HasTargetSystem() const { return target_.IsValid() ? 1 : 0; }

  // One step of the cycle; `complete` is written 0 on entry and 1 when the cycle ends (after the move,
  // or after releasing everything). An order for the caller, or null.
  std::unique_ptr<OrderBase> NextOrder(int32_t* complete);

  // A capital ship with a record joins: ungrouped no more, taken (bit 28), its assignments cleared and a
  // positive strength added to the balance. 1 when it joined.
  int32_t TakeShip(ObjectKey ship);
  // The ship leaves the set; its record, when no system record holds it, is ungrouped again, and its
  // strength comes off the balance.
  void DropShip(ObjectKey ship);
  // The fleet is free again for the system records; the record has no fleet afterwards.
  void ReleaseFleet();
  // Every ship dropped, the fleet released and the target let go (its evaluation's mark cleared).
  void Release();

  // id, stage, side, target, balance, refresh flag, the ship set, the fleet. 1 when the stream is good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  class Steps;
  friend class Steps;

  int32_t stage_ = 0;
  int32_t side_ = 0;
  ObjectKeySet ships_;
  ObjectKey fleet_;
  ObjectKey target_;
  int32_t balance_ = 0;
  int32_t refresh_ = 0;
  AiRankedSelector selector_;
  AiWorldModel* model_ = nullptr;
};

// One strategic target: a sector key, the objective kind (0-6) the strategy gave it, and its value.
class AiTaskObject : public IdNode {
 public:
  AiTaskObject() = default;
  AiTaskObject(ObjectKey key, int32_t kind, int32_t value) : key_(key), kind_(kind), value_(value) {}
  ~AiTaskObject() override = default;

  ObjectKey GetKey() const { return key_; }
  void SetKey(ObjectKey key) { key_ = key; }
  int32_t GetKind() const { return kind_; }
  void SetKind(int32_t kind) { kind_ = kind; }
  int32_t GetValue() const { return value_; }
  void SetValue(int32_t value) { value_ = value; }

  // id, key, kind, value. 1 when the stream is good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

 private:
  ObjectKey key_;
  int32_t kind_ = 0;
  int32_t value_ = 0;
};

// The strategy's targets by id.
class AiTaskTargets {
 public:
  // No plan holds this many targets; a larger saved count is damage.
  static constexpr uint32_t kMaxLoadCount = 0x1000;

  AiTaskTargets() = default;
  AiTaskTargets(const AiTaskTargets&) = delete;
  AiTaskTargets& operator=(const AiTaskTargets&) = delete;

  // Files a new target under the next free id; answers the id, 0 when refused.
  int32_t Add(ObjectKey key, int32_t kind, int32_t value);
  AiTaskObject* Find(int32_t id) const;
  // The first target in id order whose key is the key; null when none.
  AiTaskObject* FindByKey(ObjectKey key) const;
  // Deletes the target; nothing for an unknown id.
  void Remove(int32_t id);
  void Clear() { targets_.Clear(); }
  std::size_t Size() const { return targets_.Size(); }
  bool Empty() const { return targets_.Empty(); }
  const IdMap::Items& GetItems() const { return targets_.GetItems(); }

  // Count, then each target's own form in id order.
  int32_t Save(io::ostream& out) const;
  // Clears, reads the count and each target; a failed target or one whose id is taken fails the stream
  // and stops, keeping what was read. 1 when all was read.
  int32_t Load(io::istream& in);

 private:
  IdMap targets_;
};

}  // namespace qor
