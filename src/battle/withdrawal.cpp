// Withdrawal from the battle.
#include "battle/withdrawal.h"

namespace qor::battle {

// Hyperdrive spooling does not run yet: a Withdraw order stays on its queue and nobody starts.
void BeginWithdrawal(World&, int32_t) {}

}  // namespace qor::battle
