// The object model's part of a campaign, and the static data several campaigns can share.
#pragma once

#include <memory>

#include "core/base/campaign.h"

namespace qor {

class GameRoot;
class GDataTables;
class ObjectRegistry;
class ObjectTypeDb;

// The data a release loads once: the type database and the rules tables. Campaigns that share a bundle
// only read it; each keeps its own registry, parameters and generator. A bundle with a null member is
// incomplete and shares nothing of that member. LoadStaticData (campaign/new_game_setup.h) loads one.
struct StaticData {
  std::shared_ptr<ObjectTypeDb> type_db;
  std::shared_ptr<GDataTables> data_tables;
};

// The campaign's object registry, its running root and whether that root numbers the objects made (from
// new-game stage 2 and a load on, until the running game is torn down; otherwise the host does), its type
// database, and the bundle of static data it shares (null when its static data is its own). A running root
// that someone else made belongs to them and must go before the campaign does.
class CampaignObjects final : public CampaignPart {
 public:
  ~CampaignObjects() override;

  // Replaces the registry (null: none); the old one is deleted first.
  void SetRegistry(std::unique_ptr<ObjectRegistry> replacement);

  std::unique_ptr<ObjectRegistry> registry;
  GameRoot* running_root = nullptr;
  bool root_numbering = false;
  std::shared_ptr<const StaticData> shared;
  std::shared_ptr<ObjectTypeDb> type_db;
};

// The campaign's object model part, attached on first use (after the rules tables' part, which it
// outlives: objects point into the tables).
// Inline: every object lookup asks it.
CampaignObjects& AttachCampaignObjects(Campaign& campaign);
inline CampaignObjects& ObjectsOf(Campaign& campaign) {
  if (CampaignObjects* part = campaign.Find<CampaignObjects>()) return *part;
  return AttachCampaignObjects(campaign);
}

// Makes the bundle the campaign's static data, kept across the games it runs (null: its own). Its set-up
// stages and the end of its games keep that data instead of loading or freeing it.
void ShareStaticData(Campaign& campaign, std::shared_ptr<const StaticData> shared);
// The bundle the campaign shares (null when its static data is its own).
const std::shared_ptr<const StaticData>& SharedStaticData(Campaign& campaign);
// Puts the shared bundle's data back (a teardown or a test may have dropped it).
void RestoreSharedStaticData(Campaign& campaign);
// The campaign's type database and rules tables as held, for those that keep or compare them.
const std::shared_ptr<ObjectTypeDb>& HeldTypeDb(Campaign& campaign);
const std::shared_ptr<GDataTables>& HeldDataTables(Campaign& campaign);

// Takes over the game another campaign loaded: its registry, deleted keys, running root and numbering,
// static data, parameters, generator and set-up stage. `loaded` is left without a game. The caller points
// the root at `running`.
void AdoptLoadedGame(Campaign& running, Campaign& loaded);

}  // namespace qor
