// The synthetic cast: its seed lists written as text and parsed by the record classes, and the world it lives in.
#include "support/synthetic_characters.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "support/rank_classes.h"
#include "world/character.h"
#include "world/notif_payload_types.h"
#include "world/role_container.h"
#include "world/special_forces.h"
#include "world/story_character.h"

namespace qor::test {

namespace {

// Points at the one live SyntheticCharacters so that the plain host functions below, which carry
// no object of their own, can reach its record of notifications. The constructor sets it, files
// the factories and payload classes, feeds the text seed lists to the world builder and loads the
// rules. Roles then come from those records by key, and what their views post arrives at
// TakeNotification. A second fixture would take the pointer over, and destroying either one clears
// it for both.
SyntheticCharacters* g_cast = nullptr;

void RegisterCastFactories() { RegisterTestClasses(); }

// Side 1, side 2, cost, upkeep, level, points; then the eight (base, spread) pairs.
constexpr const char* kRatings = "40,0,30,0,20,0,15,0,10,0,50,0,60,0,70,0";

// Potential, awareness, first experience and spread, the three traits (46, 47, 48), exemption, discovery.
std::string CharacterLine(const char* label, uint32_t id, uint32_t type_code, int side_1, int side_2,
                      const char* values) {
  char line[256];
  // The type goes out in decimal and the name id is 2800 plus the last two digits of the record
  // id: Commander (576, 0x30) gives "Commander,576,48,2876,1,0,0,1,0,0,40,0,...". Two ids with the
  // same last two digits would share a name id. A line longer than the buffer would be cut and
  // lose its newline, running into the next record.
  std::snprintf(line, sizeof(line), "%s,%u,%u,%u,%d,%d,0,1,0,0,%s,%s\n", label, id, type_code, 2800 + id % 100,
                side_1, side_2, kRatings, values);
  return line;
}

// Nine values, in the order given above CharacterLine: potential 100, aware, first experience 20
// with spread 0, traits 46 and 47 set and 48 clear, no exemption, discovery set. The Exempt record
// differs from this only in the eighth value.
constexpr const char* kAware = "100,1,20,0,1,1,0,0,1";

std::string MajorList() {
  return std::string("Major characters,0x30,0x38\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Fields\n****\n") +
         CharacterLine("Commander", 576, 0x30, 1, 0, kAware) + CharacterLine("Imsa", 577, 0x31, 1, 0, kAware) +
         CharacterLine("Tarvo", 578, 0x32, 1, 0, kAware) + CharacterLine("Doskel", 579, 0x33, 1, 0, kAware) +
         CharacterLine("Exempt", 590, 0x30, 1, 0, "100,1,20,0,1,1,0,1,1") +
         CharacterLine("Neutral", 591, 0x30, 1, 1, kAware) + CharacterLine("Unaware", 592, 0x30, 1, 0, "0,0,0,0,0,0,0,0,0") +
         CharacterLine("Regent", 640, 0x34, 0, 1, kAware) + CharacterLine("Warlord", 641, 0x35, 0, 1, kAware);
}

// Officer belongs to side 1 and Recruit to side 2, so each side has one minor character. The type
// range starts at 0x38, where the major list ends.
std::string MinorList() {
  return std::string("Minor characters,0x38,0x3C\nFamily,0,0\nNames,1\nLabel,Id,Type,Name,Fields\n****\n") +
         CharacterLine("Officer", 800, 0x38, 1, 0, kAware) + CharacterLine("Recruit", 801, 0x38, 0, 1, kAware);
}

// Both side words are 1, so either side may own the record. The ratings are the characters' own,
// but the nine character values give way to a single last column, the mission mask 0x0F.
std::string SpecialForcesList() {
  return std::string("Special forces,0x3C,0x40\nFamily,41,42\nNames,1\nLabel,Id,Type,Name,Fields\n****\n") +
         "Commandos,1,0x3C,3001,1,1,6,1,1,10," + kRatings + ",0x0F\n";
}

constexpr const char* kContainerList =
    "Role containers,0x98,0xA0\nFamily,0,0\nNames,1\nLabel,Id,Type,Name\n****\n"
    "Alliance holding,1088,0x98,3501\n"
    "Empire holding,1152,0x98,3502\n";

// A buffer without room returns 0 and is left untouched. Otherwise the text is cut to fit, always
// ends in a zero byte, and the answer is 1 even when it was cut.
int LoadText(TextRef ref, int size, char* buffer) {
  const std::string text = SyntheticCharacters::TextOf(ref);
  if (size <= 0) return 0;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", text.c_str());
  return 1;
}

// Takes ownership of the payload, which is destroyed on return, so everything a test may want is
// copied into the PostedNotif. The three casts are independent tests, not alternatives, because
// one payload can match several. Fields whose class does not match keep 0 or the null key.
int32_t TakeNotification(std::unique_ptr<NotifPayload> payload) {
  if (g_cast == nullptr || payload == nullptr) return 0;
  PostedNotif posted{payload->GetCode(), 0, ObjectKey::Null(), 0, 0, ObjectKey::Null(), ObjectKey::Null()};
  if (const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get())) {
    posted.view_index = keyed->GetViewIndex();
    posted.object = keyed->GetObjectKey();
  }
  if (const auto* pair = dynamic_cast<const IntPairPayload*>(payload.get())) {
    posted.old_value = pair->GetOldValue();
    posted.new_value = pair->GetNewValue();
  }
  if (const auto* keys = dynamic_cast<const KeyPairPayload*>(payload.get())) {
    posted.old_key = keys->GetOldKey();
    posted.new_key = keys->GetNewKey();
  }
  g_cast->Notifications().push_back(posted);
  return 1;
}

}  // namespace

RulesTablesBuilder CharacterRules() {
  RulesTablesBuilder tables;
  tables.SetGeneral(1, cast_param::kTravelFactor)
      .SetGeneral(2560, cast_param::kFastHealVyre)
      .SetGeneral(2561, cast_param::kFastHealDelay)
      .SetGeneral(2562, cast_param::kSlowHealDelay)
      .SetGeneral(2563, cast_param::kFastHealAmount)
      .SetGeneral(2564, cast_param::kSlowHealAmount)
      .SetGeneral(2565, 100)
      .SetGeneral(2566, kDefeatInjuryBase)
      .SetGeneral(2567, 0)
      .SetGeneral(2568, 100)
      .SetGeneral(2569, kShipLossInjuryBase)
      .SetGeneral(2570, 0)
      .SetGeneral(2574, 100)
      .SetGeneral(2575, kAssassinationInjuryBase)
      .SetGeneral(2576, 0)
      .SetGeneral(2577, cast_param::kMinorDeathChance)
      .SetGeneral(2579, cast_param::kRevealVyre)
      .SetGeneral(2580, cast_param::kDiscoveryVyre)
      .SetGeneral(2581, cast_param::kVyreUser)
      .SetGeneral(2582, cast_param::kDiscoveryDelay)
      .SetGeneral(2583, cast_param::kDiscoverySpread)
      .SetGeneral(2584, cast_param::kEscapeDelay)
      .SetGeneral(2585, cast_param::kEscapeSpread);
  return tables;
}

SyntheticCharacters::SyntheticCharacters() {
  // Set before anything is built, so that a notification posted during set-up already has a place
  // to go.
  g_cast = this;
  RegisterCastFactories();
  // The notification payloads are filed by the simulation's rank.
  RegisterNotifPayloads();
  for (const std::string& text : {MajorList(), MinorList(), SpecialForcesList(), std::string(kContainerList)}) {
    builder_.AddSeedList(text);
  }
  // The generator has to be in place before LoadRules, which seeds it.
  builder_.InstallGenerator();
  host_.load_text = &LoadText;
  host_.post_notification = &TakeNotification;
  LoadRules(CharacterRules());
}

SyntheticCharacters::~SyntheticCharacters() {
  // Members are destroyed after this body, the notification list before the world. With the
  // pointer cleared, a payload posted during that teardown is dropped instead of reaching a dead
  // list.
  g_cast = nullptr;
}

int32_t SyntheticCharacters::LoadRules(const RulesTablesBuilder& tables, int32_t seed) {
  // Reseeding with each load makes the rolls that follow depend on the seed and not on how many
  // were made before.
  builder_.Seed(seed);
  return builder_.LoadRules(tables);
}

GameObj* SyntheticCharacters::AddPlace(int32_t side) {
  GameObj* place = builder_.NewPlace(side);
  if (place != nullptr) ShowToBothSides(place);
  return place;
}

GameObj* SyntheticCharacters::AddRole(TypeKey record, int32_t side, GameObj* parent) {
  GameObj* role = builder_.Place(record, parent, side);
  if (role != nullptr) Reveal(role);
  return role;
}

GameObj* SyntheticCharacters::AddContainer(TypeKey record, int32_t side) {
  GameObj* container = builder_.Place(record, world().GameRoot(), side);
  if (container != nullptr) Reveal(container);
  return container;
}

// The master must not be null; AddRole and AddContainer test for that before they call.
void SyntheticCharacters::Reveal(GameObj* master) {
  ShowToBothSides(master);
  for (int32_t side = 1; side <= 2; ++side) master->RefreshSideView(side, 0, NotifyContext());
}

std::vector<int32_t> SyntheticCharacters::NotifCodes(int32_t view_index) const {
  std::vector<int32_t> codes;
  for (const PostedNotif& posted : notifications_) {
    // A payload that is not keyed was recorded with view index 0, so its code is listed under view
    // 0 too.
    if (posted.view_index == view_index) codes.push_back(posted.code);
  }
  return codes;
}

std::vector<uint8_t> SavedForm(const GameObj& object) {
  io::MemoryWriter writer(1 << 16);
  if (object.Write(writer) != 1) return {};
  const std::span<const uint8_t> bytes = writer.GetBytes();
  // Copied out because the span points into the writer, which ends with this function.
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

uint32_t ChecksumOf(const GameObj& object) {
  Crc32 crc;
  object.AddToCrc(crc);
  return crc.Value();
}

std::string SyntheticCharacters::TextOf(uint32_t text_ref) {
  // The high 16 bits are the module and the low 16 the string id: 0x00020005 gives "2:5".
  return std::to_string(text_ref >> 16) + ":" + std::to_string(text_ref & 0xFFFFu);
}

}  // namespace qor::test
