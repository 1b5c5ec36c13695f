// Fuzzes the command HUD's state text, read from a saved game: a text the HUD accepts is written, read
// back and written again to the same text, and the HUD still draws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/fuzz_battle_screen.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qor::test::FuzzBattleScreen first;
  const std::string before = first.hud->SaveState();
  if (!first.hud->RestoreState(text)) {
    if (first.hud->SaveState() != before) std::abort();  // a refusal changes nothing
    return 0;
  }
  qor::test::NoteFuzzInputAccepted();
  const std::string saved = first.hud->SaveState();
  qor::test::FuzzBattleScreen second;
  if (!second.hud->RestoreState(saved) || second.hud->SaveState() != saved) std::abort();
  qor::battle_ui::Canvas canvas;
  second.screen->Tick(0.05);
  second.screen->Draw(canvas);
  return 0;
}
