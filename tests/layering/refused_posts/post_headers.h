// What every case of post.cpp includes, apart so that the cases can share one precompiled header.
#pragma once

#include "core/base/notify_context.h"
#include "core/base/timer_spec.h"
#include "core/objects/notif_payload.h"
#include "core/objects/system_notifs.h"
#include "core/posting/change_events.h"
#include "core/posting/event_posting.h"
#include "core/posting/owned_timer_event.h"
