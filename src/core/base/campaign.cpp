// The campaign owner, its parts, the calling thread's current-campaign pointer and its scope.
#include "core/base/campaign.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/base/object_key_set.h"
#include "core/base/platform_services.h"

namespace qor {

namespace campaign_detail {
constinit thread_local Campaign* t_current_campaign = nullptr;
}  // namespace campaign_detail

namespace {

using campaign_detail::t_current_campaign;

// A misuse of the campaigns can only be a fault of the program, and running on would read or change the
// wrong game: the message goes out and the program stops, in every build.
[[noreturn]] void StopOnMisuse(const char* what, const char* detail) {
  std::fprintf(stderr, "qorvessan: %s%s\n", what, detail);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

CampaignPart::~CampaignPart() = default;

Campaign::Campaign() : platform_(&DefaultPlatformServices()) {}

Campaign::~Campaign() {
  CheckThread("a campaign was destroyed while a scope of another thread holds it");
  if (scope_depth_ > 0) StopOnMisuse("a campaign was destroyed while a CampaignScope on it is still open", "");
  {
    // The parts go with the campaign current, the last attached first. A part is still found while it
    // goes: what it deletes may reach it (a step driver going gives up the game manager of its part).
    CampaignScope scope(*this);
    while (!parts_.empty()) {
      const PartEntry last = parts_.back();
      if (last.owned) delete last.part;
      // What the part deleted may have installed or uninstalled others: its entry is looked up again.
      for (auto entry = parts_.begin(); entry != parts_.end(); ++entry) {
        if (entry->key != last.key || entry->part != last.part) continue;
        parts_.erase(entry);
        break;
      }
      found_ = {};
    }
  }
  deleted_keys_.reset();
}

void Campaign::CheckThread(const char* what) const {
  const std::thread::id owner = owner_.load(std::memory_order_acquire);
  if (owner != std::thread::id() && owner != std::this_thread::get_id()) StopOnMisuse(what, "");
}

size_t Campaign::NextFoundSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed) % kFoundSlots;
}

CampaignPart* Campaign::FindPart(PartKeyType key) const {
  CheckThread("a campaign was used from a thread other than the one whose CampaignScope holds it");
  FoundPart& found = found_[FoundSlot(key)];
  if (found.key == key) return found.part;
  for (const PartEntry& entry : parts_) {
    if (entry.key != key) continue;
    found = FoundPart{key, entry.part};
    return entry.part;
  }
  return nullptr;
}

void Campaign::AttachPart(PartKeyType key, std::unique_ptr<CampaignPart> part) {
  CheckThread("a campaign was used from a thread other than the one whose CampaignScope holds it");
  for (const PartEntry& entry : parts_) {
    if (entry.key == key) StopOnMisuse("a campaign part was attached twice", "");
  }
  found_ = {};
  parts_.push_back({key, part.release(), true});
}

CampaignPart* Campaign::InstallPart(PartKeyType key, CampaignPart* part) {
  CheckThread("a campaign was used from a thread other than the one whose CampaignScope holds it");
  found_ = {};
  for (auto entry = parts_.begin(); entry != parts_.end(); ++entry) {
    if (entry->key != key) continue;
    if (entry->owned) StopOnMisuse("a part was installed in place of one the campaign owns", "");
    CampaignPart* const previous = entry->part;
    if (part != nullptr) {
      entry->part = part;
    } else {
      parts_.erase(entry);
    }
    return previous;
  }
  if (part != nullptr) parts_.push_back({key, part, false});
  return nullptr;
}

void Campaign::ResetDeletedKeys(bool create) {
  deleted_keys_.reset();
  if (create) deleted_keys_ = std::make_unique<ObjectKeySet>();
}

void Campaign::AdoptGame(Campaign& loaded) {
  deleted_keys_ = std::move(loaded.deleted_keys_);
  rules_generator_ = std::exchange(loaded.rules_generator_, nullptr);
  setup_stage_ = loaded.setup_stage_;
  TakeFileState(loaded);
}

void Campaign::TakeFileState(const Campaign& other) {
  file_resource_module_ = other.file_resource_module_;
  file_error_code_ = other.file_error_code_;
  data_tables_failure_ = other.data_tables_failure_;
}

PlatformServices* Campaign::SetPlatform(PlatformServices* platform) {
  return std::exchange(platform_, platform != nullptr ? platform : &DefaultPlatformServices());
}

void Campaign::ShareServices(const Campaign& other) {
  platform_ = other.platform_;
  for (const PartEntry& entry : other.parts_) {
    if (!entry.owned) InstallPart(entry.key, entry.part);
  }
}

void campaign_detail::StopWithoutCampaign(const char* asker_function, const char* asker_file, int asker_line) {
  char detail[512];
  std::snprintf(detail, sizeof(detail), ": %s (%s:%d) asked for it", asker_function, asker_file, asker_line);
  StopOnMisuse("no CampaignScope is open on this thread, so there is no current campaign", detail);
}

CampaignScope::CampaignScope(Campaign& campaign) : campaign_(&campaign), previous_(t_current_campaign) {
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id none;
  if (!campaign.owner_.compare_exchange_strong(none, self, std::memory_order_acq_rel) && none != self) {
    StopOnMisuse("a CampaignScope was opened on a campaign that a scope of another thread holds", "");
  }
  ++campaign.scope_depth_;
  t_current_campaign = &campaign;
}

CampaignScope::~CampaignScope() {
  if (campaign_->owner_.load(std::memory_order_acquire) != std::this_thread::get_id() ||
      t_current_campaign != campaign_) {
    StopOnMisuse("a CampaignScope was closed on another thread than the one that opened it, or out of turn", "");
  }
  if (--campaign_->scope_depth_ == 0) campaign_->owner_.store(std::thread::id(), std::memory_order_release);
  t_current_campaign = previous_;
}

}  // namespace qor
