// The two-process LAN self-test: two instances of the program, a host and a guest started with one port
// and output folder, play one real LAN campaign over the loopback address through the application and its
// LAN game, and each checks its own milestones (link and readiness, the campaign's start or resumption, the
// guest's rename order, automatic checkpoints, an optional battle, a paused manual checkpoint shown on the
// galaxy screen, the guest's reconnect, an optional end of campaign). Each prints progress lines and leaves
// its `<role>.json` report. Runs in the start-up routine instead of the run loop; main thread only.
#pragma once

#include <cstdint>

namespace qor::app {
class QorvessanApplication;
}

namespace qor::smoke {

// QOR_LAN_SMOKE=host|guest with its companions: 0 when this role reached its last milestone, 1 when it
// failed or ran out of time (the report written either way), 2 for a configuration or environment error
// (one line on standard error, no report).
int32_t RunLanSmoke(app::QorvessanApplication& application);

// The local human's pending battle questions answered: the confirmation with 3, the choice of how to fight
// with 1; a guest with no question in its flow offers 1, then 3, to the LAN game's pending request and
// takes the answer back when neither goes. Nothing without a session, a local human or a flow.
void AnswerLanSmokeBattleQuestions();

}  // namespace qor::smoke
