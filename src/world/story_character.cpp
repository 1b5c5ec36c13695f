// The story characters: their flag word in the saved form and the view steps of KnowsHeritage.
#include "world/story_character.h"

#include "core/base/crc32.h"
#include "core/base/save_stream.h"

namespace qor {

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

int32_t Tarvo::Validate() const { return StoryCharacter::Validate() && GetVyre() != 0 ? 1 : 0; }

int32_t Tarvo::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Tarvo>::SyncViewAfter(StoryCharacter::SyncView(ctx), *this, ctx);
}

int32_t Imsa::SyncView(const NotifyContext& ctx) {
  return PropertyTable<Imsa>::SyncViewAfter(StoryCharacter::SyncView(ctx), *this, ctx);
}

}  // namespace qor
