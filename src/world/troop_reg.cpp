// Troop regiments: their two properties, the roll when they start to move, and their saved form.
#include "core/objects/unit_notifs.h"
#include "world/troop_reg.h"

#include "core/base/order_type_ids.h"
#include "core/objects/child_iterator.h"
#include "core/tables/checked_arithmetic.h"

namespace qor {

namespace {

// Scrap, move, confirmed move, object move.
const CommandCodeTable& TroopRegCommands() {
  // Built on the first call and shared by GetAllowedCommands and CheckCommandAllowed, so the list
  // offered and the check made on an order cannot drift apart.
  static const CommandCodeTable table{kScrapOrder, kMoveOrder, kConfirmedMoveOrder, kObjectMoveOrder};
  return table;
}

constexpr int32_t kFreeWithdrawal = 100;

}  // namespace

int32_t TroopReg::DestroyedRunningBlockadeNotif(int32_t flag, const NotifyContext& ctx) {
  if (!DestroyedRunningBlockadeProperty().Notify(*this, flag, ctx)) return 0;
  // Clearing the flag has no place to report and counts as handled.
  if (flag == 0) return 1;
  ObjectKey where;
  StoreParentKey(&where);
  return PostKeyPairNotif(CodeOf<UiNotif340>(), *this, where, ObjectKey::Null(), ctx);
}

int32_t TroopReg::OnDestroyedRunningBlockadeChanged(int32_t flag, const NotifyContext& ctx) {
  if (flag == 0) return 1;
  // The flag is only the trigger: setting it destroys the regiment, and clearing it does not bring
  // one back.
  return Destroy(kDestroyedRunningBlockade, ctx);
}

// The Detector part is read while the arguments are evaluated, so it is off the stream before this
// class's own properties. Write keeps the same order; changing one alone would break saved games.
int32_t TroopReg::Read(io::istream& in) { return PropertyTable<TroopReg>::ReadAfter(Detector::Read(in), in, *this); }

int32_t TroopReg::Write(io::ostream& out) const {
  return PropertyTable<TroopReg>::WriteAfter(Detector::Write(out), out, *this);
}

int32_t TroopReg::AddToCrc(Crc32& crc) const {
  return PropertyTable<TroopReg>::AddToCrcAfter(Detector::AddToCrc(crc), crc, *this);
}

int32_t TroopReg::SyncView(const NotifyContext& ctx) {
  return PropertyTable<TroopReg>::SyncViewAfter(Detector::SyncView(ctx), *this, ctx);
}

int32_t TroopReg::Validate() const {
  // A regiment carries nothing, so a child under it makes it invalid.
  if (!Detector::Validate() || FirstChild() != nullptr) return 0;
  return ParentAliveUnlessLocked(GetLocked() != 0);
}

int32_t TroopReg::GetAllowedCommands(int32_t, CommandCodeMap* out) const {
  return TroopRegCommands().CopyTo(out);
}

int32_t TroopReg::CheckCommandAllowed(int32_t, int32_t command_code, CheckResult* out) const {
  return TroopRegCommands().Check(command_code, out);
}

int32_t TroopReg::CheckMoveRule(const OrderOrigin& request, CheckResult* out) const {
  return CheckOrderRule(request, out);
}

int32_t TroopReg::OnUsableChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t unit = Detector::OnUsableChanged(flag, ctx);
  if (flag == 0) return unit;
  // Runs even when the unit hook failed; the answer is 1 only if both succeeded.
  const int32_t reset = SetWithdrawPercent(kFreeWithdrawal, ctx);
  return unit && reset ? 1 : 0;
}

int32_t TroopReg::OnEnrouteActiveChanged(int32_t flag, const NotifyContext& ctx) {
  const int32_t moved = Detector::OnEnrouteActiveChanged(flag, ctx);
  if (flag == 0) return moved;
  // The chance is that of getting away: at 70, a roll that succeeds 70 times in 100 leaves the
  // regiment moving.
  if (RollPercentChance(withdraw_percent_)) return moved;
  // Setting the flag runs OnDestroyedRunningBlockadeChanged, which destroys the regiment, so only
  // local values are used after this call.
  const int32_t lost = SetDestroyedRunningBlockade(1, ctx);
  return moved && lost ? 1 : 0;
}

int32_t CountTroopRegsAt(const GameObj* object, int32_t side, StateFilter state_filter) {
  return CountChildrenWithControl(object, TroopRegIterator::kRange, side, state_filter);
}

}  // namespace qor
