// Fuzzes the battle screen's state text, read from a saved game: a text the screen accepts is written,
// read by a second screen and written again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "battle_ui/battle_ui_state.h"
#include "support/fuzz_battle_screen.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qor::test::FuzzBattleScreen first;
  if (!qor::battle_ui::RestoreBattleUiState(*first.screen, text)) return 0;
  qor::test::NoteFuzzInputAccepted();
  const std::string saved = qor::battle_ui::SaveBattleUiState(*first.screen);
  qor::test::FuzzBattleScreen second;
  if (!qor::battle_ui::RestoreBattleUiState(*second.screen, saved)) std::abort();
  if (qor::battle_ui::SaveBattleUiState(*second.screen) != saved) std::abort();
  // The restored screen still draws.
  qor::battle_ui::Canvas canvas;
  second.screen->Tick(0.05);
  second.screen->Draw(canvas);
  return 0;
}
