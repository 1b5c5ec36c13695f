// The craft of a battle's squadrons: one record a craft (Fighter), kept field by field, each field a column
// of its own, so that the passes flying, placing and arming eight craft at a time read eight of a field
// with one load where a record list would have them gather each from its own record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <vector>

#include "battle/battle_records.h"

namespace qor::battle {

// One craft of a squadron.
struct Fighter {
  Point position;
  Point prevPosition;
  float heading = 0;
  float prevHeading = 0;
  float hull = 0;
  float shields = 0;
  int16_t torpedoes = 0;
  uint8_t alive = 0;
  uint8_t manoeuvre = 0;  // 0 formation, 1 attack approach, 2 and 3 break-away, 4 pursuit
  int16_t manoeuvreTicks = 0;
  float breakHeading = 0;
  int32_t targetFighter = -1;
  int16_t gunCooldown = 0;
  int16_t torpedoCooldown = 0;
  friend bool operator==(const Fighter&, const Fighter&) = default;
};

// A craft's fields where they lie in the list, each a reference into its column, read and written as a
// Fighter's are; `kConst` makes them read-only. A copy names the same craft; a Fighter assigned to one
// is written into the list. Taken by value, as the list hands them out.
template <bool kConst>
struct FighterFields {
  template <class T>
  using Field = std::conditional_t<kConst, const T&, T&>;
  Field<Point> position;
  Field<Point> prevPosition;
  Field<float> heading;
  Field<float> prevHeading;
  Field<float> hull;
  Field<float> shields;
  Field<int16_t> torpedoes;
  Field<uint8_t> alive;
  Field<uint8_t> manoeuvre;
  Field<int16_t> manoeuvreTicks;
  Field<float> breakHeading;
  Field<int32_t> targetFighter;
  Field<int16_t> gunCooldown;
  Field<int16_t> torpedoCooldown;

  FighterFields(Field<Point> position, Field<Point> prevPosition, Field<float> heading, Field<float> prevHeading,
                Field<float> hull, Field<float> shields, Field<int16_t> torpedoes, Field<uint8_t> alive,
                Field<uint8_t> manoeuvre, Field<int16_t> manoeuvreTicks, Field<float> breakHeading,
                Field<int32_t> targetFighter, Field<int16_t> gunCooldown, Field<int16_t> torpedoCooldown)
      : position(position),
        prevPosition(prevPosition),
        heading(heading),
        prevHeading(prevHeading),
        hull(hull),
        shields(shields),
        torpedoes(torpedoes),
        alive(alive),
        manoeuvre(manoeuvre),
        manoeuvreTicks(manoeuvreTicks),
        breakHeading(breakHeading),
        targetFighter(targetFighter),
        gunCooldown(gunCooldown),
        torpedoCooldown(torpedoCooldown) {}
  FighterFields(const FighterFields&) = default;

  operator Fighter() const {
    return {position, prevPosition, heading,   prevHeading,   hull,          shields,     torpedoes,
            alive,    manoeuvre,    manoeuvreTicks, breakHeading, targetFighter, gunCooldown, torpedoCooldown};
  }
  // The read-only fields of the same craft.
  operator FighterFields<true>() const
    requires(!kConst)
  {
    return {position, prevPosition, heading,   prevHeading,   hull,          shields,     torpedoes,
            alive,    manoeuvre,    manoeuvreTicks, breakHeading, targetFighter, gunCooldown, torpedoCooldown};
  }
  const FighterFields& operator=(const Fighter& craft) const
    requires(!kConst)
  {
    position = craft.position;
    prevPosition = craft.prevPosition;
    heading = craft.heading;
    prevHeading = craft.prevHeading;
    hull = craft.hull;
    shields = craft.shields;
    torpedoes = craft.torpedoes;
    alive = craft.alive;
    manoeuvre = craft.manoeuvre;
    manoeuvreTicks = craft.manoeuvreTicks;
    breakHeading = craft.breakHeading;
    targetFighter = craft.targetFighter;
    gunCooldown = craft.gunCooldown;
    torpedoCooldown = craft.torpedoCooldown;
    return *this;
  }
  // Assigning one craft's fields to another's copies the values, as assigning records would.
  const FighterFields& operator=(const FighterFields& other) const
    requires(!kConst)
  {
    return *this = static_cast<Fighter>(other);
  }
  friend bool operator==(const FighterFields& a, const Fighter& b) { return static_cast<Fighter>(a) == b; }
};
using FighterRef = FighterFields<false>;
using ConstFighterRef = FighterFields<true>;

// The craft, in order, each a Fighter record kept as columns: craft k's position is Positions()[k], its
// heading Headings()[k], and so on. Each column holds kLanePad entries past the last craft, at the
// defaults of a fresh record, so that a walk reading eight craft from any craft on reads within it.
class FighterList {
 public:
  static constexpr size_t kLanePad = 8;

  FighterList() { Fit(0); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { Fit(0); }
  void reserve(size_t count) {
    Each([count](auto& column, const auto&) { column.reserve(count + kLanePad); });
  }
  // Grows with fresh records, or drops the craft past `count`.
  void resize(size_t count) { Fit(count); }
  void push_back(const Fighter& craft) {
    Fit(size_ + 1);
    (*this)[size_ - 1] = craft;
  }

  FighterRef operator[](size_t k) { return Fields<false>(*this, k); }
  ConstFighterRef operator[](size_t k) const { return Fields<true>(*this, k); }

  // A walk over the craft in order, each given as its fields.
  template <bool kConst>
  class Walk {
   public:
    using List = std::conditional_t<kConst, const FighterList, FighterList>;
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Fighter;
    using difference_type = std::ptrdiff_t;
    using reference = FighterFields<kConst>;
    using pointer = void;
    Walk() = default;
    Walk(List* list, size_t at) : list_(list), at_(at) {}
    reference operator*() const { return (*list_)[at_]; }
    reference operator[](difference_type n) const { return (*list_)[at_ + static_cast<size_t>(n)]; }
    Walk& operator++() {
      ++at_;
      return *this;
    }
    Walk operator++(int) {
      Walk was = *this;
      ++at_;
      return was;
    }
    Walk& operator--() {
      --at_;
      return *this;
    }
    Walk operator--(int) {
      Walk was = *this;
      --at_;
      return was;
    }
    Walk& operator+=(difference_type n) {
      at_ += static_cast<size_t>(n);
      return *this;
    }
    Walk& operator-=(difference_type n) {
      at_ -= static_cast<size_t>(n);
      return *this;
    }
    friend Walk operator+(Walk walk, difference_type n) { return walk += n; }
    friend Walk operator+(difference_type n, Walk walk) { return walk += n; }
    friend Walk operator-(Walk walk, difference_type n) { return walk -= n; }
    friend difference_type operator-(const Walk& a, const Walk& b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const Walk& a, const Walk& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const Walk& a, const Walk& b) { return a.at_ <=> b.at_; }

   private:
    List* list_ = nullptr;
    size_t at_ = 0;
  };
  Walk<false> begin() { return {this, 0}; }
  Walk<false> end() { return {this, size_}; }
  Walk<true> begin() const { return {this, 0}; }
  Walk<true> end() const { return {this, size_}; }

  // The columns, from craft 0 on.
  Point* Positions() { return position_.data(); }
  const Point* Positions() const { return position_.data(); }
  Point* PrevPositions() { return prevPosition_.data(); }
  const Point* PrevPositions() const { return prevPosition_.data(); }
  float* Headings() { return heading_.data(); }
  const float* Headings() const { return heading_.data(); }
  float* PrevHeadings() { return prevHeading_.data(); }
  const float* PrevHeadings() const { return prevHeading_.data(); }
  float* Hulls() { return hull_.data(); }
  const float* Hulls() const { return hull_.data(); }
  float* Shields() { return shields_.data(); }
  const float* Shields() const { return shields_.data(); }
  int16_t* Torpedoes() { return torpedoes_.data(); }
  const int16_t* Torpedoes() const { return torpedoes_.data(); }
  uint8_t* Alive() { return alive_.data(); }
  const uint8_t* Alive() const { return alive_.data(); }
  uint8_t* Manoeuvres() { return manoeuvre_.data(); }
  const uint8_t* Manoeuvres() const { return manoeuvre_.data(); }
  int16_t* ManoeuvreTicks() { return manoeuvreTicks_.data(); }
  const int16_t* ManoeuvreTicks() const { return manoeuvreTicks_.data(); }
  float* BreakHeadings() { return breakHeading_.data(); }
  const float* BreakHeadings() const { return breakHeading_.data(); }
  int32_t* TargetFighters() { return targetFighter_.data(); }
  const int32_t* TargetFighters() const { return targetFighter_.data(); }
  int16_t* GunCooldowns() { return gunCooldown_.data(); }
  const int16_t* GunCooldowns() const { return gunCooldown_.data(); }
  int16_t* TorpedoCooldowns() { return torpedoCooldown_.data(); }
  const int16_t* TorpedoCooldowns() const { return torpedoCooldown_.data(); }

  friend bool operator==(const FighterList& a, const FighterList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin(), [](ConstFighterRef x, ConstFighterRef y) {
             return static_cast<Fighter>(x) == static_cast<Fighter>(y);
           });
  }

 private:
  template <bool kConst, class List>
  static FighterFields<kConst> Fields(List& list, size_t k) {
    return {list.position_[k],     list.prevPosition_[k],   list.heading_[k],      list.prevHeading_[k],
            list.hull_[k],         list.shields_[k],        list.torpedoes_[k],    list.alive_[k],
            list.manoeuvre_[k],    list.manoeuvreTicks_[k], list.breakHeading_[k], list.targetFighter_[k],
            list.gunCooldown_[k],  list.torpedoCooldown_[k]};
  }
  // fn(column, the field's value in a fresh record) for every column.
  template <class Fn>
  void Each(Fn&& fn) {
    static const Fighter kFresh;
    fn(position_, kFresh.position);
    fn(prevPosition_, kFresh.prevPosition);
    fn(heading_, kFresh.heading);
    fn(prevHeading_, kFresh.prevHeading);
    fn(hull_, kFresh.hull);
    fn(shields_, kFresh.shields);
    fn(torpedoes_, kFresh.torpedoes);
    fn(alive_, kFresh.alive);
    fn(manoeuvre_, kFresh.manoeuvre);
    fn(manoeuvreTicks_, kFresh.manoeuvreTicks);
    fn(breakHeading_, kFresh.breakHeading);
    fn(targetFighter_, kFresh.targetFighter);
    fn(gunCooldown_, kFresh.gunCooldown);
    fn(torpedoCooldown_, kFresh.torpedoCooldown);
  }
  // `count` craft: those kept keep their fields, the rest of each column (the new craft and the padding)
  // holds a fresh record's.
  void Fit(size_t count) {
    const size_t kept = std::min(count, size_);
    Each([count, kept](auto& column, const auto& fresh) {
      column.resize(kept);
      column.resize(count + kLanePad, fresh);
    });
    size_ = count;
  }

  size_t size_ = 0;
  std::vector<Point> position_;
  std::vector<Point> prevPosition_;
  std::vector<float> heading_;
  std::vector<float> prevHeading_;
  std::vector<float> hull_;
  std::vector<float> shields_;
  std::vector<int16_t> torpedoes_;
  std::vector<uint8_t> alive_;
  std::vector<uint8_t> manoeuvre_;
  std::vector<int16_t> manoeuvreTicks_;
  std::vector<float> breakHeading_;
  std::vector<int32_t> targetFighter_;
  std::vector<int16_t> gunCooldown_;
  std::vector<int16_t> torpedoCooldown_;
};

}  // namespace qor::battle
