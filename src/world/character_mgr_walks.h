// The character manager's walks over the cast and over one place's characters (its two source files only).
#pragma once

#include <cstdint>
#include <utility>

#include "core/objects/child_iterator.h"
#include "core/base/notify_context.h"
#include "core/objects/typed_lookup.h"
#include "world/character.h"

namespace qor {

// Runs `step` on every character master (0x30-0x3b) in key order, passing over those under the SideRoot;
// every step runs, and the answer is the AND of their answers.
template <class Step>
int32_t ForEveryCharacter(Step&& step) {
  int32_t ok = 1;
  for (Character* character = FirstCharacter(); character != nullptr;
       character = NextObjectInTypeRange<Character>(character, lookup_range::kCharacter, 1)) {
    ok = step(*character) && ok;
  }
  return ok;
}

// Every character's Character::ShiftLoyalty (amount, side); an amount of 0 changes nothing and answers 1.
inline int32_t ShiftEveryCharacter(int32_t amount, int32_t side, const NotifyContext& ctx) {
  if (amount == 0) return 1;
  return ForEveryCharacter([&](Character& character) { return character.ShiftLoyalty(amount, side, ctx); });
}

// Runs `step` on the characters the walk matches (CharacterIterator::Usable(parent), say) that, for a
// nonzero side, are controlled by it, in key order; a step may move its own character. The AND of the
// answers.
template <class Step>
int32_t ForEachChildCharacter(CharacterIterator walk, Step&& step, int32_t side = 0) {
  if (side != 0) walk = std::move(walk).Controlled(side);
  int32_t ok = 1;
  for (Character* character : walk.LookAhead<Character>()) ok = step(*character) && ok;
  return ok;
}

}  // namespace qor
