// qor_synthetic_install DIR [SYSTEMS]: writes an invented installation of the classic release into DIR
// (see tests/support/synthetic_install.h), with DIR/config.ini naming it, for headless matches and the
// program's end-to-end tests. SYSTEMS (2 to 200, default 40) sizes the generated galaxy.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "missions/game_classes.h"
#include "support/rank_classes.h"
#include "support/synthetic_install.h"

namespace qor::test {

// The tool files every class of the game, as the program does.
void RegisterTestClasses() { RegisterGameClasses(); }
void PrepareTestCampaign(Campaign&) {}

}  // namespace qor::test

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qor_synthetic_install DIR [SYSTEMS]\n");
    return 2;
  }
  const long systems = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 40;
  if (systems < 2 || systems > 200) {
    std::fprintf(stderr, "qor_synthetic_install: SYSTEMS must be 2 to 200\n");
    return 2;
  }
  std::string why;
  if (!qor::test::WriteSyntheticInstall(argv[1], static_cast<int32_t>(systems), &why)) {
    std::fprintf(stderr, "qor_synthetic_install: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s/config.ini\n", argv[1]);
  return 0;
}
