// Ranked lists: ordered insertion with random tie placement, numbering, the selector's vote and the
// saved forms.
#include "ai/ai_ranked_list.h"

#include <new>

#include "core/base/id_map.h"
#include "core/base/save_stream.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

namespace {

// A key a list may hold: a real type code and a real instance.
bool IsRankableKey(ObjectKey key) { return key.GetTypeCode() != 0 && key.GetInstance() != 0; }

}  // namespace

io::istream& AiRankedItem::Read(io::istream& in) {
  uint32_t key = 0;
  ReadInt32(in, &key);
  ReadInt32(in, &score_);
  ReadInt32(in, &position_);
  key_ = ObjectKey(key);
  return in;
}

io::ostream& AiRankedItem::Write(io::ostream& out) {
  WriteInt32(out, int32_t(key_.Value()));
  WriteInt32(out, score_);
  WriteInt32(out, position_);
  return out;
}

// The constructor takes only key and score, so the position is copied separately. Null when the
// allocation fails.
std::unique_ptr<AiRankedItem> AiRankedItem::Clone() const {
  std::unique_ptr<AiRankedItem> copy(new (std::nothrow) AiRankedItem(key_, score_));
  if (copy) copy->position_ = position_;
  return copy;
}

// The rvalue reference lets a refused item stay with the caller, as ownership moves only at the
// insertion. For example, a 20 added to an ascending 10, 20, 30 passes the 10, then a draw at the
// held 20 either stops it there or lets it go on to stop before the 30.
int32_t AiRankedList::Insert(std::unique_ptr<AiRankedItem>&& item) {
  if (!item) return 0;
  // Compares addresses, not keys, so two separate items with the same key can both be held.
  for (const auto& held : items_) {
    if (held.get() == item.get()) return 0;
  }
  const int32_t score = item->GetScore();
  auto at = items_.begin();
  for (; at != items_.end(); ++at) {
    const int32_t other = (*at)->GetScore();
    if (score < other) {
      if (order_ == 1) break;
    } else if (score > other) {
      if (order_ != 1) break;
    } else if (RollBelow(10) < 5) {
      break;
    }
  }
  items_.insert(at, std::move(item));
  return 1;
}

// The key is copied before the move empties the pointer. The result is the same whether the item
// was inserted or dropped, so it does not tell the caller which happened.
int32_t AiRankedList::Add(std::unique_ptr<AiRankedItem> item) {
  if (!item) return int32_t(ObjectKey::kNullValue);
  const ObjectKey key = item->GetKey();
  if (IsRankableKey(key)) Insert(std::move(item));
  return int32_t(key.GetInstance());
}

int32_t AiRankedList::Add(ObjectKey key, int32_t score) {
  return Add(std::unique_ptr<AiRankedItem>(new (std::nothrow) AiRankedItem(key, score)));
}

void AiRankedList::NumberPositions() {
  int32_t position = 0;
  for (const auto& item : items_) item->SetPosition(++position);
}

// Ownership is moved out before the erase, which would otherwise destroy the item. The remaining
// items keep their positions, leaving a gap until the list is numbered again.
std::unique_ptr<AiRankedItem> AiRankedList::TakeByKey(ObjectKey key) {
  for (auto at = items_.begin(); at != items_.end(); ++at) {
    if ((*at)->GetKey() == key) {
      std::unique_ptr<AiRankedItem> item = std::move(*at);
      items_.erase(at);
      return item;
    }
  }
  return nullptr;
}

AiRankedItem* AiRankedList::FindByKey(ObjectKey key) const {
  for (const auto& item : items_) {
    if (item->GetKey() == key) return item.get();
  }
  return nullptr;
}

io::istream& AiRankedList::Read(io::istream& in) {
  items_.clear();
  IdLinkNode::Read(in);
  ReadInt32(in, &order_);
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxReadCount)) return in;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<AiRankedItem> item(new (std::nothrow) AiRankedItem());
    if (!item) {
      in.setstate(io::ios::failbit);
      return in;
    }
    item->Read(in);
    if (!io::IsStreamGood(in)) return in;
    // Add may place equal scores in a different order than was saved, while each item keeps its
    // saved position; list order and positions can therefore disagree among ties.
    Add(std::move(item));
  }
  return in;
}

io::ostream& AiRankedList::Write(io::ostream& out) {
  IdLinkNode::Write(out);
  WriteInt32(out, order_);
  if (!WriteCount(out, items_.size())) return out;
  for (const auto& item : items_) item->Write(out);
  return out;
}

void AiRankedSelector::AddList(std::unique_ptr<AiRankedList> list) {
  if (!list) return;
  const int32_t priority = list->GetId() != 0 ? list->GetId() : next_priority_;
  if (priority == 0) return;
  auto at = lists_.begin();
  for (; at != lists_.end(); ++at) {
    if ((*at)->GetId() == priority) return;
  }
  if (list->GetId() == 0) list->SetId(priority);
  // Stops at the first list of higher priority, which keeps the lists ascending and the lowest in
  // front as the candidate list.
  for (at = lists_.begin(); at != lists_.end() && (*at)->GetId() < priority; ++at) {
  }
  lists_.insert(at, std::move(list));
  // Widened: a priority read from a save may sit at the top of the int range.
  if (int64_t(next_priority_) - 1 < priority) next_priority_ = priority == INT32_MAX ? INT32_MAX : priority + 1;
}

// Clearing first keeps lists already held from voting. A null list leaves the selector empty, so
// the answer is the null key.
ObjectKey AiRankedSelector::PickBestOf(std::unique_ptr<AiRankedList> list) {
  Clear();
  AddList(std::move(list));
  const ObjectKey key = PickBest();
  Clear();
  return key;
}

// With candidates A, B, C at positions 1, 2, 3 and a second list holding B at 1 and A at 3, C is
// erased, A sums to 4 and B to 3, so A wins. Only the candidate list shrinks, so a repeated call
// yields the next best.
ObjectKey AiRankedSelector::PickBest() {
  if (lists_.empty()) return ObjectKey::Null();
  AiRankedList& candidates = *lists_.front();
  AiRankedList::Items& items = candidates.items_;
  // Starting at zero with a strict comparison means items never numbered, whose sum is 0, cannot
  // win, and the earlier of two equal sums stays.
  int64_t best_sum = 0;
  auto best = items.end();
  for (auto at = items.begin(); at != items.end();) {
    const ObjectKey key = (*at)->GetKey();
    int64_t sum = (*at)->GetPosition();
    bool everywhere = true;
    for (auto other = std::next(lists_.begin()); other != lists_.end(); ++other) {
      const AiRankedItem* vote = (*other)->FindByKey(key);
      if (vote == nullptr) {
        everywhere = false;
        break;
      }
      sum += vote->GetPosition();
    }
    if (!everywhere) {
      // Erasing from a std::list invalidates only the erased iterator, so best stays usable.
      at = items.erase(at);
      continue;
    }
    if (sum > best_sum) {
      best_sum = sum;
      best = at;
    }
    ++at;
  }
  if (best == items.end()) return ObjectKey::Null();
  const ObjectKey key = (*best)->GetKey();
  // The key was copied first because the erase destroys its item. A key with a type code outside 1
  // to 254 is returned but stays in the list.
  if (key.GetTypeCode() >= 1 && key.GetTypeCode() <= 254) items.erase(best);
  return key;
}

void AiRankedSelector::Clear() {
  lists_.clear();
  next_priority_ = 1;
}

int32_t AiRankedSelector::Load(io::istream& in) {
  Clear();
  int32_t next_priority = 1;
  ReadInt32(in, &next_priority);
  uint32_t count = 0;
  if (!id_map_detail::ReadCount(in, count, kMaxReadCount)) return 0;
  // Set only once the count is accepted, so a bad count leaves the selector as Clear made it.
  // AddList may still raise it for the lists that follow.
  next_priority_ = next_priority;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<AiRankedList> list(new (std::nothrow) AiRankedList());
    if (!list) {
      in.setstate(io::ios::failbit);
      return 0;
    }
    list->Read(in);
    if (!io::IsStreamGood(in)) return 0;
    AddList(std::move(list));
  }
  return 1;
}

int32_t AiRankedSelector::Save(io::ostream& out) const {
  WriteInt32(out, next_priority_);
  if (!WriteCount(out, lists_.size())) return 0;
  for (const auto& list : lists_) list->Write(out);
  return io::IsStreamGood(out);
}

}  // namespace qor
