// Tests of the Side object: maintenance state, room checks, research lines, numbering, naming, trace texts,
// its timers, recruitment, scrap refunds, saved form and the advisor message table.
#include "world/side.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/objects/property.h"
#include "core/base/save_stream.h"
#include "core/base/text_ref.h"
#include "core/tables/dat_record.h"
#include "support/fake_win32.h"
#include "support/saved_form.h"
#include "support/synthetic_facilities.h"
#include "support/synthetic_forces.h"
#include "support/test_game_obj.h"
#include "support/type_record_builder.h"
#include "world/events/world_timers.h"

namespace qor {
namespace {

using test::ObjectCrc;
using test::SavedBytes;

// Both views of the side take every change and notify, as the sides' own views do in a game.
void ShowToBothSides(Side* side) {
  // Call this after the side is in a world and before the changes under test, since a view hidden
  // at that moment could miss a trace or notification the test counts on.
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    side->GetView(view)->SetVisibilityMode(kVisibilityAlways);
  }
}

// The side is built outside a world. Both pace setters refuse 0, so the defaults of 100 and 1 are
// still there afterwards.
TEST(SideTest, NewSideDefaults) {
  Side side;
  EXPECT_EQ(side.GetTypeCode(), 0xF3u);
  EXPECT_EQ(side.GetResearchCostScale(), 100);
  EXPECT_EQ(side.GetTickPace(), 1);
  EXPECT_NE(side.GetRefineryLine(), nullptr);
  EXPECT_NE(side.GetManufacturingLine(), nullptr);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{0, 0}));
  side.SetResearchCostScale(0);
  side.SetTickPace(0);
  EXPECT_EQ(side.GetResearchCostScale(), 100);
  EXPECT_EQ(side.GetTickPace(), 1);
  // The side number follows from the instance half of the id: 15 gives 1, 16 gives 2, and an
  // instance that belongs to neither side gives 0 instead of failing.
  const std::pair<int32_t, int32_t> numbers[] = {{15, 1}, {16, 2}, {3, 0}};
  for (auto [instance, number] : numbers) {
    side.SetId(instance);
    EXPECT_EQ(side.GetSideNumber(), number) << instance;
  }
}

// Usable maintenance is the smaller capacity of mines and refineries; a deficit arms the scrap timer.
TEST(SideTest, MaintenanceStateFollowsMinesAndRefineries) {
  Side side;
  NotifyContext ctx;
  // Pairs are {capacity, allocated}. The side takes the smaller capacity and the larger
  // allocation: {10, 4} and {8, 6} give min(10, 8) = 8 and max(4, 6) = 6.
  ASSERT_EQ(side.SetMineMaintState({10, 4}, ctx), 1);
  ASSERT_EQ(side.SetRefineryMaintState({8, 6}, ctx), 1);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{8, 6}));
  EXPECT_EQ(side.GetMaintDeficit(), 0);
  // A requirement of 9 against the usable 8 sets the deficit. The deficit is a flag, not the size
  // of the shortfall: the round-trip test below requires 12 with 9 usable and still reads 1.
  side.SetMaintRequired(9, ctx);
  EXPECT_EQ(side.GetMaintDeficit(), 1);
  EXPECT_EQ(side.GetScrapTimer().IsActive(), 1);
  // Capacity becomes min(10, 12) = 10, which covers the required 9, so the deficit ends and the
  // timer stops without a call of its own. The larger allocation is 11, one more than the
  // capacity.
  side.SetRefineryMaintState({12, 11}, ctx);
  EXPECT_EQ(side.GetMaintState(), (MaintPair{10, 10}));  // allocation clipped to the capacity
  EXPECT_EQ(side.GetMaintDeficit(), 0);
  EXPECT_EQ(side.GetScrapTimer().IsActive(), 0);
  // The refineries' requirement can raise the deficit by itself: 11 is above the usable 10, though
  // below the refineries' own capacity of 12, while the requirement set earlier is still 9.
  side.SetRefineryMaintRequired(11, ctx);
  EXPECT_EQ(side.GetMaintDeficit(), 1);
}

// The return value and the verdict are separate. 1 means the question could be answered, even when
// the answer is a refusal; the refusal itself is written to the result as domain 0xF3, reason 1. A
// type without a record returns 0 and records no refusal.
TEST(SideTest, CheckMaintenanceRoom) {
  test::ForcesFixture fixture;  // installs unit types costing 1 maintenance each
  Side side;
  NotifyContext ctx;
  side.SetMineMaintState({10, 7}, ctx);
  side.SetRefineryMaintState({10, 7}, ctx);
  struct Case {
    TypeKey type;
    int32_t count;
    int32_t answer;
    bool refused;
  };
  // Free room is 10 - 7 = 3 and a cruiser costs 1, so three fit exactly and the fourth is the
  // first to be refused.
  const Case cases[] = {
      {test::forces::kCruiser, 3, 1, false},
      {test::forces::kCruiser, 4, 1, true},
      {test::forces::kCruiser, 0, 1, false},                          // count 0 never refuses
      {test::forces::kCruiser, INT32_MAX, 1, true},                   // the need does not wrap
      {test::forces::kFleet, 100, 1, false},                          // not a unit type
      {TypeKey::Make(type_code::kCapitalShip, 77), 1, 0, false},  // no record
  };
  for (const Case& c : cases) {
    // A new result for each case, so a refusal from the case before cannot be mistaken for this
    // one's.
    CheckResult result;
    EXPECT_EQ(side.CheckMaintenanceRoom(c.type, c.count, result), c.answer) << c.count;
    EXPECT_EQ(result.domain == 0xF3 && result.reason == 1, c.refused) << c.count;
  }
}

// Index 0 is the shipyard, 1 the construction yard and 2 the training facility. No research types
// are installed here, so points are stored whole instead of buying levels, and the different
// amounts 10, 11 and 12 would expose two lines that were swapped.
TEST(SideTest, ResearchLinesByIndex) {
  Side side;
  NotifyContext ctx;
  for (int32_t line = 0; line < 3; ++line) EXPECT_EQ(side.SetRdPointsByLine(line, 10 + line, ctx), 1);
  EXPECT_EQ(side.GetShipyardRdPoints(), 10);
  EXPECT_EQ(side.GetConstructionYardRdPoints(), 11);
  EXPECT_EQ(side.GetTrainingFacilRdPoints(), 12);
  side.SetTrainingFacilRdOrder(4, ctx);
  side.SetConstructionYardRdDone(1, ctx);
  int32_t value = -1;
  EXPECT_EQ(side.GetRdOrderByLine(2, value), 1);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(side.GetRdDoneByLine(1, value), 1);
  EXPECT_EQ(value, 1);
  // Only indexes 0 to 2 exist. The getter also clears its output on failure: value still held 1
  // from the read above and must come back as 0.
  EXPECT_EQ(side.SetRdPointsByLine(3, 5, ctx), 0);
  EXPECT_EQ(side.GetRdPointsByLine(-1, value), 0);
  EXPECT_EQ(value, 0);
}

// Numbers start at 1 and each type keeps a counter of its own, so asking for b between two
// requests for a does not disturb a's sequence of 1, 2, 3.
TEST(SideTest, UnitNumbersCountPerType) {
  Side side;
  const TypeKey a = TypeKey::Make(0x14, 1);
  const TypeKey b = TypeKey::Make(0x14, 2);
  int32_t number = 0;
  EXPECT_EQ(side.NextUnitNumber(a, number), 1);
  EXPECT_EQ(number, 1);
  side.NextUnitNumber(a, number);
  EXPECT_EQ(number, 2);
  side.NextUnitNumber(b, number);
  EXPECT_EQ(number, 1);
  side.NextUnitNumber(a, number);
  EXPECT_EQ(number, 3);
}

// A side with many non-default values is saved once, then read back twice: first to check the
// values, then to check that saving again gives the same bytes and checksum. The second read needs
// its own side because asking for a unit number in the first one moves the saved counter on.
TEST(SideTest, SaveLoadAndChecksumRoundTrip) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  NotifyContext ctx;
  {
    test::TestWorld world;
    Side* side = world.InitializeNewOf(std::make_unique<Side>(), 2);
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetKey(), ObjectKey::Make(0xF3, 16));
    EXPECT_EQ(side->GetControlKind(), 2);
    side->SetMineMaintState({10, 4}, ctx);
    side->SetRefineryMaintState({9, 3}, ctx);
    // 12 is above the usable min(10, 9) = 9, so the side is saved while in deficit.
    side->SetMaintRequired(12, ctx);
    side->SetRawMaterial(3, ctx);
    side->SetRefineryQueueCount(1, ctx);
    side->SetVictoryConditions(0x205, ctx);
    side->SetRecruitmentDone(1, ctx);
    side->SetResearchCostScale(40);
    side->SetTickPace(3);
    side->GetRefineryLine()->Push(std::make_unique<FacilityRequest>(ObjectKey::Make(0x2d, 4), 7));
    int32_t number = 0;
    side->NextUnitNumber(TypeKey::Make(0x14, 1), number);
    bytes = SavedBytes(*side);
    crc = ObjectCrc(*side);
  }
  {
    test::TestWorld world;
    Side loaded;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Read(reader), 1);
    // The reader must end exactly at the last byte; leftovers would mean that reading and writing
    // disagree about the layout.
    EXPECT_EQ(reader.AtEnd(), 1);
    EXPECT_EQ(loaded.GetSideNumber(), 2);
    // Smaller capacity min(10, 9) = 9, larger allocation max(4, 3) = 4.
    EXPECT_EQ(loaded.GetMaintState(), (MaintPair{9, 4}));
    EXPECT_EQ(loaded.GetMaintDeficit(), 1);
    EXPECT_EQ(loaded.GetResearchCostScale(), 40);
    EXPECT_EQ(loaded.GetTickPace(), 3);
    EXPECT_EQ(loaded.GetRecruitmentDone(), 1);
    EXPECT_EQ(loaded.GetVictoryConditions(), 0x205);
    EXPECT_EQ(loaded.GetRefineryLine()->CountMatching(FacilityRequest(ObjectKey::Make(0x2d, 4), 7)), 1);
    int32_t number = 0;
    loaded.NextUnitNumber(TypeKey::Make(0x14, 1), number);
    EXPECT_EQ(number, 2);  // the counter was saved
  }
  {
    test::TestWorld world;
    Side loaded;
    io::MemoryReader reader(bytes);
    ASSERT_EQ(loaded.Read(reader), 1);
    EXPECT_EQ(SavedBytes(loaded), bytes);
    EXPECT_EQ(ObjectCrc(loaded), crc);
    // Changing one saved value from 3 to 4 must change the checksum, which shows that raw material
    // is part of it.
    loaded.SetRawMaterial(4, ctx);
    EXPECT_NE(ObjectCrc(loaded), crc);
  }
  // Every cut of the saved form fails cleanly.
  for (size_t keep = 0; keep < bytes.size(); keep += 5) {
    test::TestWorld world;
    Side cut;
    io::MemoryReader cut_reader(bytes.data(), keep);
    EXPECT_EQ(cut.Read(cut_reader), 0) << keep;
  }
}

// The name forms read the side's texts from module 2, the odd id for side 2; forms 32 and 33 put the article
// that fits the name before it.
TEST(SideNameTest, FormsPickTheSidesTextsAndArticles) {
  // Even ids belong to side 1 and the following odd ids to side 2, except for the two articles.
  // Forms 16 to 25 are two ids apart: form 25 reads 19840 + 2 * (25 - 16) = 19858. The map is
  // static so that the lambda below can use it without a capture.
  static const std::map<uint32_t, std::string> texts = {
      {19792, "Alliance"},  {19793, "Empire"},   {19808, "Rebels"},   {19809, "Imperials"},
      {19824, "rebel"},     {19825, "imperial"}, {19840, "First"},    {19841, "Primus"},
      {19858, "Tenth"},     {19859, "Decimus"},  {19873, "a "},       {19874, "an "},
  };
  test::TestHost host;
  host.load_text = [](TextRef ref, int size, char* buffer) -> int {
    // The upper 16 bits of the reference are the module and the lower 16 the text id. Returning 0
    // means that there is no such text.
    if ((ref >> 16) != 2) return 0;  // every text of the side is in module 2
    const auto found = texts.find(ref & 0xFFFFu);
    if (found == texts.end()) return 0;
    snprintf(buffer, static_cast<size_t>(size), "%s", found->second.c_str());
    return 1;
  };
  test::TestWorld world;
  Side* sides[] = {world.InitializeNewOf(std::make_unique<Side>(), 1),
                   world.InitializeNewOf(std::make_unique<Side>(), 2)};
  struct Case {
    int32_t side;
    int32_t form;
    const char* text;
  };
  // Form 32 puts the article before the form 1 name and form 33 before the form 2 name, which
  // gives "an Alliance" but "a Rebels". Forms 0, 3, 15, 26 and 34 lie outside the known ones and
  // add nothing.
  const Case cases[] = {
      {1, 1, "Alliance"},     {2, 1, "Empire"},      {1, 2, "Rebels"},     {2, 2, "Imperials"},
      {1, 4, "rebel"},        {2, 4, "imperial"},    {1, 16, "First"},     {2, 16, "Primus"},
      {1, 25, "Tenth"},       {2, 25, "Decimus"},    {1, 32, "an Alliance"}, {2, 32, "an Empire"},
      {1, 33, "a Rebels"},    {2, 33, "an Imperials"}, {1, 3, ""},         {1, 15, ""},
      {1, 26, ""},            {2, 34, ""},           {1, 0, ""},
  };
  for (const Case& c : cases) {
    // The leading "<" must survive, because FormatName appends to the string it is given and does
    // not replace it.
    std::string out = "<";
    sides[c.side - 1]->FormatName(out, c.form, 0);
    EXPECT_EQ(out, std::string("<") + c.text) << c.side << "/" << c.form;
  }
}

// The trace texts: a maintenance pair as "(capacity/allocated)", the victory word as one code per bit.
TEST(SideTraceTest, PairsAndVictoryWordAreTracedAsTexts) {
  struct Trace {
    std::string property;
    std::string old_text;
    std::string new_text;
  };
  // Static because the hook's lambda captures nothing, and therefore cleared first in case the
  // test runs more than once in one process.
  static std::vector<Trace> traces;
  traces.clear();
  test::TestHost host;
  host.trace_property = [](const GameObj& copy, const char*, const char* property,
                           const PropertyTraceValues& values, const NotifyContext&) {
    // Both views are visible and would each trace a change, so only one of them is recorded. A
    // missing text becomes an empty string, since a std::string must not be built from a null
    // pointer.
    if (copy.GetViewIndex() != kAllianceView) return;
    traces.push_back({property, values.old_text != nullptr ? values.old_text : "",
                      values.new_text != nullptr ? values.new_text : ""});
  };
  test::TestWorld world;
  Side* side = world.InitializeNewOf(std::make_unique<Side>(), 1);
  ShowToBothSides(side);
  const NotifyContext ctx;
  // With the refineries still at {0, 0} the usable state stays (0/0), so this call alone changes
  // nothing there. The refinery call then takes it from (0/0) to (8/6) in one step.
  side->SetMineMaintState({10, 4}, ctx);
  side->SetRefineryMaintState({8, 6}, ctx);
  side->SetVictoryConditions((1 << 0) | (1 << 9) | (1 << 24) | (1 << 28), ctx);
  host.trace_property = nullptr;

  // Returns the first trace of the property in order of arrival, or a "missing" entry, so an
  // absent trace fails the comparison instead of reading past the end.
  auto find = [](const std::string& property) {
    for (const Trace& trace : traces) {
      if (trace.property == property) return trace;
    }
    return Trace{"missing", "", ""};
  };
  EXPECT_EQ(find("MaintState").new_text, "(8/6)");
  EXPECT_EQ(find("MaintState").old_text, "(0/0)");
  // Ten bits have a code of three characters, and a clear bit leaves three spaces, so the text is
  // 30 characters long for any of these words and each code keeps its place.
  EXPECT_EQ(find("VictoryConditions").old_text, std::string(30, ' '));
  const std::string three_clear_bits(9, ' ');  // bits 4, 5, 8 and bits 12, 13, 20
  EXPECT_EQ(find("VictoryConditions").new_text, "HQL" + three_clear_bits + "CDS" + three_clear_bits + "S1WDEC");
  // The view received the word as it is.
  EXPECT_EQ(static_cast<Side*>(side->GetView(kAllianceView))->GetVictoryConditions(),
            (1 << 0) | (1 << 9) | (1 << 24) | (1 << 28));
}

// Coming into existence sets both timers' delays from the rules and starts the research timer; the scrap
// timer starts only with a deficit, and a deficit that ends leaves its event stale.
TEST(SideTimerTest, ExistenceStartsResearchAndADeficitStartsScrapping) {
  test::FacilitiesFixture fixture;
  // As the checks below show, 7168 is the base delay of the scrap timer, 7169 that of the research
  // timer and 7170 the research timer's spread.
  fixture.SetGeneralParam(7168, 5);
  fixture.SetGeneralParam(7169, 10);
  fixture.SetGeneralParam(7170, 3);
  Side* side = fixture.world().InitializeNewOf(std::make_unique<Side>(), 1);
  const NotifyContext ctx;
  // Drops whatever was posted while the side was set up, so the event counts below start from
  // zero.
  fixture.world().ClearEvents();
  auto timers = [&fixture](int32_t code) {
    std::vector<const test::PostedEvent*> found;
    for (const test::PostedEvent& posted : fixture.world().Events()) {
      if (posted.delay_days >= 0 && posted.event->TypeId() == code) found.push_back(&posted);
    }
    return found;
  };

  ASSERT_EQ(side->SetCreated(1, ctx), 1);
  ASSERT_EQ(side->GetExisting(), 1);
  const TimerSpec& research = side->GetResearchTimer();
  EXPECT_EQ(research.IsActive(), 1);
  EXPECT_EQ(research.GetBase(), 10);
  EXPECT_EQ(research.GetSpread(), 3);
  EXPECT_EQ(side->GetScrapTimer().GetBase(), 5);
  EXPECT_EQ(side->GetScrapTimer().IsActive(), 0);
  std::vector<const test::PostedEvent*> scheduled = timers(SideResearchTimer::kTypeId);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0]->delay_days, 10);  // without a rules generator the spread adds 0
  EXPECT_EQ(scheduled[0]->event->GetTarget(), side->GetKey());
  EXPECT_EQ(static_cast<const TimerEvent&>(*scheduled[0]->event).GetSpecCopy(), research);
  EXPECT_TRUE(timers(SideScrapTimer::kTypeId).empty());

  ASSERT_EQ(side->SetMaintRequired(4, ctx), 1);  // no capacity: a deficit
  ASSERT_EQ(side->GetMaintDeficit(), 1);
  scheduled = timers(SideScrapTimer::kTypeId);
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0]->delay_days, 5);
  // Copied out of the event, so it keeps the spec as it was when the timer was armed and can be
  // compared after the side's own timer has moved on.
  const TimerSpec armed = static_cast<const TimerEvent&>(*scheduled[0]->event).GetSpecCopy();
  EXPECT_EQ(armed, side->GetScrapTimer());

  ASSERT_EQ(side->SetMaintRequired(0, ctx), 1);
  EXPECT_EQ(side->GetMaintDeficit(), 0);
  EXPECT_EQ(side->GetScrapTimer().IsActive(), 0);
  EXPECT_NE(armed.GetChangeCount(), side->GetScrapTimer().GetChangeCount());  // the queued event is stale
  // Ending the deficit neither removes the queued scrap event nor posts another. A queued event
  // can be told to be outdated only by the change count in its spec copy, which no longer equals
  // the side's.
  EXPECT_EQ(timers(SideScrapTimer::kTypeId).size(), 1u);
  EXPECT_EQ(timers(SideResearchTimer::kTypeId).size(), 1u);
}

// The character manager's recruitment sets the flag; both sides' views hear of it once.
TEST(SideRecruitmentTest, RecruitmentDoneReachesBothViewsOnce) {
  test::ForcesFixture fixture;
  Side* side = fixture.world().InitializeNewOf(std::make_unique<Side>(), 1);
  ShowToBothSides(side);
  fixture.FinishSetup();
  // Setup may have notified the views already; the exact lists compared below hold only if they
  // start empty.
  fixture.ClearNotifications();
  const NotifyContext ctx;
  ASSERT_EQ(side->SetRecruitmentDone(1, ctx), 1);
  // Setting the same value again succeeds but must not notify, so each view ends up with a single
  // 0x12c.
  ASSERT_EQ(side->SetRecruitmentDone(1, ctx), 1);
  EXPECT_EQ(side->GetRecruitmentDone(), 1);
  for (int32_t view = kAllianceView; view <= kEmpireView; ++view) {
    EXPECT_EQ(static_cast<Side*>(side->GetView(view))->GetRecruitmentDone(), 1) << view;
    EXPECT_EQ(fixture.NotificationCodes(view), (std::vector<int32_t>{0x12c})) << view;
  }
  EXPECT_EQ(static_cast<Side*>(side->GetView(kAllianceView))->SetRecruitmentDone(0, ctx), 0);  // views never set
}

// A Completed unit lost to scrapping gives half its point cost back as refined material.
TEST(SideRefundTest, ScrappedUnitsRefundHalfTheirPointCost) {
  RegisterRecordFactories();
  // Property 22 is the point cost, and half of 7 rounds down to 3. The record is declared before
  // the world, so it is destroyed after the units that were handed its raw pointer.
  const std::unique_ptr<DatRecord> record =
      test::MakeTypeRecord(0x14, 0x1C, TypeKey::Make(0x14, 1), {{22, 7}, {23, 1}});
  test::TestWorld world;
  Side* side = world.InitializeNewOf(std::make_unique<Side>(), 1);
  const NotifyContext ctx;
  struct Case {
    int32_t reason;
    bool completed;
    int32_t refund;
  };
  // Reasons 20 to 22 earn the refund, with 19 and 23 just outside on either side. An unfinished
  // unit earns nothing even for reason 21. The call still returns 1 when no refund is due.
  const Case cases[] = {{20, true, 3},  {21, true, 3},  {22, true, 3}, {19, true, 0},
                        {23, true, 0},  {12, true, 0},  {0, true, 0},  {21, false, 0}};
  for (const Case& c : cases) {
    GameObj* unit = world.NewObject(type_code::kCapitalShip, 1);
    ASSERT_EQ(unit->SetTypeRecord(record.get()), 1);
    ASSERT_EQ(unit->SetCompleted(c.completed ? 1 : 0, ctx), 1);
    ASSERT_EQ(unit->SetDestroyedReason(c.reason, ctx), 1);
    // The side's material adds up over the cases, so each one is judged by the difference it
    // makes.
    const int32_t before = side->GetRefinedMaterial();
    EXPECT_EQ(side->AddScrapRefund(unit, ctx), 1) << c.reason;
    EXPECT_EQ(side->GetRefinedMaterial() - before, c.refund) << c.reason << (c.completed ? "" : " unfinished");
  }
  GameObj* bare = world.NewObject(type_code::kCapitalShip, 1);  // no type record to read the cost from
  bare->SetCompleted(1, ctx);
  // Completed and with a refunding reason, so the lacking type record is the only thing that can
  // make the call fail.
  bare->SetDestroyedReason(20, ctx);
  EXPECT_EQ(side->AddScrapRefund(bare, ctx), 0);
  EXPECT_EQ(side->AddScrapRefund(nullptr, ctx), 0);
}

// The advisor table: a count resource, then one resource per entry three ids apart.
class AdvisorTableTest : public ::testing::Test {
 protected:
  // The hook takes a function without an object, so this is static and so is module_. Only slot 2
  // leads to a module.
  static os::HMODULE Finder(int32_t slot) { return slot == 2 ? module_ : nullptr; }

  void SetUp() override {
    // The earlier backend is kept and put back in TearDown, while resources_ still exists;
    // otherwise the global backend would point at a destroyed member.
    previous_backend_ = os::InstallResourceBackend(&resources_);
    module_ = resources_.AddModule("advisor.dll");
    host_.find_resource_module = &Finder;
  }
  void TearDown() override {
    os::InstallResourceBackend(previous_backend_);
    // Static members outlive the test object, so the handle is reset before the next test's SetUp
    // adds a module of its own.
    module_ = nullptr;
  }
  void Add(uint16_t id, std::vector<uint8_t> bytes) { resources_.AddResource(module_, id, os::RT_RCDATA, bytes); }

  test::FakeResources resources_;
  os::ResourceBackend* previous_backend_ = nullptr;
  test::TestHost host_;
  static inline os::HMODULE module_ = nullptr;
};

// Side 1 reads from 0x6000 and side 2 from 0x6800. Entry i is at base + 3 * (i + 1) and holds two
// little-endian words: the low four bits of the first give the value (i << 4 | bits) + 16, and the
// second is the key.
TEST_F(AdvisorTableTest, ReadsEntriesOfEachSide) {
  Add(0x6000, {4, 0});
  Add(0x6003, {0x25, 0, 0x34, 0x12});  // i 0: low bits 5 -> 21
  Add(0x6006, {0x01, 0});               // too short: skipped
  // i 2 would give (2 << 4 | 15) + 16 = 63 for key 0x1234, which already has 21. The short entry
  // before it still used up index 1.
  Add(0x6009, {0x0F, 0, 0x34, 0x12});  // same key again: the first stays
  Add(0x600C, {0x03, 0, 0x78, 0x56});  // i 3: (3 << 4 | 3) + 16 = 67
  Add(0x6800, {1, 0});
  // Indexes start again at 0 for the other side: (0 << 4 | 2) + 16 = 18 under key 1.
  Add(0x6803, {0x02, 0, 0x01, 0x00});
  std::map<uint16_t, int32_t> table;
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 1);
  EXPECT_EQ(table, (std::map<uint16_t, int32_t>{{0x1234, 21}, {0x5678, 67}}));
  std::map<uint16_t, int32_t> other;
  EXPECT_EQ(LoadAdvisorMessageTable(2, other), 1);
  EXPECT_EQ(other, (std::map<uint16_t, int32_t>{{1, 18}}));
}

// One table is passed to every call, so the last check covers them all: no failing load may leave
// an entry behind.
TEST_F(AdvisorTableTest, MissingOrEmptyCountGivesZero) {
  std::map<uint16_t, int32_t> table;
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);  // no count resource
  Add(0x6000, {3});                                  // one byte is not a count
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);
  Add(0x6800, {0, 0});
  EXPECT_EQ(LoadAdvisorMessageTable(2, table), 0);
  host_.find_resource_module = nullptr;
  Add(0x6000, {1, 0});
  EXPECT_EQ(LoadAdvisorMessageTable(1, table), 0);  // no module
  EXPECT_TRUE(table.empty());
}

}  // namespace
}  // namespace qor
