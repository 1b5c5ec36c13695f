// The base of every notice the human player is shown: its saved fields, the five handlers through which
// notification payloads feed it, and the operations the notice desk and the message index call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/base/base_node.h"
#include "core/base/object_key.h"

namespace qor {

class NotifPayload;
namespace io {
class istream;
class ostream;
}  // namespace io

// The simulation calls notices only through the handlers (NotifPayload::DispatchGeneric); each payload
// code picks one handler and always passes its own code first. The id is the desk's number for the
// notice and is not part of its saved body.
class UiNotice : public IdNode {
 public:
  // Bit 4 marks a notice nobody has shown yet; once shown or answered the whole word becomes 1.
  static constexpr uint32_t kNewFlag = 0x10;
  static constexpr uint32_t kSeenFlags = 1;
  // A notice expires after more than this many steps.
  static constexpr int32_t kLifetimeSteps = 300;
  // The destroyed-object notification, which releases the object unless a kind takes it.
  static constexpr int32_t kDestroyedCode = 0x302;

  // The four media ids, in stream order.
  struct Media {
    uint16_t subject_picture = 0;
    uint16_t main_picture = 0;
    uint16_t sound = 0;
    uint16_t voice_line = 0;
  };

  ~UiNotice() override = default;

  // The body in stream order (ready word through flags); 1 when the stream is still good.
  virtual int32_t Load(io::istream& in);
  virtual int32_t Save(io::ostream& out) const;
  // The kind's type number 1..45, its slot in the notice registry.
  virtual int32_t NoticeType() const = 0;
  // Where the desk files it and what the message index's go-to button does (1..8).
  virtual int32_t SubjectKind() const = 0;

  // Payloads whose notice reads more than a key and a value get the payload itself.
  virtual void OnPayloadNotif(int32_t code, const NotifPayload& payload);
  virtual void OnKeyPairNotif(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key) = 0;
  // Code 0x302 releases the destroyed object to the game (SessionSendReadyForDelete of the side).
  virtual void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key);
  virtual void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) = 0;
  virtual void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value);

  // A new default-made notice of the same class.
  virtual std::unique_ptr<UiNotice> CreateInstance() const = 0;
  // The kind's category.
  virtual int32_t DefaultFlags() const { return 0; }
  // After more than 300 steps since it was made.
  virtual bool IsExpired() const;
  virtual void OnAccepted() {}
  virtual std::string Title() const { return std::string(); }
  virtual std::string Text() const { return std::string(); }
  virtual ObjectKey SubjectKey() const { return ObjectKey::Null(); }
  virtual ObjectKey SecondKey() const { return ObjectKey::Null(); }
  virtual void Decline() {}
  virtual void Accept() {}
  // Hands back to the game what the notice kept for the player (objects shown as lost). Called when the
  // notice is deleted in play (answered, pruned, deleted by the player), never when its map is cleared
  // with its owner: a session being torn down must not send orders through dying controllers.
  virtual void ReleaseKeptObjects() {}

  // ---- the fields ----
  int32_t GetReadyWord() const { return ready_word_; }
  void SetReadyWord(int32_t word) { ready_word_ = word; }
  int32_t GetSide() const { return side_; }
  uint32_t GetFlags() const { return flags_; }
  void SetFlags(uint32_t flags) { flags_ = flags; }
  // Shown to the player or answered by them.
  void MarkSeen() { flags_ = kSeenFlags; }
  int32_t GetAdvisorEvent() const { return advisor_event_; }
  void SetAdvisorEvent(int32_t code) { advisor_event_ = code; }
  const Media& GetMedia() const { return media_; }
  void SetSubjectPicture(int32_t id) { media_.subject_picture = static_cast<uint16_t>(id); }
  void SetMainPicture(int32_t id) { media_.main_picture = static_cast<uint16_t>(id); }
  void SetSound(int32_t id) { media_.sound = static_cast<uint16_t>(id); }
  void SetVoiceLine(int32_t id) { media_.voice_line = static_cast<uint16_t>(id); }
  int32_t GetCategory() const { return category_; }
  void SetCategory(int32_t category) { category_ = category; }
  int32_t GetCreationTick() const { return creation_tick_; }
  uint16_t GetReserved() const { return reserved_; }
  int32_t IsValid() const { return valid_; }
  void SetValid(int32_t valid) { valid_ = valid; }

 protected:
  // Side 0: the default form, used for prototypes and loads.
  UiNotice() : UiNotice(0) {}
  explicit UiNotice(int32_t side);
  UiNotice(const UiNotice&) = default;
  UiNotice& operator=(const UiNotice&) = default;

 private:
  int32_t ready_word_ = 0;
  int32_t side_ = 0;
  uint32_t flags_ = kNewFlag;
  int32_t advisor_event_ = 0;
  Media media_;
  int32_t category_ = 0;
  int32_t creation_tick_ = 0;
  uint16_t reserved_ = 0;
  int32_t valid_ = 1;
};

}  // namespace qor
