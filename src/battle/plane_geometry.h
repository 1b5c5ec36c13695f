// Vector arithmetic on the battle plane for the manoeuvre and movement passes. Lengths use a plain square
// root, which rounds the same on every platform, rather than hypot.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "battle/battle_records.h"

namespace qor::battle::plane {

inline constexpr float kFieldBound = 33000;
// Half a turn: the plane's bearings run over (-kPi, kPi].
inline constexpr float kPi = std::numbers::pi_v<float>;

inline Point Add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point Sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point Scale(Point a, float s) { return {a.x * s, a.y * s}; }
// The mean of `count` points whose sum is `sum`; `count` is positive.
inline Point MeanOf(Point sum, int32_t count) {
  return {sum.x / static_cast<float>(count), sum.y / static_cast<float>(count)};
}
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
// The unit vector at an angle, written into `out`: a list that keeps directions has them put straight into
// its entry rather than through a copy. glibc's sincosf gives the very values of its cosf and sinf for every
// float in one call; the compiler pairs the two calls by itself only where it sees them side by side.
inline void WriteDirection(float angle, Point& out) {
#if defined(__GLIBC__)
  ::sincosf(angle, &out.y, &out.x);
#else
  out = {std::cos(angle), std::sin(angle)};
#endif
}
// The unit vector at an angle.
inline Point Direction(float angle) {
  Point direction;
  WriteDirection(angle, direction);
  return direction;
}
// The unit vector from `from` toward `to`; `fallback` when the two lie within `tiny` of each other.
inline Point UnitTowards(Point from, Point to, Point fallback, float tiny = 1e-6f) {
  const Point d = Sub(to, from);
  const float length = Length(d);
  if (!(length > tiny)) return fallback;
  return {d.x / length, d.y / length};
}
// How an angle between two directions compares with a limit, told from their dot and cross products
// without an arc tangent: the passes that only compare a bearing with a cone or an arc ask this first and
// work out the bearing only when it is too close to the limit to tell.
enum class AngleSide : uint8_t { kWithin, kBeyond, kUnsure };

// A limit strictly between the margin and a right angle less the margin, with the squared cosines just
// inside and just outside it.
class AngleLimit {
 public:
  // Far beyond what rounding the bearing, the heading and their difference can move an angle by.
  static constexpr double kMargin = 1e-4;
  explicit constexpr AngleLimit(double limit)
      : inner_(Squared(Cosine(limit - kMargin))), outer_(Squared(Cosine(limit + kMargin))) {}

  // Whether the angle between `axis` (a unit vector, to within rounding) and `v` is clearly within the
  // limit, clearly beyond it, or too near it (or `v` too short) to tell.
  AngleSide Compare(Point axis, Point v) const {
    // Products of floats are exact in double; the sums round far below the margin.
    const double dot = static_cast<double>(axis.x) * v.x + static_cast<double>(axis.y) * v.y;
    const double cross = static_cast<double>(axis.x) * v.y - static_cast<double>(axis.y) * v.x;
    const double dot2 = dot * dot;
    const double length2 = dot2 + cross * cross;
    if (dot > 0 && dot2 > length2 * inner_) return AngleSide::kWithin;
    if (dot < 0 || (dot2 < length2 * outer_ && length2 > 0)) return AngleSide::kBeyond;
    return AngleSide::kUnsure;
  }
  // The squared cosines Compare weighs against, for a walk making its test many at a time.
  constexpr double Inner() const { return inner_; }
  constexpr double Outer() const { return outer_; }

 private:
  static constexpr double Squared(double x) { return x * x; }
  // A cosine by its series, exact to double rounding below a right angle, so that limits are constants.
  static constexpr double Cosine(double x) {
    double term = 1;
    double sum = 1;
    for (int k = 1; k < 16; ++k) {
      term *= -x * x / static_cast<double>((2 * k - 1) * (2 * k));
      sum += term;
    }
    return sum;
  }

  double inner_;
  double outer_;
};

// The centre line of a battery arc for a unit whose heading has the unit vector `heading`: the fore arc
// along it, the aft against it, port a quarter turn to the left and starboard to the right, as
// ArcDirection turns them.
inline Point ArcAxis(uint8_t arc, Point heading) {
  switch (arc) {
    case 1:
      return {-heading.x, -heading.y};
    case 2:
      return {-heading.y, heading.x};
    case 3:
      return {heading.y, -heading.x};
    default:
      return heading;
  }
}
inline constexpr AngleLimit kArcReachLimit{kArcReach};
// InArc(arc, the bearing of `v` relative to the heading) where it can be told without the bearing.
inline AngleSide CompareArc(uint8_t arc, Point heading, Point v) { return kArcReachLimit.Compare(ArcAxis(arc, heading), v); }

// Each coordinate brought into the battlefield square.
inline Point ClampToField(Point p) {
  return {std::clamp(p.x, -kFieldBound, kFieldBound), std::clamp(p.y, -kFieldBound, kFieldBound)};
}

}  // namespace qor::battle::plane
