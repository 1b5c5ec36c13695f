// Fuzzes the record at the head of a saved game (a u16 name length and the name, then six words): whatever
// reads whole writes back to a form that reads again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "app/saved_game.h"
#include "core/base/classic_stream.h"
#include "support/fuzz_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::test::FuzzForm<qor::app::SavedGameInfo> form;
  form.make = [] { return std::make_unique<qor::app::SavedGameInfo>(); };
  form.read = [](qor::app::SavedGameInfo& info, qor::io::istream& in) {
    info.Read(in);
    return qor::io::IsStreamGood(in);
  };
  form.write = [](const qor::app::SavedGameInfo& info, qor::io::ostream& out) {
    info.Write(out);
    return qor::io::IsStreamGood(out);
  };
  form.probe = [size](qor::app::SavedGameInfo& info) {
    if (info.name.size() > size) qor::test::FuzzFault();
  };
  qor::test::FuzzRoundTrip(std::span<const uint8_t>(data, size), form);
  return 0;
}
