// Scoped environment variables.
#include "support/scoped_environment.h"

#include <cstdlib>

namespace qor::test {

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  // The old value is copied before the change, because setenv may invalidate getenv's pointer. An
  // unset variable leaves previous_ empty, so the destructor clears it.
  if (const char* old = std::getenv(name)) previous_ = old;
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace qor::test
