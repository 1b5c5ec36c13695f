// Fuzzes the QOR_SIM text: any text either is refused or gives options inside the runner's bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/qor_sim_run.h"
#include "support/fuzz_round_trip.h"
#include "support/fuzz_targets.h"

// Treats the input bytes as option text, ends at once if the parser refuses it, and otherwise
// faults on any accepted option outside its bounds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qor::app::SimRunOptions options;
  if (!qor::app::ParseSimRunOptions(text, &options)) return 0;
  qor::test::NoteFuzzInputAccepted();
  // A load path excuses the galaxy size from its 1 to 3 range; a save path is needed either way.
  const bool started = !options.load_path.empty() || (options.galaxy_size >= 1 && options.galaxy_size <= 3);
  if (!started || options.save_path.empty() || options.save_path.size() > text.size() ||
      options.load_path.size() > text.size() || options.log_path.size() > text.size() || options.victory > 1 ||
      options.difficulty > 7) {
    qor::test::FuzzFault();
  }
  return 0;
}
