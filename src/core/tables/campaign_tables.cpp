// The rules tables' part of a campaign.
#include "core/tables/campaign_tables.h"

#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"

namespace qor {

CampaignTables::~CampaignTables() = default;

CampaignTables& TablesOf(Campaign& campaign) {
  if (CampaignTables* part = campaign.Find<CampaignTables>()) return *part;
  return campaign.Attach(std::make_unique<CampaignTables>());
}

}  // namespace qor
