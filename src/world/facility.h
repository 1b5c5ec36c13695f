// Facilities: the buildings of a star system, the headquarters and the four defence facilities.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/unit_obj_base.h"
#include "core/objects/unit_obj_data.h"

namespace qor {

// The record of a facility master: the unit record with nothing of its own.
class FacilityData : public UnitObjData {
 public:
  FacilityData() = default;
  ~FacilityData() override = default;
};

// A building of a system: a child of the system that never moves and has no children. Takes scrap
// orders only; its saved form is the GameObj part.
class Facility : public UnitObjBase {
 public:
  ~Facility() override = default;

  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  // The GameObj part, no children at all, a parent, and a parent that is not Destroyed unless the
  // facility itself is both Destroyed and Locked.
  int32_t Validate() const override;
  // Facilities have nothing beyond the unit part to copy.
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObjData> NewData() const override { return std::make_unique<FacilityData>(); }

  // The scrap order.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;

  // Word 26 of the type record; 0 without one.
  virtual int32_t GetEnergyUse() const { return TypeWord(26); }
  // A query every facility class answers with 0.
  virtual int32_t GetUnusedFacilityQuery() const { return 0; }
  // Only the mine uses raw material.
  virtual int32_t GetRawMaterialUse() const { return 0; }

  // Word 28 of a production, manufacturing or defence facility record; 0 for any other record.
  int32_t GetProcessingDays() const;

 protected:
  Facility() = default;

  // A word of the type record; 0 without a record.
  int32_t TypeWord(int label) const;
};

// The headquarters: moved by orders, never scrapped, and kept when destroyed.
class AllFacility final : public Facility {
 public:
  static constexpr int32_t kInstance = 5;

  AllFacility() { SetId(kInstance); }
  ~AllFacility() override = default;

  static constexpr uint32_t kTypeCode = type_code::kAllFacility;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<AllFacility>(); }
  int32_t IsDeletedWhenDestroyed() const override { return 0; }
  // Move, confirmed move and object move orders; not the scrap order.
  int32_t GetAllowedCommands(int32_t selection, CommandCodeMap* out) const override;
  int32_t CheckCommandAllowed(int32_t selection, int32_t command_code, CheckResult* out) const override;
  // Refused (1, 0x17).
  int32_t CheckScrapRule(const OrderOrigin& request, CheckResult* out) const override;
  // The common order check.
  int32_t CheckMoveRule(const OrderOrigin& request, CheckResult* out) const override;
};

// The defence facilities: ground combatants whose type words 28 and 29 the bombardment reads.
class DefenseFacility : public Facility {
 public:
  ~DefenseFacility() override = default;

  int32_t GetCombatClass() const override { return kCombatClassGround; }
  // Destroyed with reason 4 whatever its state: a system over capacity loses its defences at once.
  int32_t DestroyAsExcess(const NotifyContext& ctx) override;

  virtual int32_t GetTypeWord28() const { return TypeWord(28); }
  virtual int32_t GetTypeWord29() const { return TypeWord(29); }
  // Two queries every defence facility answers with 0.
  virtual int32_t GetUnusedDefenseQueryA() const { return 0; }
  virtual int32_t GetUnusedDefenseQueryB() const { return 0; }

 protected:
  DefenseFacility() = default;
};

// The four defence kinds differ only in their type code. They are classes of their own, not aliases, so
// the typed lookups can name them ahead of this header.
template <class Self, uint32_t kCode>
class DefenseFacilityOf : public DefenseFacility {
 public:
  static constexpr uint32_t kTypeCode = kCode;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Self>(); }
};

class DefenseFacility22 final : public DefenseFacilityOf<DefenseFacility22, type_code::kDefenseFacility22> {};
class DefenseFacility23 final : public DefenseFacilityOf<DefenseFacility23, type_code::kDefenseFacility23> {};
class DefenseFacility24 final : public DefenseFacilityOf<DefenseFacility24, type_code::kDefenseFacility24> {};
class DefenseFacility25 final : public DefenseFacilityOf<DefenseFacility25, type_code::kDefenseFacility25> {};

}  // namespace qor
