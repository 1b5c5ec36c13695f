/*
 * Gives notices a saved body, default handlers that ignore everything but a destruction, and an
 * expiry test against the step counter.
 */
#include "core/objects/ui_notice.h"

#include "core/base/save_stream.h"
#include "core/objects/host_hooks.h"

namespace qor {

// Load replaces this step with the saved one, so reloading does not restart the lifetime.
UiNotice::UiNotice(int32_t side) : side_(side), creation_tick_(GetStepCount()) {}

// Must mirror Save field by field; the stream order differs from the declaration order.
int32_t UiNotice::Load(io::istream& in) {
  ReadInt32(in, ready_word_);
  ReadInt32(in, side_);
  ReadInt32(in, creation_tick_);
  ReadUInt16(in, reserved_);
  ReadInt32(in, valid_);
  ReadInt32(in, advisor_event_);
  ReadUInt16(in, media_.subject_picture);
  ReadUInt16(in, media_.main_picture);
  ReadUInt16(in, media_.sound);
  ReadUInt16(in, media_.voice_line);
  ReadInt32(in, category_);
  ReadInt32(in, flags_);
  return io::IsStreamGood(in);
}

int32_t UiNotice::Save(io::ostream& out) const {
  WriteInt32(out, ready_word_);
  WriteInt32(out, side_);
  WriteInt32(out, creation_tick_);
  WriteUInt16(out, reserved_);
  WriteInt32(out, valid_);
  WriteInt32(out, advisor_event_);
  WriteUInt16(out, media_.subject_picture);
  WriteUInt16(out, media_.main_picture);
  WriteUInt16(out, media_.sound);
  WriteUInt16(out, media_.voice_line);
  WriteInt32(out, category_);
  WriteInt32(out, static_cast<int32_t>(flags_));
  return io::IsStreamGood(out);
}

void UiNotice::OnPayloadNotif(int32_t, const NotifPayload&) {}

// An override that skips this base version takes over the release.
void UiNotice::OnKeyNotif(int32_t code, ObjectKey key, ObjectKey) {
  if (code == kDestroyedCode) SessionSendReadyForDelete(side_, key);
}

void UiNotice::OnKeyValueNotif(int32_t, ObjectKey, int32_t, int32_t) {}

// The 64-bit sum cannot overflow. Made at step 100, a notice still lives at 400 and expires at
// 401.
bool UiNotice::IsExpired() const {
  return static_cast<int64_t>(creation_tick_) + kLifetimeSteps < static_cast<int64_t>(GetStepCount());
}

}  // namespace qor
