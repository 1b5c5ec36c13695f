#include "support/self_test_probe.h"

#include <algorithm>

#include "support/scoped_environment.h"

namespace qor::test {

int32_t ProbedSimRun::Run(const char* variable, const char* value, const std::string& text) {
  ScopedEnvironment selected(variable, value);
  return fixture.RunSim(text.empty() ? "new:1,ticks:0,save:" + SavePath() : text);
}

bool ProbedSimRun::Logged(const std::string& line) const {
  const std::vector<std::string> log = Log();
  return std::find(log.begin(), log.end(), line) != log.end();
}

}  // namespace qor::test
