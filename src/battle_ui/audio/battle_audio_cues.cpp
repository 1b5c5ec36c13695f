// Turns snapshot changes and accepted commands into effect and voice cues.
#include "battle_ui/audio/battle_audio_cues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

namespace qor::battle_ui {

// The row number is the cue that QueueEffect takes. Variants must not be zero, since it divides
// the running counter: cue 8 with the counter at 5 plays 13030 + 5 % 3 = 13032.
const EffectCueRow kEffectCueTable[34] = {
    {13000, 4}, {13004, 4}, {13008, 4}, {13012, 2}, {13014, 2}, {13004, 4}, {13016, 2}, {13004, 4}, {13030, 3},
    {13033, 3}, {13036, 3}, {13045, 3}, {13048, 3}, {13051, 3}, {13021, 3}, {13024, 3}, {13027, 3}, {13018, 1},
    {13019, 1}, {13020, 1}, {13054, 1}, {13061, 1}, {13062, 1}, {13063, 1}, {13064, 1}, {13065, 1}, {13055, 1},
    {13056, 1}, {13057, 1}, {13058, 1}, {13059, 1}, {13039, 3}, {13042, 3}, {13060, 1},
};

namespace {

// A row's recordings lie back to back from base in the order of counts. With base 14002 and counts
// 1, 8, 4 the plain line is 14002, the task forces take 14003 to 14010 and the flights 14011 to
// 14014.
struct VoiceRow {
  uint32_t base;  // 0: the side has no such voice
  std::array<uint32_t, 3> counts;  // plain, task force, flight
};

// Indexed by cue, then by side. Callers may queue a cue that their side lacks: the zero base makes
// the lookup fail and QueueVoice stays silent.
constexpr std::array<std::array<VoiceRow, 2>, 38> kVoiceCueTable = {{
    {{{14001, {1, 0, 0}}, {15001, {1, 0, 0}}}},  {{{14002, {1, 8, 4}}, {15002, {1, 8, 4}}}},
    {{{14015, {1, 8, 4}}, {15015, {1, 8, 4}}}},  {{{14028, {1, 8, 4}}, {15028, {1, 8, 4}}}},
    {{{14041, {1, 8, 4}}, {15041, {1, 8, 4}}}},  {{{14054, {1, 8, 4}}, {15054, {1, 8, 4}}}},
    {{{14067, {1, 8, 4}}, {15067, {1, 8, 4}}}},  {{{14080, {0, 8, 0}}, {15084, {0, 8, 0}}}},
    {{{14088, {1, 8, 4}}, {15092, {1, 8, 4}}}},  {{{0, {}}, {15080, {0, 0, 4}}}},
    {{{14101, {1, 0, 0}}, {15105, {1, 0, 0}}}},  {{{14102, {1, 0, 0}}, {15106, {1, 0, 0}}}},
    {{{14103, {1, 0, 0}}, {15107, {1, 0, 0}}}},  {{{14104, {0, 0, 4}}, {15108, {0, 0, 4}}}},
    {{{14108, {0, 0, 4}}, {15112, {0, 0, 4}}}},  {{{14112, {1, 0, 0}}, {15116, {1, 0, 0}}}},
    {{{14118, {1, 0, 0}}, {15117, {1, 0, 0}}}},  {{{0, {}}, {15118, {1, 0, 0}}}},
    {{{0, {}}, {15119, {1, 0, 0}}}},             {{{14119, {1, 0, 0}}, {15127, {1, 0, 0}}}},
    {{{14120, {1, 0, 0}}, {15128, {1, 0, 0}}}},  {{{14121, {1, 0, 0}}, {15129, {1, 0, 0}}}},
    {{{14122, {1, 0, 0}}, {15130, {1, 0, 0}}}},  {{{14113, {1, 0, 0}}, {0, {}}}},
    {{{14114, {1, 0, 0}}, {0, {}}}},             {{{14115, {1, 0, 0}}, {0, {}}}},
    {{{14116, {1, 0, 0}}, {0, {}}}},             {{{14117, {1, 0, 0}}, {0, {}}}},
    {{{0, {}}, {15120, {1, 0, 0}}}},             {{{0, {}}, {15121, {1, 0, 0}}}},
    {{{0, {}}, {15122, {1, 0, 0}}}},             {{{0, {}}, {15123, {1, 0, 0}}}},
    {{{0, {}}, {15124, {1, 0, 0}}}},             {{{0, {}}, {15125, {1, 0, 0}}}},
    {{{0, {}}, {15126, {1, 0, 0}}}},             {{{0, {}}, {15131, {1, 0, 0}}}},
    {{{0, {}}, {15132, {1, 0, 0}}}},             {{{15133, {15, 0, 0}}, {0, {}}}},
}};

Vec2 At(Point p) { return Vec2{p.x, p.y}; }

bool IsSquadron(const UnitFacts* row) { return row != nullptr && row->kind == 1; }
bool Gone(const UnitFacts& row) { return (row.status & (kStatusWithdrew | kStatusDestroyed)) != 0; }

// Picks the blast by hull size: 1099 gives 14, 1100 and 2000 give 15, 2001 gives 16. A squadron or
// a unit with no row gets 14.
int ExplosionCue(const UnitFacts* row) {
  if (row == nullptr || row->kind == 1) return 14;
  if (row->hullMax < 1100) return 14;
  return row->hullMax <= 2000 ? 15 : 16;
}

// Keys hold the bit pattern rather than the float, so they sort consistently even for NaN, and
// equal means exactly equal.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// What makes two snapshots' shots the same shot. A shot whose fire tick and shooter are known keeps its
// identity though its end point follows a moving target; one without them is told apart by its end too.
using ShotKey = std::tuple<uint8_t, uint8_t, int64_t, int32_t, int32_t, int32_t, uint16_t, uint32_t, uint32_t,
                           uint32_t, uint32_t>;
ShotKey KeyOf(const ShotView& s) {
  // -1 marks an unknown tick or shooter. When both are known the end point goes into the key as
  // zero, so a moving target does not make the shot look new.
  const bool known = s.firedTick != -1 && s.shooter != -1;
  return {s.weaponKind,    s.side,           s.firedTick,        s.shooter,          s.target,           s.targetFighter,
          s.weaponSlot,    Bits(s.from.x),   Bits(s.from.y),     known ? 0 : Bits(s.to.x), known ? 0 : Bits(s.to.y)};
}

// A sorted index of keys, so matching hundreds of shots costs a search each rather than a pass.
template <class Key>
struct KeyIndex {
  std::vector<std::pair<Key, size_t>> entries;
  template <class Range, class KeyFn>
  void Build(const Range& items, KeyFn key) {
    entries.clear();
    for (size_t i = 0; i < items.size(); ++i) entries.emplace_back(key(items[i]), i);
    // Pairs sort by key and then by position, so Find returns the earliest of several items with
    // equal keys.
    std::sort(entries.begin(), entries.end());
  }
  // The index of an item with the key, or -1.
  std::ptrdiff_t Find(const Key& key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const std::pair<Key, size_t>& e, const Key& k) { return e.first < k; });
    return it != entries.end() && it->first == key ? static_cast<std::ptrdiff_t>(it->second) : -1;
  }
};

// The tick an effect began, worked out from its age at 20 ticks a second when it carries none:
// time 12.0 and age 0.5 give 230. Rounding keeps the result steady as time and age grow together.
int64_t EffectStart(const MarkerView& m, float time) {
  return m.tick >= 0 ? m.tick : std::llround((static_cast<double>(time) - m.age) * 20.0);
}
using EffectKey = std::tuple<int64_t, uint8_t, int32_t, uint32_t, uint32_t, uint32_t>;
// The time must be that of the frame the marker came from, or the same effect gets a different
// start in each snapshot and sounds again.
EffectKey KeyOf(const MarkerView& m, float time) {
  return {EffectStart(m, time), m.kind, m.unit, Bits(m.size), Bits(m.position.x), Bits(m.position.y)};
}

// Rows by id; ids are dense, so a vector of row indices serves.
struct RowIndex {
  std::vector<int32_t> byId;
  // Borrowed, not copied: the frame must outlive the index and keep its rows unchanged while Find
  // is in use.
  const ScreenFrame* frame = nullptr;
  void Build(const ScreenFrame& f) {
    frame = &f;
    byId.clear();
    for (size_t i = 0; i < f.units.size(); ++i) {
      const int32_t id = f.units[i].id;
      // Bounds the vector's size against a stray large id. Rows skipped here are not found later.
      if (id < 0 || id > 1 << 20) continue;
      // Gaps between ids are filled with -1, which Find reads as no such row.
      if (static_cast<size_t>(id) >= byId.size()) byId.resize(static_cast<size_t>(id) + 1, -1);
      byId[static_cast<size_t>(id)] = static_cast<int32_t>(i);
    }
  }
  const UnitFacts* Find(int32_t id) const {
    if (id < 0 || static_cast<size_t>(id) >= byId.size() || byId[static_cast<size_t>(id)] < 0) return nullptr;
    return &frame->units[static_cast<size_t>(byId[static_cast<size_t>(id)])];
  }
};

}  // namespace

// The bank is the second argument given to BattleSoundId: 0 for effects, and the side plus one for
// voices.
std::string_view BattleSoundLibrary(uint32_t bank) {
  switch (bank) {
    case 0: return "FRAYPICT.DLL";
    case 1: return "LEAGVOX.DLL";
    case 2: return "DOMVOX.DLL";
    default: return {};
  }
}

// The variant's low byte selects plain, task force or flight, and the bits above it hold the index
// within that kind. Cue 1, side 0, variant 0x302 is flight index 3: 14002 + 3 + 1 + 8 = 14014.
std::optional<uint32_t> LookupVoiceCue(uint8_t side, int cue, uint32_t variant) {
  if (side > 1 || cue < 0 || cue >= static_cast<int>(kVoiceCueTable.size())) return std::nullopt;
  const VoiceRow& row = kVoiceCueTable[static_cast<size_t>(cue)][side];
  const uint32_t selector = variant & 0xff;
  const uint32_t index = variant >> 8;
  // A count of zero fails the index test too, so a kind without recordings needs no check of its
  // own.
  if (row.base == 0 || selector > 2 || index >= row.counts[selector]) return std::nullopt;
  uint32_t resource = row.base + index;
  for (uint32_t s = 0; s < selector; ++s) resource += row.counts[s];
  return BattleSoundId(resource, side + 1u);
}

// Each flight owns four consecutive reports, and the slots are rotated so that flight index 0
// comes last: its report 2 is 15147 + 4 * 3 + 2 = 15161. Report must stay within 0 to 3 or it
// lands in another flight's slot.
uint32_t FlightVoiceId(uint32_t flightIndex, uint32_t report) {
  static constexpr std::array<uint32_t, 4> kSlots = {3, 0, 1, 2};
  return BattleSoundId(15147 + 4 * kSlots[flightIndex & 3] + report, 1);
}

// Packs a unit's group into the variant LookupVoiceCue unpacks. The added one turns isFlight 0 or
// 1 into selector 1 or 2, so the third flight of a side gives 0x202. Zero means the plain voice.
uint32_t GroupVariant(const UnitFacts& row, const ScreenFrame& frame) {
  const GroupView* group = nullptr;
  for (const GroupView& g : frame.groups) {
    if (g.id == row.group) group = &g;
  }
  if (row.group < 0 || group == nullptr) return 0;
  // The index is the group's rank by id among groups of its side and kind in this frame, not the
  // id itself, so it shifts if a lower group leaves the list.
  const uint32_t index = static_cast<uint32_t>(std::count_if(frame.groups.begin(), frame.groups.end(), [&](const GroupView& g) {
    return g.side == group->side && g.isFlight == group->isFlight && g.id < group->id;
  }));
  // The limits match the four flight and eight task force recordings in the voice table; later
  // groups speak with the plain voice.
  if (index >= (group->isFlight != 0 ? 4u : 8u)) return 0;
  return (index << 8 | group->isFlight) + 1;
}

void BattleAudioCues::QueueEffect(int cue, Vec2 at) {
  // Voices count towards the limit but are not held back by it; a crowded queue drops effects
  // alone.
  if (queue_.size() >= kEffectQueueLimit) return;
  const EffectCueRow& row = kEffectCueTable[cue];
  // One counter serves all the cues, so the variant heard depends on every effect queued before.
  // The cue itself is not range checked.
  const uint32_t resource = row.base + static_cast<uint32_t>(counter_) % row.variants;
  ++counter_;
  queue_.push_back(AudioCue{BattleSoundId(resource, 0), at, 0, 1.0f, 0});
}

void BattleAudioCues::QueueVoice(int cue, Vec2 at, uint32_t variant, uint8_t urgent) {
  if (done_) return;
  std::optional<uint32_t> id = LookupVoiceCue(playerSide_, cue, variant);
  // A group without its own recording falls back to the plain line. Cues that have no plain line
  // either, such as 7 or 9, stay silent.
  if (!id && (variant & 0xff) != 0) id = LookupVoiceCue(playerSide_, cue, 0);
  if (!id) return;
  queue_.push_back(AudioCue{*id, at, 1, 1.0f, urgent});
}

// Flight reports exist for a side 0 player's own flights; a selector other than 2 is no flight and
// says nothing.
void BattleAudioCues::QueueGroupVoice(uint32_t report, const UnitFacts& row, const ScreenFrame& frame) {
  if (done_ || playerSide_ != 0 || row.side != 0) return;
  const uint32_t variant = GroupVariant(row, frame);
  if ((variant & 0xff) != 2) return;
  queue_.push_back(AudioCue{FlightVoiceId(variant >> 8, report), At(row.position), 1, 1.0f, 0});
}

void BattleAudioCues::QueueResult(const ScreenFrame& frame) {
  // Waiting voice lines would delay the result, so they are dropped; effects stay in the queue.
  std::erase_if(queue_, [](const AudioCue& cue) { return cue.voice != 0; });
  bool ownLeft = false, enemyLeft = false, ownWithdrew = false, enemyWithdrew = false;
  for (const UnitFacts& row : frame.units) {
    const bool own = row.side == playerSide_;
    (own ? ownLeft : enemyLeft) |= !Gone(row);
    (own ? ownWithdrew : enemyWithdrew) |= (row.status & kStatusWithdrew) != 0;
  }
  // With units left on both sides none of the four result lines fits, so the battle ends without
  // one.
  if (ownLeft && enemyLeft) {
    done_ = true;
    return;
  }
  // If the player still has units, the cue is 20 when any enemy withdrew and 21 when none did.
  // Otherwise, even with both sides gone, it is 19 when any own unit withdrew and 22 when none
  // did.
  const int cue = ownLeft ? (enemyWithdrew ? 20 : 21) : (ownWithdrew ? 19 : 22);
  // Must come before done_ is set, because QueueVoice refuses everything afterwards.
  QueueVoice(cue, Vec2{}, 0, 1);
  done_ = true;
}

void BattleAudioCues::ShotLanded(const ShotView& shot, const ScreenFrame& frame) {
  if (shot.hits != 1) return;
  // Looks in the previous snapshot on purpose: a unit that this very shot destroyed still gets its
  // impact, while one already gone does not.
  const UnitFacts* before = UnitTable::Find(previous_.units, shot.target);
  if (before != nullptr && Gone(*before)) return;
  const UnitFacts* row = UnitTable::Find(frame.units, shot.target);
  if (row != nullptr && (row->status & kStatusWithdrew) != 0) return;
  const bool squadron = IsSquadron(row);
  int impact = 0;
  switch (shot.weaponKind) {
    case 1: impact = squadron ? 6 : 2; break;
    // The row is read only for a squadron, and IsSquadron is false for a missing row, so no null
    // reaches the side test.
    case 2: impact = squadron ? (row->side == 0 ? 3 : 4) : 0; break;
    default: impact = squadron ? 5 : 1; break;
  }
  QueueEffect(impact, At(shot.to));
  // The shot's own flag is the fallback. Markers on the target that began on the arrival tick
  // override it: kind 1 means shield, while kind 0 or 2 means hull and settles it, whatever else
  // is listed.
  bool shield = shot.shieldsUp != 0;
  for (const MarkerView& m : frame.markers) {
    if (m.unit != shot.target || EffectStart(m, frame.time) != shot.arrivalTick) continue;
    if (m.kind == 1) shield = true;
    if (m.kind == 0 || m.kind == 2) {
      shield = false;
      break;
    }
  }
  const int weapon = shot.weaponKind == 2 ? 1 : shot.weaponKind == 1 ? 2 : 0;  // Arclance or torpedo, laser, ion
  // Shield hits use cues 8 to 10 and hull hits 11 to 13; weapon kind 2 gives 9 on a shield and 12
  // on the hull.
  QueueEffect((shield ? 8 : 11) + weapon, At(shot.to));
}

// Takes the first snapshot as the baseline. Shots already in flight go to pending_ so their
// landing is heard, but no launch sounds for them.
void BattleAudioCues::Start(const ScreenFrame& frame) {
  previous_ = frame;
  pending_ = frame.shots;
  primed_ = true;
  if (frame.decided != 0) {
    done_ = true;
    return;
  }
  done_ = frame.finished != 0;
  if (done_) return;
  QueueVoice(0, Vec2{}, 0);
  // Arrival effects belong to the opening tick alone; a battle first seen later has its units in
  // place already.
  if (frame.tick == 0) {
    for (const UnitFacts& row : frame.units) {
      if (row.IsInPlay() && row.kind != 2) QueueEffect(row.kind == 1 ? 22 : 24, At(row.position));
    }
  }
  for (const UnitFacts& row : frame.units) {
    if (!row.IsInPlay() || row.kind != 2) continue;
    QueueVoice(23, At(row.position), 0);
    // Cues 26 and 27 have recordings for side 0 and cue 35 for side 1, so the player's side
    // decides whether the chosen line is heard.
    QueueVoice(row.stationShieldFacility == 1 ? 26 : frame.stationOpen != 0 ? 35 : 27, At(row.position), 0);
  }
}

// Shots wait in pending_ from the frame they appear until they land or vanish early. This relies
// on previous_ still holding the last snapshot.
void BattleAudioCues::QueueShots(const ScreenFrame& frame) {
  KeyIndex<ShotKey> before, now;
  before.Build(previous_.shots, [](const ShotView& s) { return KeyOf(s); });
  now.Build(frame.shots, [](const ShotView& s) { return KeyOf(s); });
  for (const ShotView& shot : frame.shots) {
    if (before.Find(KeyOf(shot)) >= 0) continue;
    pending_.push_back(shot);
    if (shot.weaponKind == 3) QueueEffect(7, At(shot.from));
  }
  std::vector<ShotView> waiting;
  for (const ShotView& shot : pending_) {
    const std::ptrdiff_t listed = now.Find(KeyOf(shot));
    if (listed >= 0) {
      const ShotView& current = frame.shots[static_cast<size_t>(listed)];
      // A shot with a known arrival tick waits for as long as it is listed and lands once it drops
      // out. One without lands as soon as its progress is full.
      if (current.progress < 1 || current.arrivalTick >= 0) {
        waiting.push_back(current);
      } else {
        // Not kept in waiting, and the next frame finds it in previous_, so a shot that stays
        // listed does not land twice.
        ShotLanded(current, frame);
      }
    } else if (!(shot.arrivalTick >= 0 && shot.arrivalTick >= frame.tick)) {
      // A shot that vanished before its arrival tick had passed is dropped unheard: with arrival
      // 100 it is lost at tick 100 and lands at 101.
      ShotLanded(shot, frame);
    }
  }
  pending_ = std::move(waiting);
}

// Compares each unit with its row in the previous snapshot and queues cues for status bits that
// changed, so a lasting state sounds once.
void BattleAudioCues::QueueUnits(const ScreenFrame& frame) {
  RowIndex before;
  before.Build(previous_);
  bool anyStationDestroyed = false;
  // Settled before the main loop, since a run report may come from a row listed ahead of the
  // destroyed station.
  for (const UnitFacts& row : frame.units) anyStationDestroyed |= row.kind == 2 && (row.status & kStatusDestroyed) != 0;
  std::vector<int64_t> approachReported, runReported;
  auto firstReport = [](std::vector<int64_t>& reported, const UnitFacts& row) {
    // Lets a whole group report once per frame. Units without a group get negative keys, unit 5
    // becoming -7, so they cannot clash with group ids.
    const int64_t key = row.group >= 0 ? row.group : -2 - static_cast<int64_t>(row.id);
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return false;
    reported.push_back(key);
    return true;
  };
  for (const UnitFacts& n : frame.units) {
    const Vec2 at = At(n.position);
    const UnitFacts* o = before.Find(n.id);
    if (o == nullptr) {
      if (n.IsInPlay()) QueueEffect(n.kind == 1 ? 22 : 24, at);
      continue;
    }
    const auto newly = [&](uint16_t bit) { return (n.status & bit) != 0 && (o->status & bit) == 0; };
    const auto cleared = [&](uint16_t bit) { return (n.status & bit) == 0 && (o->status & bit) != 0; };
    const bool own = n.side == playerSide_;
    if (newly(kStatusTractored)) QueueEffect(17, at);
    if (cleared(kStatusTractored)) QueueEffect(18, at);
    // A unit can go from neither bit to withdrew between two snapshots. The second test catches
    // that without sounding twice for one whose withdrawal was already heard.
    if (newly(kStatusWithdrawing) || (newly(kStatusWithdrew) && (o->status & kStatusWithdrawing) == 0)) {
      QueueEffect(n.kind == 1 ? 23 : 25, at);
    }
    if (cleared(kStatusDocked) && n.IsInPlay() && n.kind == 1) {
      QueueEffect(21, at);
      if (own) QueueVoice(9, at, GroupVariant(n, frame));
    }
    const bool destroyed = newly(kStatusDestroyed);
    if (destroyed) {
      const bool listed = std::any_of(frame.markers.begin(), frame.markers.end(),
                                      [&](const MarkerView& m) { return m.kind == 0 && m.unit == n.id; });
      // Update plays the explosion for a marker of kind 0, so this covers a destroyed unit that
      // has none.
      if (!listed) QueueEffect(ExplosionCue(&n), at);
      if (own) {
        QueueVoice(6, at, GroupVariant(n, frame));
        if (n.kind == 2) QueueVoice(34, at, 0);
      } else {
        uint32_t variant = 0;
        // Credits the kill to the first of the player's hitting shots on this unit that was due to
        // have arrived, and lets the shooter's group speak. If none is found the plain voice is
        // used.
        for (const ShotView& shot : previous_.shots) {
          if (shot.hits == 0 || shot.target != n.id || shot.side != playerSide_) continue;
          if (shot.arrivalTick >= 0 && shot.arrivalTick >= frame.tick) continue;
          if (const UnitFacts* killer = UnitTable::Find(frame.units, shot.shooter)) variant = GroupVariant(*killer, frame);
          break;
        }
        QueueVoice(5, at, variant);
      }
    }
    const bool approach = n.runActive == 1 && o->runActive == 0;
    // Being destroyed during a run ends it as well, even if the flag is still set.
    const bool runEnded = o->onStationRun == 1 && (n.onStationRun == 0 || destroyed);
    if (own) {
      if (n.cannotJump == 1 && o->cannotJump == 0 && (n.status & kStatusWithdrawing) != 0) QueueVoice(16, at, 0);
      // Approach is tested first because firstReport records the group as a side effect; calling
      // it for other units would use up the group's report.
      if (approach && firstReport(approachReported, n)) QueueGroupVoice(1, n, frame);
      if (runEnded && firstReport(runReported, n)) QueueGroupVoice(anyStationDestroyed ? 3 : 2, n, frame);
    } else if (approach) {
      if (firstReport(approachReported, n)) QueueVoice(32, at, 0);
    } else if (runEnded && firstReport(runReported, n)) {
      QueueVoice(33, at, 0);
    }
  }
}

// Queues what differs between this frame and previous_, so previous_ may be replaced only at the
// very end. The first call just sets the baseline through Start.
void BattleAudioCues::Update(const ScreenFrame& frame) {
  if (!primed_) {
    Start(frame);
    return;
  }
  QueueShots(frame);
  KeyIndex<EffectKey> effects;
  const float previousTime = previous_.time;
  effects.Build(previous_.markers, [&](const MarkerView& m) { return KeyOf(m, previousTime); });
  for (const MarkerView& m : frame.markers) {
    if (effects.Find(KeyOf(m, frame.time)) >= 0) continue;
    if (m.kind == 6) {
      QueueEffect(20, At(m.position));
      QueueVoice(24, At(m.position), 0);
    } else if (m.kind == 0) {
      QueueEffect(ExplosionCue(UnitTable::Find(frame.units, m.unit)), At(m.position));
    }
  }
  for (const TractorLink& link : frame.tractorLinks) {
    const bool known = std::any_of(previous_.tractorLinks.begin(), previous_.tractorLinks.end(), [&](const TractorLink& l) {
      return l.holder == link.holder && l.held == link.held;
    });
    if (known) continue;
    if (const UnitFacts* row = UnitTable::Find(frame.units, link.holder)) QueueEffect(19, At(row->position));
  }
  QueueUnits(frame);
  // Masked so the index into sides is 0 or 1 whatever playerSide_ holds.
  const uint8_t side = playerSide_ & 1;
  if (frame.sides[side].someoneWithdrawing != 0 && previous_.sides[side].someoneWithdrawing == 0) {
    QueueVoice(15, Vec2{}, 0);
    const bool blocked = std::any_of(frame.units.begin(), frame.units.end(), [&](const UnitFacts& row) {
      return row.side == playerSide_ && row.IsInPlay() && row.cannotJump != 0;
    });
    if (blocked) QueueVoice(16, Vec2{}, 0);
  }
  const float charge = frame.stationCharge;
  if (charge >= 1 && previous_.stationCharge < 1) QueueVoice(30, Vec2{}, 0);
  // Any fall in the charge counts, such as 0.8 to 0, but a negative charge is left out.
  if (charge >= 0 && charge < previous_.stationCharge) QueueVoice(29, Vec2{}, 0);
  if (frame.stationOpen != 0 && previous_.stationOpen == 0) QueueVoice(25, Vec2{}, 0);
  // Runs after all the other cues, so QueueResult also clears the voices queued in this same
  // update.
  if ((frame.decided != 0 || frame.finished != 0) && !done_) QueueResult(frame);
  previous_ = frame;
}

void BattleAudioCues::OnCommand(const BattleCommand& command, const ScreenFrame& frame) {
  if (command.side != playerSide_) return;
  // A unit is addressed by its own id or through its group. The test for a group of at least 0
  // keeps ungrouped units from matching an entry in the group list.
  const auto addressed = [&](const UnitFacts& row) {
    return std::find(command.units.begin(), command.units.end(), row.id) != command.units.end() ||
           (row.group >= 0 && std::find(command.groups.begin(), command.groups.end(), row.group) != command.groups.end());
  };
  int voice = 8;
  switch (command.kind) {
    case 0:
    case 8: voice = 3; break;
    case 1:
    case 2:
    case 3: voice = 1; break;
    case 12: {
      const auto* change = std::get_if<battle::ShipDoctrineChange>(&command.payload);
      // The payload may hold another type, in which case get_if gives null and the general answer
      // 8 is used. Cue 7 is recorded for task forces alone, so other units stay silent.
      voice = change != nullptr && (change->setMask & 0x200) != 0 ? 7 : 8;
      break;
    }
    case 16: QueueVoice(28, Vec2{}, 0); return;
    case 18: return;
    case 10: {
      QueueVoice(15, Vec2{}, 0);
      const bool blocked = std::any_of(frame.units.begin(), frame.units.end(), [&](const UnitFacts& row) {
        return addressed(row) && row.side == playerSide_ && row.cannotJump != 0;
      });
      if (blocked) QueueVoice(16, Vec2{}, 0);
      return;
    }
    default: break;
  }
  // One answer per distinct voice, spoken from the first matching row. Ungrouped units all share
  // variant 0, so a large selection of them answers once.
  std::vector<uint32_t> seen;
  for (const UnitFacts& row : frame.units) {
    if (row.side != playerSide_ || Gone(row) || !addressed(row)) continue;
    const uint32_t variant = GroupVariant(row, frame);
    if (std::find(seen.begin(), seen.end(), variant) != seen.end()) continue;
    seen.push_back(variant);
    if (command.kind == 17) {
      QueueGroupVoice(0, row, frame);
    } else {
      QueueVoice(voice, At(row.position), variant);
    }
  }
}

// Hands over the cues and leaves the queue empty, which also makes room again under the effect
// limit.
std::vector<AudioCue> BattleAudioCues::TakeCues() { return std::exchange(queue_, {}); }

}  // namespace qor::battle_ui
