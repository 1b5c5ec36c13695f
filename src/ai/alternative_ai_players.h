// The two alternative AI players built on the classic one: the Quarn strategist (quarn_ai_player.h), which
// drives a strike fleet against one objective at a time, and the Zorrin admiral (zorrin_ai_player.h). Each
// runs its own campaign step before the classic player asks its tasks for orders, and may veto the tasks'
// orders.
#pragma once

#include "ai/quarn_ai_player.h"
#include "ai/zorrin_ai_player.h"
