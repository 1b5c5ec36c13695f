#include <cstdio>

#include "app/qorvessan_application.h"

namespace qor::app {

// The headless match runner arrives with the run loop; until then a requested run fails plainly.
int32_t QorSimRun(QorvessanApplication& application) {
  (void)application;
  std::fputs("QOR_SIM: the headless match runner is not part of this program yet\n", stderr);
  return 1;
}

}  // namespace qor::app
