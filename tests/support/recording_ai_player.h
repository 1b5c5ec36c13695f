// The classic AI player noting every order its steps file into its controller queue, with the day and the
// kind of the task that made it, and the test players' shell that makes it for the sides asked.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ai/ai_player.h"
#include "support/test_players.h"

namespace qor::test {

// An order the AI side filed: the day, the order's type id, the kind of the task it came from (0 when no
// task was being served), whether its objects are persons, and its saved form.
struct FiledOrder {
  int32_t day = 0;
  int32_t type_id = 0;
  int32_t task_kind = 0;
  bool persons = false;
  std::vector<uint8_t> bytes;
  bool operator==(const FiledOrder&) const = default;
};

class RecordingAiPlayer : public AiPlayer {
 public:
  explicit RecordingAiPlayer(int32_t side) : AiPlayer(side) {}

  // Only what the step files: the game's own acknowledgements of destroyed objects go into the queue
  // between steps.
  int32_t Step() override;
  void OnNewDay() override;

  const std::vector<FiledOrder>& FiledOrders() const { return filed_; }
  int32_t Days() const { return days_; }
  // The most counted orders (all but renames) filed on one day.
  int32_t MostCountedInADay() const;

 private:
  uint32_t last_id_ = 0;
  int32_t days_ = 0;
  std::vector<FiledOrder> filed_;
};

// The recording AI for the sides asked, the test players for the others.
class RecordingAiShell : public TestShell {
 public:
  explicit RecordingAiShell(std::set<int32_t> ai_sides) : ai_sides_(std::move(ai_sides)) {}
  std::unique_ptr<PlayerController> CreateController(int32_t kind, int32_t side) override;

 private:
  std::set<int32_t> ai_sides_;
};

}  // namespace qor::test
