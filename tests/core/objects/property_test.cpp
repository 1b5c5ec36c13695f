/*
 * Tests what a property declaration generates: the range-checked setter, the step by which a view
 * takes the value, the hook, trace and notification, and the saved and checksummed form. A test
 * sets a value on the master object of a Probe or Beacon and then looks at its Alliance and Empire
 * views, of which a new object's Alliance view follows and its Empire view is frozen. Property
 * handlers and the host functions installed by the fixture record their calls in the shared
 * g_seen, so a test clears it after its own set-up and before the step it measures. Two tests
 * outside the fixture compare saved bytes and checksums instead of calls.
 */
#include "core/objects/property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_registry.h"
#include "core/objects/ui_notif_list.h"
#include "core/tables/dat_record.h"
#include "support/test_game_obj.h"
#include "support/test_notify_context.h"

namespace qor {
namespace {

using test::TestGameObj;
using test::TestWorld;

// Probe and Beacon are both constructed with this type, and MakeRecordProperty writes it into its
// record so that the record matches a probe.
constexpr uint32_t kProbeType = 0x21;
using ::qor::test::kCtx;

// What the hooks, the trace hook and the notification sink saw.
struct Seen {
  // One "Name old->new" string per handler call, in call order, as Probe::Log builds it.
  std::vector<std::string> hooks;
  // Values a view passed to the trace hook; the names are copied into strings, so they stay usable
  // after the call.
  struct Trace {
    int32_t view;
    std::string notif_name;
    std::string property_name;
    int32_t old_value;
    int32_t new_value;
  };
  std::vector<Trace> traces;
  std::vector<std::pair<int32_t, int32_t>> posts;  // (view index, code)

  // Tests call this once the object is built, because creating and revealing an object may record
  // calls of its own.
  void Clear() {
    hooks.clear();
    traces.clear();
    posts.clear();
  }
  // Keeps the order in which the codes were posted; several tests compare whole sequences, so
  // sorting or dropping duplicates here would weaken them.
  std::vector<int32_t> CodesFrom(int32_t view) const {
    std::vector<int32_t> codes;
    for (const auto& [v, code] : posts) {
      if (v == view) codes.push_back(code);
    }
    return codes;
  }
  std::vector<std::string> TracesFrom(int32_t view) const {
    std::vector<std::string> names;
    for (const Trace& trace : traces) {
      if (trace.view == view) names.push_back(trace.notif_name);
    }
    return names;
  }
};
// Global because the host hooks are free functions with no object to write into. It outlives a
// single test, which is why the fixture's constructor clears it.
Seen g_seen;

// A class with one property of each shape: an int32 with a range, a packed byte, an int16, a masked
// two-bit field, a flag in a word of its own and a key.
class Probe : public TestGameObj {
 public:
  Probe() : TestGameObj(kProbeType) {}

  std::unique_ptr<GameObj> New() const override { return std::make_unique<Probe>(); }
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  // The property list: the lines give the setters, view steps, handlers and the saved form.
  QOR_PROPERTIES(Probe);
  // Both ends of the range are accepted: 500 is stored, while 501 and -1 are refused.
  QOR_INT(Energy, int32_t, energy_, Between(0, 500), Posts<UiNotif141>(), Hooked());
  QOR_FIELD(uint32_t, packed_);  // bits 8-15 Stock, bits 16-17 Mode
  // Eight bits starting at bit 8, so 0 to 255 fit. Stock 7 adds 0x0700 to the word, and there is
  // no Posts, so a change is traced and hooked but sends no notification.
  QOR_BITS(Stock, packed_, 8, 8, AtLeastZero(), Hooked());
  // The setter is handed 32-bit values, so the width of the field is itself a range: -32768 and
  // 32767 are stored, and one step beyond either is refused.
  QOR_INT(Rating, int16_t, rating_, Posts<UiNotif146>(), Hooked());
  // Masked replaces the range check by cutting the value to two bits: 6 (binary 110) is stored as
  // 2 and -1 as 3, and the setter answers 1 both times.
  QOR_BITS(Mode, packed_, 16, 2, Masked(), Hooked());
  QOR_FIELD(uint32_t, probe_flags_);
  // The flag is bit 3 of its word, so the getter answers 1 while the saved word holds 8.
  QOR_FLAG(Alert, probe_flags_, 1u << 3, Posts<UiNotif149>(), Hooked());
  QOR_KEY(Patron, patron_, Posts<UiNotif380>(), Hooked());
  QOR_END_PROPERTIES();

  // Named after the property and called with the old and the new value; the tests expect one call
  // for each change of the master, however many views take it.
  virtual int32_t OnEnergyChanged(int32_t old_value, int32_t new_value, const NotifyContext&) {
    return Log("Energy", old_value, new_value);
  }
  virtual int32_t OnStockChanged(int32_t old_value, int32_t new_value, const NotifyContext&) {
    return Log("Stock", old_value, new_value);
  }
  virtual int32_t OnRatingChanged(int32_t old_value, int32_t new_value, const NotifyContext&) {
    return Log("Rating", old_value, new_value);
  }
  virtual int32_t OnModeChanged(int32_t old_value, int32_t new_value, const NotifyContext&) {
    return Log("Mode", old_value, new_value);
  }
  // A flag's handler receives just the new state, so -1 is logged in place of an old value.
  // Expected strings therefore read "Alert -1->1".
  virtual int32_t OnAlertChanged(int32_t flag, const NotifyContext&) { return Log("Alert", -1, flag); }
  // Keys are logged as signed 32-bit numbers, so a key with its top bit set shows up as a negative
  // number.
  virtual int32_t OnPatronChanged(ObjectKey old_key, ObjectKey new_key, const NotifyContext&) {
    return Log("Patron", static_cast<int32_t>(old_key.Value()), static_cast<int32_t>(new_key.Value()));
  }

  // Gives the whole word, so a test can see whether a refused Stock value disturbed the
  // neighbouring Mode bits.
  uint32_t GetPackedWord() const { return packed_; }

 private:
  // Returns 1, which each handler passes on as its own result to report success.
  static int32_t Log(const char* name, int32_t old_value, int32_t new_value) {
    g_seen.hooks.push_back(std::string(name) + " " + std::to_string(old_value) + "->" + std::to_string(new_value));
    return 1;
  }
};

// SyncViewBase is evaluated first, as an argument, and its result goes to SyncViewAfter. The
// GameObj part of a view is thus brought up to date before the property rows, an order that one
// test checks through the posted codes.
int32_t Probe::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Probe>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}
// The base part must come first, in the same order as Write. If it fails, the && skips the
// property fields, leaves them as they were and gives 0.
int32_t Probe::Read(io::istream& in) { return ReadBase(in) && PropertyTable<Probe>::Read(in, *this); }
int32_t Probe::Write(io::ostream& out) const { return WriteBase(out) && PropertyTable<Probe>::Write(out, *this); }
// Feeds the parts in the same order as Write saves them; swapping them would change the checksum
// of an unchanged object.
int32_t Probe::AddToCrc(Crc32& crc) const { return AddToCrcBase(crc) && PropertyTable<Probe>::AddToCrc(crc, *this); }

// Owns the payload, which is freed on return, so what the tests need is copied out here. A payload
// that is not a KeyedNotifPayload has no view index and is recorded with -1, which matches neither
// side's view in CodesFrom.
int32_t TakeNotificationProperty(std::unique_ptr<NotifPayload> payload) {
  const auto* keyed = dynamic_cast<const KeyedNotifPayload*>(payload.get());
  g_seen.posts.emplace_back(keyed != nullptr ? keyed->GetViewIndex() : -1, payload->GetCode());
  return 1;
}

void TakeTrace(const GameObj& object, const char* notif_name, const char* property_name,
               const PropertyTraceValues& values, const NotifyContext&) {
  g_seen.traces.push_back({object.GetViewIndex(), notif_name, property_name, values.old_value, values.new_value});
}

int32_t NotificationsOff() { return 0; }

// The cast is unchecked, so pass only an object whose views are Probes; the views of a plain
// TestGameObj must be reached through GetView.
Probe* ViewOf(const GameObj* object, int32_t view_index) {
  return static_cast<Probe*>(object->GetView(view_index));
}

class PropertyTest : public ::testing::Test {
 protected:
  // The trace and post functions are in place before the world is finished, and the final Clear
  // drops whatever that set-up recorded.
  PropertyTest() {
    RegisterObjectNotifPayloadClasses(NotifPayloadFactories());
    host_.post_notification = &TakeNotificationProperty;
    host_.trace_property = &TakeTrace;
    world_.FinishSetup();
    g_seen.Clear();
  }

  // An Alliance-controlled probe: its Alliance view follows, its Empire view is frozen.
  Probe* NewProbe(int32_t side = 1) {
    // Ownership passes to the world and the test keeps a plain pointer, which it must not delete.
    // A null result is reported here but does not stop the calling test.
    Probe* probe = world_.InitializeNewOf(std::make_unique<Probe>(), side);
    EXPECT_NE(probe, nullptr);
    return probe;
  }
  // Lets the Empire side see the probe too.
  static void RevealToEmpire(Probe* probe) {
    // Both flags are set before the Empire view is expected to follow. The ASSERT leaves only this
    // helper when it fails, so the calling test carries on.
    probe->SetCompleted(1, kCtx);
    probe->SetObservedByEmpire(1, kCtx);
    ASSERT_EQ(probe->GetView(kEmpireView)->GetVisibilityMode(), kVisibilityFollows);
  }

  TestWorld world_;
  test::TestHost host_;
};

// One property reached through its setter and getter, for the tables of cases.
struct Access {
  // The setter's answer is passed through unchanged: 1 for an accepted value, 0 for a refused one.
  // The name labels failures in the case tables.
  const char* name;
  std::function<int32_t(Probe&, int32_t, const NotifyContext&)> set;
  std::function<int32_t(const Probe&)> get;
};

const Access kEnergy{"Energy", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetEnergy(v, c); },
                     [](const Probe& p) { return p.GetEnergy(); }};
const Access kStock{"Stock", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetStock(v, c); },
                    [](const Probe& p) { return p.GetStock(); }};
const Access kRating{"Rating", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetRating(v, c); },
                     [](const Probe& p) { return p.GetRating(); }};
const Access kMode{"Mode", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetMode(v, c); },
                   [](const Probe& p) { return p.GetMode(); }};
const Access kAlert{"Alert", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetAlert(v, c); },
                    [](const Probe& p) { return p.GetAlert(); }};
// The tables hold int32_t, so a key travels as its bit pattern: 0x90000101 becomes a negative
// number on the way in and the same key again inside the setter.
const Access kPatron{
    "Patron",
    [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetPatron(ObjectKey(static_cast<uint32_t>(v)), c); },
    [](const Probe& p) { return static_cast<int32_t>(p.GetPatron().Value()); }};
const Access kETA{"ETA", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetETA(v, c); },
                  [](const Probe& p) { return p.GetETA(); }};
const Access kDestroyedReason{
    "DestroyedReason", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetDestroyedReason(v, c); },
    [](const Probe& p) { return p.GetDestroyedReason(); }};
const Access kDeploymentCount{
    "DeploymentCount", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetDeploymentCount(v, c); },
    [](const Probe& p) { return p.GetDeploymentCount(); }};
const Access kDestinationCount{
    "DestinationCount", [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetDestinationCount(v, c); },
    [](const Probe& p) { return p.GetDestinationCount(); }};
const Access kControlKind{"ControlKind",
                          [](Probe& p, int32_t v, const NotifyContext& c) { return p.SetControlKind(v, c); },
                          [](const Probe& p) { return p.GetControlKind(); }};

// Uses a stale view as the detector. The first set happens while the Empire view is frozen, so
// that view keeps its old value; it is then told to follow, and the same value is set again. Had
// the second call run a sync step, the view would have picked the value up.
TEST_F(PropertyTest, SettingTheCurrentValueRunsNoSyncNoHookAndNoPost) {
  struct Case {
    // A reference, so the Access must outlive the table; the constants above have static lifetime.
    const Access& property;
    int32_t value;
  };
  // Each value must differ from what a new probe holds, or the first set would change nothing and
  // the check that the view missed it would fail.
  const Case cases[] = {{kEnergy, 42},
                        {kStock, 7},
                        {kRating, -3},
                        {kMode, 2},
                        {kAlert, 1},
                        {kETA, 12},
                        {kPatron, static_cast<int32_t>(0x90000101u)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property.name);
    Probe* probe = NewProbe();
    Probe* empire = ViewOf(probe, kEmpireView);
    ASSERT_EQ(c.property.set(*probe, c.value, kCtx), 1);
    ASSERT_NE(c.property.get(*empire), c.value);  // frozen: it missed the change
    // A view that now follows would take the value from any sync step that ran.
    empire->SetVisibilityMode(kVisibilityFollows);
    g_seen.Clear();

    // Setting the value already held counts as success, so callers cannot tell from the answer
    // whether something changed.
    EXPECT_EQ(c.property.set(*probe, c.value, kCtx), 1);
    EXPECT_NE(c.property.get(*empire), c.value);
    EXPECT_TRUE(g_seen.hooks.empty());
    EXPECT_TRUE(g_seen.traces.empty());
    EXPECT_TRUE(g_seen.posts.empty());
  }
}

// Tries values on both sides of the limits and checks the answer, the stored value and, after a
// refusal, the whole words that hold packed fields.
TEST_F(PropertyTest, RangesAndFieldWidthsRefuseValuesAndChangeNothing) {
  struct Case {
    const Access& property;
    int32_t value;
    int32_t accepted;
    int32_t stored;  // what the getter answers afterwards
  };
  // Values just past a limit show that the check comes before narrowing. Stock 256 shifted left by
  // 8 is 0x10000, which would land in Mode's lowest bit, and 32768 cut to 16 bits would read back
  // as -32768. ControlKind keeps 1 after a refusal because that is what a probe made for side 1
  // starts with.
  const Case cases[] = {
      {kETA, -1, 0, 0},
      {kETA, INT_MAX, 1, INT_MAX},
      {kEnergy, -1, 0, 0},
      {kEnergy, 501, 0, 0},
      {kEnergy, 500, 1, 500},
      {kStock, -1, 0, 0},
      {kStock, 256, 0, 0},
      {kStock, 255, 1, 255},
      {kRating, 32768, 0, 0},
      {kRating, -32769, 0, 0},
      {kRating, -32768, 1, -32768},
      {kRating, 32767, 1, 32767},
      {kDestroyedReason, 256, 0, 0},
      {kDestroyedReason, -1, 0, 0},
      {kDeploymentCount, 256, 0, 0},
      {kDeploymentCount, 255, 1, 255},
      {kDestinationCount, 300, 0, 0},
      {kControlKind, 0, 0, 1},
      {kControlKind, 4, 0, 1},
      // A masked field keeps the low bits of anything.
      {kMode, 6, 1, 2},
      {kMode, -1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property.name) + " " + std::to_string(c.value));
    // A fresh probe for each case, since the stored column for a refused value is the starting
    // value and must not depend on the case before.
    Probe* probe = NewProbe();
    Probe* alliance = ViewOf(probe, kAllianceView);
    // Whole words are compared because the getter of one field would not show damage to the fields
    // packed beside it.
    const uint32_t packed_before = probe->GetPackedWord();
    const uint32_t counters_before = probe->GetCountersWord();
    g_seen.Clear();

    EXPECT_EQ(c.property.set(*probe, c.value, kCtx), c.accepted);
    EXPECT_EQ(c.property.get(*probe), c.stored);
    // The Alliance view follows from the start, so it must agree with the master both after an
    // accepted value and after a refused one.
    EXPECT_EQ(c.property.get(*alliance), c.stored);
    if (c.accepted == 0) {
      EXPECT_EQ(probe->GetPackedWord(), packed_before);
      EXPECT_EQ(probe->GetCountersWord(), counters_before);
      EXPECT_TRUE(g_seen.hooks.empty());
      EXPECT_TRUE(g_seen.traces.empty());
      EXPECT_TRUE(g_seen.posts.empty());
    }
  }
}

// Setters belong to the master and sync steps to the views. Each answers 0 on the other kind of
// copy, and nothing is stored or hooked.
TEST_F(PropertyTest, SettersAndSyncStepsRefuseTheWrongCopy) {
  Probe* probe = NewProbe();
  Probe* alliance = ViewOf(probe, kAllianceView);
  EXPECT_EQ(alliance->SetEnergy(5, kCtx), 0);
  EXPECT_EQ(alliance->SetAlert(1, kCtx), 0);
  EXPECT_EQ(alliance->SetPatron(ObjectKey(0x90000101u), kCtx), 0);
  EXPECT_EQ(alliance->GetEnergy(), 0);
  // The steps are called through member pointers on the master, which has no view of its own to
  // update, so each must refuse.
  for (auto step : {&Probe::SyncEnergy, &Probe::SyncStock, &Probe::SyncRating, &Probe::SyncMode, &Probe::SyncAlert,
                    &Probe::SyncPatron}) {
    EXPECT_EQ((probe->*step)(kCtx), 0);
  }
  // The old and new values differ here, so the refusal comes from the copy being the master and
  // not from a lack of change.
  EXPECT_EQ(Probe::EnergyProperty().Notify(*probe, 0, 1, kCtx), 0);
  EXPECT_TRUE(g_seen.hooks.empty());
}

// Follows one change through hook, view, trace and post. A single trace is expected because the
// frozen Empire view takes no value and so reports nothing.
TEST_F(PropertyTest, AChangeReachesTheSeeingViewWithItsHookAndNotHiddenOne) {
  Probe* probe = NewProbe();
  Probe* alliance = ViewOf(probe, kAllianceView);
  Probe* empire = ViewOf(probe, kEmpireView);
  g_seen.Clear();

  ASSERT_EQ(probe->SetEnergy(42, kCtx), 1);
  EXPECT_EQ(alliance->GetEnergy(), 42);
  EXPECT_EQ(empire->GetEnergy(), 0);
  EXPECT_EQ(g_seen.hooks, std::vector<std::string>{"Energy 0->42"});
  EXPECT_EQ(g_seen.CodesFrom(kAllianceView), std::vector<int32_t>{0x141});
  EXPECT_TRUE(g_seen.CodesFrom(kEmpireView).empty());
  ASSERT_EQ(g_seen.traces.size(), 1u);
  EXPECT_EQ(g_seen.traces[0].view, kAllianceView);
  EXPECT_EQ(g_seen.traces[0].notif_name, "ProbeEnergyNotif");
  EXPECT_EQ(g_seen.traces[0].property_name, "Energy");
  EXPECT_EQ(g_seen.traces[0].old_value, 0);
  EXPECT_EQ(g_seen.traces[0].new_value, 42);

  // A handler that posts nothing still traces; a flag traces as (not flag, flag).
  g_seen.Clear();
  probe->SetStock(3, kCtx);
  probe->SetAlert(1, kCtx);
  // Stock changed too but declares no notification, so only Alert's code appears, while both
  // properties are traced below.
  EXPECT_EQ(g_seen.CodesFrom(kAllianceView), std::vector<int32_t>{0x149});
  ASSERT_EQ(g_seen.traces.size(), 2u);
  EXPECT_EQ(g_seen.traces[0].notif_name, "ProbeStockNotif");
  EXPECT_EQ(g_seen.traces[1].notif_name, "ProbeAlertNotif");
  EXPECT_EQ(g_seen.traces[1].old_value, 0);
  EXPECT_EQ(g_seen.traces[1].new_value, 1);
  EXPECT_EQ(g_seen.hooks, (std::vector<std::string>{"Stock 0->3", "Alert -1->1"}));
}

// The checksum sums a copy again only once it is marked changed: every row's setter marks the master and
// its view step the views that take the value; a value the copy already holds marks nothing.
TEST_F(PropertyTest, EverySetterAndViewStepMarksTheCopiesItWritesForTheChecksum) {
  Probe* probe = NewProbe();
  Probe* alliance = ViewOf(probe, kAllianceView);
  Probe* empire = ViewOf(probe, kEmpireView);
  // Each write runs twice in the loop below: the first time it changes the value, the second time
  // it repeats it. The values must therefore differ from those of a new probe.
  const std::vector<std::pair<const char*, std::function<int32_t()>>> writes = {
      {"an int", [&] { return probe->SetEnergy(42, kCtx); }},
      {"bits of a word", [&] { return probe->SetStock(3, kCtx); }},
      {"a flag", [&] { return probe->SetAlert(1, kCtx); }},
      {"a key", [&] { return probe->SetPatron(ObjectKey(0x14000077u), kCtx); }},
  };
  for (const auto& [what, write] : writes) {
    // Plants an empty kept run in each copy as a marker. A write that marks the copy as changed
    // drops it, so HasKeptRun tells afterwards whether the copy was touched.
    for (Probe* copy : {probe, alliance, empire}) copy->KeepRun(Crc32Run{});
    ASSERT_EQ(write(), 1) << what;
    EXPECT_FALSE(probe->HasKeptRun()) << what;
    EXPECT_FALSE(alliance->HasKeptRun()) << what;
    // The frozen view took nothing.
    EXPECT_TRUE(empire->HasKeptRun()) << what;
    // The markers are planted again because the first write removed them from the master and the
    // Alliance view; the repeated write must now leave them alone.
    for (Probe* copy : {probe, alliance, empire}) copy->KeepRun(Crc32Run{});
    ASSERT_EQ(write(), 1) << what;
    EXPECT_TRUE(probe->HasKeptRun()) << what << " again";
    EXPECT_TRUE(alliance->HasKeptRun()) << what << " again";
  }
}

// Changes are collected on the master while the Empire view is frozen, and the one call to
// SetObservedByEmpire then has to deliver them together.
TEST_F(PropertyTest, AViewThatStartsToSeeTheObjectTakesEveryChangeInOnePass) {
  Probe* probe = NewProbe();
  Probe* empire = ViewOf(probe, kEmpireView);
  probe->SetCompleted(1, kCtx);
  probe->SetDeploymentCount(2, kCtx);
  probe->SetEnergy(42, kCtx);
  probe->SetStock(7, kCtx);
  probe->SetRating(-3, kCtx);
  probe->SetAlert(1, kCtx);
  probe->SetPatron(ObjectKey(0x90000101u), kCtx);
  ASSERT_EQ(empire->GetEnergy(), 0);
  g_seen.Clear();

  ASSERT_EQ(probe->SetObservedByEmpire(1, kCtx), 1);
  EXPECT_EQ(empire->GetVisibilityMode(), kVisibilityFollows);
  EXPECT_EQ(empire->GetCompleted(), 1);
  EXPECT_EQ(empire->GetDeploymentCount(), 2);
  EXPECT_EQ(empire->GetEnergy(), 42);
  EXPECT_EQ(empire->GetStock(), 7);
  EXPECT_EQ(empire->GetRating(), -3);
  EXPECT_EQ(empire->GetAlert(), 1);
  EXPECT_EQ(empire->GetPatron(), ObjectKey(0x90000101u));
  // The GameObj part first, then the class's steps in table order; each change posts once.
  const std::vector<int32_t> codes = g_seen.CodesFrom(kEmpireView);
  // Other codes that the pass may post are filtered out, so the comparison fixes the relative
  // order of these five and that each is posted once. Mode was never changed and Stock posts
  // nothing, so neither adds a code.
  std::vector<int32_t> ordered;
  for (int32_t code : codes) {
    if (code == 0x103 || code == 0x141 || code == 0x146 || code == 0x149 || code == 0x380) ordered.push_back(code);
  }
  EXPECT_EQ(ordered, (std::vector<int32_t>{0x103, 0x141, 0x146, 0x149, 0x380}));
  const std::vector<std::string> traces = g_seen.TracesFrom(kEmpireView);
  // Stock has no code to look for, so its single delivery is counted through the trace instead.
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "ProbeStockNotif"), 1);
  EXPECT_EQ(std::count(traces.begin(), traces.end(), "GameObjDeploymentCountNotif"), 1);
  // The Alliance view had every value already.
  EXPECT_TRUE(g_seen.CodesFrom(kAllianceView).empty());
}

TEST_F(PropertyTest, WithNotificationsOffTheViewsTakeValuesAndNoHandlerRuns) {
  // Installed before the probe is created, so the switch already holds during its set-up.
  host_.notifications_enabled = &NotificationsOff;
  Probe* probe = NewProbe();
  Probe* alliance = ViewOf(probe, kAllianceView);
  Probe* empire = ViewOf(probe, kEmpireView);
  g_seen.Clear();

  probe->SetEnergy(9, kCtx);
  probe->SetAlert(1, kCtx);
  RevealToEmpire(probe);
  for (const Probe* view : {alliance, empire}) {
    EXPECT_EQ(view->GetEnergy(), 9);
    EXPECT_EQ(view->GetAlert(), 1);
  }
  EXPECT_TRUE(g_seen.traces.empty());
  EXPECT_TRUE(g_seen.posts.empty());
  // The handlers run on the master and do not depend on the switch. Revealing the probe afterwards
  // adds no entry, since the Empire view takes its values without the master changing.
  EXPECT_EQ(g_seen.hooks, (std::vector<std::string>{"Energy 0->9", "Alert -1->1"}));
}

// Here both views follow, so the missing Empire entries can come only from the context and not
// from a frozen view.
TEST_F(PropertyTest, AContextThatLeavesASideOutUpdatesThatViewSilently) {
  Probe* probe = NewProbe();
  RevealToEmpire(probe);
  g_seen.Clear();

  NotifyContext alliance_only;
  // Silences the Empire side for calls made with this context: its view still stores the values
  // but neither traces nor posts them.
  alliance_only.notifySide2 = 0;
  probe->SetEnergy(9, alliance_only);
  probe->SetPatron(ObjectKey(0x90000101u), alliance_only);
  EXPECT_EQ(ViewOf(probe, kEmpireView)->GetEnergy(), 9);
  EXPECT_EQ(ViewOf(probe, kEmpireView)->GetPatron(), ObjectKey(0x90000101u));
  EXPECT_EQ(g_seen.CodesFrom(kAllianceView), (std::vector<int32_t>{0x141, 0x380}));
  EXPECT_TRUE(g_seen.CodesFrom(kEmpireView).empty());
  EXPECT_TRUE(g_seen.TracesFrom(kEmpireView).empty());
}

TEST_F(PropertyTest, DestroyingAnArrivingAutoscrappedObjectPostsThreeNotificationsFromEachSeeingView) {
  TestGameObj* place = world_.NewTestObject(test::kTestPlaceCode, 1);
  place->SetCreated(1, kCtx);
  TestGameObj* unit = world_.NewPlacedTestObject(test::kTestUnitCode, place, 1);
  unit->SetEnrouteActive(1, kCtx);
  unit->SetHyperdriveActive(1, kCtx);
  unit->SetDestinationCount(2, kCtx);
  // En route, the Empire side sees it only through a view that always follows.
  unit->RefreshSideView(2, 0, kCtx);
  unit->GetView(kEmpireView)->SetVisibilityMode(kVisibilityAlways);
  // Confirms that the Empire view really receives changes while the unit is en route; without
  // that, the checks after Destroy would say nothing about this view.
  ASSERT_EQ(unit->GetView(kEmpireView)->GetDestinationCount(), 2);
  g_seen.Clear();

  ASSERT_EQ(unit->Destroy(kDestroyedAutoscrap, kCtx), 1);
  for (int32_t view : {kAllianceView, kEmpireView}) {
    SCOPED_TRACE(view);
    std::vector<int32_t> destroyed;
    for (int32_t code : g_seen.CodesFrom(view)) {
      // The range is wider than the three expected codes, so a stray 0x305 or 0x306 would also
      // fail the comparison.
      if (code >= 0x302 && code <= 0x306) destroyed.push_back(code);
    }
    EXPECT_EQ(destroyed, (std::vector<int32_t>{0x302, 0x303, 0x304}));
    EXPECT_EQ(unit->GetView(view)->GetEnrouteActive(), 0);  // cleared by the hook after the view steps
  }
}

// A static type record of the probe's type.
std::unique_ptr<BasicSD> MakeRecordProperty(const std::string& name) {
  io::MemoryWriter writer(1024);
  // The record is read by position: five 32-bit words with the type last, then two 16-bit values,
  // 24 bytes together. The name is not part of these bytes and is set after reading.
  for (int32_t word : {1, 0, 0, 0, static_cast<int32_t>(kProbeType)}) WriteInt32(writer, word);
  WriteUInt16(writer, uint16_t{0});
  WriteUInt16(writer, uint16_t{0});
  auto record = std::make_unique<BasicSD>();
  io::MemoryReader reader(writer.GetBytes());
  record->Read(reader);
  record->SetName(name);
  return record;
}

// A name equal to the type's name is accepted without giving the object a name of its own; a
// different one is stored and posted.
TEST_F(PropertyTest, SetNameWithTheTypesNameCreatesNothingAndPostsNothing) {
  Probe* probe = NewProbe();
  ASSERT_EQ(probe->HasOwnName(), 0);  // no record at Initialize: the empty name equals the display name
  auto record = MakeRecordProperty("Mine");
  // Relies on the master, Alliance and Empire indices being consecutive. Each copy gets the
  // record, because each compares against its own type name.
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) {
    ASSERT_EQ(probe->GetView(view)->SetTypeRecord(record.get()), 1);
  }
  g_seen.Clear();

  EXPECT_EQ(probe->SetName("Mine", kCtx), 1);
  for (int32_t view = kMasterView; view <= kEmpireView; ++view) EXPECT_EQ(probe->GetView(view)->HasOwnName(), 0);
  EXPECT_TRUE(g_seen.posts.empty());
  EXPECT_TRUE(g_seen.traces.empty());

  // "Dock" differs from the record's "Mine", so the Alliance view takes it and posts. The frozen
  // Empire view still has no name of its own.
  EXPECT_EQ(probe->SetName("Dock", kCtx), 1);
  EXPECT_EQ(g_seen.CodesFrom(kAllianceView), std::vector<int32_t>{0x500});
  EXPECT_EQ(ViewOf(probe, kAllianceView)->GetNameRef(), "Dock");
  EXPECT_EQ(ViewOf(probe, kEmpireView)->HasOwnName(), 0);
}

TEST(PropertySavedFieldsTest, TheClassFieldsFollowTheBasePartInTheirOwnWidths) {
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
  {
    // This world ends with the block, so the bytes are read back in a world that never held the
    // probe; just the bytes and the checksum survive.
    TestWorld world;
    Probe* probe = world.InitializeNewOf(std::make_unique<Probe>(), 1);
    ASSERT_NE(probe, nullptr);
    probe->SetEnergy(300, kCtx);
    probe->SetStock(0xAB, kCtx);
    probe->SetRating(-2, kCtx);
    probe->SetAlert(1, kCtx);
    probe->SetPatron(ObjectKey(0x90000101u), kCtx);
    io::MemoryWriter writer(1 << 16);
    ASSERT_EQ(probe->Write(writer), 1);
    bytes.assign(writer.GetBytes().begin(), writer.GetBytes().end());
    Crc32 sum;
    probe->AddToCrc(sum);
    crc = sum.Value();
  }
  // energy (4), the packed word (4), the int16 rating (2), the flag word (4), the key (4).
  ASSERT_GE(bytes.size(), 18u);
  // The base part in front has a length this test does not fix, so the property fields are taken
  // from the end: 4 + 4 + 2 + 4 + 4 = 18 bytes.
  const std::vector<uint8_t> tail(bytes.end() - 18, bytes.end());
  // Low byte first: 300 is 0x12C, saved as 2C 01 00 00. Stock 0xAB sits in the second byte of the
  // packed word, -2 as an int16 is FE FF with no padding after it, Alert is 8, and the key
  // 0x90000101 ends in 0x90.
  const std::vector<uint8_t> expected = {0x2C, 0x01, 0, 0, 0, 0xAB, 0,    0, 0xFE,
                                         0xFF, 8,    0, 0, 0, 0x01, 0x01, 0, 0x90};
  EXPECT_EQ(tail, expected);

  TestWorld world;
  Probe copy;
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(copy.Read(reader), 1);
  // Read must use up exactly what Write produced; leftover bytes would mean that the two disagree
  // about the fields.
  EXPECT_EQ(reader.AtEnd(), 1);
  EXPECT_EQ(copy.GetEnergy(), 300);
  EXPECT_EQ(copy.GetStock(), 0xAB);
  EXPECT_EQ(copy.GetRating(), -2);
  EXPECT_EQ(copy.GetAlert(), 1);
  EXPECT_EQ(copy.GetPatron(), ObjectKey(0x90000101u));
  Crc32 sum;
  copy.AddToCrc(sum);
  EXPECT_EQ(sum.Value(), crc);
  // The copy is a local and is destroyed before the world, so it is taken out of the registry
  // first, which would otherwise keep a pointer to a dead object.
  UnregisterObject(&copy);

  // A saved form cut inside the class's fields fails.
  Probe cut;
  // Three bytes short leaves one byte of the four-byte key, so the base part and the first four
  // fields are still whole and the failure comes from the last field.
  io::MemoryReader short_reader(bytes.data(), bytes.size() - 3);
  EXPECT_EQ(cut.Read(short_reader), 0);
  UnregisterObject(&cut);
}

// A field list saves, in one write, the bytes the stream primitives give its fields one by one; and its
// checksum is the CRC of those bytes, whether the list goes in as one run of words (whole words, or narrow
// fields that pack into whole words) or field by field (any other width).
template <class Field>
void WriteOneField(io::ostream& out, const Field& field) {
  // The key types are tested before the width because they are saved through their own calls and
  // not by a cast. With if constexpr, only the branch that fits Field is instantiated, so the
  // others need not compile for it.
  if constexpr (std::is_same_v<Field, ObjectKey>) {
    field.Write(out);
  } else if constexpr (std::is_same_v<Field, TypeKey>) {
    WriteInt32(out, field.Value());
  } else if constexpr (sizeof(Field) == 4) {
    WriteInt32(out, static_cast<int32_t>(field));
  } else if constexpr (sizeof(Field) == 2) {
    WriteUInt16(out, static_cast<uint16_t>(field));
  } else {
    WriteByte(out, field);
  }
}
template <class... Fields>
void ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne(const char* what, const Fields&... fields) {
  // The reference form, written with the stream primitives alone, against which the grouped write,
  // checksum and read are compared.
  io::MemoryWriter one_by_one(1 << 10);
  (WriteOneField(one_by_one, fields), ...);
  const std::vector<uint8_t> saved(one_by_one.GetBytes().begin(), one_by_one.GetBytes().end());
  io::MemoryWriter together(1 << 10);
  property_detail::WriteFields(together, fields...);
  EXPECT_EQ(std::vector<uint8_t>(together.GetBytes().begin(), together.GetBytes().end()), saved) << what;
  Crc32 expected;
  expected.AddUInt32(0x5A5A0001u);  // words gathered before the list
  expected.AddBytes(saved.data(), static_cast<int>(saved.size()));
  // A word after the list shows that the fields leave the checksum in a state from which further
  // input continues correctly, even when their bytes do not fill whole words.
  expected.AddUInt32(0x5A5A0002u);
  Crc32 fed;
  fed.AddUInt32(0x5A5A0001u);
  property_detail::AddFieldsToCrc(fed, fields...);
  fed.AddUInt32(0x5A5A0002u);
  EXPECT_EQ(fed.Value(), expected.Value()) << what;
  // An empty list has no last field, and kWidths below would have no elements, so the reading part
  // is left out for it.
  if constexpr (sizeof...(Fields) > 0) {
    // Read back in one read, the fields come back; cut inside the last field, the fields before it come
    // back and the last keeps what it held.
    const auto saved_form = [](const std::tuple<Fields...>& values) {
      io::MemoryWriter writer(1 << 10);
      std::apply([&](const auto&... value) { property_detail::WriteFields(writer, value...); }, values);
      return std::vector<uint8_t>(writer.GetBytes().begin(), writer.GetBytes().end());
    };
    // Reads into the tuple's own elements and answers whether the stream is still good, which
    // tells a complete read from a short one.
    const auto read = [](const std::vector<uint8_t>& bytes, size_t length, std::tuple<Fields...>& values) {
      io::MemoryReader reader(bytes.data(), length);
      std::apply([&](auto&... value) { property_detail::ReadFields(reader, value...); }, values);
      return reader.Stream().good();
    };
    std::tuple<Fields...> back{};
    EXPECT_TRUE(read(saved, saved.size(), back)) << what;
    EXPECT_TRUE(back == std::make_tuple(fields...)) << what;
    std::tuple<Fields...> cut{};
    // The saved form of the starting values, taken before the short read, supplies the bytes that
    // the last field is expected to keep.
    const std::vector<uint8_t> untouched = saved_form(cut);
    EXPECT_FALSE(read(saved, saved.size() - 1, cut)) << what;
    constexpr int kWidths[] = {property_detail::kCrcBytes<Fields>...};
    constexpr int kLast = kWidths[sizeof...(Fields) - 1];
    // Swaps the last field's bytes for its untouched ones. For four whole words, 15 of 16 bytes
    // are offered and kLast is 4, so the first 12 come from the saved form and the final 4 from
    // the starting value.
    std::vector<uint8_t> expected_cut(saved.begin(), saved.end() - kLast);
    expected_cut.insert(expected_cut.end(), untouched.end() - kLast, untouched.end());
    EXPECT_EQ(saved_form(cut), expected_cut) << what;
  }
}

TEST(PropertySavedFieldsTest, AFieldListSavesAndChecksumsAsItsFieldsOneByOneInEveryWidthMix) {
  // Negative values and set top bits are used on purpose: a wrong sign extension or byte order
  // would change the bytes.
  const int32_t word = -7;
  const uint32_t flags = 0x80000001u;
  const ObjectKey key(0x14000029u);
  const TypeKey type(0x53000002u);
  const int16_t half = -2;
  const uint16_t other_half = 0xBEEF;
  const uint8_t byte = 0xAB;
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("whole words", word, flags, key, type);
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("two halves, then a word", half, other_half, word);
  // The total is 12 bytes, three whole words, but the int32 starts at offset 2 and is split over
  // two of them, unlike in the list above.
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("a word straddled by halves", half, word, other_half, key);
  // 1 + 1 + 2 bytes fill the first word exactly, and the flags make the second.
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("bytes and a half in one word", byte, byte, other_half, flags);
  // 2 + 4 + 1 = 7 bytes, so the list ends inside a word.
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("no whole words", half, word, byte);
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("one half", half);
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("nothing");
  // Longer than one run of the gathering buffer: field by field.
  ExpectFieldsSaveAndChecksumAsTheirBytesOneByOne("a long list", key, key, key, key, key, key, key, key, key, key,
                                                  key, key, key, key, key, key, key, key, key, key, key, key, key, key, key, key, key,
                                        key, key, key, key, key, key, key, key, key, key, key, key, key, key, key,
                                        key, key, key, key, key, key, key, key, key, key, key, key, key, key, key,
                                        key, key, key, key, key, key, key, half, half);
}

// A class whose whole property part is one declaration line: the line alone gives the setter with its
// range check and message, the view step, the saved field and the notification.
class Beacon : public TestGameObj {
 public:
  Beacon() : TestGameObj(kProbeType) {}

  std::unique_ptr<GameObj> New() const override { return std::make_unique<Beacon>(); }
  int32_t SyncView(const NotifyContext& ctx) override;
  int32_t Read(io::istream& in) override;
  int32_t Write(io::ostream& out) const override;
  int32_t AddToCrc(Crc32& crc) const override;

  QOR_PROPERTIES(Beacon);
  // There is no Hooked here, so the class declares no OnChargeChanged and the row's hook stays
  // null.
  QOR_INT(Charge, int32_t, charge_, AtLeastZero(), Posts<UiNotif143>());
  QOR_END_PROPERTIES();
};

int32_t Beacon::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Beacon>::SyncViewAfter(SyncViewBase(ctx), *this, ctx);
}
int32_t Beacon::Read(io::istream& in) { return ReadBase(in) && PropertyTable<Beacon>::Read(in, *this); }
int32_t Beacon::Write(io::ostream& out) const { return WriteBase(out) && PropertyTable<Beacon>::Write(out, *this); }
int32_t Beacon::AddToCrc(Crc32& crc) const {
  return AddToCrcBase(crc) && PropertyTable<Beacon>::AddToCrc(crc, *this);
}

TEST_F(PropertyTest, OneDeclarationLineGivesSetterViewStepSavedFieldAndNotification) {
  // Being constexpr, the row has to be built at compile time. Its message and labels are put
  // together from the class and property names, so renaming either one changes these strings.
  constexpr auto row = Beacon::ChargeProperty();
  EXPECT_STREQ(row.range.message, "Invalid Charge value!");
  EXPECT_STREQ(row.labels.notif_name, "BeaconChargeNotif");
  EXPECT_STREQ(row.labels.property_name, "Charge");
  ASSERT_TRUE(row.labels.code.Posts());
  EXPECT_EQ(row.labels.code.Get(), CodeOf<UiNotif143>());
  EXPECT_EQ(row.hook, nullptr);  // no behaviour of its own: nothing to run on the master

  Beacon* beacon = world_.InitializeNewOf(std::make_unique<Beacon>(), 1);
  ASSERT_NE(beacon, nullptr);
  g_seen.Clear();
  EXPECT_EQ(beacon->SetCharge(-1, kCtx), 0);
  EXPECT_EQ(beacon->GetCharge(), 0);
  EXPECT_TRUE(g_seen.posts.empty());

  ASSERT_EQ(beacon->SetCharge(7, kCtx), 1);
  auto* alliance = static_cast<Beacon*>(beacon->GetView(kAllianceView));
  auto* empire = static_cast<Beacon*>(beacon->GetView(kEmpireView));
  EXPECT_EQ(alliance->GetCharge(), 7);
  EXPECT_EQ(empire->GetCharge(), 0);  // frozen
  EXPECT_EQ(g_seen.CodesFrom(kAllianceView), std::vector<int32_t>{UiNotif143::kCode});
  EXPECT_EQ(g_seen.TracesFrom(kAllianceView), std::vector<std::string>{"BeaconChargeNotif"});

  // The full refresh of a view that comes to follow takes the value through the same step.
  empire->SetVisibilityMode(kVisibilityFollows);
  NotifyContext full;
  full.syncMode = 1;
  full.visibleSides = 3;
  ASSERT_EQ(empire->SyncView(full), 1);
  EXPECT_EQ(empire->GetCharge(), 7);

  // The class's saved fields are the one member, and they read back.
  io::MemoryWriter writer(64);
  // Calls the table directly and so skips the base part; that is why the output is just Charge, 7
  // in four bytes with the low byte first.
  ASSERT_EQ(PropertyTable<Beacon>::Write(writer, *beacon), 1);
  const std::vector<uint8_t> bytes(writer.GetBytes().begin(), writer.GetBytes().end());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7, 0, 0, 0}));
  io::MemoryReader reader(bytes.data(), bytes.size());
  ASSERT_EQ(PropertyTable<Beacon>::Read(reader, *empire), 1);
  EXPECT_EQ(empire->GetCharge(), 7);
  Crc32 with_field;
  beacon->AddToCrc(with_field);
  // Sums the same object without its property fields, so a difference shows that Charge takes part
  // in the full checksum.
  Crc32 base_only;
  beacon->AddToCrcBase(base_only);
  EXPECT_NE(with_field.Value(), base_only.Value());
}

}  // namespace
}  // namespace qor
