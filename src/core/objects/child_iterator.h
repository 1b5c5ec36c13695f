// Walks over the children of one object copy, filtered by type-code range, state and controlling side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/base/object_key.h"

namespace qor {

class GameObj;
class GameObjChildSet;
class ObjectKeySet;
class ChildIterator;

// State filters of the child walks and counts (GameObj::PassesStateFilter). An operation that hands a filter
// on to its walk takes a StateFilter, so only these names reach it, never a bare number.
enum StateFilter : int32_t {
  kFilterUsable = 1,
  kFilterEnroute = 2,
  kFilterExisting = 3,
  kFilterAny = 4,
};

// The end of a range-for walk over children: the walk is over once no child is current.
struct ChildWalkEnd {};

// The cursor of `for (T* child : walk)`: the body works on the current child before the cursor moves on,
// as in for (First(); GetCurrent() != nullptr; Next()), so a body that takes the current child out of the
// parent ends the walk there.
template <class T>
class ChildCursor {
 public:
  explicit ChildCursor(ChildIterator& walk);
  T* operator*() const;
  ChildCursor& operator++();
  bool operator==(ChildWalkEnd) const;

 private:
  ChildIterator* walk_;
};

// The cursor of a look-ahead walk: it moves on to the next match before the body sees a child, so the
// body may destroy, move or delete the child it was given. A later match the body takes out of the
// parent is still handed over, and one it adds behind the look-ahead is reached.
template <class T>
class ChildLookAheadCursor {
 public:
  explicit ChildLookAheadCursor(ChildIterator& walk);
  T* operator*() const { return static_cast<T*>(item_); }
  ChildLookAheadCursor& operator++();
  bool operator==(ChildWalkEnd) const { return item_ == nullptr; }

 private:
  ChildIterator* walk_;
  GameObj* item_ = nullptr;
};

// A range over an iterator's matches; `Walk` is ChildIterator& for a named iterator and ChildIterator
// for a temporary one, which the range then holds for the length of the loop.
template <class Cursor, class Walk>
class ChildRange {
 public:
  explicit ChildRange(Walk walk) : walk_(std::forward<Walk>(walk)) {}
  Cursor begin() { return Cursor(walk_); }
  ChildWalkEnd end() const { return {}; }

 private:
  Walk walk_;
};

// The one walker over a copy's child set. Children come in key order and match when their type
// code lies in the half-open range, they pass the state filter (GameObj::PassesStateFilter: 1
// Usable, 2 Enroute, 3 Existing, 4 any) and, with the side filter on, their ControlKind equals
// the side. A null parent or one without children matches nothing.
//
// The usual walk is a range-for: `for (GameObj* child : FleetIterator::Usable(system))`, or
// `for (Fleet* fleet : FleetIterator::Usable(system).As<Fleet>())` for the class the range stands for.
// The named constructors select by state: Usable, Enroute, Existing, and AnyState for every child;
// Controlled(side) turns the side filter on. Counts, tests and single lookups use the same names:
// `FleetIterator::Usable(system).Controlled(side).Any()`. The constructor taking a filter is for code that
// passes a filter it was given.
// A child taken out of the parent while it is current ends the walk at the next call of Next; a
// child added behind the current one is reached, one added before it is not. The iterator never
// dereferences a current child that has left the parent, so that child may already be deleted when
// Next runs. A body that takes its own child out walks LookAhead() instead.
class ChildIterator {
 public:
  ChildIterator(const GameObj* parent, TypeCodeRange range, StateFilter state_filter);
  static ChildIterator Usable(const GameObj* parent, TypeCodeRange range) {
    return ChildIterator(parent, range, kFilterUsable);
  }
  static ChildIterator Enroute(const GameObj* parent, TypeCodeRange range) {
    return ChildIterator(parent, range, kFilterEnroute);
  }
  static ChildIterator Existing(const GameObj* parent, TypeCodeRange range) {
    return ChildIterator(parent, range, kFilterExisting);
  }
  static ChildIterator AnyState(const GameObj* parent, TypeCodeRange range) {
    return ChildIterator(parent, range, kFilterAny);
  }
  virtual ~ChildIterator() = default;

  // The same walk, matching only children whose ControlKind is the side.
  ChildIterator Controlled(int32_t side) && {
    FilterBySide(side);
    return *this;
  }

  // ---- range-for ----
  ChildCursor<GameObj> begin() { return ChildCursor<GameObj>(*this); }
  ChildWalkEnd end() const { return {}; }
  // The matches as the class the type range stands for; the range is what vouches for it.
  template <class T>
  ChildRange<ChildCursor<T>, ChildIterator&> As() & {
    return ChildRange<ChildCursor<T>, ChildIterator&>(*this);
  }
  template <class T>
  ChildRange<ChildCursor<T>, ChildIterator> As() && {
    return ChildRange<ChildCursor<T>, ChildIterator>(std::move(*this));
  }
  // The matches, each handed over after the walk has moved past it.
  template <class T = GameObj>
  ChildRange<ChildLookAheadCursor<T>, ChildIterator&> LookAhead() & {
    return ChildRange<ChildLookAheadCursor<T>, ChildIterator&>(*this);
  }
  template <class T = GameObj>
  ChildRange<ChildLookAheadCursor<T>, ChildIterator> LookAhead() && {
    return ChildRange<ChildLookAheadCursor<T>, ChildIterator>(std::move(*this));
  }

  // Current := the first matching child (null when there is none). Answers the iterator itself, so
  // test GetCurrent(), not the result.
  ChildIterator* First();
  // Current := the next matching child after the current one; null at the end, and when the
  // current child is no longer the parent's. Answers the iterator itself.
  ChildIterator* Next();
  // The number of matching children; leaves the iterator at its end.
  int32_t Count();
  // 1 when some child matches; leaves the iterator at the first match.
  int32_t Any();

  GameObj* GetCurrent() const { return current_; }
  // The current child as the class its type range stands for; the range is what vouches for it.
  template <class T>
  T* CurrentAs() const {
    return static_cast<T*>(current_);
  }

  const GameObj* GetParent() const { return parent_; }
  TypeCodeRange GetRange() const { return range_; }
  StateFilter GetStateFilter() const { return state_filter_; }
  int32_t IsSideFilterOn() const { return side_filter_on_; }
  int32_t GetSide() const { return side_; }

 protected:
  void FilterBySide(int32_t side) {
    side_filter_on_ = 1;
    side_ = side;
  }

 private:
  int32_t Matches(const GameObj& child) const;
  // Makes the first matching child at or after `from` (a key) current.
  void SeekFrom(ObjectKey from, bool after);
  // Makes the first matching child at or after the set's entry `index` current.
  void ScanFrom(const GameObjChildSet& children, std::size_t index);

  const GameObj* parent_;
  TypeCodeRange range_;
  StateFilter state_filter_;
  int32_t side_filter_on_ = 0;
  int32_t side_ = 0;
  GameObj* current_ = nullptr;
  // The key the current child was filed under: Next finds its place again by this key and checks
  // that the same child is still there, without touching the child itself.
  ObjectKey current_key_;
  // Where the current child stood in the set when it was found: while the entry there still holds it
  // under its key (the keys are unique and sorted), the next match is searched from the entry after,
  // with no search for the key.
  std::size_t current_index_ = 0;
};

template <class T>
ChildCursor<T>::ChildCursor(ChildIterator& walk) : walk_(&walk) {
  walk_->First();
}

template <class T>
T* ChildCursor<T>::operator*() const {
  return walk_->template CurrentAs<T>();
}

template <class T>
ChildCursor<T>& ChildCursor<T>::operator++() {
  walk_->Next();
  return *this;
}

template <class T>
bool ChildCursor<T>::operator==(ChildWalkEnd) const {
  return walk_->GetCurrent() == nullptr;
}

template <class T>
ChildLookAheadCursor<T>::ChildLookAheadCursor(ChildIterator& walk) : walk_(&walk) {
  walk_->First();
  ++*this;
}

template <class T>
ChildLookAheadCursor<T>& ChildLookAheadCursor<T>::operator++() {
  item_ = walk_->GetCurrent();
  walk_->Next();
  return *this;
}

// Leaves the iterator at one of its matches, drawn uniformly with the rules' generator:
// k = RollUpTo(count - 1), then the k-th match from the first (the first without a generator).
// Answers whether the iterator then points at an object, and 1 when nothing matches (no draw; the
// iterator is left at its end, current null).
int PickRandomChild(ChildIterator& iterator);

// A typed iterator is a ChildIterator with a fixed type range and no field of its own; the
// controlled kinds keep their own type through Controlled(side). Later headers may declare further kinds
// with the same macros.
#define QOR_CHILD_ITERATOR_BODY(Name, lo, hi)                                                        \
 public:                                                                                             \
  static constexpr TypeCodeRange kRange{lo, hi};                                                     \
  Name(const GameObj* parent, StateFilter filter) : ChildIterator(parent, kRange, filter) {}         \
  static Name Usable(const GameObj* parent) { return Name(parent, kFilterUsable); }                  \
  static Name Enroute(const GameObj* parent) { return Name(parent, kFilterEnroute); }                \
  static Name Existing(const GameObj* parent) { return Name(parent, kFilterExisting); }              \
  static Name AnyState(const GameObj* parent) { return Name(parent, kFilterAny); }

#define QOR_CHILD_ITERATOR(Name, lo, hi)  \
  class Name : public ChildIterator {     \
    QOR_CHILD_ITERATOR_BODY(Name, lo, hi) \
  };

#define QOR_CONTROLLED_CHILD_ITERATOR(Name, lo, hi) \
  class Name : public ChildIterator {               \
    QOR_CHILD_ITERATOR_BODY(Name, lo, hi)           \
    Name Controlled(int32_t side) && {              \
      FilterBySide(side);                           \
      return *this;                                 \
    }                                               \
  };

// Restarts the iterator and inserts the key of every child it yields, or with `filter` of every child
// whose ControlKind is `side`, each as an element of the set's own kind with value 0; 0 when an insertion
// fails.
int32_t CollectIteratedKeys(ChildIterator& iterator, ObjectKeySet* keys, int32_t filter, int32_t side);

QOR_CHILD_ITERATOR(GameObjIterator, 0x01, 0xFF)
QOR_CHILD_ITERATOR(UnitIterator, 0x10, 0x40)
QOR_CONTROLLED_CHILD_ITERATOR(FleetIterator, 0x08, 0x10)
QOR_CONTROLLED_CHILD_ITERATOR(TroopRegIterator, 0x10, 0x14)
QOR_CONTROLLED_CHILD_ITERATOR(CapShipIterator, 0x14, 0x1C)
QOR_CHILD_ITERATOR(CapitalShipIterator, 0x14, 0x18)
QOR_CHILD_ITERATOR(OssarakIterator, 0x18, 0x1C)
QOR_CONTROLLED_CHILD_ITERATOR(FightSquadIterator, 0x1C, 0x20)
QOR_CHILD_ITERATOR(FacilityIterator, 0x20, 0x30)
QOR_CONTROLLED_CHILD_ITERATOR(AllFacilityIterator, 0x20, 0x22)
QOR_CONTROLLED_CHILD_ITERATOR(DefenseFacilityIterator, 0x22, 0x28)
QOR_CONTROLLED_CHILD_ITERATOR(DefenseFacility22Iterator, 0x22, 0x23)
QOR_CHILD_ITERATOR(DefenseFacility23Iterator, 0x23, 0x24)
QOR_CONTROLLED_CHILD_ITERATOR(DefenseFacility24Iterator, 0x24, 0x25)
QOR_CHILD_ITERATOR(DefenseFacility25Iterator, 0x25, 0x26)
QOR_CHILD_ITERATOR(ProcFacilIterator, 0x28, 0x30)
QOR_CHILD_ITERATOR(ManufacturingFacilityIterator, 0x28, 0x2C)
QOR_CHILD_ITERATOR(ManufacturingFacility28Iterator, 0x28, 0x29)
QOR_CHILD_ITERATOR(ManufacturingFacility29Iterator, 0x29, 0x2A)
QOR_CHILD_ITERATOR(ManufacturingFacility2AIterator, 0x2A, 0x2B)
QOR_CHILD_ITERATOR(ProductionFacilityType2CIterator, 0x2C, 0x2D)
QOR_CHILD_ITERATOR(ProductionFacilityType2DIterator, 0x2D, 0x2E)
QOR_CHILD_ITERATOR(RoleIterator, 0x30, 0x40)
QOR_CONTROLLED_CHILD_ITERATOR(CharacterIterator, 0x30, 0x3C)
QOR_CHILD_ITERATOR(CharacterRangeIterator, 0x30, 0x38)
QOR_CHILD_ITERATOR(MinorCharacterIterator, 0x38, 0x3C)
QOR_CONTROLLED_CHILD_ITERATOR(SpecialForceIterator, 0x3C, 0x40)
QOR_CHILD_ITERATOR(MissionIterator, 0x40, 0x80)
QOR_CHILD_ITERATOR(MissionTargetKindIterator, 0x50, 0x60)
QOR_CHILD_ITERATOR(MissionResearchIterator, 0x53, 0x54)
QOR_CHILD_ITERATOR(MissionInciteIterator, 0x56, 0x57)
QOR_CHILD_ITERATOR(MissionSubdueIterator, 0x57, 0x58)
QOR_CHILD_ITERATOR(MissionVelariTrainingIterator, 0x58, 0x59)
QOR_CHILD_ITERATOR(CharacterTargetMissionIterator, 0x60, 0x68)
QOR_CHILD_ITERATOR(ManuMgrIterator, 0xA0, 0xB0)
QOR_CHILD_ITERATOR(SystemIterator, 0x90, 0x98)

}  // namespace qor
