// The installation's data tables: the rules tables and seed lists of the invented campaign, in the binary
// form the program loads, under the data folder the executable's texts name.
#pragma once

#include <string>

#include "install/campaign_data.h"

namespace qor::install {

class Installation;

// Adds every data file of the campaign's data. False (and which) when one did not build.
bool AddDataTables(Installation& installation, const CampaignData& data, std::string* failure);

// The library written under `library` (the common texts, slot 1, where the records' names are looked up)
// written again with the data's names added (CampaignNameTexts); nothing when no library has that name.
void AddNameTexts(Installation& installation, const std::string& library, const CampaignData& data);

}  // namespace qor::install
