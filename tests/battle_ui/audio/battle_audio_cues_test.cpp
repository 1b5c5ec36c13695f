// The battle's cues: effects from snapshot changes, the player's voices, the result, and the queue limit.
#include "battle_ui/audio/battle_audio_cues.h"

#include <gtest/gtest.h>

#include <vector>

namespace qor::battle_ui {
namespace {

// Feeds hand-built snapshots and commands to BattleAudioCues and checks which sound ids it queues,
// and in what order. Row, Group and Frame build a small battle; Primed passes in a first snapshot
// and empties the queue, so what a test takes afterwards comes from its own change or command.
// Update turns differences between snapshots into cues, OnCommand adds spoken acknowledgements,
// and TakeCues hands over the queue and leaves it empty. A change must therefore be made after
// priming, or it counts as part of the opening state.
constexpr uint32_t Effect(uint32_t resource) { return BattleSoundId(resource, 0); }
constexpr uint32_t Alliance(uint32_t resource) { return BattleSoundId(resource, 1); }

// The defaults describe a unit of kind 0 in no group, as -1 means none. Its hull of 500 lies below
// the 1100 at which an explosion changes its sound.
UnitFacts Row(int32_t id, uint8_t side, uint8_t kind = 0, int32_t group = -1) {
  UnitFacts row;
  row.id = id;
  row.side = side;
  row.kind = kind;
  row.group = group;
  // The id sets the place, so unit 1 stands at x 100 and unit 2 at x 200, and no two ids share a
  // position.
  row.position = {100.0f * static_cast<float>(id), 0};
  row.hullMax = 500;
  return row;
}

GroupView Group(int32_t id, uint8_t side, uint8_t isFlight) {
  GroupView g;
  g.id = id;
  g.side = side;
  g.isFlight = isFlight;
  return g;
}

// A running battle at tick 5 with one unit a side.
ScreenFrame Frame() {
  ScreenFrame frame;
  frame.tick = 5;
  frame.time = 0.25f;
  frame.units = {Row(0, 0), Row(1, 1)};
  return frame;
}

// Keeps the queue's order, so comparing the result checks sequence as well as content. Pass 0 for
// effects and 1 for voices.
std::vector<uint32_t> Ids(const std::vector<AudioCue>& cues, uint8_t voice) {
  std::vector<uint32_t> ids;
  for (const AudioCue& cue : cues) {
    if (cue.voice == voice) ids.push_back(cue.soundId);
  }
  return ids;
}

// Primed on `first` with its opening cues taken away.
BattleAudioCues Primed(const ScreenFrame& first, uint8_t side = 0) {
  // The first Update sets the state that later snapshots are compared with. Without the TakeCues
  // call, any opening cues would turn up in the test's first batch.
  BattleAudioCues cues(side);
  cues.Update(first);
  cues.TakeCues();
  return cues;
}

TEST(BattleAudioCuesTest, TheOpeningSnapshotGreetsAndAnnouncesArrivalsAtTickZero) {
  ScreenFrame frame = Frame();
  frame.tick = 0;
  // The third unit is of kind 1, which is why the effects, queued in unit order, end in 13062
  // after two of 13064. The greeting is a single voice however many units arrive.
  frame.units.push_back(Row(2, 0, 1));
  BattleAudioCues cues(0);
  cues.Update(frame);
  const std::vector<AudioCue> taken = cues.TakeCues();
  EXPECT_EQ(Ids(taken, 1), (std::vector<uint32_t>{Alliance(14001)}));
  EXPECT_EQ(Ids(taken, 0), (std::vector<uint32_t>{Effect(13064), Effect(13064), Effect(13062)}));
  EXPECT_TRUE(cues.TakeCues().empty());
}

// For the Alliance a shield facility takes precedence over the open flag: the first case has both
// set and expects 14116, not silence. Without the facility a closed station gives 14117 and an
// open one adds nothing to 14113. The Empire hears 15131 for an open station and just its greeting
// for a closed one.
TEST(BattleAudioCuesTest, AStationAtTheOpeningAnnouncesItselfAndWhetherItIsShieldedOpenOrClosed) {
  constexpr auto Empire = [](uint32_t resource) { return BattleSoundId(resource, 2); };
  struct Case {
    uint8_t side;
    uint8_t shieldFacility;
    uint8_t open;
    std::vector<uint32_t> voices;  // the Alliance has no "open" voice, the Empire only that one
  };
  const Case cases[] = {
      {0, 1, 1, {Alliance(14001), Alliance(14113), Alliance(14116)}},
      {0, 0, 0, {Alliance(14001), Alliance(14113), Alliance(14117)}},
      {0, 0, 1, {Alliance(14001), Alliance(14113)}},
      {1, 0, 1, {Empire(15001), Empire(15131)}},
      {1, 0, 0, {Empire(15001)}},
  };
  for (const Case& c : cases) {
    ScreenFrame frame = Frame();
    frame.tick = 0;
    frame.stationOpen = c.open;
    UnitFacts station = Row(2, 1, 2);
    station.stationShieldFacility = c.shieldFacility;
    frame.units.push_back(station);
    BattleAudioCues cues(c.side);
    cues.Update(frame);
    EXPECT_EQ(Ids(cues.TakeCues(), 1), c.voices) << int(c.side) << " " << int(c.shieldFacility) << " " << int(c.open);
  }
}

// A battle that is already decided when first seen counts as over, so even a later attack order,
// normally acknowledged, must leave the queue empty.
TEST(BattleAudioCuesTest, AFirstSnapshotAlreadyDecidedQueuesNothingAndSilencesLaterVoices) {
  ScreenFrame frame = Frame();
  frame.decided = 1;
  BattleAudioCues cues(0);
  cues.Update(frame);
  EXPECT_TRUE(cues.TakeCues().empty());
  BattleCommand attack;
  attack.units = {0};
  cues.OnCommand(attack, frame);
  EXPECT_TRUE(cues.TakeCues().empty());
}

TEST(BattleAudioCuesTest, AnOwnSquadronLaunchOnTheAllianceSideIsTheLaunchEffectWithoutAVoice) {
  ScreenFrame before = Frame();
  before.units.push_back(Row(2, 0, 1));
  // The launch is recognised by the docked status going away, so the unit must already be present
  // and docked in the primed snapshot. Adding it later would make it an arrival instead.
  before.units.back().status = kStatusDocked;
  BattleAudioCues cues = Primed(before);
  ScreenFrame after = before;
  after.units.back().status = 0;
  cues.Update(after);
  const std::vector<AudioCue> taken = cues.TakeCues();
  EXPECT_EQ(Ids(taken, 0), (std::vector<uint32_t>{Effect(13061)}));
  EXPECT_TRUE(Ids(taken, 1).empty());
}

TEST(BattleAudioCuesTest, AnAttackOrderIsAcknowledgedOncePerTaskForceOrByThePlainVoice) {
  ScreenFrame frame = Frame();
  // Groups are numbered separately by type: ids 0 to 2 are the first three task forces and ids 3
  // to 7 the first five flights. Group 7 is thus flight index 4, one past the last flight with a
  // voice.
  frame.groups = {Group(0, 0, 0), Group(1, 0, 0), Group(2, 0, 0), Group(3, 0, 1), Group(4, 0, 1),
                  Group(5, 0, 1), Group(6, 0, 1), Group(7, 0, 1)};
  frame.units = {Row(0, 0, 0, 0), Row(1, 0, 0, 0), Row(2, 0, 0, 1), Row(3, 0, 0, 2), Row(4, 0, 0, -1),
                 Row(5, 0, 1, 7), Row(6, 1)};
  BattleAudioCues cues = Primed(frame);
  BattleCommand attack;
  // Units 0 and 1 share group 0, so four units yield three voices. Task force index 0 gives 14029,
  // index 1 gives 14030 and index 2 gives 14031, each one past the plain voice 14028 plus the
  // index.
  attack.units = {0, 1, 2, 3};
  cues.OnCommand(attack, frame);
  EXPECT_EQ(Ids(cues.TakeCues(), 1), (std::vector<uint32_t>{Alliance(14029), Alliance(14030), Alliance(14031)}));
  attack.units = {4};
  cues.OnCommand(attack, frame);
  EXPECT_EQ(Ids(cues.TakeCues(), 1), (std::vector<uint32_t>{Alliance(14028)}));
  attack.units = {5};  // the fifth flight has no voice of its own
  cues.OnCommand(attack, frame);
  EXPECT_EQ(Ids(cues.TakeCues(), 1), (std::vector<uint32_t>{Alliance(14028)}));
  EXPECT_EQ(GroupVariant(frame.units[5], frame), 0u);
  // A variant packs the group's index in the high byte and the flight flag in the low one, then
  // adds 1 so that 0 can mean no voice of its own. Unit 3 is in task force index 2, which gives
  // 0x0201.
  EXPECT_EQ(GroupVariant(frame.units[3], frame), (2u << 8 | 0) + 1);
  attack.side = 1;
  cues.OnCommand(attack, frame);
  EXPECT_TRUE(cues.TakeCues().empty()) << "the enemy's commands are not heard";
}

TEST(BattleAudioCuesTest, AKind17OrderIsReportedByEachAllianceFlightInItsOwnVoiceAndByNoTaskForce) {
  ScreenFrame frame = Frame();
  frame.groups = {Group(0, 0, 0), Group(1, 0, 1), Group(2, 0, 1)};
  // Units 2 and 3 fly in the same group, so they must share one report. Unit 0 belongs to the task
  // force and adds none.
  frame.units = {Row(0, 0, 0, 0), Row(1, 0, 1, 1), Row(2, 0, 1, 2), Row(3, 0, 1, 2), Row(4, 1)};
  BattleAudioCues cues = Primed(frame);
  BattleCommand order;
  order.kind = 17;
  order.units = {0, 1, 2, 3};
  cues.OnCommand(order, frame);
  // One report a flight, the first report of each flight's voices; the task force says nothing.
  EXPECT_EQ(Ids(cues.TakeCues(), 1), (std::vector<uint32_t>{FlightVoiceId(0, 0), FlightVoiceId(1, 0)}));
  EXPECT_EQ(FlightVoiceId(0, 0), Alliance(15147 + 12));
  BattleAudioCues empire = Primed(frame, 1);
  order.side = 1;
  order.units = {4};
  empire.OnCommand(order, frame);
  EXPECT_TRUE(empire.TakeCues().empty()) << "only the Alliance's flights report";
}

// Both limits belong to the middle size: 1100 and 2000 give 13024, and just above 2000 gives
// 13027. Kind 1 ignores the limits, so a hull of 5000 still sounds 13021.
TEST(BattleAudioCuesTest, AnExplosionsSizeIsDecidedBy1100And2000) {
  const struct {
    float size;
    uint8_t kind;
    bool listed;
    uint32_t sound;
  } cases[] = {
      {1099, 0, false, 13021}, {1100, 0, false, 13024}, {2000, 0, false, 13024}, {2000.5f, 0, false, 13027},
      {5000, 1, false, 13021}, {2000, 0, true, 13024},  {2000.5f, 0, true, 13027},
  };
  for (const auto& c : cases) {
    ScreenFrame before = Frame();
    before.units[1].kind = c.kind;
    before.units[1].hullMax = c.size;
    BattleAudioCues cues = Primed(before);
    ScreenFrame after = before;
    after.units[1].status = kStatusDestroyed;
    // The marker lies where the unit died, yet exactly one explosion is expected, so the two must
    // not sound twice. The unit's hull picks the sound: the marker's 900 would fall under 1100 and
    // give 13021 instead of 13024.
    if (c.listed) after.markers.push_back(MarkerView{0, after.units[1].position, 900, 0, 1, 5});
    cues.Update(after);
    const std::vector<AudioCue> taken = cues.TakeCues();
    EXPECT_EQ(Ids(taken, 0), (std::vector<uint32_t>{Effect(c.sound)})) << c.size << " " << c.listed;
    EXPECT_EQ(Ids(taken, 1), (std::vector<uint32_t>{Alliance(14054)})) << "the kill is reported";
  }
}

TEST(BattleAudioCuesTest, AMarkerSoundsWhenItAppearsAndNotAgainWhileItLasts) {
  // A marker without a tick is known by its start: the frame's time less its age.
  const struct {
    const char* name;
    int64_t tick;
  } cases[] = {{"ticked", 5}, {"aged", -1}};
  for (const auto& c : cases) {
    ScreenFrame frame = Frame();
    BattleAudioCues cues = Primed(frame);
    // Unit 1 keeps its status here, so the explosion comes from the marker alone and no kill is
    // reported.
    frame.markers = {MarkerView{6, {40, 0}, 0, 0, -1, c.tick},
                     MarkerView{0, frame.units[1].position, 900, 0, 1, c.tick}};
    cues.Update(frame);
    const std::vector<AudioCue> first = cues.TakeCues();
    EXPECT_EQ(Ids(first, 0).size(), 2u) << c.name << ": the jump and the explosion";
    EXPECT_EQ(Ids(first, 1).size(), 1u) << c.name << ": the jump's voice";
    for (int step = 1; step <= 3; ++step) {
      frame.tick += 1;
      frame.time += 0.05f;
      // Age grows in step with the frame's time, which keeps the start fixed: 0.25 less 0 at
      // first, then 0.30 less 0.05. If only one of them moved, the untimed marker would look new
      // at every step.
      for (MarkerView& m : frame.markers) m.age += 0.05f;
      cues.Update(frame);
      EXPECT_TRUE(cues.TakeCues().empty()) << c.name << " step " << step;
    }
  }
}

// Five enemies die in one snapshot, so the three variants run 13021 to 13023 and then wrap to
// 13021. The effects are still queued although the same snapshot finishes the battle.
TEST(BattleAudioCuesTest, EffectVariantsFollowTheCounter) {
  ScreenFrame before = Frame();
  for (int32_t id = 2; id < 6; ++id) before.units.push_back(Row(id, 1));
  BattleAudioCues cues = Primed(before);
  ScreenFrame after = before;
  for (UnitFacts& row : after.units) {
    if (row.side == 1) row.status = kStatusDestroyed;
  }
  after.finished = 1;
  cues.Update(after);
  EXPECT_EQ(Ids(cues.TakeCues(), 0),
            (std::vector<uint32_t>{Effect(13021), Effect(13022), Effect(13023), Effect(13021), Effect(13022)}));
}

TEST(BattleAudioCuesTest, TheResultVoiceReplacesTheFramesVoicesAndIsUrgent) {
  const struct {
    uint16_t ownStatus;
    uint16_t enemyStatus;
    uint32_t voice;  // 0: none
  } cases[] = {
      {0, kStatusDestroyed, 14121}, {0, kStatusWithdrew, 14120}, {kStatusDestroyed, 0, 14122},
      {kStatusWithdrew, 0, 14119},  {0, 0, 0},
  };
  for (const auto& c : cases) {
    ScreenFrame before = Frame();
    BattleAudioCues cues = Primed(before);
    BattleCommand attack;
    attack.units = {0};
    // This order queues a voice before the battle ends, giving the result something to replace. In
    // the last case, where neither side is gone, that voice is discarded too and none takes its
    // place.
    cues.OnCommand(attack, before);
    ScreenFrame after = before;
    after.units[0].status = c.ownStatus;
    after.units[1].status = c.enemyStatus;
    after.finished = 1;
    cues.Update(after);
    const std::vector<AudioCue> taken = cues.TakeCues();
    const std::vector<uint32_t> voices = Ids(taken, 1);
    if (c.voice == 0) {
      EXPECT_TRUE(voices.empty());
    } else {
      // ASSERT rather than EXPECT, because taken.back() below needs a batch that is not empty. The
      // result is also the last cue in the batch.
      ASSERT_EQ(voices, (std::vector<uint32_t>{Alliance(c.voice)})) << c.voice;
      EXPECT_EQ(taken.back().urgent, 1);
      EXPECT_EQ(taken.back().position, (Vec2{0, 0}));
    }
    cues.OnCommand(attack, after);
    EXPECT_TRUE(cues.TakeCues().empty()) << "done: no more voices";
  }
}

TEST(BattleAudioCuesTest, AFullQueueTakesNoMoreEffectsButStillTakesVoices) {
  ScreenFrame before = Frame();
  BattleAudioCues cues = Primed(before);
  ScreenFrame after = before;
  // Adds 300 arrivals at once. The test relies on them overfilling the queue, so raising
  // kEffectQueueLimit beyond what they produce would make it fail.
  for (int32_t id = 2; id < 302; ++id) after.units.push_back(Row(id, 1));
  cues.Update(after);
  BattleCommand attack;
  attack.units = {0};
  cues.OnCommand(attack, after);
  const std::vector<AudioCue> taken = cues.TakeCues();
  EXPECT_EQ(Ids(taken, 0).size(), BattleAudioCues::kEffectQueueLimit);
  EXPECT_EQ(Ids(taken, 1), (std::vector<uint32_t>{Alliance(14028)}));
}

TEST(BattleAudioCuesTest, AShotWithAKnownShooterStaysOneShotWhileItsEndFollowsTheTarget) {
  // Only a shot whose fire tick and shooter are both known keeps its identity without its end point.
  struct Case {
    int64_t firedTick;
    int32_t shooter;
  };
  for (const Case c : {Case{4, 0}, Case{-1, 0}, Case{4, -1}, Case{-1, -1}}) {
    const bool known = c.firedTick != -1 && c.shooter != -1;
    ScreenFrame frame = Frame();
    ShotView torpedo;
    torpedo.weaponKind = 3;
    torpedo.from = {10, 10};
    torpedo.to = {500, 0};
    torpedo.firedTick = c.firedTick;
    torpedo.shooter = c.shooter;
    // The snapshots run from tick 6 to 10, well short of 40, so the torpedo stays in flight
    // throughout.
    torpedo.arrivalTick = 40;
    BattleAudioCues cues = Primed(frame);
    int launches = 0;
    for (int i = 0; i < 5; ++i) {
      frame.tick += 1;
      // Moving the end point each frame is what separates the cases. With tick and shooter known
      // it is still the same shot and launches once; otherwise the end point is part of its
      // identity, and five positions count as five launches.
      torpedo.to.x += 20;
      frame.shots = {torpedo};
      cues.Update(frame);
      for (uint32_t id : Ids(cues.TakeCues(), 0)) launches += id >= Effect(13004) && id <= Effect(13007);
    }
    EXPECT_EQ(launches, known ? 1 : 5) << c.firedTick << " " << c.shooter;
  }
}

TEST(BattleAudioCuesTest, ALandedHitSoundsItsImpactAndTheShieldOrHull) {
  ScreenFrame frame = Frame();
  ShotView bolt;
  bolt.weaponKind = 1;
  bolt.to = {300, 40};
  bolt.hits = 1;
  bolt.shieldsUp = 1;
  bolt.target = 1;
  // With neither tick known, the landing can be told only from the bolt's absence in the next
  // snapshot. Both sounds are therefore expected at tick 7, after the shots are cleared, and the
  // impact lies at the bolt's end point.
  bolt.firedTick = -1;
  bolt.arrivalTick = -1;
  BattleAudioCues cues = Primed(frame);
  frame.shots = {bolt};
  frame.tick = 6;
  cues.Update(frame);
  EXPECT_TRUE(cues.TakeCues().empty()) << "in flight";
  frame.shots.clear();
  frame.tick = 7;
  cues.Update(frame);
  const std::vector<AudioCue> taken = cues.TakeCues();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].soundId, Effect(13008));  // an ion bolt on a ship
  EXPECT_EQ(taken[1].soundId, Effect(13036 + 1));  // its shield impact, the counter's second variant
  EXPECT_EQ(taken[0].position, (Vec2{300, 40}));
}

TEST(BattleAudioCuesTest, LookupsFindOnlyTheVoicesASideHas) {
  EXPECT_FALSE(LookupVoiceCue(0, 9, 0x0302).has_value()) << "the Alliance has no launch voice";
  EXPECT_EQ(LookupVoiceCue(1, 9, 0x0302), BattleSoundId(15083, 2));
  EXPECT_FALSE(LookupVoiceCue(0, 3, 0x0402).has_value()) << "four flights";
  // 0x0302 less 1 is 0x0301, meaning index 3 with the flight flag set. Flight voices start 8 after
  // the first task force voice, so the sum is 14040. 0x0402 would be a fifth flight, and the low
  // byte of 0x0003 is neither 1 for a task force nor 2 for a flight.
  EXPECT_EQ(LookupVoiceCue(0, 3, 0x0302), Alliance(14028 + 1 + 8 + 3));
  EXPECT_FALSE(LookupVoiceCue(0, 3, 0x0003).has_value());
  EXPECT_FALSE(LookupVoiceCue(0, 38, 0).has_value());
  EXPECT_EQ(FlightVoiceId(0, 1), Alliance(15147 + 12 + 1));
  // The blocks do not follow flight order: the last report of flight 3 is 15158, directly before
  // the first report of flight 0 at 15159.
  EXPECT_EQ(FlightVoiceId(3, 3), Alliance(15147 + 8 + 3));
  EXPECT_EQ(BattleSoundLibrary(2), "DOMVOX.DLL");
  EXPECT_TRUE(BattleSoundLibrary(3).empty());
}

}  // namespace
}  // namespace qor::battle_ui
