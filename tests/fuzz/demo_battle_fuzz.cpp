// Fuzz target: the battle demonstration's snapshot path, which reads whatever file it is given. Any text
// either builds the engine's battle with its source, setup and facade, or leaves no part of one; a built
// battle steps, fills its frame and resolves without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "battle_ui/battle_screen_contracts.h"
#include "native/space_battle/space_battle_demo.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace sb = qor::native::space_battle;
  if (size > (size_t{1} << 20)) return 0;
  sb::DemoBattle demo;
  const bool loaded = sb::LoadDemoBattleFromText(demo, std::string_view(reinterpret_cast<const char*>(data), size));
  if (loaded != (demo.source != nullptr)) __builtin_trap();
  if (!loaded) {
    if (demo.facade != nullptr || demo.setup.has_value()) __builtin_trap();
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  if (demo.facade == nullptr || !demo.setup.has_value()) __builtin_trap();
  qor::battle_ui::ScreenFrame frame;
  for (int i = 0; i < 20 && !demo.source->IsFinished(); ++i) demo.source->Step();
  demo.source->Advance(0.5f, frame);
  for (const qor::battle_ui::UnitFacts& row : frame.units) {
    qor::battle_ui::UnitDetails details;
    demo.source->QueryUnit(details, row.id);
  }
  const uint8_t side = sb::DemoPlayerSide(nullptr, &*demo.setup);
  if (side > 1) __builtin_trap();
  return 0;
}
