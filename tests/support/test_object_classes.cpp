// The field test object and the factories of the test type codes.
#include "support/test_object_classes.h"

#include <iterator>
#include <utility>

#include "core/base/crc32.h"
#include "core/objects/object_factory.h"
#include "core/base/save_stream.h"
#include "support/rank_classes.h"

namespace qor::test {

int32_t FieldTestObj::Read(io::istream& in) {
  // The base part comes first, as in Write; both must keep the same order or the field would be
  // read from the wrong bytes.
  if (ReadBase(in) == 0) return 0;
  ReadInt32(in, &field_);
  // A stored -1 stays in field_ although the answer is 0, just as for a failed stream.
  return in.fail() || field_ < 0 ? 0 : 1;
}

int32_t FieldTestObj::Write(io::ostream& out) const {
  if (WriteBase(out) == 0) return 0;
  WriteInt32(out, field_);
  return out.fail() ? 0 : 1;
}

int32_t FieldTestObj::AddToCrc(Crc32& crc) const {
  AddToCrcBase(crc);
  // The cast keeps the bit pattern, so -1 is summed as 0xFFFFFFFF.
  crc.AddUInt32(static_cast<uint32_t>(field_));
  return 1;
}

namespace {

// The code is a template argument because the factory takes no parameters; each code gets a
// function of its own whose address can be registered.
template <uint32_t kCode>
std::unique_ptr<GameObj> MakePlain() {
  return std::make_unique<TestGameObj>(kCode);
}

template <uint32_t kCode>
std::unique_ptr<GameObj> MakeField() {
  return std::make_unique<FieldTestObj>(kCode);
}

// The index pack makes each kCodes[kIndex] a constant, as MakePlain needs; the comma fold then
// registers the codes in array order.
template <const auto& kCodes, std::size_t... kIndex>
void RegisterPlain(std::index_sequence<kIndex...>) {
  (RegisterGameObjFactory(static_cast<int32_t>(kCodes[kIndex]), &MakePlain<kCodes[kIndex]>), ...);
}

template <const auto& kCodes, std::size_t... kIndex>
void RegisterField(std::index_sequence<kIndex...>) {
  (RegisterGameObjFactory(static_cast<int32_t>(kCodes[kIndex]), &MakeField<kCodes[kIndex]>), ...);
}

}  // namespace

void RegisterTestCodeFactories() {
  RegisterPlain<kPlainTestCodes>(std::make_index_sequence<std::size(kPlainTestCodes)>());
  RegisterField<kFieldTestCodes>(std::make_index_sequence<std::size(kFieldTestCodes)>());
}

void RegisterTestObjectFactories() {
  RegisterTestClasses();
  RegisterTestCodeFactories();
}

}  // namespace qor::test
