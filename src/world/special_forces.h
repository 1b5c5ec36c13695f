// Special forces: trained units sent on missions like characters, without personality, wounds or capture.
#pragma once

#include <cstdint>
#include <memory>

#include "world/role.h"

namespace qor {

// The reason a special force that loses an encounter is destroyed with: it is never taken prisoner.
inline constexpr int32_t kSpecialForcesCapturedReason = 9;

// A role of type 0x3c whose ratings are its Base ratings. A destroyed force is put up for deletion.
class SpecialForces : public Role {
 public:
  static constexpr uint32_t kTypeCode = type_code::kSpecialForces;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Validate() const override { return ValidateRole(); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<SpecialForces>(); }

  // Follows a parent of a side it may serve, and is destroyed (reason 3) by one it may not; nothing
  // while on a mission or Destroyed.
  int32_t OnParentControlChanged(const NotifyContext& ctx) override;
  // Shares the parent's destruction; nothing while EnrouteActive or Destroyed.
  int32_t OnParentDestroyed(const NotifyContext& ctx) override;
  // An excess force leaves on its own instead of being destroyed, unless it is away or gone.
  int32_t DestroyAsExcess(const NotifyContext& ctx) override;

  int32_t GetDiplomacy() const override { return GetBaseDiplomacy(); }
  int32_t GetEspionage() const override { return GetBaseEspionage(); }
  int32_t GetShipyardRD() const override { return GetBaseShipyardRD(); }
  int32_t GetTrainingFacilRD() const override { return GetBaseTrainingFacilRD(); }
  int32_t GetConstructionYardRD() const override { return GetBaseConstructionYardRD(); }
  int32_t GetCombat() const override { return GetBaseCombat(); }
  int32_t GetLeadership() const override { return GetBaseLeadership(); }
  int32_t GetLoyalty() const override { return GetBaseLoyalty(); }
  int32_t GetRoleRank() const override { return 1; }
  // Destroyed with reason 9.
  int32_t Capture(ObjectKey captor_key, const NotifyContext& ctx) override;

  // Record word 42: the mission kinds the force may go on.
  int32_t GetMissionCapabilityMask() const { return TypeWord(42); }
};

}  // namespace qor
