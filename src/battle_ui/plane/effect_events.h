// The battle's short-lived visual events drawn from their age: explosions with shards, debris and burning
// wreckage, shield impacts, hull hits, electrical discharges, hyperspace jumps and Nullbeam strikes.
#pragma once

#include <cstdint>

#include "battle_ui/plane/plane_frame.h"

namespace qor::battle_ui {

// Seconds an event of the kind takes to play out.
float EffectLifetime(uint8_t kind, float size);

// Every marker of the snapshot in list order.
void DrawEffectEvents(PlanePainter& painter);
void DrawBlast(PlanePainter& painter, int32_t unit, int64_t startTick, Vec2 point, float t, float k);
void DrawDebrisStreaks(PlanePainter& painter, Vec2 point, uint32_t seed, int32_t count, float length, float t,
                       Color colour);

}  // namespace qor::battle_ui
