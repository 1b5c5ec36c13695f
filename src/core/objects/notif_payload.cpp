// Payload stream forms, the payload factory table, and the post functions of the view handlers.
#include "core/objects/notif_payload.h"

#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/base/notify_context.h"
#include "core/base/save_stream.h"

namespace qor {

// Moves notification payloads to and from streams and sends new ones to the sink. The shapes'
// stream functions run the keyed header's first, then handle their own values; they answer 1
// whatever the stream did. The post functions give PostShapedNotif a code range and a fill step:
// it makes the payload through the process-wide factory table, sets the header from the object and
// the context, and hands ownership to PostNotification. A class must be registered before its code
// can be posted.
int32_t KeyedNotifPayload::Read(io::istream& in) {
  ReadInt32(in, &sequence_number_);
  ReadInt32(in, &cause_serial_);
  ReadInt32(in, &cause_code_);
  ReadInt32(in, &view_index_);
  ReadInt32(in, &spare_);
  object_key_.Read(in);
  return 1;
}

// The order is the stream format and must match Read. The spare value is written too, since
// leaving it out would shift the key and the shape's own values behind it.
int32_t KeyedNotifPayload::Write(io::ostream& out) const {
  WriteInt32(out, sequence_number_);
  WriteInt32(out, cause_serial_);
  WriteInt32(out, cause_code_);
  WriteInt32(out, view_index_);
  WriteInt32(out, spare_);
  object_key_.Write(out);
  return 1;
}

int32_t IntPairPayload::Read(io::istream& in) {
  KeyedNotifPayload::Read(in);
  ReadInt32(in, &old_value_);
  ReadInt32(in, &new_value_);
  return 1;
}

int32_t IntPairPayload::Write(io::ostream& out) const {
  KeyedNotifPayload::Write(out);
  WriteInt32(out, old_value_);
  WriteInt32(out, new_value_);
  return 1;
}

int32_t KeyPairPayload::Read(io::istream& in) {
  KeyedNotifPayload::Read(in);
  old_key_.Read(in);
  new_key_.Read(in);
  return 1;
}

int32_t KeyPairPayload::Write(io::ostream& out) const {
  KeyedNotifPayload::Write(out);
  old_key_.Write(out);
  new_key_.Write(out);
  return 1;
}

int32_t IntQuadPayload::Read(io::istream& in) {
  KeyedNotifPayload::Read(in);
  // A reference, so the stream's values land in the array itself: old first, old second, new
  // first, new second.
  for (int32_t& value : values_) {
    ReadInt32(in, &value);
  }
  return 1;
}

int32_t IntQuadPayload::Write(io::ostream& out) const {
  KeyedNotifPayload::Write(out);
  for (int32_t value : values_) {
    WriteInt32(out, value);
  }
  return 1;
}

int32_t StringPairPayload::Read(io::istream& in) {
  KeyedNotifPayload::Read(in);
  // The strings vary in length, so the new one can be reached only by reading the old one first.
  ReadString(in, &old_string_);
  ReadString(in, &new_string_);
  return 1;
}

int32_t StringPairPayload::Write(io::ostream& out) const {
  KeyedNotifPayload::Write(out);
  WriteString(out, old_string_);
  WriteString(out, new_string_);
  return 1;
}

int32_t NullableKeyPairPayload::Read(io::istream& in) {
  KeyedNotifPayload::Read(in);
  ReadInt32(in, &old_word_);
  ReadInt32(in, &new_word_);
  return 1;
}

int32_t NullableKeyPairPayload::Write(io::ostream& out) const {
  KeyedNotifPayload::Write(out);
  WriteInt32(out, &old_word_);
  WriteInt32(out, &new_word_);
  return 1;
}

namespace {

// The common steps of the post functions; `fill` stores the shape's own values.
template <class Shape, class Fill>
int32_t PostShapedNotif(ClassCode code, int32_t lowest, int32_t highest, const GameObj& object,
                        const NotifyContext& ctx, Fill fill) {
  // Both ends are included: for int pairs 0x242 passes and 0x243 answers 0. Tested before the
  // set-up check, so a wrong code is refused even during set-up.
  if (code.Value() < lowest || code.Value() > highest) {
    return 0;
  }
  if (IsSetupFinished() == 0) {
    return 1;
  }
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code.Value());
  // A code within the range can still have no class, or a class of another shape; the match is
  // what makes the static_cast below valid.
  if (payload == nullptr || payload->GetShape() != Shape::kShape) {
    return 0;
  }
  auto* shaped = static_cast<Shape*>(payload.get());
  shaped->SetViewIndex(object.GetViewIndex());
  shaped->SetObjectKey(object.GetKey());
  shaped->SetSequenceNumber(0);
  shaped->SetCause(ctx.causeSerial, ctx.causeCode);
  // Must run before the move: afterwards the payload is no longer owned here and shaped may point
  // to freed memory.
  fill(*shaped);
  // A refusal by the sink is not the property's concern; the wrapper frees what it refused.
  PostNotification(std::move(payload));
  return 1;
}

}  // namespace

// Built on the first call, so classes can register from static initialisers in whatever order
// these run.
NotifPayloadFactoryTable& NotifPayloadFactories() {
  static NotifPayloadFactoryTable table;
  return table;
}

void RegisterNotifPayload(int32_t code, NotifPayloadFactory factory) {
  NotifPayloadFactories().Register(code, factory);
}

std::unique_ptr<NotifPayload> CreateNotifPayload(int32_t code) { return NotifPayloadFactories().Create(code); }

int32_t PostIntPairNotif(ClassCode code, const GameObj& object, int32_t old_value, int32_t new_value,
                         const NotifyContext& ctx) {
  return PostShapedNotif<IntPairPayload>(code, 0x100, 0x242, object, ctx, [&](IntPairPayload& payload) {
    payload.SetValues(old_value, new_value);
  });
}

// The old value is derived, not known: flag 0 gives old 1 and new 0, flag 5 gives old 0 and new 5.
// It is right only when the flag has really changed.
int32_t PostFlagNotif(ClassCode code, const GameObj& object, int32_t flag, const NotifyContext& ctx) {
  return PostIntPairNotif(code, object, flag == 0 ? 1 : 0, flag, ctx);
}

int32_t PostIntQuadNotif(ClassCode code, const GameObj& object, int32_t old_first, int32_t old_second,
                         int32_t new_first, int32_t new_second, const NotifyContext& ctx) {
  // Codes 0x1 and 0x2 also have the quad shape but lie outside this range, so they are answered
  // with 0 here.
  return PostShapedNotif<IntQuadPayload>(code, 0x600, 0x621, object, ctx, [&](IntQuadPayload& payload) {
    payload.SetValues(old_first, old_second, new_first, new_second);
  });
}

int32_t PostKeyPairNotif(ClassCode code, const GameObj& object, ObjectKey old_key, ObjectKey new_key,
                         const NotifyContext& ctx) {
  return PostShapedNotif<KeyPairPayload>(code, 0x300, 0x391, object, ctx, [&](KeyPairPayload& payload) {
    payload.SetKeys(old_key, new_key);
  });
}

int32_t PostNullableKeyPairNotif(ClassCode code, const GameObj& object, uint32_t old_word, uint32_t new_word,
                                 const NotifyContext& ctx) {
  return PostShapedNotif<NullableKeyPairPayload>(code, 0x400, 0x421, object, ctx,
                                                 [&](NullableKeyPairPayload& payload) {
                                                   payload.SetWords(old_word, new_word);
                                                 });
}

int32_t PostStringPairNotif(ClassCode code, const GameObj& object, const std::string& old_string,
                            const std::string& new_string, const NotifyContext& ctx) {
  return PostShapedNotif<StringPairPayload>(code, 0x500, 0x541, object, ctx, [&](StringPairPayload& payload) {
    payload.SetStrings(old_string, new_string);
  });
}

}  // namespace qor
