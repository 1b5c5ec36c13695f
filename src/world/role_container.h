// Role containers: permanent places outside the galaxy that hold characters and special forces aside.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"

namespace qor {

// A container is its own location and holds only roles (types 0x30-0x3f), each on a mission or of the
// container's side. It takes its type record's id as instance number. It accepts no order.
class RoleContainer : public GameObj {
 public:
  // The mission order, which may place roles into a container of any side.

  static constexpr uint32_t kTypeCode = type_code::kRoleContainer;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t GetLocationKey(ObjectKey* out) const override;
  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  int32_t Validate() const override { return ValidateContainer(); }
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  int32_t SetTypeRecord(const DatRecord* record) override;
  int32_t TakesRecordId() const override { return 1; }
  int32_t IsPermanent() const override { return 1; }
  uint32_t CapacityAnswers() const override { return kAnswersRoom; }
  // The side-and-state room check; a mission order bringing roles is let in whatever it found.
  int32_t CheckRoomFor(int32_t side, int32_t owner_side, int32_t order_type, TypeCodeRange child_range,
                       CheckResult* out) const override;
  // Roles fit without limit; for other kinds the capacity does not apply. The result is (1, 0x17).
  int32_t GetFreeCapacity(TypeCodeRange range, StateFilter state_filter, int32_t* applies, int32_t* unlimited,
                          int32_t* free_count, CheckResult* out) const override;
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<RoleContainer>(); }

  // The GameObj part; no child outside 0x30-0x3f; every role child on a mission or of this side.
  int32_t ValidateContainer() const;
};

}  // namespace qor
