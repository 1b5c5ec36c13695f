// Test classes of several type codes for the object factory, the saved object tree and its fuzz target.
#pragma once

#include <cstdint>
#include <memory>

#include "support/test_game_obj.h"

namespace qor::test {

// A test object with one int32 field of its own after the GameObj part, saved and checksummed. A
// negative field fails Read after the GameObj part has filed the copy in the registry: the failure
// a tree loader must clean up after.
class FieldTestObj : public TestGameObj {
 public:
  explicit FieldTestObj(uint32_t type_code) : TestGameObj(type_code) {}

  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;
  std::unique_ptr<GameObj> New() const override { return std::make_unique<FieldTestObj>(GetTypeCode()); }

  int32_t GetField() const { return field_; }
  void SetField(int32_t value) { field_ = value; }

 private:
  int32_t field_ = 0;
};

// Type codes with a TestGameObj factory: fleets, capital ships, the headquarters, the two roots.
inline constexpr uint32_t kPlainTestCodes[] = {0x08, 0x14, 0x20, 0xF1, 0xF2};
// Type codes with a FieldTestObj factory: squadrons, systems, role containers.
inline constexpr uint32_t kFieldTestCodes[] = {0x1C, 0x90, 0x98};

// Registers the factories above in the process-wide object factory table; a second call changes nothing.
void RegisterTestObjectFactories();

}  // namespace qor::test
