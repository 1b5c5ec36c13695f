// The two concrete system kinds: type 0x90, seen in part by both sides, and type 0x92, seen by observation.
#pragma once

#include <cstdint>
#include <memory>

#include "world/system.h"

namespace qor {

class SystemType90 final : public System {
 public:
  SystemType90() = default;
  ~SystemType90() override = default;

  static constexpr uint32_t kTypeCode = type_code::kSystemType90;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // New-game population, loyalty, energy and raw material; the capital system starts fully loyal to
  // side 2 whenever it is populated.
  int32_t InitAtUnitPlacement(const NotifyContext& ctx) override;
  // The GameObj refresh, then reveals at detail levels 12 and 4 to both sides.
  int32_t RefreshSideView(int32_t side, int32_t ignored, const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<SystemType90>(); }
  int32_t OnControlKindChanged(int32_t old_side, int32_t new_side, const NotifyContext& ctx) override;
  int32_t CreateInitialFacilities(const NotifyContext& ctx) override;
  int32_t OnLoyaltyChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) override;
  int32_t OnPopulatedChanged(int32_t flag, const NotifyContext& ctx) override;
  int32_t OnUprisingChanged(int32_t flag, const NotifyContext& ctx) override;
};

class SystemType92 final : public System {
 public:
  SystemType92() = default;
  ~SystemType92() override = default;

  static constexpr uint32_t kTypeCode = type_code::kSystemType92;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  // New-game values; a side-1 system and side 1's home system start populated and fully loyal.
  int32_t InitAtUnitPlacement(const NotifyContext& ctx) override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<SystemType92>(); }
  // Only a populated system gets initial facilities.
  int32_t CreateInitialFacilities(const NotifyContext& ctx) override;
};

}  // namespace qor
