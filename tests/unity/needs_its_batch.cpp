// A source that names the galaxy screen's phase without including its header: inside a unity batch whose
// earlier source includes sim/ui_phases.h it compiles, on its own it does not, and compiles-alone must say so.
#include <cstdint>

namespace qor {

int32_t FirstPhaseShown() { return kPhaseGalaxy; }

}  // namespace qor
