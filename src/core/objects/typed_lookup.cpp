// The shared bodies of the typed lookups: registry lookups narrowed to a type-code range.
#include "core/objects/typed_lookup.h"

namespace qor {

namespace {

GameObj* InRange(GameObj* copy, TypeCodeRange range) {
  return copy != nullptr && range.Contains(copy->GetTypeCode()) ? copy : nullptr;
}

}  // namespace

GameObj* FindMasterInTypeRange(ObjectKey key, TypeCodeRange range) { return InRange(FindObject(key), range); }

GameObj* FindViewInTypeRange(int32_t side, ObjectKey key, TypeCodeRange range) {
  return InRange(FindObjectView(key, side), range);
}

int32_t CheckKeyInTypeRange(ObjectKey key, TypeCodeRange range, GameObj** object, CheckResult verdict,
                            CheckResult* result) {
  if (object != nullptr) *object = nullptr;
  if (result != nullptr) result->SetAccepted();
  GameObj* master = FindObject(key);
  if (master == nullptr) {
    // The caller's reason for a missing object.
    if (result != nullptr) *result = verdict;
    return 1;
  }
  // A key of another class is no answer at all, not a refusal.
  if (!range.Contains(master->GetTypeCode())) return 0;
  if (object != nullptr) *object = master;
  if (master->GetDestroyed() != 0 && result != nullptr) *result = verdict;
  return 1;
}

}  // namespace qor
