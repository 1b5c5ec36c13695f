// The seed inputs of the fuzz targets, from the synthetic campaign, release, galaxy and facility fixtures.
#include "support/fuzz_seeds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>

#include "ai/advisor_world_model.h"
#include "ai/ai_kinds.h"
#include "ai/ai_player.h"
#include "ai/alternative_ai_players.h"
#include "ai/tasks/advisor_tasks.h"
#include "ai/tasks/ai_mission_history_store.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "core/objects/campaign_objects.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_factory.h"
#include "core/objects/object_registry.h"
#include "core/objects/object_tree.h"
#include "core/objects/object_type_db.h"
#include "core/posting/event_base.h"
#include "core/tables/data_table_file.h"
#include "core/tables/g_data_tables.h"
#include "core/tables/game_parameters.h"
#include "sim/command.h"
#include "sim/game_step_driver.h"
#include "sim/message_factory.h"
#include "sim/message_lobby.h"
#include "sim/message_lockstep.h"
#include "sim/order_base.h"
#include "sim/orders/fleet_orders.h"
#include "sim/orders/mission_order.h"
#include "sim/orders/move_order.h"
#include "sim/orders/object_orders.h"
#include "sim/orders/payload_message.h"
#include "sim/orders/root_orders.h"
#include "support/event_pump.h"
#include "support/factory_table_scope.h"
#include "support/fake_advisor.h"
#include "support/fuzz_ai_campaign.h"
#include "support/fuzz_battle_snapshot.h"
#include "support/fuzz_battle_state.h"
#include "support/fuzz_flow_save.h"
#include "support/fuzz_saved_game.h"
#include "support/rank_classes.h"
#include "support/saved_player.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_galaxy.h"
#include "support/test_campaign.h"
#include "support/test_game_obj.h"
#include "support/test_object_classes.h"
#include "support/world_builder.h"
#include "world/fleet.h"
#include "world/manu_mgr.h"
#include "world/side.h"
#include "world/system.h"

namespace qor::test {

namespace {

constexpr uint16_t kAdvisorBase[2] = {0x6000, 0x6800};

const install::SyntheticDataFile* FindCampaignFile(const std::vector<install::SyntheticDataFile>& files,
                                                   uint16_t name_string_id) {
  for (const install::SyntheticDataFile& file : files) {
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

// Whole games saved by the driver in a few states of its cycle, some with messages waiting, and the running
// game's tail after its object tree: as saved, and as an older game has it (flag 0, six legacy text tables
// and a marker before the legacy block).
int SavedGameSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  auto data = LoadSyntheticStaticData(FuzzCampaignData(), failure);
  if (data == nullptr) return 0;
  const struct {
    const char* name;
    int32_t steps;
    uint32_t state;
    bool busy;
  } games[] = {
      {"whole_set_up.bin", 0, GameStepDriver::kTickGate, false},
      {"whole_events.bin", 4, GameStepDriver::kEvents, true},
      {"whole_player_steps.bin", 6, GameStepDriver::kPlayerSteps, true},
  };
  for (const auto& game : games) {
    FuzzSavedGame saved = SaveFuzzGame(data, game.steps, game.state, game.busy, failure);
    if (saved.bytes.empty()) return 0;
    saved.bytes.insert(saved.bytes.begin(), kFuzzWholeSave);
    seeds.push_back({"saved_game", game.name, std::move(saved.bytes)});
  }
  const FuzzSavedGame* running = FuzzRunningGame(data);
  if (running == nullptr) {
    if (failure != nullptr) *failure = "the saved_game target's running game could not be made";
    return 0;
  }
  const auto tail = running->bytes.begin() + static_cast<std::ptrdiff_t>(running->tree_end);
  std::vector<uint8_t> current = {kFuzzTailOfSave};
  current.insert(current.end(), tail, running->bytes.end());
  seeds.push_back({"saved_game", "tail.bin", std::move(current)});

  std::vector<uint8_t> older = {kFuzzTailOfSave};
  const auto put = [&older](int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) older.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  };
  put(0);
  // One table of two texts of three bytes, then five empty ones; the marker is the stream's position.
  put(2), put(3), put(0), put(1);
  for (int32_t i = 0; i < 6; ++i) older.push_back('x');
  for (int32_t table = 1; table < 6; ++table) put(100), put(200), put(0), put(0);
  put(static_cast<int32_t>(running->tree_end + older.size() - 1));
  const size_t session_marker = older.size() + 50 * 4;
  older.insert(older.end(), tail + 4, running->bytes.end());
  // The markers after the legacy block hold their stream positions, which the tables moved on.
  for (const size_t at : {session_marker, older.size() - 4}) {
    const auto position = static_cast<uint32_t>(running->tree_end + at - 1);
    for (int i = 0; i < 4; ++i) older[at + i] = static_cast<uint8_t>(position >> (8 * i));
  }
  seeds.push_back({"saved_game", "tail_legacy_tables.bin", std::move(older)});
  return 1;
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
  auto data = LoadSyntheticStaticData(install::CampaignData(), failure);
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
  // The game's 58 classes and the test classes together overflow the table, which refuses what does not
  // fit: these seeds get a table of their own, the fleet and the test classes filed first.
  FactoryTableScope objects(GameObjFactories(), TableStart::kEmpty);
  GameObjFactories().Register<Fleet>();
  RegisterTestCodeFactories();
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

// One saved event of every code the event factory holds in 0x200-0x3FF, as the saved_event target reads it:
// the code (two bytes, little endian), then the event's saved form; a command carries an order's origin.
int SavedEventSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  RegisterTestClasses();
  std::vector<int32_t> codes = EventFactories().FiledKeys();
  std::sort(codes.begin(), codes.end());
  int made = 0;
  for (const int32_t code : codes) {
    if (code < 0x200 || code > 0x3FF) continue;
    std::unique_ptr<EventBase> event = CreateEvent(code);
    if (event == nullptr) continue;
    event->SetTarget(ObjectKey::Make(type_code::kFleet, 1280));
    if (auto* command = dynamic_cast<Command*>(event.get())) {
      OrderOrigin origin;
      origin.side = 1;
      origin.serial = 17;
      origin.targetKey = ObjectKey::Make(type_code::kSystemType90, 100);
      origin.orderTypeId = code;
      command->SetOrigin(origin);
    }
    io::MemoryWriter writer(1 << 16);
    if (event->Save(writer.Stream()) == 0) {
      if (failure != nullptr) *failure = "the event of code " + std::to_string(code) + " could not be saved";
      return 0;
    }
    std::vector<uint8_t> bytes = writer.TakeBytes();
    bytes.insert(bytes.begin(), {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)});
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
  const std::vector<install::SyntheticDataFile> files = install::SyntheticCampaignFiles(FuzzCampaignData());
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
    const install::SyntheticDataFile* file = FindCampaignFile(files, c.bytes_file);
    std::vector<uint8_t> bytes;
    if (file != nullptr) bytes = install::SyntheticRelease::BuildBinary(*file);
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
    const install::SyntheticDataFile* file = FindCampaignFile(files, id);
    if (seeded || file == nullptr) continue;
    std::vector<uint8_t> bytes = install::SyntheticRelease::BuildBinary(*file);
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

  std::vector<FuzzResourceSpec> names = {{2, kDataFolderStringId, Text(install::SyntheticRelease::kFolderPrefix)}};
  for (const install::SyntheticDataFile& file : install::SyntheticRelease::Files()) {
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
  RegisterTestClasses();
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
  ObjectMoveOrder move;
  move.SetSide(1);
  move.SetTarget(ObjectKey::Make(type_code::kSystemType90, 100));
  move.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 3), 0);
  add("object_move", move, 12);
  RenameOrder rename;
  rename.SetSide(2);
  rename.SetText("Red Wing");
  rename.Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 4), 0);
  add("rename", rename, 2000000001u);
  MissionOrder241 travel;
  travel.SetSide(1);
  travel.SetMissionTypeKey(MoveOrderBase::kTravelMission);
  travel.Objects().InsertValue(ObjectKey::Make(0x30, 576), 0);
  travel.CoLocated().InsertValue(ObjectKey::Make(0x30, 590), 0);
  add("travel_mission", travel, 13);

  // Every other class the message factory holds (each order among them), with its common fields filled.
  std::vector<int32_t> type_ids = MessageFactories().FiledKeys();
  std::sort(type_ids.begin(), type_ids.end());
  const std::set<int32_t> by_hand = {NetMsg1::kTypeId,  NetMsg2::kTypeId,          NetMsg4::kTypeId,
                                     NetMsg5::kTypeId,  MpLobbySettingsMsg::kTypeId, MpChatMsg::kTypeId,
                                     MpPlayerInfoMsg::kTypeId, NetMsg13::kTypeId,  MpSlotTableMsg::kTypeId,
                                     NetMsg15::kTypeId, NetMsg280::kTypeId};
  uint32_t id = 100;
  for (const int32_t type_id : type_ids) {
    if (by_hand.count(type_id) != 0 || type_id < 0 || type_id > 0xFFFF) continue;
    std::unique_ptr<MessageBase> message = CreateMessage(type_id);
    if (message == nullptr) continue;
    if (auto* sided = dynamic_cast<SidedMessage*>(message.get())) sided->SetSide(1);
    if (auto* order = dynamic_cast<OrderBase*>(message.get())) {
      order->SetSerial(9);
      order->SetTarget(ObjectKey::Make(type_code::kSystemType90, 100));
      order->Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 3), 0);
      order->Objects().InsertValue(ObjectKey::Make(type_code::kFleet, 4), 1);
    }
    char name[32];
    std::snprintf(name, sizeof name, "type_%03x", static_cast<unsigned>(type_id));
    add(name, *message, id++);
  }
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

install::CampaignData FuzzCampaignData() {
  install::CampaignData data;
  data.galaxy = install::GeneratedCampaignGalaxy(14);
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

// The AI players' saved forms: each kind fresh after set-up, and the classic one in its order phase with
// a current task and a notice group held.
void AiPlayerSeeds(std::vector<FuzzSeed>& seeds) {
  Campaign campaign;
  CampaignScope scope(campaign);
  RegisterTestClasses();
  const auto set_up = [](PlayerController& player) {
    for (int32_t call = 0; call < 1000 && player.SetUp() == 0; ++call) {
    }
  };
  for (int32_t kind : {PlayerController::kAiKind, PlayerController::kQuarnAiKind, PlayerController::kZorrinAiKind}) {
    std::unique_ptr<PlayerController> player = CreateAiPlayer(kind, kind == PlayerController::kQuarnAiKind ? 2 : 1);
    set_up(*player);
    if (auto* quarn = dynamic_cast<QuarnAiPlayer*>(player.get())) {
      quarn->SetPlan(ObjectKey(0x08000101u), ObjectKey(0x90000101u), ObjectKey(0x08000102u), 4);
      quarn->SetNextPlanDay(7);
    }
    if (auto* zorrin = dynamic_cast<ZorrinAiPlayer*>(player.get())) {
      ZorrinCampaignState& state = zorrin->State();
      state.flagship = ObjectKey(0x08000101u);
      state.target = ObjectKey(0x90000101u);
      for (ZorrinDayMap* map : {&state.abandoned_until, &state.presence_days, &state.threat_seen_days,
                                &state.conquest_days}) {
        *map = {{0x90000101u, 2}, {0x90000102u, 4}};
      }
    }
    seeds.push_back({"ai_player", std::string(AiKindName(kind)) + ".bin", SavedPlayer(*player)});
  }
  AiPlayer busy(1);
  set_up(busy);
  while (busy.GetPhase() != AiPlayer::kOrdersPhase) busy.Step();
  busy.Step();
  auto notice = CreateNotifPayload(0x140);
  if (auto* keyed = dynamic_cast<KeyedNotifPayload*>(notice.get())) keyed->SetSequenceNumber(5);
  busy.ReceiveNotification(std::move(notice));
  seeds.push_back({"ai_player", "classic_orders.bin", SavedPlayer(busy)});
}

// The advisor's saved forms: its task set with a request under way and a task switched on, and a
// peer's answers with equal serials at two systems.
void AdvisorSeeds(std::vector<FuzzSeed>& seeds) {
  Campaign campaign;
  CampaignScope scope(campaign);
  AdvisorWorldModel model;
  FakeAdvisor advisor;
  AdvisorTaskSet set;
  set.SetSide(1);
  set.SetUp(&model, &advisor);
  set.SwitchTask(AdvisorTask21::kKindNumber, true);
  set.Task23()->SetOrderKind(AdvisorTask23::kShips);
  set.Task23()->SetDestination(ObjectKey(0x08000101u));
  set.Task23()->SetStage(2);
  set.NextReadyTask();
  io::MemoryWriter tasks(1 << 12);
  if (set.Save(tasks.Stream()) == 1) seeds.push_back({"advisor_tasks", "request.bin", tasks.TakeBytes()});

  AiMissionHistoryStore store;
  store.OpenQuestion(7);
  store.OpenQuestion(3);
  for (auto [serial, choice, system] : {std::tuple{7, 1, 0x90000011u}, {7, 3, 0x91000012u}, {3, 4, 0x90000011u}}) {
    NetMsg4 answer;
    answer.SetTick(serial);
    answer.SetChoice(choice);
    answer.SetWeight(0.5f);
    answer.SetBattleKey(ObjectKey(system));
    store.RecordMessage(&answer);
  }
  io::MemoryWriter answers(1 << 12);
  if (store.Save(answers.Stream()) == 1) seeds.push_back({"ai_mission_history_store", "answers.bin", answers.TakeBytes()});
}

// Saved battles of the battle-state target's setup.
int BattleStateSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const size_t first = seeds.size();
  for (auto& [name, bytes] : BattleStateSeedInputs()) seeds.push_back({"battle_state", name, std::move(bytes)});
  if (seeds.size() == first) {
    if (failure != nullptr) *failure = "the battle-state target's battle could not be created";
    return 0;
  }
  return AllWritten(seeds, first, failure);
}

// Saved blocks of the game flow.
int FlowSaveSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const size_t first = seeds.size();
  for (auto& [name, bytes] : FlowSaveSeedInputs()) seeds.push_back({"flow_save", name, std::move(bytes)});
  if (seeds.size() == first) {
    if (failure != nullptr) *failure = "the flow-save target's game could not be saved";
    return 0;
  }
  return AllWritten(seeds, first, failure);
}

// Saved games of two classic AI sides.
int AiCampaignSaveSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const size_t first = seeds.size();
  for (auto& [name, bytes] : FuzzAiCampaignSeedInputs()) {
    seeds.push_back({"ai_campaign_save", name, std::move(bytes)});
  }
  if (seeds.size() == first) {
    if (failure != nullptr) *failure = "the AI campaign target's game could not be saved";
    return 0;
  }
  return AllWritten(seeds, first, failure);
}

// Snapshot texts of the battle fixtures' setups.
int BattleSnapshotSeeds(std::vector<FuzzSeed>& seeds, std::string* failure) {
  const size_t first = seeds.size();
  for (auto& [name, text] : BattleSnapshotSeedInputs())
    seeds.push_back({"battle_snapshot", name, std::vector<uint8_t>(text.begin(), text.end())});
  return AllWritten(seeds, first, failure);
}

std::vector<FuzzSeed> BuildFuzzSeeds(std::string* failure) {
  std::vector<FuzzSeed> seeds;
  if (!CampaignSeeds(seeds, failure) || !DataFileSeeds(seeds, failure) || !GameRootSeeds(seeds, failure) ||
      !MoreGameRootSeeds(seeds, failure) || !SystemSeeds(seeds, failure) || !SideSeeds(seeds, failure) ||
      !ObjectTreeSeeds(seeds, failure) || !SavedEventSeeds(seeds, failure) || !SavedGameSeeds(seeds, failure) ||
      !BattleStateSeeds(seeds, failure) || !BattleSnapshotSeeds(seeds, failure) || !FlowSaveSeeds(seeds, failure) ||
      !AiModelFuzzSeeds(seeds, failure) || !AiCampaignSaveSeeds(seeds, failure)) {
    return {};
  }
  ResourceTextSeeds(seeds);
  MessageSeeds(seeds);
  AiPlayerSeeds(seeds);
  AdvisorSeeds(seeds);
  ModuleFuzzSeeds(seeds);
  return seeds;
}

int WriteFuzzSeeds(const std::filesystem::path& dir, std::string* failure) {
  const std::vector<FuzzSeed> seeds = BuildFuzzSeeds(failure);
  if (seeds.empty()) return 0;
  return WriteFuzzSeedFiles(dir, seeds, failure);
}

int WriteFuzzSeedFiles(const std::filesystem::path& dir, const std::vector<FuzzSeed>& seeds, std::string* failure) {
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
