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
  // As a class of the game writes a summed value: the copy is marked changed for the checksum.
  void SetField(int32_t value) {
    field_ = value;
    MarkChanged();
  }
  // A write past that, for the checks that must catch one.
  void StoreFieldUnmarked(int32_t value) { field_ = value; }

 private:
  int32_t field_ = 0;
};

// Type codes with a TestGameObj factory: the test unit, place and holder, codes no class of the game uses.
inline constexpr uint32_t kPlainTestCodes[] = {kTestUnitCode, kTestPlaceCode, kTestHolderCode};
// Type codes with a FieldTestObj factory, outside every class range as well.
inline constexpr uint32_t kFieldTestCodes[] = {0xB4, 0xB5, 0xB6};

// Registers the factories above in the process-wide object factory table, after the game's own classes
// (so every code a class of the game has keeps it); a second call changes nothing.
void RegisterTestObjectFactories();
// The test codes' factories alone, for a table that has no room left for them after the game's classes.
void RegisterTestCodeFactories();

}  // namespace qor::test
