// The verdict of a rule or order check: a domain and a reason, reason -1 meaning no objection.
#pragma once

#include <cstdint>

#include "core/base/int32_pair.h"
#include "core/base/refusal_reasons.h"

namespace qor {

// Kept as two int32 so it stays the 8-byte pair that order checks write through out pointers.
struct CheckResult {
  // Domain of the general reasons shared by every class.
  static constexpr int32_t kGeneralDomain = 1;
  static constexpr int32_t kNoObjection = -1;

  int32_t domain = 0;
  int32_t reason = 0;

  static constexpr CheckResult Accepted() { return CheckResult{kGeneralDomain, kNoObjection}; }
  static constexpr CheckResult General(int32_t why) { return CheckResult{kGeneralDomain, why}; }

  void Set(int32_t new_domain, int32_t new_reason) {
    domain = new_domain;
    reason = new_reason;
  }
  // Presets the "no objection" verdict that later steps may overwrite.
  void SetAccepted() { Set(kGeneralDomain, kNoObjection); }
  void SetGeneral(int32_t why) { Set(kGeneralDomain, why); }
  // Back to the default pair (0, 0).
  void Clear() { ClearInt32Pair(domain, reason); }
  bool IsAccepted() const { return reason == kNoObjection; }
  bool IsRefused() const { return reason != kNoObjection; }

  friend constexpr bool operator==(const CheckResult&, const CheckResult&) = default;
};

static_assert(sizeof(CheckResult) == 8, "CheckResult is a pair of int32");

}  // namespace qor
