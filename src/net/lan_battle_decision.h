// The two battle questions of a LAN game as they travel: the host's request (how to fight, or confirm the
// result) and the guest's answer, with the rule an answer must keep.
#pragma once

#include <cstdint>
#include <optional>

#include "net/byte_codec.h"

namespace qor::net {

inline constexpr uint32_t kBattlePhaseChoose = 0;
inline constexpr uint32_t kBattlePhaseConfirm = 1;
// The heaviest weight an answer may carry.
inline constexpr float kMaxBattleWeight = 10000.0f;

struct LanBattleRequest {
  uint32_t requestTick = 0;
  uint32_t systemKey = 0;
  uint32_t phase = 0;
};

// The answer names the question it answers.
struct LanBattleAnswer {
  LanBattleRequest question;
  uint32_t choice = 0;
  float weight = 0.0f;
};

Bytes EncodeBattleRequest(const LanBattleRequest& request);
// Null unless read exactly with a tick that is not negative as an i32, a key other than 0 and phase 0 or 1.
std::optional<LanBattleRequest> DecodeBattleRequest(ByteSpan payload);
Bytes EncodeBattleAnswer(const LanBattleAnswer& answer);
// Null unless read exactly; the answer's validity is ValidBattleAnswer's.
std::optional<LanBattleAnswer> DecodeBattleAnswer(ByteSpan payload);

// Phase 0 takes choice 1 or 2, phase 1 choice 3; the weight is 0 or a finite value up to 10000.
bool ValidBattleAnswer(uint32_t phase, int64_t choice, float weight);

}  // namespace qor::net
