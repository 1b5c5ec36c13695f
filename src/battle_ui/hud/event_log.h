// The EVENTS log's rows: the battle's events, newest first, with repeats of one event folded into one row
// that counts them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "battle/screen_frame.h"

namespace qor::battle_ui {

struct EventGroup {
  const EventView* event = nullptr;  // the newest of the group
  int32_t count = 1;
};

// Walks the events (oldest first) from the newest: an event joins the first group made so far with the
// same text, subject and side whose newest event is at most 10 s later, else it opens a group at the end.
std::vector<EventGroup> GroupEvents(std::span<const EventView* const> events);

}  // namespace qor::battle_ui
