// The interface self-tests' message pump: what is queued (injected input included) is delivered as the run
// loop would deliver it, in place, until nothing waits. Main thread only.
#pragma once

namespace qor::smoke {

// At most 1000 messages: peeked with removal, translated and dispatched; stops when none is waiting.
void PumpQueuedMessages();

}  // namespace qor::smoke
