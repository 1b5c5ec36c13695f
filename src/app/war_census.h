// The war census: what each side of a headless AI match builds and loses (and why), the missions it sends
// and wins by kind, the systems it takes by force, by uprising and by loyalty, the orders its AI sends by
// kind and maker with those that could change nothing, and its maintenance against its requirement day by
// day. All of it is read from the game's objects as the headless runner plays the match.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ai/ai_order_watch.h"
#include "app/qor_sim_run.h"
#include "app/upkeep_means.h"
#include "core/base/object_key.h"
#include "core/objects/destruction_watch.h"

namespace qor {
class GameObj;
class OrderBase;
}  // namespace qor

namespace qor::app {

// Named counts, one "name value" line each in their written form.
using Tally = std::map<std::string, int64_t>;

// The kinds of unit the census tells apart, by type code; null for a code that is none of them.
const char* UnitCategory(uint32_t type_code);
// Whether the order, checked for execution and about to be sent, can change nothing: what the order says of
// itself (OrderBase::ChangesNothing), or a bombardment or assault by fleets at the target that already carry
// its flag.
bool OrderChangesNothing(const OrderBase& order);

class WarCensus final : public SimRunWatch, public AiOrderWatch, public DestructionWatch {
 public:
  // Sampled once a game day of that many days from the start: each side's maintenance (capacity, allocated
  // and required), materials and systems held, and the galaxy's energy and raw material.
  static constexpr int32_t kSampleDays = 365;

  WarCensus() = default;
  WarCensus(const WarCensus&) = delete;
  WarCensus& operator=(const WarCensus&) = delete;
  ~WarCensus() override;

  void Started(QorvessanApplication& application) override;
  void NewTick(QorvessanApplication& application, uint32_t tick, const SimRunStats& stats) override;
  void Finished(QorvessanApplication& application, int32_t winner) override;
  void OrderSent(int32_t side, const AiOrderSource& source, const OrderBase& order) override;
  void OrderDropped(int32_t side, const AiOrderSource& source, const OrderBase& order) override;
  void OrderRefused(int32_t side, const AiOrderSource& source, const OrderBase& order,
                    const CheckResult& verdict) override;
  void Destroyed(const GameObj& master, int32_t reason) override;

  const Tally& Counts() const { return counts_; }

 private:
  struct Unit {
    int32_t side = 0;
    bool completed = false;
    uint32_t seen = 0;
  };
  struct Mission {
    int32_t side = 0;
    uint32_t kind = 0;
    bool succeeded = false;
    uint32_t seen = 0;
  };
  struct Holding {
    int32_t controller = 0;
    bool uprising = false;
  };

  void Add(const std::string& name, int64_t value = 1) { counts_[name] += value; }
  void Max(const std::string& name, int64_t value);
  void Once(const std::string& name, int64_t value) { counts_.try_emplace(name, value); }
  static std::string Side(int32_t side) { return "s" + std::to_string(side) + "."; }
  static std::string OrderName(int32_t side, const AiOrderSource& source, const OrderBase& order);

  void NoteDataMissionKinds();
  void NoteUnits(bool at_start);
  void NoteUnit(const GameObj& unit, bool at_start);
  void Watch(bool on);
  void NoteMissions();
  void NoteSystems(bool at_start);
  void NoteDay(int32_t day);
  void NoteLeaders(int32_t days);
  // The year's sample of the galaxy's slots and each side's upkeep, stores and systems.
  void NoteSample(int32_t days);

  Campaign* campaign_ = nullptr;
  uint32_t pass_ = 0;
  int32_t first_day_ = 0;
  int32_t last_day_ = -1;
  std::map<uint32_t, Unit> units_;
  std::map<uint32_t, Mission> missions_;
  std::map<uint32_t, Holding> systems_;
  std::array<ShortfallRuns, 2> shortfalls_{};
  // The usable construction yards each side had at the last pass.
  std::array<int32_t, 2> yards_{};
  // The other side's leaders each side held at the last day, as victory-word bits: a new capture from one
  // still held.
  int32_t leaders_word_ = 0;
  // The day they were last looked at: the end of a run looks again on its last day.
  int32_t leaders_day_ = -1;
  Tally counts_;
};

// The tally's written form, and the tally read back from it (false on a line that is not "name value").
std::string WriteTally(const Tally& tally);
bool ReadTally(std::string_view text, Tally* tally);

}  // namespace qor::app
