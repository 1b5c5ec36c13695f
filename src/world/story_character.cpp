// The story characters: their flag word in the saved form, the view steps of their flags, and the rules
// that tie them into the story: Tarvo's readiness for the final battle, the story characters' gains from
// a withstood encounter, and the end of the bounty hunters' hold on Doskel.
#include "world/story_character.h"

#include <algorithm>
#include <cstdint>

#include "core/base/crc32.h"
#include "core/base/save_stream.h"
#include "core/posting/change_events.h"
#include "core/posting/event_posting.h"
#include "core/tables/game_parameters.h"
#include "core/tables/rule_param_ids.h"

namespace qor {

namespace {

// VyreExperience grown by a rule parameter, kept inside the field's range.
int32_t GainExperience(Character& character, int32_t param_id, const NotifyContext& ctx) {
  const int64_t grown = int64_t{character.GetVyreExperience()} + GetGeneralParamSlot(param_id);
  return character.SetVyreExperience(static_cast<int32_t>(std::clamp<int64_t>(grown, INT16_MIN, INT16_MAX)), ctx);
}

}  // namespace

int32_t StoryCharacter::Read(io::istream& in) {
  if (!MajorCharacter::Read(in)) return 0;
  ReadInt32(in, &hero_flags_);
  return in.good() ? 1 : 0;
}

int32_t StoryCharacter::Write(io::ostream& out) const {
  if (!MajorCharacter::Write(out)) return 0;
  WriteInt32(out, static_cast<int32_t>(hero_flags_));
  return out.good() ? 1 : 0;
}

int32_t StoryCharacter::AddToCrc(Crc32& crc) const {
  MajorCharacter::AddToCrc(crc);
  crc.AddUInt32(hero_flags_);
  return 1;
}

int32_t StoryCharacter::Validate() const { return ValidateCharacter() && !GetDestroyed() ? 1 : 0; }

// ---- Tarvo ----

int32_t Tarvo::Validate() const { return StoryCharacter::Validate() && GetVyre() != 0 ? 1 : 0; }

int32_t Tarvo::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Tarvo>::SyncViewAfter(StoryCharacter::SyncView(ctx), *this, ctx);
}

int32_t Tarvo::GetNameTextId() const {
  return GetZelvothCompleted() ? kTrainedNameTextId : StoryCharacter::GetNameTextId();
}

int32_t Tarvo::OnDefeated(const NotifyContext& ctx) {
  const int32_t ok = StoryCharacter::OnDefeated(ctx);
  return GainExperience(*this, param::kTarvoWithstoodExperience, ctx) && ok;
}

int32_t Tarvo::UpdateFinalBattleReady(const NotifyContext& ctx) {
  const int32_t ready = GetKnowsHeritage() && GetVyre() >= GetGeneralParamSlot(param::kFinalBattleReadyVyre);
  return SetFinalBattleReady(ready ? 1 : 0, ctx);
}

int32_t Tarvo::OnKnowsHeritageChanged(int32_t, const NotifyContext& ctx) { return UpdateFinalBattleReady(ctx); }

// The manager's story checks decide what his readiness means for the campaign.
int32_t Tarvo::OnFinalBattleReadyChanged(int32_t flag, const NotifyContext& ctx) {
  return PostFlag<Event313>(this, flag, ctx);
}

int32_t Tarvo::OnVyreChanged(int32_t old_value, int32_t new_value, const NotifyContext& ctx) {
  const int32_t ok = StoryCharacter::OnVyreChanged(old_value, new_value, ctx);
  return UpdateFinalBattleReady(ctx) && ok;
}

// ---- Imsa ----

int32_t Imsa::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Imsa>::SyncViewAfter(StoryCharacter::SyncView(ctx), *this, ctx);
}

int32_t Imsa::OnDefeated(const NotifyContext& ctx) {
  const int32_t ok = StoryCharacter::OnDefeated(ctx);
  if (!GetVyreAware()) return ok;
  return GainExperience(*this, param::kImsaWithstoodExperience, ctx) && ok;
}

// ---- Doskel ----

int32_t Doskel::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Doskel>::SyncViewAfter(StoryCharacter::SyncView(ctx), *this, ctx);
}

int32_t Doskel::OnBountyAttackChanged(int32_t, const NotifyContext& ctx) {
  NotifyContext both(ctx);
  both.syncMode = 1;
  both.visibleSides = 3;
  for (int32_t view_index : {1, 2}) {
    if (auto* view = dynamic_cast<Doskel*>(GetView(view_index))) view->SyncBountyAttack(both);
  }
  return 1;
}

int32_t Doskel::OnCapturedChanged(int32_t flag, const NotifyContext& ctx) {
  int32_t ok = StoryCharacter::OnCapturedChanged(flag, ctx);
  if (flag == 0 && IsMaster()) ok = SetCapturedByBountyHunters(0, ctx) && ok;
  return ok;
}

}  // namespace qor
