// qor_synthetic_install DIR [SYSTEMS]: writes the invented installation of the classic release into DIR
// (install/installation.h), with DIR/config.ini naming it, the world the program is played and tested on,
// and the saved games its self-tests load (install/self_test_save.h). SYSTEMS (2 to 200, default 60) sizes
// the generated galaxy of galaxy size 3, for benchmarks; sizes 1 and 2 take about a half and three quarters
// of it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "install/installation.h"
#include "install/self_test_save.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: qor_synthetic_install DIR [SYSTEMS]\n");
    return 2;
  }
  qor::install::InstallationOptions options;
  if (argc == 3) {
    char* end = nullptr;
    const long systems = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || systems < 2 || systems > 200) {
      std::fprintf(stderr, "qor_synthetic_install: SYSTEMS must be 2 to 200\n");
      return 2;
    }
    options.systems = static_cast<int32_t>(systems);
  }
  // Headless: the saved game's application draws on no screen and plays on no sound card.
  ::setenv("SDL_VIDEO_DRIVER", "dummy", 0);
  ::setenv("SDL_AUDIO_DRIVER", "dummy", 0);
  std::string why;
  if (!qor::install::WriteInstallation(argv[1], options, &why) || !qor::install::WriteSelfTestSaves(argv[1], &why)) {
    std::fprintf(stderr, "qor_synthetic_install: %s\n", why.c_str());
    return 1;
  }
  std::printf("%s/config.ini\n", argv[1]);
  return 0;
}
