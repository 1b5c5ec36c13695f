// A sector of the galaxy map: a permanent container of systems with a map position and a sector group.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"

namespace qor {

// A plain container with no fields of its own. Like a system, a sector carries its static type
// record's id (a SectorSD) as instance number.
class Sector : public GameObj {
 public:
  Sector() = default;
  ~Sector() override = default;

  static constexpr uint32_t kTypeCode = type_code::kSector;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  int32_t Validate() const override { return ValidateBase(); }
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  // Stores the record and makes its id the sector's id.
  int32_t SetTypeRecord(const DatRecord* record) override;
  int32_t TakesRecordId() const override { return 1; }
  int32_t IsPermanent() const override { return 1; }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<Sector>(); }

  // The record's sector group (word 20), by which new-game setup divides the systems between the
  // sides; 1 without a record.
  int32_t GetSectorGroup() const;
  // The record's map position (word 22: x in the low 16 bits, y in the high ones); 0 without one.
  int32_t GetPosition() const;

  // On a view: brings the view's systems up to date (all system kinds / the type-0x90 kinds only).
  int32_t RefreshSystemViews(const NotifyContext& ctx);
  int32_t RefreshType90SystemViews(const NotifyContext& ctx);
};

}  // namespace qor
