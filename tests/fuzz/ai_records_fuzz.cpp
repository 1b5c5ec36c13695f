// Feeds untrusted bytes to the saved forms of the AI's records: the ranked selector, the character
// record set, the four saved pools, the strategy's task targets and the unit-class catalogue's levels.
// Whatever loads must save to a form that loads again to the same bytes; a selector re-adds its items on
// reading, so its ties come back reversed (no generator is installed) and its form returns only after two
// trips.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ai/ai_character_record.h"
#include "ai/ai_ranked_list.h"
#include "ai/ai_unit_class_catalogue.h"
#include "ai/ai_world_model.h"
#include "ai/tasks/ai_task_record.h"
#include "core/base/campaign.h"
#include "core/base/save_stream.h"
#include "missions/game_classes.h"
#include "support/fuzz_round_trip.h"

namespace {

using qor::test::FuzzForm;

// One of the model's pools, read and written on its own.
template <class Pool>
FuzzForm<qor::AiWorldModel> PoolForm(Pool& (qor::AiWorldModel::*pool)()) {
  FuzzForm<qor::AiWorldModel> form;
  form.make = [] { return std::make_unique<qor::AiWorldModel>(); };
  form.read = [pool](qor::AiWorldModel& model, qor::io::istream& in) { return (model.*pool)().Load(in) == 1; };
  form.write = [pool](const qor::AiWorldModel& model, qor::io::ostream& out) {
    return (const_cast<qor::AiWorldModel&>(model).*pool)().Save(out) == 1;
  };
  return form;
}

std::vector<uint8_t> SelectorWritten(const qor::AiRankedSelector& selector) {
  qor::io::MemoryWriter writer(uint64_t{1} << 24);
  if (selector.Save(writer.Stream()) != 1 || !qor::io::IsStreamGood(writer.Stream())) qor::test::FuzzFault();
  return writer.TakeBytes();
}

// Read, then two trips through the written form; the second trip must give back the first form.
void SelectorTrips(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> forms[3];
  for (int trip = 0; trip < 3; ++trip) {
    qor::AiRankedSelector selector;
    qor::io::MemoryReader reader(trip == 0 ? bytes : std::span<const uint8_t>(forms[trip - 1]));
    if (selector.Load(reader.Stream()) != 1) {
      if (trip == 0) return;
      qor::test::FuzzFault();
    }
    if (trip == 0) qor::test::NoteFuzzInputAccepted();
    forms[trip] = SelectorWritten(selector);
    selector.PickBest();
  }
  if (forms[2] != forms[0]) qor::test::FuzzFault();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input runs in a fresh campaign of its own.
  qor::Campaign campaign;
  qor::CampaignScope scope(campaign);
  static const bool registered = (qor::RegisterGameClasses(), true);
  (void)registered;
  const std::span<const uint8_t> bytes(data, size);
  SelectorTrips(bytes);

  FuzzForm<qor::AiCharacterRecordSet> records;
  records.make = [] { return std::make_unique<qor::AiCharacterRecordSet>(); };
  records.read = [](qor::AiCharacterRecordSet& set, qor::io::istream& in) { return set.Load(in) == 1; };
  records.write = [](const qor::AiCharacterRecordSet& set, qor::io::ostream& out) { return set.Save(out) == 1; };
  records.probe = [](qor::AiCharacterRecordSet& set) {
    set.RankByRating(0, 0, 0, 0, 0, INT32_MIN, INT32_MAX, 1);
    set.RankAvailable(0, 0x2, 0, 0, 0, 9, 0, 100, 2);
  };
  qor::test::FuzzRoundTrip(bytes, records);

  qor::test::FuzzRoundTrip(bytes, PoolForm(&qor::AiWorldModel::Planners));
  qor::test::FuzzRoundTrip(bytes, PoolForm(&qor::AiWorldModel::Agents));
  qor::test::FuzzRoundTrip(bytes, PoolForm(&qor::AiWorldModel::SystemRecords));
  qor::test::FuzzRoundTrip(bytes, PoolForm(&qor::AiWorldModel::TaskRecords));

  FuzzForm<qor::AiTaskTargets> targets;
  targets.make = [] { return std::make_unique<qor::AiTaskTargets>(); };
  targets.read = [](qor::AiTaskTargets& list, qor::io::istream& in) { return list.Load(in) == 1; };
  targets.write = [](const qor::AiTaskTargets& list, qor::io::ostream& out) { return list.Save(out) == 1; };
  targets.probe = [](qor::AiTaskTargets& list) { list.FindByKey(qor::ObjectKey::Make(0x80, 1)); };
  qor::test::FuzzRoundTrip(bytes, targets);

  FuzzForm<qor::AiUnitClassCatalogue> catalogue;
  catalogue.make = [] { return std::make_unique<qor::AiUnitClassCatalogue>(); };
  catalogue.read = [](qor::AiUnitClassCatalogue& c, qor::io::istream& in) { return c.Load(in) == 1; };
  catalogue.write = [](const qor::AiUnitClassCatalogue& c, qor::io::ostream& out) { return c.Save(out) == 1; };
  qor::test::FuzzRoundTrip(bytes, catalogue);
  return 0;
}
