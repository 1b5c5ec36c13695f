// Fighter squadrons: the SquadSizeDamage property, craft losses and repairs, and the per-craft ratings.
#include "world/fight_squad.h"

#include <algorithm>
#include <climits>

#include "core/objects/child_iterator.h"
#include "core/tables/checked_arithmetic.h"
#include "core/tables/game_parameters.h"

namespace qor {

// RecomputeDamaged looks at squad_size_damage_, not at new_value, so the field must already hold
// the new value when this hook runs. A value above the squad size answers 0 and leaves Damaged
// alone.
int32_t FightSquad::OnSquadSizeDamageChanged(int32_t, int32_t new_value, const NotifyContext& ctx) {
  if (new_value > GetSquadSize()) return 0;
  return RecomputeDamaged(ctx);
}

int32_t FightSquad::RecomputeDamaged(const NotifyContext& ctx) {
  return SetDamaged(squad_size_damage_ != 0 ? 1 : 0, ctx);
}

// The CombatUnit part is an argument and is therefore read before ReadAfter starts on the
// squadron's own property. Write and AddToCrc nest the same way, which keeps the order equal.
int32_t FightSquad::Read(io::istream& in) { return PropertyTable<FightSquad>::ReadAfter(CombatUnit::Read(in), in, *this); }

int32_t FightSquad::Write(io::ostream& out) const {
  return PropertyTable<FightSquad>::WriteAfter(CombatUnit::Write(out), out, *this);
}

int32_t FightSquad::AddToCrc(Crc32& crc) const {
  return PropertyTable<FightSquad>::AddToCrcAfter(CombatUnit::AddToCrc(crc), crc, *this);
}

int32_t FightSquad::SyncView(const NotifyContext& ctx) {
  return PropertyTable<FightSquad>::SyncViewAfter(CombatUnit::SyncView(ctx), *this, ctx);
}

int32_t FightSquad::Validate() const {
  // A squadron is a leaf of the object tree, so having any child makes it invalid.
  if (!CombatUnit::Validate() || FirstChild() != nullptr) return 0;
  const int32_t size = GetSquadSize();
  if (squad_size_damage_ < 0 || squad_size_damage_ > size) return 0;
  // Losing the last craft and being destroyed go together: 12 lost of 12 without Destroyed is
  // invalid.
  if (squad_size_damage_ == size && !GetDestroyed()) return 0;
  return ParentAliveUnlessLocked(GetLocked() != 0);
}

int32_t FightSquad::GetTravelTimeFactor(int32_t flag) const {
  if (!GetExisting()) return 0;
  const int32_t primary = GetPrimaryHyperdriveRating();
  const int32_t primary_loss = GetPrimaryHyperdriveLoss();
  // A rating of 80 with a loss of 30 gives 50. When loss equals rating, including both being 0,
  // the drive gives nothing and the next one is tried.
  if (primary_loss != primary) return primary - primary_loss;
  const int32_t backup = GetBackupHyperdriveRating();
  const int32_t backup_loss = GetBackupHyperdriveLoss();
  if (backup_loss != backup) return backup - backup_loss;
  return CombatUnit::GetTravelTimeFactor(flag);
}

int32_t FightSquad::OnParentControlChanged(const NotifyContext& ctx) {
  if (GetDestroyed()) return 1;
  return SetAutorouting(1, ctx);
}

int32_t FightSquad::GetRepairInterval() const {
  return GetGeneralParamSlot(GetFastRepair() ? param::kSquadronFastRepairDays : param::kSquadronRepairDays);
}

int32_t FightSquad::GetBombardmentLoss() const {
  const int32_t size = GetSquadSize();
  // Guards the division. With base 20, size 12 and 3 craft lost the loss is 20 * 3 / 12 = 5, which
  // leaves GetBombardmentRating at 15.
  if (size == 0) return 0;
  return CheckedMulDiv(GetBombardmentBase(), CraftLost(), size);
}

int32_t FightSquad::RepairStep(const NotifyContext& ctx) {
  if (squad_size_damage_ <= 0) return 1;
  return SetSquadSizeDamage(squad_size_damage_ - 1, ctx);
}

int32_t FightSquad::RepairCraft(int32_t n, const NotifyContext& ctx) {
  if (n < 0) return 0;
  // The subtraction is done in 64 bits so that no n can overflow it; 5 lost and n = 8 gives -3,
  // raised to 0.
  const int64_t lost = std::max<int64_t>(int64_t{squad_size_damage_} - n, 0);
  return SetSquadSizeDamage(static_cast<int32_t>(std::min<int64_t>(lost, INT32_MAX)), ctx);
}

int32_t FightSquad::AddCraftLosses(int32_t n, int32_t destroyed_reason, const NotifyContext& ctx) {
  if (n < 0) return 0;
  const int32_t size = GetSquadSize();
  // Widened so that a huge n cannot wrap. With size 12, 10 lost and n = 5, the sum 15 is held to
  // 12.
  const int64_t lost = std::min<int64_t>(int64_t{squad_size_damage_} + n, size);
  if (!SetSquadSizeDamage(static_cast<int32_t>(lost), ctx)) return 0;
  // The loss is stored before Destroy is called, and the answer is then that of Destroy.
  if (squad_size_damage_ == size) return Destroy(destroyed_reason, ctx);
  return 1;
}

int32_t CountFightSquadsAt(const GameObj* object, int32_t side, StateFilter state_filter) {
  return CountChildrenWithControl(object, FightSquadIterator::kRange, side, state_filter);
}

}  // namespace qor
