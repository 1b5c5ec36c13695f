/*
 * Defines out of line the interfaces' virtual destructors, which lets a compiler emit their
 * vtables once, here, and the defaults a HudPanel without state or plane marks inherits.
 */
#include "battle_ui/battle_screen_contracts.h"

namespace qor::battle_ui {

BattleSource::~BattleSource() = default;
HudPanel::~HudPanel() = default;
ScreenInputHook::~ScreenInputHook() = default;
SettingsStore::~SettingsStore() = default;
AudioPlayback::~AudioPlayback() = default;
SpriteCatalog::~SpriteCatalog() = default;
TextMeasurer::~TextMeasurer() = default;

std::string HudPanel::SaveState() const { return {}; }

void HudPanel::AddPlaneOverlays(const BattleScreen&, std::vector<Rect>&) const {}

bool HudPanel::RestoreState(std::string_view text) { return text.empty(); }

}  // namespace qor::battle_ui
