// Vector arithmetic on the battle plane for the manoeuvre and movement passes. Lengths use a plain square
// root, which rounds the same on every platform, rather than hypot.
#pragma once

#include <algorithm>
#include <cmath>

#include "battle/battle_records.h"

namespace qor::battle::plane {

inline constexpr float kFieldBound = 33000;

inline Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point Scale(Point a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline float LengthSquared(Point a) { return a.x * a.x + a.y * a.y; }
inline float Length(Point a) { return std::sqrt(LengthSquared(a)); }
inline float Distance(Point a, Point b) { return Length(Sub(a, b)); }
// The same for the deployment fit, which works in double.
inline double Length(double x, double y) { return std::sqrt(x * x + y * y); }
inline float DistanceSquared(Point a, Point b) { return LengthSquared(Sub(a, b)); }
// The angle of a vector counter-clockwise from the x axis.
inline float Bearing(Point v) { return std::atan2(v.y, v.x); }
inline float BearingTo(Point from, Point to) { return Bearing(Sub(to, from)); }
inline Point Direction(float angle) { return {std::cos(angle), std::sin(angle)}; }
// The unit vector from `from` toward `to`; `fallback` when the two lie within `tiny` of each other.
inline Point UnitTowards(Point from, Point to, Point fallback, float tiny = 1e-6f) {
  const Point d = Sub(to, from);
  const float length = Length(d);
  if (!(length > tiny)) return fallback;
  return {d.x / length, d.y / length};
}
// Each coordinate brought into the battlefield square.
inline Point ClampToField(Point p) {
  return {std::clamp(p.x, -kFieldBound, kFieldBound), std::clamp(p.y, -kFieldBound, kFieldBound)};
}

}  // namespace qor::battle::plane
