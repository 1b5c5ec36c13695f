// The ship naming task: the walk over the ship records, the name lists and the rename order.
#include "ai/tasks/ai_naming_task.h"

#include <utility>

#include "ai/ai_evaluation_set.h"
#include "ai/ai_ship_record.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_build_routines.h"
#include "core/base/object_key_set.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "core/objects/game_obj.h"
#include "core/objects/typed_lookup.h"
#include "sim/orders/object_orders.h"

namespace qor {

namespace {

// Capital ships and battle stations.
bool IsShipKey(ObjectKey key) {
  return type_range::kCapitalShips.Contains(key) || type_range::kBattleStations.Contains(key);
}

// Lists A, B and C of the Alliance (side 1) and of the Empire (side 2).
constexpr AiTask14::NameList kLists[2][AiTask14::kListCount] = {
    {{20992, 20}, {21088, 35}, {21184, 16}},
    {{20736, 39}, {20832, 34}, {20928, 32}},
};

}  // namespace

AiTask14::NameList AiTask14::ListOf(int32_t side, int32_t index) {
  if ((side != 1 && side != 2) || index < 0 || index >= kListCount) return {};
  return kLists[side - 1][index];
}

void AiTask14::Refresh() {
  if (GetState() == kReady || GetState() == kOff) return;
  if (Model() == nullptr || Model()->GetSummary(kShipsIndex) <= 0) return;
  SetState(kReady);
  SetDone(0);
}

void AiTask14::EndTurn(ObjectKey resume) {
  renames_ = 0;
  SetDone(1);
  resume_key_ = resume;
  has_cursor_ = false;
  cursor_ = ObjectKey::Null();
}

std::unique_ptr<OrderBase> AiTask14::NextOrder() {
  if (GetState() != kReady) {
    renames_ = 0;
    SetDone(1);
    has_cursor_ = false;
    return nullptr;
  }
  if (renames_ >= kRenamesPerTurn) {
    EndTurn(has_cursor_ ? cursor_ : ObjectKey::Null());
    return nullptr;
  }
  const AiShipRecordSet* records = Model() != nullptr ? &Model()->ShipRecords() : nullptr;
  if (records == nullptr) {
    EndTurn(ObjectKey::Null());
    return nullptr;
  }
  const ObjectKeySet::Items& items = records->GetItems();
  if (!has_cursor_) {
    const bool resume = IsShipKey(resume_key_) && records->FindRecord(resume_key_) != nullptr;
    if (!resume && items.empty()) {
      // Nothing to walk: the turn is over rather than asked again and again.
      EndTurn(ObjectKey::Null());
      return nullptr;
    }
    has_cursor_ = true;
    cursor_ = resume ? resume_key_ : items.begin()->first;
    return nullptr;
  }
  // The cursor is held by key: a record dropped since the last call is passed over for the next one.
  auto at = items.lower_bound(cursor_);
  std::unique_ptr<OrderBase> order;
  if (at != items.end() && at->first == cursor_) {
    const auto& record = static_cast<const AiShipRecord&>(*at->second);
    if ((record.GetFlags() & kWaitingForName) != 0 && (record.GetFlags() & kNotForNaming) == 0) {
      order = MakeRename(record);
      if (order != nullptr) ++renames_;
    }
    at = items.upper_bound(cursor_);
  }
  if (at == items.end()) {
    EndTurn(ObjectKey::Null());
  } else {
    cursor_ = at->first;
  }
  return order;
}

std::string AiTask14::TakeName(const AiShipRecord& record) {
  const uint32_t flags = record.GetFlags();
  int32_t lists[kListCount] = {-1, -1, -1};
  if ((flags & kListsA) != 0) {
    lists[0] = 0;
  } else if ((flags & kListsBA) != 0) {
    lists[0] = 1;
    lists[1] = 0;
  } else if ((flags & kListsCBA) != 0) {
    lists[0] = 2;
    lists[1] = 1;
    lists[2] = 0;
  }
  for (int32_t index : lists) {
    const NameList list = ListOf(GetSide(), index);
    if (index < 0 || used_[size_t(index)] >= list.length) continue;
    const uint32_t id = uint32_t(list.first) + used_[size_t(index)];
    ++used_[size_t(index)];
    return LoadTextRef(kNameModule << 16 | id);
  }
  const GameObj* ship = FindCapShipView<GameObj>(GetSide(), record.GetKey());
  return ship != nullptr ? ship->GetName() : std::string();
}

std::unique_ptr<OrderBase> AiTask14::MakeRename(const AiShipRecord& record) {
  ObjectKeyValueSet objects;
  objects.InsertValue(record.GetKey(), 0);
  std::string name = TakeName(record);
  // A ship that would keep its own name (every list used up) posts no rename and would be offered again at
  // every turn: it counts as renamed instead.
  const GameObj* ship = FindCapShipView<GameObj>(GetSide(), record.GetKey());
  if (ship != nullptr && ship->GetName() == name) {
    if (Model() != nullptr) Model()->NoteShipRenamed(record.GetKey());
    return nullptr;
  }
  std::unique_ptr<OrderBase> order = MakeAiOrder(RenameOrder::kTypeId, GetSide(), objects);
  if (auto* rename = dynamic_cast<RenameOrder*>(order.get())) rename->SetText(std::move(name));
  return order;
}

void AiTask14::OnOrderRefused(int32_t*, std::unique_ptr<OrderBase> order) {
  order.reset();
  SetPriority(0);
}

int32_t AiTask14::Save(io::ostream& out) const {
  if (AiTaskBase::Save(out) == 0) return 0;
  WriteInt32(out, renames_);
  resume_key_.Write(out);
  for (uint16_t used : used_) WriteUInt16(out, used);
  return io::IsStreamGood(out);
}

int32_t AiTask14::Load(io::istream& in) {
  if (AiTaskBase::Load(in) == 0) return 0;
  int32_t renames = 0;
  ObjectKey resume;
  std::array<uint16_t, kListCount> used{};
  ReadInt32(in, &renames);
  resume.Read(in);
  for (uint16_t& count : used) ReadUInt16(in, &count);
  if (!io::IsStreamGood(in)) return 0;
  bool fits = renames >= 0 && renames <= kRenamesPerTurn;
  for (int32_t index = 0; index < kListCount; ++index) {
    fits = fits && used[size_t(index)] <= ListOf(GetSide(), index).length;
  }
  if (!fits) {
    in.setstate(io::ios::failbit);
    return 0;
  }
  renames_ = renames;
  resume_key_ = resume;
  used_ = used;
  has_cursor_ = false;
  return 1;
}

}  // namespace qor
