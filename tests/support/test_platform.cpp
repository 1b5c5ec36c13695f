// The stacking test platform.
#include "support/test_platform.h"

namespace qor::test {

// SetPlatform installs this object and returns the platform it replaced, which unset slots then
// fall back to.
TestPlatform::TestPlatform(Campaign& campaign) : campaign_(&campaign), previous_(campaign.SetPlatform(this)) {}

TestPlatform::~TestPlatform() { Uninstall(); }

void TestPlatform::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  // Still on top: putting the old platform back is enough.
  if (&campaign_->GetPlatform() == this) {
    campaign_->SetPlatform(previous_);
    return;
  }
  // Another platform lies above, so the campaign's current one stays. The walk goes down to the
  // platform whose previous_ is this one and links it past, so that it neither forwards to nor
  // restores a destroyed object.
  for (auto* above = dynamic_cast<TestPlatform*>(&campaign_->GetPlatform()); above != nullptr;
       above = dynamic_cast<TestPlatform*>(above->previous_)) {
    if (above->previous_ == this) {
      above->previous_ = previous_;
      return;
    }
  }
}

int TestPlatform::LoadText(TextRef ref, int size, char* buffer) {
  return load_text ? load_text(ref, size, buffer) : previous_->LoadText(ref, size, buffer);
}

os::HMODULE TestPlatform::FindResourceModule(int32_t slot) {
  return find_resource_module ? find_resource_module(slot) : previous_->FindResourceModule(slot);
}

const char* TestPlatform::GetDataLocation() { return data_location ? data_location() : previous_->GetDataLocation(); }

void TestPlatform::LogLine(const char* line) {
  if (log_line) {
    log_line(line);
  } else {
    previous_->LogLine(line);
  }
}

}  // namespace qor::test
