// The object model's part of a campaign.
#include "core/objects/campaign_objects.h"

#include <utility>

#include "core/objects/object_registry.h"
#include "core/objects/object_type_db.h"
#include "core/tables/campaign_tables.h"
#include "core/tables/g_data_tables.h"

namespace qor {

CampaignObjects::~CampaignObjects() {
  // The registry's entries go before the rest, as when a game is torn down.
  registry.reset();
  TouchUnitRoster();
}

void CampaignObjects::SetRegistry(std::unique_ptr<ObjectRegistry> replacement) {
  // Resetting first means the old registry is destroyed while the member reads null; a bare move
  // assignment would install the replacement before deleting the old one.
  registry.reset();
  registry = std::move(replacement);
  TouchUnitRoster();
}

CampaignObjects& AttachCampaignObjects(Campaign& campaign) {
  if (CampaignObjects* part = campaign.Find<CampaignObjects>()) return *part;
  // Called only for its effect: the tables part gets attached before this one.
  TablesOf(campaign);
  return campaign.Attach(std::make_unique<CampaignObjects>());
}

void ShareStaticData(Campaign& campaign, std::shared_ptr<const StaticData> shared) {
  // Passing null only ends the sharing: the restore below then returns early, so the type database
  // and tables already held stay in place.
  ObjectsOf(campaign).shared = std::move(shared);
  RestoreSharedStaticData(campaign);
}

const std::shared_ptr<const StaticData>& SharedStaticData(Campaign& campaign) { return ObjectsOf(campaign).shared; }

void RestoreSharedStaticData(Campaign& campaign) {
  CampaignObjects& objects = ObjectsOf(campaign);
  if (objects.shared == nullptr) return;
  objects.type_db = objects.shared->type_db;
  TablesOf(campaign).data_tables = objects.shared->data_tables;
}

const std::shared_ptr<ObjectTypeDb>& HeldTypeDb(Campaign& campaign) { return ObjectsOf(campaign).type_db; }

const std::shared_ptr<GDataTables>& HeldDataTables(Campaign& campaign) { return TablesOf(campaign).data_tables; }

void AdoptLoadedGame(Campaign& running, Campaign& loaded) {
  CampaignObjects& into = ObjectsOf(running);
  CampaignObjects& from = ObjectsOf(loaded);
  // The move deletes the running campaign's previous registry and leaves the loaded one's null.
  into.registry = std::move(from.registry);
  TouchUnitRoster();
  running.AdoptGame(loaded);
  // Exchanging rather than copying leaves one campaign holding the root and its numbering flag.
  into.running_root = std::exchange(from.running_root, nullptr);
  into.root_numbering = std::exchange(from.root_numbering, false);
  // Copying the pointer leaves both campaigns holding the same database. The running campaign's
  // shared bundle is not replaced, so a later RestoreSharedStaticData puts that bundle's data back
  // over this.
  into.type_db = from.type_db;
  CampaignTables& tables = TablesOf(running);
  const CampaignTables& loaded_tables = TablesOf(loaded);
  tables.data_tables = loaded_tables.data_tables;
  tables.parameters = loaded_tables.parameters;
}

}  // namespace qor
