// The seed inputs of the fuzz targets, from the synthetic campaign, release, galaxy and facility fixtures.
#include "support/fuzz_seeds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/base/campaign.h"
#include "core/objects/object_type_db.h"
#include "core/base/save_stream.h"
#include "core/tables/data_table_file.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "sim/message_factory.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/payload_message.h"
#include "sim/orders/root_orders.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/posting/event_base.h"
#include "support/event_pump.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_galaxy.h"
#include "support/test_campaign.h"
#include "campaign/game_classes.h"
#include "support/test_game_obj.h"
#include "support/test_object_classes.h"
#include "support/world_builder.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"
#include "core/objects/campaign_objects.h"

namespace qor::test {

namespace {

constexpr uint16_t kAdvisorBase[2] = {0x6000, 0x6800};

const SyntheticDataFile* FindCampaignFile(const std::vector<SyntheticDataFile>& files, uint16_t name_string_id) {
  for (const SyntheticDataFile& file : files) {
    if (file.name_string_id == name_string_id) return &file;
  }
  return nullptr;
}

uint16_t TableNameId(int32_t table_id) {
  for (const DataTableSource& source : GetDataTableSources()) {
    if (source.table_id == table_id) return source.file_string_id;
  }
  return 0;
}

uint8_t SlotOf(uint16_t name_string_id) {
  const auto& slots = DataFileFuzzSlots();
  return static_cast<uint8_t>(std::find(slots.begin(), slots.end(), name_string_id) - slots.begin());
}

std::vector<uint8_t> SavedCampaign(const GameRoot& root) {
  io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
  if (SaveCampaignTree(root, writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

// An object's saved form; empty when it could not be written.
std::vector<uint8_t> ObjectSavedForm(const GameObj& object) {
  io::MemoryWriter writer(1 << 20);
  if (object.Write(writer.Stream()) != 1) return {};
  return writer.TakeBytes();
}

// Every seed from `first` on holds bytes; else the failure names the first empty one.
int AllWritten(const std::vector<FuzzSeed>& seeds, size_t first, std::string* failure) {
  for (size_t i = first; i < seeds.size(); ++i) {
    if (seeds[i].bytes.empty()) {
      if (failure != nullptr) *failure = "the seed " + seeds[i].target + "/" + seeds[i].name + " could not be written";
      return 0;
    }
  }
  return 1;
}

// A new game over the fuzz campaign's data, saved after set-up and after ten days of its events.
int CampaignSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  auto data = LoadSyntheticStaticData(FuzzCampaignData(), failure);
  if (data == nullptr) return 0;
  SyntheticCampaign campaign(data);
  EventPump pump(campaign.campaign());
  if (campaign.NewGame(GameSettings(1, 0, 7, 12345)) != 1) {
    if (failure != nullptr) *failure = "the fuzz campaign's set-up failed";
    return 0;
  }
  CampaignScope scope(campaign.campaign());
  seeds.push_back({"campaign", "set_up.bin", SavedCampaign(*campaign.root())});
  pump.RunUntilDay(EventPump::kFirstDay + 10);
  seeds.push_back({"campaign", "ten_days.bin", SavedCampaign(*campaign.root())});
  return !seeds.back().bytes.empty() && !seeds[seeds.size() - 2].bytes.empty();
}

// The small test campaign (the fixed objects, the headquarters, a system with its build queues and two
// fleets), saved as the game_root target reads it.
int GameRootSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  TestCampaign campaign;
  if (!campaign.ok()) {
    if (failure != nullptr) *failure = "the test campaign could not be built";
    return 0;
  }
  seeds.push_back({"game_root", "test_campaign.bin", SavedCampaign(*campaign.root())});
  return !seeds.back().bytes.empty();
}

// The test campaign with the key of an object deleted earlier in its deleted-key set; and a new game over the
// synthetic campaign data the game_root target loads, after set-up.
int MoreGameRootSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  {
    TestCampaign campaign;
    if (!campaign.ok()) {
      if (failure != nullptr) *failure = "the test campaign could not be built";
      return 0;
    }
    ObjectKeySet* deleted = GetDeletedObjectKeys();
    if (deleted == nullptr) {
      if (failure != nullptr) *failure = "the test campaign keeps no deleted keys";
      return 0;
    }
    deleted->InsertKey(ObjectKey::Make(type_code::kFleet, 0x7777));
    deleted->InsertKey(ObjectKey::Make(type_code::kSystemType90, 0x7778));
    seeds.push_back({"game_root", "deleted_keys.bin", SavedCampaign(*campaign.root())});
  }
  auto data = LoadSyntheticStaticData(CampaignData(), failure);
  if (data == nullptr) return 0;
  SyntheticCampaign campaign(data);
  if (campaign.NewGame(GameSettings(1, 0, 5, 4242)) != 1) {
    if (failure != nullptr) *failure = "the synthetic campaign's set-up failed";
    return 0;
  }
  CampaignScope scope(campaign.campaign());
  seeds.push_back({"game_root", "campaign.bin", SavedCampaign(*campaign.root())});
  return AllWritten(seeds, seeds.size() - 2, failure);
}

// A system's master with its data record and a view of it, with fields away from their defaults.
int SystemSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const NotifyContext ctx;
  SyntheticGalaxy galaxy;
  System* system = galaxy.AddSystem(0x90000064u, 1);
  if (system == nullptr) {
    if (failure != nullptr) *failure = "no system for the system seeds";
    return 0;
  }
  system->SetPopulated(1, ctx);
  system->SetLoyalty(64, ctx);
  system->SetSystemEnergy(7, ctx);
  system->SetSystemEnergyAllocated(3, ctx);
  system->SetSystemRawMaterial(4, ctx);
  system->SetSmugglingPercent(-40, ctx);
  system->SetTroopRegSurplus(-2, ctx);
  system->SetControlData(ControlData::FromInt(0x25), ctx);
  system->SetBattleLosses(2, 17);
  system->SetBlockadingSide(1);
  const size_t first = seeds.size();
  seeds.push_back({"system", "master.bin", ObjectSavedForm(*system)});
  seeds.push_back({"system", "view.bin", ObjectSavedForm(*system->GetView(kAllianceView))});
  return AllWritten(seeds, first, failure);
}

// A side's master and view, and a shipyard build-queue manager's master and view: the side target reads
// every input as both.
int SideSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  FacilitiesFixture fixture;
  Side* side = fixture.NewSide(1);
  auto* system = dynamic_cast<System*>(fixture.NewSystem(1));
  ManuMgr* shipyard = system != nullptr ? system->FindManuMgr(0) : nullptr;  // 0: the shipyard queue
  if (side == nullptr || shipyard == nullptr || shipyard->GetTypeCode() != type_code::kShipyardManuMgr) {
    if (failure != nullptr) *failure = "no side or shipyard queue for the side seeds";
    return 0;
  }
  const size_t first = seeds.size();
  seeds.push_back({"side", "side_master.bin", ObjectSavedForm(*side)});
  seeds.push_back({"side", "side_view.bin", ObjectSavedForm(*side->GetView(kEmpireView))});
  seeds.push_back({"side", "shipyard_queue_master.bin", ObjectSavedForm(*shipyard)});
  seeds.push_back({"side", "shipyard_queue_view.bin", ObjectSavedForm(*shipyard->GetView(kAllianceView))});
  return AllWritten(seeds, first, failure);
}

// Child trees as the object_tree target reads them (its first byte the root's view index): the masters
// under a world's GameRoot, and its Alliance views, of test classes and of the game's fleet.
int ObjectTreeSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  RegisterTestObjectFactories();
  TestWorld world;
  GameObj* holder = world.NewPlacedTestObject(kTestHolderCode, world.GameRoot());
  GameObj* unit = holder != nullptr ? world.NewPlacedTestObject(kTestUnitCode, holder) : nullptr;
  GameObj* fleet = holder != nullptr ? world.NewPlacedObject(type_code::kFleet, holder, 1) : nullptr;
  GameObj* field = world.InitializeNew(CreateGameObj(static_cast<int32_t>(kFieldTestCodes[0])), 2);
  if (unit == nullptr || fleet == nullptr || field == nullptr) {
    if (failure != nullptr) *failure = "no objects for the object tree seeds";
    return 0;
  }
  static_cast<FieldTestObj*>(field)->SetField(41);
  const NotifyContext ctx;
  field->SetParent(world.GameRoot(), ctx);
  for (GameObj* object : {holder, unit, fleet, field}) WorldBuilder::ShowToBothSides(object);
  for (int32_t view : {kMasterView, kAllianceView}) {
    io::MemoryWriter writer(io::MemoryWriter::kMaxLimit);
    if (WriteTree(*world.GameRoot(view), writer.Stream()) != 1) {
      if (failure != nullptr) *failure = "an object tree seed could not be written";
      return 0;
    }
    std::vector<uint8_t> bytes = writer.TakeBytes();
    bytes.insert(bytes.begin(), static_cast<uint8_t>(view));
    seeds.push_back({"object_tree", view == kMasterView ? "master" : "views", std::move(bytes)});
  }
  return 1;
}

// One saved event of every code the event factory knows in 0x300-0x3FF, as the saved_event target reads it:
// the code's low byte and a zero byte, then the event's saved form.
int SavedEventSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  RegisterGameClasses();
  int made = 0;
  for (int32_t code = 0x300; code <= 0x3FF; ++code) {
    std::unique_ptr<EventBase> event = CreateEvent(code);
    if (event == nullptr) continue;
    event->SetTarget(ObjectKey::Make(type_code::kFleet, 1280));
    io::MemoryWriter writer(1 << 16);
    if (event->Save(writer.Stream()) == 0) {
      if (failure != nullptr) *failure = "the event of code " + std::to_string(code) + " could not be saved";
      return 0;
    }
    std::vector<uint8_t> bytes = writer.TakeBytes();
    bytes.insert(bytes.begin(), {static_cast<uint8_t>(code & 0xFF), 0});
    char name[32];
    std::snprintf(name, sizeof name, "code_%03x.bin", static_cast<unsigned>(code));
    seeds.push_back({"saved_event", name, std::move(bytes)});
    ++made;
  }
  if (made == 0 && failure != nullptr) *failure = "the event factory knows no saved event";
  return made != 0;
}

// Data files as the release has them, and files of the wrong kind or entry class in a file's place.
int DataFileSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const std::vector<SyntheticDataFile> files = SyntheticCampaignFiles(FuzzCampaignData());
  const struct {
    const char* name;
    uint16_t slot_file;   // the file replaced
    uint16_t bytes_file;  // the file whose bytes replace it
  } cases[] = {
      {"troop_seed_list", 1701, 1701},
      {"root_seed_list", 1717, 1717},
      {"seed_family_table", TableNameId(3), TableNameId(3)},
      {"int_table", TableNameId(5), TableNameId(5)},
      {"general_params", TableNameId(kGeneralParamTableId), TableNameId(kGeneralParamTableId)},
      {"side_params", TableNameId(kSideParamTableId), TableNameId(kSideParamTableId)},
      // the wrong shapes
      {"seed_list_as_table", TableNameId(5), 1701},
      {"table_as_seed_list", 1701, TableNameId(5)},
      {"int_table_as_params", TableNameId(kGeneralParamTableId), TableNameId(5)},
      {"family_table_as_int_table", TableNameId(5), TableNameId(3)},
      {"side_params_as_general", TableNameId(kGeneralParamTableId), TableNameId(kSideParamTableId)},
      {"major_characters_as_troops", 1701, 1708},
  };
  for (const auto& c : cases) {
    const SyntheticDataFile* file = FindCampaignFile(files, c.bytes_file);
    std::vector<uint8_t> bytes;
    if (file != nullptr) bytes = SyntheticRelease::BuildBinary(*file);
    if (bytes.empty() || SlotOf(c.slot_file) >= DataFileFuzzSlots().size()) {
      if (failure != nullptr) *failure = std::string("no data file seed ") + c.name;
      return 0;
    }
    bytes.insert(bytes.begin(), SlotOf(c.slot_file));
    seeds.push_back({"data_file", std::string(c.name) + ".bin", std::move(bytes)});
  }
  seeds.push_back({"data_file", "empty_file.bin", {SlotOf(TableNameId(3))}});
  // Every other file as released too, so each loader starts from a file of its own shape (a file seeded
  // only by other kinds' bytes is hardly reached by mutation).
  for (size_t slot = 0; slot < DataFileFuzzSlots().size(); ++slot) {
    const uint16_t id = DataFileFuzzSlots()[slot];
    const bool seeded = std::any_of(std::begin(cases), std::end(cases),
                                    [id](const auto& c) { return c.slot_file == id && c.bytes_file == id; });
    const SyntheticDataFile* file = FindCampaignFile(files, id);
    if (seeded || file == nullptr) continue;
    std::vector<uint8_t> bytes = SyntheticRelease::BuildBinary(*file);
    if (bytes.empty()) {
      if (failure != nullptr) *failure = "no data file seed for " + file->DosName();
      return 0;
    }
    bytes.insert(bytes.begin(), static_cast<uint8_t>(slot));
    std::string name = file->DiskName();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) {
      return ch == '.' ? '_' : static_cast<char>(std::tolower(ch));
    });
    seeds.push_back({"data_file", "released_" + name + ".bin", std::move(bytes)});
  }
  return 1;
}

std::vector<uint8_t> Text(const std::string& text, bool terminated = true) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  if (terminated) bytes.push_back(0);
  return bytes;
}

// Advisor tables (a count, then entries of a word whose low four bits count and a key word), the data
// files' names, and texts: unterminated, longer than a text may be, empty.
void ResourceTextSeeds(std::vector<FuzzSeed>& seeds) {
  std::vector<FuzzResourceSpec> advisor = {
      {0, 0, {3, 0}},
      {0, 3, {0x21, 0, 0x10, 0x27}},
      {0, 6, {0x02, 0, 0x11, 0x27}},
      {0, 9, {0x0F, 0, 0x10, 0x27}},  // a key again: the first entry keeps it
      {1, 0, {2, 0}},
      {1, 3, {0x05, 0, 0x20, 0x4E}},
      {1, 6, {0x01, 0, 0x21}},  // too short: skipped
  };
  seeds.push_back({"resource_text", "advisor_tables.bin", EncodeFuzzResources(advisor)});

  std::vector<FuzzResourceSpec> names = {{2, kDataFolderStringId, Text(SyntheticRelease::kFolderPrefix)}};
  for (const SyntheticDataFile& file : SyntheticRelease::Files()) {
    names.push_back({2, file.name_string_id, Text(file.DosName())});
    if (names.size() == 8) break;
  }
  seeds.push_back({"resource_text", "data_file_names.bin", EncodeFuzzResources(names)});

  std::vector<FuzzResourceSpec> texts = {
      {2, 2001, Text("Fleet")},
      {2, 2002, Text("Alliance regiment", false)},
      {2, 2003, Text(std::string(300, 'x'))},
      {2, 2004, Text("")},
      {2, 2005, {}},
  };
  seeds.push_back({"resource_text", "texts.bin", EncodeFuzzResources(texts)});
}

// One message as the link carries it: its type id (two bytes, little endian), then its saved form.
std::vector<uint8_t> LinkMessageBytes(const MessageBase& message) {
  io::MemoryWriter writer(1 << 16);
  message.Save(writer.Stream());
  std::vector<uint8_t> bytes = writer.TakeBytes();
  const auto type_id = static_cast<uint16_t>(message.TypeId());
  bytes.insert(bytes.begin(), {static_cast<uint8_t>(type_id), static_cast<uint8_t>(type_id >> 8)});
  return bytes;
}

// A message of every kind the link exchanges, with its fields filled, and a chat line naming objects.
void MessageSeeds(std::vector<FuzzSeed>& seeds) {
  RegisterGameClasses();
  const auto add = [&seeds](const char* name, MessageBase& message, uint32_t id) {
    message.SetMessageId(id);
    seeds.push_back({"message", std::string(name) + ".bin", LinkMessageBytes(message)});
  };
  NetMsg1 marker(40);
  marker.SetSide(1);
  add("tick_marker", marker, 1);
  NetMsg2 receipt;
  receipt.SetSide(2);
  receipt.SetValue(7);
  add("receipt", receipt, 2);
  NetMsg4 answer;
  answer.SetTick(12);
  answer.SetChoice(1);
  answer.SetWeight(0.5f);
  add("battle_answer", answer, 3);
  NetMsg5 step;
  step.SetSide(1);
  add("step", step, 4);
  MpLobbySettingsMsg settings;
  settings.Values() = {1, 2, 3, 4, 5};
  add("lobby_settings", settings, 5);
  MpChatMsg chat;
  chat.SetSide(2);
  chat.SetText("hello");
  chat.SetTarget(ObjectKey::Make(type_code::kSystemType90, 100));
  chat.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 3), 0);
  chat.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 4), 1);
  add("chat", chat, 6);
  MpPlayerInfoMsg info;
  info.SetRequestKind(MpPlayerInfoMsg::kSaveRequest);
  info.SetSlot(2);
  info.SetSaveName("game one");
  add("player_info", info, 7);
  NetMsg13 empty;
  add("empty", empty, 8);
  MpSlotTableMsg slots;
  slots.Values() = {1, 0, 2, 0, 1, 1};
  add("slot_table", slots, 9);
  NetMsg15 vote;
  vote.SetValues(1, 30, 0);
  add("vote", vote, 10);
  NetMsg280 speed;
  speed.SetSide(1);
  speed.SetDayLength(12);
  add("game_speed", speed, 11);
  Order234 assault;
  assault.SetSide(1);
  assault.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 3), 0);
  assault.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 4), 0);
  add("assault", assault, 12);
  Order223 strike;
  strike.SetSide(2);
  strike.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 5), 0);
  add("station_strike", strike, 13);
  RootOrder262 command;
  command.SetSide(1);
  command.Objects().InsertValue(ObjectKey::Make(type_code::kMajorChar30, 576), 0);
  add("fleet_command", command, 14);
  Order268 reveal;
  reveal.SetSide(2);
  reveal.SetTarget(ObjectKey::Make(type_code::kMajorChar30, 576));
  reveal.Objects().InsertValue(ObjectKey::Make(type_code::kMajorChar34, 640), 0);
  add("reveal", reveal, 15);
  PayloadMessage payload;
  payload.SetSide(1);
  payload.SetDelay(3);
  payload.SetValueA(7);
  payload.SetValueB(-7);
  add("payload", payload, 16);
}

}  // namespace

CampaignData FuzzCampaignData() {
  CampaignData data;
  data.galaxy = GeneratedCampaignGalaxy(14);
  return data;
}

const std::vector<uint16_t>& DataFileFuzzSlots() {
  static const std::vector<uint16_t> slots = [] {
    std::vector<uint16_t> ids = ObjectTypeDb::LoadOrder();
    for (const DataTableSource& source : GetDataTableSources()) ids.push_back(source.file_string_id);
    return ids;
  }();
  return slots;
}

std::vector<FuzzResource> DecodeFuzzResources(const uint8_t* data, size_t size) {
  std::vector<FuzzResource> resources;
  size_t at = 0;
  while (size - at >= 5) {
    const uint8_t kind = data[at];
    const uint16_t offset = static_cast<uint16_t>(data[at + 1] | (data[at + 2] << 8));
    const size_t length = static_cast<size_t>(data[at + 3] | (data[at + 4] << 8));
    at += 5;
    const size_t taken = std::min(length, size - at);
    FuzzResource resource;
    resource.id = static_cast<uint16_t>(kind < 2 ? kAdvisorBase[kind] + offset : offset);
    resource.bytes.assign(data + at, data + at + taken);
    at += taken;
    resources.push_back(std::move(resource));
  }
  return resources;
}

std::vector<uint8_t> EncodeFuzzResources(const std::vector<FuzzResourceSpec>& resources) {
  std::vector<uint8_t> bytes;
  for (const FuzzResourceSpec& resource : resources) {
    const size_t length = std::min<size_t>(resource.bytes.size(), 0xFFFF);
    bytes.push_back(resource.kind);
    bytes.push_back(static_cast<uint8_t>(resource.offset));
    bytes.push_back(static_cast<uint8_t>(resource.offset >> 8));
    bytes.push_back(static_cast<uint8_t>(length));
    bytes.push_back(static_cast<uint8_t>(length >> 8));
    bytes.insert(bytes.end(), resource.bytes.begin(), resource.bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return bytes;
}

std::vector<FuzzSeed> BuildFuzzSeeds(std::string* failure) {
  std::vector<FuzzSeed> seeds;
  if (!CampaignSeeds(seeds, failure) || !DataFileSeeds(seeds, failure) || !GameRootSeeds(seeds, failure) ||
      !MoreGameRootSeeds(seeds, failure) || !SystemSeeds(seeds, failure) || !SideSeeds(seeds, failure) ||
      !ObjectTreeSeeds(seeds, failure) || !SavedEventSeeds(seeds, failure)) {
    return {};
  }
  ResourceTextSeeds(seeds);
  MessageSeeds(seeds);
  return seeds;
}

int WriteFuzzSeeds(const std::filesystem::path& dir, std::string* failure) {
  const std::vector<FuzzSeed> seeds = BuildFuzzSeeds(failure);
  if (seeds.empty()) return 0;
  for (const FuzzSeed& seed : seeds) {
    std::error_code ec;
    std::filesystem::create_directories(dir / seed.target, ec);
    const std::filesystem::path path = dir / seed.target / seed.name;
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
      if (!out) {
        if (failure != nullptr) *failure = "cannot write " + temporary.string();
        return 0;
      }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
      if (failure != nullptr) *failure = "cannot rename " + temporary.string() + ": " + ec.message();
      return 0;
    }
  }
  return 1;
}

}  // namespace qor::test
