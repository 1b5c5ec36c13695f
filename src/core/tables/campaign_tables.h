// The rules tables' part of a campaign.
#pragma once

#include <memory>

#include "core/base/campaign.h"

namespace qor {

class GDataTables;
struct RuleParameters;

// The rules table set (shared with the campaigns over the same static data) and the rule parameter slots
// with the difficulty column, which the parameter module makes on first use (all 0).
class CampaignTables final : public CampaignPart {
 public:
  ~CampaignTables() override;

  std::shared_ptr<GDataTables> data_tables;
  std::shared_ptr<RuleParameters> parameters;
};

// The campaign's rules tables part, attached on first use.
CampaignTables& TablesOf(Campaign& campaign);

}  // namespace qor
