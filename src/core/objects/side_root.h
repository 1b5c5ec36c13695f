// The SideRoot: the holding object, under the GameRoot, for everything not placed in the galaxy.
#pragma once

#include <cstdint>
#include <memory>

#include "core/objects/game_obj.h"

namespace qor {

// One identity per game, key type 0xF2 instance 3: every new SideRoot carries id 3, so the registry
// places its master under the GameRoot master and each view under the same side's GameRoot view. New
// objects are parked under it until they are placed, and a side's view of an object that side cannot
// see is parked under that side's copy. It has no fields of its own.
class SideRoot : public GameObj {
 public:
  static constexpr int32_t kInstance = 3;

  SideRoot() { SetId(kInstance); }
  ~SideRoot() override = default;

  static constexpr uint32_t kTypeCode = type_code::kSideRoot;
  uint32_t GetTypeCode() const override { return kTypeCode; }
  int32_t Read(io::istream& in) override { return ReadBase(in); }
  int32_t Write(io::ostream& out) const override { return WriteBase(out); }
  int32_t AddToCrc(Crc32& crc) const override { return AddToCrcBase(crc); }
  int32_t Validate() const override { return ValidateBase(); }
  int32_t SyncView(const NotifyContext& ctx) override { return SyncViewBase(ctx); }
  int32_t Initialize(int32_t side, const NotifyContext& ctx) override { return InitializeBase(side, ctx); }
  int32_t IsPermanent() const override { return 1; }
  std::unique_ptr<GameObj> New() const override { return std::make_unique<SideRoot>(); }
};

inline constexpr ObjectKey kSideRootKey = ObjectKey::Make(type_code::kSideRoot, SideRoot::kInstance);

}  // namespace qor
