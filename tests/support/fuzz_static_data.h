// Static data built once per fuzz process and a fresh campaign over it for every input: a target that
// rebuilt the type database, the rules tables and the rule parameters for each input spent most of its
// time there.
#pragma once

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/base/campaign.h"
#include "core/objects/campaign_objects.h"
#include "core/tables/campaign_tables.h"
#include "core/tables/game_parameters.h"

namespace qor::test {

// What a fixture builds once: the type database and rules tables, and the rule parameters loaded from them.
struct FuzzStaticData {
  std::shared_ptr<const StaticData> data;
  std::shared_ptr<const RuleParameters> parameters;
};

// The static data a fixture builds (it also registers its classes), taken out of a campaign of its own
// before the fixture goes. Null members for what the fixture built none of.
template <class Fixture>
FuzzStaticData CaptureFixtureStaticData() {
  Campaign loader;
  CampaignScope scope(loader);
  auto data = std::make_shared<StaticData>();
  FuzzStaticData captured;
  {
    Fixture fixture;
    data->type_db = HeldTypeDb(loader);
    data->data_tables = HeldDataTables(loader);
    captured.parameters = TablesOf(loader).parameters;
  }
  captured.data = std::move(data);
  return captured;
}

// The parameters as captured, for one input's campaign: one copy for the process, put back as captured
// when the input before changed it. A fresh copy per input (96 KB) cost a third of a small target's time.
inline std::shared_ptr<RuleParameters> FuzzInputParameters(const std::shared_ptr<const RuleParameters>& captured) {
  // Plain words throughout: equal bytes are equal parameters.
  static_assert(std::has_unique_object_representations_v<RuleParameters>);
  static std::shared_ptr<const RuleParameters> source;
  static std::shared_ptr<RuleParameters> kept;
  if (source != captured) {
    source = captured;
    kept = std::make_shared<RuleParameters>(*captured);
  } else if (std::memcmp(kept.get(), captured.get(), sizeof(RuleParameters)) != 0) {
    *kept = *captured;
  }
  return kept;
}

// One input's campaign: its own registry over the shared static data and the parameters as captured,
// current while it lives.
class FuzzInputCampaign {
 public:
  explicit FuzzInputCampaign(const FuzzStaticData& data) : scope_(campaign_) {
    ShareStaticData(campaign_, data.data);
    if (data.parameters != nullptr) TablesOf(campaign_).parameters = FuzzInputParameters(data.parameters);
  }
  FuzzInputCampaign(const FuzzInputCampaign&) = delete;
  FuzzInputCampaign& operator=(const FuzzInputCampaign&) = delete;

  Campaign& campaign() { return campaign_; }

 private:
  Campaign campaign_;
  CampaignScope scope_;
};

}  // namespace qor::test
