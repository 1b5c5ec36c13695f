// A platform for tests, set service by service, over whatever platform the campaign had before.
#pragma once

#include <cstdint>
#include <functional>

#include "core/base/campaign.h"
#include "core/base/platform_services.h"
#include "os/win32_resources.h"

namespace qor::test {

// While it lives it is the platform of the campaign that was current when it was made. A service whose
// slot is set answers through it; every other one asks the platform installed before, so fixtures stack.
// Platforms go in the reverse order of their making; one that goes out of turn unlinks itself from the
// stack.
class TestPlatform : public PlatformServices {
 public:
  TestPlatform() : TestPlatform(CurrentCampaign()) {}
  explicit TestPlatform(Campaign& campaign);
  ~TestPlatform() override;

  std::function<int(TextRef, int, char*)> load_text;
  std::function<os::HMODULE(int32_t)> find_resource_module;
  std::function<const char*()> data_location;
  std::function<void(const char*)> log_line;

  int LoadText(TextRef ref, int size, char* buffer) override;
  os::HMODULE FindResourceModule(int32_t slot) override;
  const char* GetDataLocation() override;
  void LogLine(const char* line) override;

  // The campaign the platform serves.
  Campaign& campaign() const { return *campaign_; }

 private:
  void Uninstall();

  Campaign* campaign_;
  PlatformServices* previous_;
  bool installed_ = true;
};

}  // namespace qor::test
