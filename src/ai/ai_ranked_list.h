// Ranked candidate lists and the selector that picks the candidate ranking best across several lists:
// every choice the AI makes among objects goes through them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

// One candidate: a key (an object key or a type key's word), the score its list orders by, and its rank
// position in the list (1 for the first item; 0 until the list is numbered).
class AiRankedItem : public LinkNode {
 public:
  AiRankedItem() = default;
  AiRankedItem(ObjectKey key, int32_t score) : key_(key), score_(score) {}
  ~AiRankedItem() override = default;

  ObjectKey GetKey() const { return key_; }
  int32_t GetScore() const { return score_; }
  int32_t GetPosition() const { return position_; }
  void SetPosition(int32_t position) { position_ = position; }

  // Key, score, position.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) override;
  std::unique_ptr<AiRankedItem> Clone() const;

 private:
  ObjectKey key_;
  int32_t score_ = 0;
  int32_t position_ = 0;
};

// Items in score order: order 1 ascending (lowest first), any other order descending. Numbered from the
// front, the last position goes to the highest score of an ascending list and to the lowest of a
// descending one, and the selector favours high positions: order 1 prefers high scores, order 2 low ones.
// The id is the list's priority inside a selector (0: not yet given).
class AiRankedList : public IdLinkNode {
 public:
  using Items = std::list<std::unique_ptr<AiRankedItem>>;

  AiRankedList() = default;
  explicit AiRankedList(int32_t order) : order_(order) {}
  ~AiRankedList() override = default;
  AiRankedList(const AiRankedList&) = delete;
  AiRankedList& operator=(const AiRankedList&) = delete;

  int32_t GetOrder() const { return order_; }

  // Ordered insertion, taking ownership: the walk from the front stops before the first item the new
  // score beats in the list's order; each item of equal score draws RollBelow(10) and the walk stops
  // before it on a draw below 5, so equal scores stand in random (but lockstep-stable) order. 0 for a
  // null item or one already in this list (left with the caller), else 1 (the item is moved in).
  int32_t Insert(std::unique_ptr<AiRankedItem>&& item);
  // The entry point of every query: 2 (the null key's instance) for a null item; an item whose key has
  // type code 0 or instance 0 is destroyed; any other is inserted. Answers the key's instance number.
  int32_t Add(std::unique_ptr<AiRankedItem> item);
  int32_t Add(ObjectKey key, int32_t score);
  // Positions 1, 2, 3 ... in list order; every query numbers its list after its last Add.
  void NumberPositions();
  // Unlinks the first item with the key and hands it over; null when none.
  std::unique_ptr<AiRankedItem> TakeByKey(ObjectKey key);
  // The first item with the key, or null.
  AiRankedItem* FindByKey(ObjectKey key) const;

  const Items& GetItems() const { return items_; }
  std::size_t Size() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }

  // Id, order, count, then each item. Reading re-adds every item by Add (bad keys dropped, equal scores
  // placed by new draws) and keeps the positions read; a count above kMaxReadCount fails the stream.
  io::istream& Read(io::istream& in) override;
  io::ostream& Write(io::ostream& out) override;

  // No query lists more objects than the galaxy holds; a count beyond this is a damaged stream.
  static constexpr uint32_t kMaxReadCount = 0x10000;

 private:
  friend class AiRankedSelector;
  int32_t order_ = 0;
  Items items_;
};

// Lists in ascending priority; the first is the candidate list, the others vote by rank positions.
class AiRankedSelector {
 public:
  AiRankedSelector() = default;
  AiRankedSelector(const AiRankedSelector&) = delete;
  AiRankedSelector& operator=(const AiRankedSelector&) = delete;
  virtual ~AiRankedSelector() = default;

  // Takes the list under its id, or the next priority when its id is 0 (and gives it that id). A null
  // list is ignored; a list whose priority is already held is destroyed.
  void AddList(std::unique_ptr<AiRankedList> list);
  // Of the candidate list's items, those missing from any other list are destroyed; of the rest the one
  // with the highest positive sum of positions over all lists wins (the first in list order on a tie),
  // is removed and its key returned. The null key when no list or no candidate is left.
  ObjectKey PickBest();
  // The pick of the one list: the selector cleared before and after.
  ObjectKey PickBestOf(std::unique_ptr<AiRankedList> list);
  // Destroys every list; the next priority goes back to 1.
  void Clear();
  void Destroy() { Clear(); }

  int32_t GetNextPriority() const { return next_priority_; }
  const std::list<std::unique_ptr<AiRankedList>>& GetLists() const { return lists_; }
  bool Empty() const { return lists_.empty(); }

  // Next priority, list count, each list. Loading clears first and places each list as AddList does; a
  // count above kMaxReadCount fails the stream. 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;

  // Selectors hold a handful of lists; more is a damaged stream.
  static constexpr uint32_t kMaxReadCount = 0x100;

 private:
  int32_t next_priority_ = 1;
  std::list<std::unique_ptr<AiRankedList>> lists_;
};

// The lists the rankings (callables answering a list) make, in the rankings' order, made the last first.
// Making a list draws for its ties, so which ranking runs first is part of the game and must not be left to
// the order a call evaluates its arguments in, which compilers differ on: the seeds' pinned games made them
// last first.
template <class... Rankings>
  requires(std::is_invocable_r_v<std::unique_ptr<AiRankedList>, Rankings&> && ...)
std::array<std::unique_ptr<AiRankedList>, sizeof...(Rankings)> MakeRankingsLastFirst(Rankings&&... rankings) {
  constexpr size_t kCount = sizeof...(Rankings);
  std::array<std::unique_ptr<AiRankedList>, kCount> lists;
  const auto made = std::forward_as_tuple(rankings...);
  // A comma fold runs left to right, so the indices count down.
  [&]<size_t... kAt>(std::index_sequence<kAt...>) {
    ((lists[kCount - 1 - kAt] = std::get<kCount - 1 - kAt>(made)()), ...);
  }(std::make_index_sequence<kCount>{});
  return lists;
}

}  // namespace qor
