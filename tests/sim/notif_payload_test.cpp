// Notification payloads: every code's class, stream form and routes, the factory, the post functions.
#include "core/objects/notif_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/notify_context.h"
#include "core/base/save_stream.h"
#include "core/objects/game_obj.h"
#include "core/objects/host_hooks.h"
#include "core/objects/object_registry.h"
#include "core/objects/ui_notice.h"
#include "core/objects/ui_notif_list.h"
#include "sim/player_controller.h"
#include "support/test_host.h"
#include "world/notif_payload_types.h"

namespace qor {
namespace {

// A key holds the type code in its top byte and the id below it: 0x90000064 is type 0x90 with id
// 100. PostNotifTest's system_ has that type and id, so its posts are checked against kKey; change
// both together.
constexpr ObjectKey kKey{0x90000064u};
constexpr ObjectKey kOldKey{0x08000500u};
constexpr ObjectKey kNewKey{0x14000501u};
// The expected call texts spell these out as 11 and 22, so a new value here needs the same change
// in kRoutes and in the two Expected functions.
constexpr int32_t kOld = 11;
constexpr int32_t kNew = 22;

std::string Text(int32_t value) { return std::to_string(value); }
// Pads to eight digits, so 0x08000500 becomes "08000500"; the ninth byte holds the terminator.
std::string Text(ObjectKey key) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", key.Value());
  return text;
}
std::string Text(const std::string& value) { return value; }
// Lower case without padding or prefix: 0x14F gives "14f". A negative code prints as its unsigned
// form, so -1 gives "ffffffff", which still fits the buffer.
std::string Hex(int32_t code) {
  char text[12];
  std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(code));
  return text;
}
// Wraps a code so that overload resolution picks the hexadecimal Text. A bare int32_t 0x100 would
// be written as "256" instead of "100".
struct Code {
  int32_t value;
};
std::string Text(Code code) { return Hex(code.value); }

// Takes one argument or more and puts a comma before each one after the first: Call("OnUiNotif1",
// 3, 4) gives "OnUiNotif1(3,4)". The Text overloads for int32_t and std::string must stay declared
// above, because argument-dependent lookup would not find later ones for these types.
template <class First, class... Rest>
std::string Call(const char* name, const First& first, const Rest&... rest) {
  std::string text = std::string(name) + "(" + Text(first);
  ((text += "," + Text(rest)), ...);
  return text + ")";
}

// Writes each handler call as "Name(args)": keys in hexadecimal, values in decimal.
class RecordingController : public PlayerController {
 public:
  // Keeps calls in order of arrival, so a second or unexpected call shows up as well as a wrong
  // one.
  std::vector<std::string> calls;

  // Each override records its own name, so a payload that reaches the wrong handler gives a
  // different text. A handler left out here would run the base version and leave calls empty,
  // which the route tests report as a mismatch.
  void OnUiNotif1(int32_t a, int32_t b) override { Record("OnUiNotif1", a, b); }
  void OnUiNotif121(int32_t a) override { Record("OnUiNotif121", a); }
  void OnUiNotif122(int32_t a) override { Record("OnUiNotif122", a); }
  void OnUiNotif600(int32_t a, int32_t b) override { Record("OnUiNotif600", a, b); }
  void OnUiNotif120(int32_t a) override { Record("OnUiNotif120", a); }
  void OnUiNotif123(int32_t a) override { Record("OnUiNotif123", a); }
  void OnUiNotif124(int32_t a) override { Record("OnUiNotif124", a); }
  void OnUiNotif128(int32_t a) override { Record("OnUiNotif128", a); }
  void OnUiNotif140(ObjectKey a, int32_t b) override { Record("OnUiNotif140", a, b); }
  void OnUiNotif141(ObjectKey a, int32_t b) override { Record("OnUiNotif141", a, b); }
  void OnUiNotif142(ObjectKey a, int32_t b) override { Record("OnUiNotif142", a, b); }
  void OnUiNotif143(ObjectKey a, int32_t b) override { Record("OnUiNotif143", a, b); }
  void OnUiNotif144(ObjectKey a, int32_t b) override { Record("OnUiNotif144", a, b); }
  void OnUiNotif145(ObjectKey a, int32_t b) override { Record("OnUiNotif145", a, b); }
  void OnUiNotif146(ObjectKey a, int32_t b) override { Record("OnUiNotif146", a, b); }
  void OnUiNotif149(ObjectKey a, int32_t b) override { Record("OnUiNotif149", a, b); }
  void OnUiNotif14a(ObjectKey a, int32_t b) override { Record("OnUiNotif14a", a, b); }
  void OnUiNotif14b(ObjectKey a, int32_t b) override { Record("OnUiNotif14b", a, b); }
  void OnUiNotif14c(ObjectKey a, int32_t b) override { Record("OnUiNotif14c", a, b); }
  void OnUiNotif14d(ObjectKey a, int32_t b) override { Record("OnUiNotif14d", a, b); }
  void OnUiNotif14e(ObjectKey a, int32_t b) override { Record("OnUiNotif14e", a, b); }
  void OnUiNotif14f(ObjectKey a, int32_t b) override { Record("OnUiNotif14f", a, b); }
  void OnUiNotif150(ObjectKey a, int32_t b) override { Record("OnUiNotif150", a, b); }
  void OnUiNotif155(ObjectKey a, int32_t b) override { Record("OnUiNotif155", a, b); }
  void OnUiNotif154(ObjectKey a, int32_t b) override { Record("OnUiNotif154", a, b); }
  void OnUiNotif153(ObjectKey a, int32_t b) override { Record("OnUiNotif153", a, b); }
  void OnUiNotif152(ObjectKey a, int32_t b) override { Record("OnUiNotif152", a, b); }
  void OnUiNotif151(ObjectKey a, int32_t b) override { Record("OnUiNotif151", a, b); }
  void OnUiNotif156(ObjectKey a, int32_t b) override { Record("OnUiNotif156", a, b); }
  void OnUiNotif160(ObjectKey a, int32_t b) override { Record("OnUiNotif160", a, b); }
  void OnUiNotif161(ObjectKey a, int32_t b) override { Record("OnUiNotif161", a, b); }
  void OnUiNotif321(ObjectKey a, ObjectKey b) override { Record("OnUiNotif321", a, b); }
  void OnUiNotif520(ObjectKey a, const std::string& b) override { Record("OnUiNotif520", a, b); }
  void OnUiNotif320(ObjectKey a, ObjectKey b, ObjectKey c) override { Record("OnUiNotif320", a, b, c); }
  void OnUiNotif162(ObjectKey a, int32_t b) override { Record("OnUiNotif162", a, b); }
  void OnUiNotif400(ObjectKey a, ObjectKey b) override { Record("OnUiNotif400", a, b); }
  void OnUiNotif163(ObjectKey a, int32_t b) override { Record("OnUiNotif163", a, b); }
  void OnUiNotif127(int32_t a, int32_t b) override { Record("OnUiNotif127", a, b); }
  void OnUiNotif126(int32_t a, int32_t b) override { Record("OnUiNotif126", a, b); }
  void OnUiNotif125(int32_t a, int32_t b) override { Record("OnUiNotif125", a, b); }
  void OnUiNotif183(ObjectKey a, int32_t b) override { Record("OnUiNotif183", a, b); }
  void OnUiNotif180(ObjectKey a, int32_t b) override { Record("OnUiNotif180", a, b); }
  void OnUiNotif181(ObjectKey a, int32_t b) override { Record("OnUiNotif181", a, b); }
  void OnUiNotif182(ObjectKey a, int32_t b) override { Record("OnUiNotif182", a, b); }
  void OnUiNotif1c0(ObjectKey a, int32_t b) override { Record("OnUiNotif1c0", a, b); }
  void OnUiNotif1c1(ObjectKey a, int32_t b) override { Record("OnUiNotif1c1", a, b); }
  void OnUiNotif1c2(ObjectKey a, int32_t b) override { Record("OnUiNotif1c2", a, b); }
  void OnUiNotif1c3(ObjectKey a, int32_t b) override { Record("OnUiNotif1c3", a, b); }
  void OnUiNotif1c4(ObjectKey a, int32_t b) override { Record("OnUiNotif1c4", a, b); }
  void OnUiNotif1c5(ObjectKey a, int32_t b) override { Record("OnUiNotif1c5", a, b); }
  void OnUiNotif1c6(ObjectKey a, int32_t b) override { Record("OnUiNotif1c6", a, b); }
  void OnUiNotif1a0(ObjectKey a, int32_t b) override { Record("OnUiNotif1a0", a, b); }
  void OnUiNotif1f0(ObjectKey a, int32_t b) override { Record("OnUiNotif1f0", a, b); }
  void OnUiNotif1f1(ObjectKey a, int32_t b) override { Record("OnUiNotif1f1", a, b); }
  void OnUiNotif370(ObjectKey a, ObjectKey b, ObjectKey c) override { Record("OnUiNotif370", a, b, c); }
  void OnUiNotif200(ObjectKey a, int32_t b) override { Record("OnUiNotif200", a, b); }
  void OnUiNotif1e1(ObjectKey a, int32_t b) override { Record("OnUiNotif1e1", a, b); }
  void OnUiNotif1e0(ObjectKey a, int32_t b) override { Record("OnUiNotif1e0", a, b); }
  void OnUiNotif1e2(ObjectKey a, int32_t b) override { Record("OnUiNotif1e2", a, b); }
  void OnUiNotif380(ObjectKey a, ObjectKey b, ObjectKey c) override { Record("OnUiNotif380", a, b, c); }
  // Codes 0x102 and 0x103 both end here, so the recorded text does not tell which of the two
  // arrived.
  void OnUiNotif102(ObjectKey a) override { Record("OnUiNotif102", a); }
  void OnUiNotif300(ObjectKey a, ObjectKey b, ObjectKey c) override { Record("OnUiNotif300", a, b, c); }
  void OnUiNotif100(ObjectKey a, int32_t b) override { Record("OnUiNotif100", a, b); }
  void OnUiNotif105(ObjectKey a, int32_t b) override { Record("OnUiNotif105", a, b); }
  void OnUiNotif104(ObjectKey a, int32_t b) override { Record("OnUiNotif104", a, b); }
  void OnUiNotif500(ObjectKey a) override { Record("OnUiNotif500", a); }
  void OnUiNotif101(ObjectKey a, int32_t b) override { Record("OnUiNotif101", a, b); }
  void OnUiNotif106(ObjectKey a, int32_t b) override { Record("OnUiNotif106", a, b); }
  void OnUiNotif107(ObjectKey a) override { Record("OnUiNotif107", a); }
  void OnUiNotif302(ObjectKey a, ObjectKey b) override { Record("OnUiNotif302", a, b); }
  void OnUiNotif305(ObjectKey a, ObjectKey b) override { Record("OnUiNotif305", a, b); }
 private:
  template <class... Args>
  void Record(const char* name, const Args&... args) {
    calls.push_back(Call(name, args...));
  }
};

// Codes are written in hexadecimal; a payload stands for itself by its code.
class RecordingNotice : public UiNotice {
 public:
  std::vector<std::string> calls;

  // Records the code argument and the payload's own code side by side, as in
  // "OnPayloadNotif(1e0,1e0)", so a dispatch that passes a different code shows.
  void OnPayloadNotif(int32_t code, const NotifPayload& payload) override {
    calls.push_back(Call("OnPayloadNotif", Code{code}, Code{payload.GetCode()}));
  }
  void OnKeyPairNotif(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key) override {
    calls.push_back(Call("OnKeyPairNotif", Code{code}, key, old_key, new_key));
  }
  void OnKeyNotif(int32_t code, ObjectKey key, ObjectKey old_key) override {
    calls.push_back(Call("OnKeyNotif", Code{code}, key, old_key));
  }
  void OnValueNotif(int32_t code, ObjectKey key, int32_t new_value) override {
    calls.push_back(Call("OnValueNotif", Code{code}, key, new_value));
  }
  // The new value comes before the old one, the reverse of SetValues(old, new). With the fixture
  // values the text ends in "22,11".
  void OnKeyValueNotif(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) override {
    calls.push_back(Call("OnKeyValueNotif", Code{code}, key, new_value, old_value));
  }
  int32_t NoticeType() const override { return 3; }
  int32_t SubjectKind() const override { return 3; }
  // Makes an empty recorder; the calls collected so far are not carried over.
  std::unique_ptr<UiNotice> CreateInstance() const override { return std::make_unique<RecordingNotice>(); }
};

// Names the payload base classes that decide the stream form. HasShape maps each value to its
// class, so a new shape needs a case there too.
enum Shape { kIntPair, kKeyPair, kIntQuad, kStringPair, kNullableKeyPair };

struct CodeCase {
  int32_t code;
  Shape shape;
  int32_t kind;
  // The header is six words, 24 bytes. Two ints or two keys add 8 for 32, and four ints add 16 for
  // 40. "old" and "new" add 2 + 3 bytes each for 34. Codes 0x200 and 0x1E0 are int pairs with 8
  // and 16 bytes of their own, hence 40 and 48.
  size_t body_bytes;  // with the fixture values of FillPayload
};

// Every registered code, as the payload table gives it.
constexpr CodeCase kCodes[] = {
    {0x1, kIntQuad, 1, 40},
    {0x2, kIntQuad, 1, 40},
    {0x100, kIntPair, 2, 32},
    {0x101, kIntPair, 1, 32},
    {0x102, kIntPair, 1, 32},
    {0x103, kIntPair, 1, 32},
    {0x104, kIntPair, 1, 32},
    {0x105, kIntPair, 3, 32},
    {0x106, kIntPair, 2, 32},
    {0x107, kIntPair, 3, 32},
    {0x120, kIntPair, 1, 32},
    {0x121, kIntPair, 1, 32},
    {0x122, kIntPair, 1, 32},
    {0x123, kIntPair, 1, 32},
    {0x124, kIntPair, 1, 32},
    {0x125, kIntPair, 2, 32},
    {0x126, kIntPair, 2, 32},
    {0x127, kIntPair, 2, 32},
    {0x128, kIntPair, 2, 32},
    {0x129, kIntPair, 2, 32},
    {0x12A, kIntPair, 2, 32},
    {0x12B, kIntPair, 2, 32},
    {0x12C, kIntPair, 2, 32},
    {0x140, kIntPair, 1, 32},
    {0x141, kIntPair, 4, 32},
    {0x142, kIntPair, 1, 32},
    {0x143, kIntPair, 4, 32},
    {0x144, kIntPair, 1, 32},
    {0x145, kIntPair, 2, 32},
    {0x146, kIntPair, 1, 32},
    {0x147, kIntPair, 1, 32},
    {0x148, kIntPair, 2, 32},
    {0x149, kIntPair, 1, 32},
    {0x14A, kIntPair, 1, 32},
    {0x14B, kIntPair, 2, 32},
    {0x14C, kIntPair, 1, 32},
    {0x14D, kIntPair, 4, 32},
    {0x14E, kIntPair, 4, 32},
    {0x14F, kIntPair, 4, 32},
    {0x150, kIntPair, 4, 32},
    {0x151, kIntPair, 2, 32},
    {0x152, kIntPair, 4, 32},
    {0x153, kIntPair, 4, 32},
    {0x154, kIntPair, 4, 32},
    {0x155, kIntPair, 4, 32},
    {0x156, kIntPair, 2, 32},
    {0x160, kIntPair, 2, 32},
    {0x161, kIntPair, 1, 32},
    {0x162, kIntPair, 1, 32},
    {0x163, kIntPair, 1, 32},
    {0x180, kIntPair, 4, 32},
    {0x181, kIntPair, 2, 32},
    {0x182, kIntPair, 4, 32},
    {0x183, kIntPair, 4, 32},
    {0x1A0, kIntPair, 1, 32},
    {0x1C0, kIntPair, 1, 32},
    {0x1C1, kIntPair, 1, 32},
    {0x1C2, kIntPair, 1, 32},
    {0x1C3, kIntPair, 1, 32},
    {0x1C4, kIntPair, 1, 32},
    {0x1C5, kIntPair, 1, 32},
    {0x1C6, kIntPair, 1, 32},
    {0x1E0, kIntPair, 2, 48},
    {0x1E1, kIntPair, 2, 32},
    {0x1E2, kIntPair, 2, 32},
    {0x1E3, kIntPair, 4, 32},
    {0x1E4, kIntPair, 2, 32},
    {0x1E5, kIntPair, 2, 32},
    {0x1F0, kIntPair, 4, 32},
    {0x1F1, kIntPair, 4, 32},
    {0x200, kIntPair, 4, 40},
    {0x210, kIntPair, 2, 32},
    {0x211, kIntPair, 4, 32},
    {0x212, kIntPair, 4, 32},
    {0x220, kIntPair, 2, 32},
    {0x221, kIntPair, 2, 32},
    {0x230, kIntPair, 4, 32},
    {0x231, kIntPair, 4, 32},
    {0x300, kKeyPair, 4, 32},
    {0x301, kKeyPair, 3, 32},
    {0x302, kKeyPair, 4, 32},
    {0x303, kKeyPair, 3, 32},
    {0x304, kKeyPair, 3, 32},
    {0x305, kKeyPair, 3, 32},
    {0x306, kKeyPair, 3, 32},
    {0x320, kKeyPair, 1, 32},
    {0x321, kKeyPair, 1, 32},
    {0x340, kKeyPair, 3, 32},
    {0x360, kKeyPair, 4, 32},
    {0x361, kKeyPair, 2, 32},
    {0x362, kKeyPair, 2, 32},
    {0x370, kKeyPair, 4, 32},
    {0x380, kKeyPair, 2, 32},
    {0x400, kNullableKeyPair, 1, 32},
    {0x500, kStringPair, 1, 34},
    {0x520, kStringPair, 1, 34},
    {0x600, kIntQuad, 1, 40},
};

// The texts are written out by hand and do not come from the code list, so they check the list's
// declarations from outside. EveryCodeRoutesByItsOwnDeclaration covers the codes left out here.
struct RouteCase {
  int32_t code;
  const char* controller_call;  // empty: the code has no controller handler
  const char* notice_call;      // empty: the code feeds no notice
};

// Where payloads go, as the payload table gives it: every handler argument form and notice form, the
// shared handler, and codes that reach only one side or neither.
constexpr RouteCase kRoutes[] = {
    {0x1, "OnUiNotif1(3,4)", ""},
    {0x2, "", "OnValueNotif(2,00000002,1)"},
    {0x100, "OnUiNotif100(90000064,22)", "OnKeyValueNotif(100,90000064,22,11)"},
    {0x102, "OnUiNotif102(90000064)", ""},
    {0x103, "OnUiNotif102(90000064)", ""},
    {0x107, "OnUiNotif107(90000064)", "OnValueNotif(107,90000064,22)"},
    {0x120, "OnUiNotif120(22)", ""},
    {0x125, "OnUiNotif125(11,22)", "OnValueNotif(125,90000064,22)"},
    {0x128, "OnUiNotif128(22)", "OnValueNotif(128,90000064,22)"},
    {0x129, "", "OnValueNotif(129,90000064,22)"},
    {0x147, "", ""},
    {0x14F, "OnUiNotif14f(90000064,22)", "OnKeyValueNotif(14f,90000064,22,11)"},
    {0x1E0, "OnUiNotif1e0(90000064,22)", "OnPayloadNotif(1e0,1e0)"},
    {0x1E1, "OnUiNotif1e1(90000064,22)", "OnPayloadNotif(1e1,1e1)"},
    {0x200, "OnUiNotif200(90000064,22)", "OnPayloadNotif(200,200)"},
    {0x221, "", "OnPayloadNotif(221,221)"},
    {0x300, "OnUiNotif300(90000064,08000500,14000501)", "OnKeyPairNotif(300,90000064,08000500,14000501)"},
    {0x301, "", "OnKeyPairNotif(301,90000064,08000500,14000501)"},
    {0x302, "OnUiNotif302(90000064,08000500)", "OnKeyNotif(302,90000064,08000500)"},
    // Destroyed on arrival: the object and its place go to the notice that reports it.
    {0x303, "", "OnKeyNotif(303,90000064,08000500)"},
    {0x305, "OnUiNotif305(90000064,08000500)", "OnKeyNotif(305,90000064,08000500)"},
    {0x306, "", "OnKeyNotif(306,90000064,08000500)"},
    {0x320, "OnUiNotif320(90000064,14000501,14000501)", ""},
    {0x321, "OnUiNotif321(90000064,14000501)", ""},
    {0x360, "", "OnPayloadNotif(360,360)"},
    {0x361, "", "OnKeyPairNotif(361,90000064,08000500,14000501)"},
    {0x370, "OnUiNotif370(90000064,08000500,14000501)", ""},
    {0x380, "OnUiNotif380(90000064,08000500,14000501)", "OnKeyPairNotif(380,90000064,08000500,14000501)"},
    {0x400, "OnUiNotif400(90000064,2c000007)", ""},
    {0x500, "OnUiNotif500(90000064)", ""},
    {0x520, "OnUiNotif520(90000064,new)", ""},
    {0x600, "OnUiNotif600(3,4)", ""},
};

// The pointer casts also accept derived classes, so UiNotif1e0 and UiNotif200 count as int pairs
// although they carry more fields.
bool HasShape(const NotifPayload& payload, Shape shape) {
  switch (shape) {
    case kIntPair: return dynamic_cast<const IntPairPayload*>(&payload) != nullptr;
    case kKeyPair: return dynamic_cast<const KeyPairPayload*>(&payload) != nullptr;
    case kIntQuad: return dynamic_cast<const IntQuadPayload*>(&payload) != nullptr;
    case kStringPair: return dynamic_cast<const StringPairPayload*>(&payload) != nullptr;
    case kNullableKeyPair: return dynamic_cast<const NullableKeyPairPayload*>(&payload) != nullptr;
  }
  // Reached for a value that has no case above, so a shape added without one fails its check.
  return false;
}

// Distinct values in every field, so a field written or read out of place shows.
void FillPayload(NotifPayload& payload, int32_t sequence_number = 7) {
  // The reference cast throws std::bad_cast for a payload without the keyed header, so a class
  // outside KeyedNotifPayload fails loudly here.
  auto& keyed = dynamic_cast<KeyedNotifPayload&>(payload);
  keyed.SetSequenceNumber(sequence_number);
  keyed.SetCause(41, 0x214);
  keyed.SetViewIndex(2);
  keyed.SetObjectKey(kKey);
  // These are separate tests and not an else chain, because a payload can match more than one.
  // Code 0x1E0 takes its values here and its four place keys in the last branch.
  if (auto* pair = dynamic_cast<IntPairPayload*>(&payload)) pair->SetValues(kOld, kNew);
  if (auto* keys = dynamic_cast<KeyPairPayload*>(&payload)) keys->SetKeys(kOldKey, kNewKey);
  if (auto* quad = dynamic_cast<IntQuadPayload*>(&payload)) quad->SetValues(1, 2, 3, 4);
  if (auto* strings = dynamic_cast<StringPairPayload*>(&payload)) strings->SetStrings("old", "new");
  // The two words are plain integers, not ObjectKeys. The new word shows up as "2c000007" in the
  // route texts, where other key payloads show "14000501".
  if (auto* words = dynamic_cast<NullableKeyPairPayload*>(&payload)) words->SetWords(0, 0x2C000007u);
  if (auto* role = dynamic_cast<UiNotif200*>(&payload)) role->SetMission(ObjectKey(0x52000600u), 1);
  if (auto* person = dynamic_cast<UiNotif1e0*>(&payload)) {
    // The type bytes 0x14, 0x08, 0x90 and 0x98 are those that CharacterPlacesTest uses for ship,
    // fleet, system and role container, in that order.
    person->SetPlaceKeys(ObjectKey(0x14000010u), ObjectKey(0x08000011u), ObjectKey(0x90000101u),
                         ObjectKey(0x98000440u));
  }
}

std::vector<uint8_t> BytesOf(const NotifPayload& payload) {
  // Leaves ample room for the largest body written through this helper, 131098 bytes with two
  // strings of 65535 characters.
  io::MemoryWriter writer(0x100000);
  EXPECT_EQ(payload.Write(writer), 1);
  // The stream state is checked apart from the answer, since the two can disagree: a Read from a
  // cut body still answers nonzero while its stream has failed.
  EXPECT_EQ(io::IsStreamGood(writer), 1);
  return writer.TakeBytes();
}

// Gives null for a code that has no factory. The default sequence number is nonzero because a
// destruction payload with 0 makes Dispatch acknowledge the object; tests that want that pass 0.
std::unique_ptr<NotifPayload> Filled(int32_t code, int32_t sequence_number = 7) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  if (payload != nullptr) FillPayload(*payload, sequence_number);
  return payload;
}

// One call of the host's ready_for_delete hook. The defaulted equality lets whole lists of calls
// be compared.
struct ReadyForDelete {
  int32_t view_index;
  ObjectKey key;
  bool operator==(const ReadyForDelete&) const = default;
};
// Global, so that the hook can reach it without capturing anything. SetUp empties it, or calls
// from one test would count in the next.
std::vector<ReadyForDelete> g_ready_for_delete;

class NotifPayloadTest : public ::testing::Test {
 protected:
  // Runs once for each suite, and again for the suites of derived fixtures. That is harmless, as a
  // code that already has a factory keeps it.
  static void SetUpTestSuite() { RegisterNotifPayloads(); }
  void SetUp() override {
    g_ready_for_delete.clear();
    // Only records the request and deletes nothing, so the tests can count acknowledgements and
    // check their view index and key.
    host_.ready_for_delete = [](int32_t view_index, ObjectKey key) { g_ready_for_delete.push_back({view_index, key}); };
  }

  test::TestHost host_;
};

TEST_F(NotifPayloadTest, EveryCodeHasItsClassKindAndStreamForm) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(Hex(c.code));
    std::unique_ptr<NotifPayload> payload = Filled(c.code);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->GetCode(), c.code);
    EXPECT_EQ(payload->GetSequenceKind(), c.kind);
    EXPECT_TRUE(HasShape(*payload, c.shape));

    const std::vector<uint8_t> bytes = BytesOf(*payload);
    EXPECT_EQ(bytes.size(), c.body_bytes);
    // The copy starts with zeros and null keys, so any fixture value it writes back must have come
    // from the bytes.
    std::unique_ptr<NotifPayload> copy = CreateNotifPayload(c.code);
    io::MemoryReader reader(bytes);
    EXPECT_NE(copy->Read(reader), 0);
    EXPECT_EQ(io::IsStreamGood(reader), 1);
    EXPECT_EQ(reader.AtEnd(), 1);
    // Writing the copy again and comparing bytes covers every streamed field, including those of
    // special classes, without a list of getters for each shape.
    EXPECT_EQ(BytesOf(*copy), bytes);
  }
}

TEST_F(NotifPayloadTest, CodesOutsideTheTableGiveNoPayload) {
  // One flag for each 16-bit code, so the loop below checks both that listed codes exist and that
  // no others do.
  std::vector<bool> listed(0x10000, false);
  for (const CodeCase& c : kCodes) listed[c.code] = true;
  for (int32_t code = 0; code < 0x10000; ++code) {
    EXPECT_EQ(CreateNotifPayload(code) != nullptr, listed[code]) << Hex(code);
  }
  // The queue loader reads codes as int32: only an exact match creates anything.
  for (int32_t code : {-1, 0x1014F, 0x7FFFFFFF}) {
    // 0x1014F has the same low 16 bits as 0x14F, so it would create a payload if the lookup cut
    // the code down to 16 bits.
    EXPECT_EQ(CreateNotifPayload(code), nullptr) << Hex(code);
  }
}

TEST_F(NotifPayloadTest, IntPairBodyIsTheHeaderWordsThenTheValues) {
  auto payload = std::make_unique<UiNotif14f>();
  payload->SetSequenceNumber(-2);
  payload->SetCause(0x01020304, 5);
  payload->SetViewIndex(1);
  payload->SetObjectKey(ObjectKey(0x90000109u));
  payload->SetValues(6, 0x7F);
  // Six header words, low byte first: sequence number -2, cause serial 0x01020304 as 04 03 02 01,
  // cause code 5, view index 1, the spare word 0 and the key 0x90000109 as 09 01 00 90. The old
  // value 6 and the new value 0x7F follow.
  const std::vector<uint8_t> expected = {
      0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x09, 0x01, 0x00, 0x90, 0x06, 0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00};
  EXPECT_EQ(BytesOf(*payload), expected);
}

TEST_F(NotifPayloadTest, NewPayloadsHoldZerosAndTheNullKey) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(Hex(c.code));
    auto payload = CreateNotifPayload(c.code);
    const auto& keyed = dynamic_cast<const KeyedNotifPayload&>(*payload);
    EXPECT_EQ(keyed.GetSequenceNumber(), 0);
    EXPECT_EQ(keyed.GetCauseSerial(), 0);
    EXPECT_EQ(keyed.GetCauseCode(), 0);
    EXPECT_EQ(keyed.GetViewIndex(), 0);
    // FillPayload does not set the spare word, so this is the direct check of its starting value.
    EXPECT_EQ(keyed.GetSpare(), 0);
    EXPECT_EQ(keyed.GetObjectKey(), ObjectKey::Null());
    if (auto* keys = dynamic_cast<const KeyPairPayload*>(&keyed)) {
      EXPECT_EQ(keys->GetOldKey(), ObjectKey::Null());
      EXPECT_EQ(keys->GetNewKey(), ObjectKey::Null());
    }
    // These start as plain zero words, whereas the keys of a KeyPairPayload above start as
    // ObjectKey::Null().
    if (auto* words = dynamic_cast<const NullableKeyPairPayload*>(&keyed)) {
      EXPECT_EQ(words->GetOldWord(), 0u);
      EXPECT_EQ(words->GetNewWord(), 0u);
    }
  }
}

TEST_F(NotifPayloadTest, StringPairKeepsStringsOfTheLongestForm) {
  auto payload = std::make_unique<UiNotif520>();
  payload->SetStrings(std::string(65535, 'a'), std::string(65535, 'b'));
  const std::vector<uint8_t> bytes = BytesOf(*payload);
  // Each string has a two-byte length word in front, whose largest value is 65535. With the 24
  // header bytes the body is 24 + 2 * 65537 = 131098 bytes.
  EXPECT_EQ(bytes.size(), 24u + 2 * (2 + 65535));
  UiNotif520 copy;
  io::MemoryReader reader(bytes);
  copy.Read(reader);
  EXPECT_EQ(io::IsStreamGood(reader), 1);
  EXPECT_EQ(copy.GetOldString(), payload->GetOldString());
  EXPECT_EQ(copy.GetNewString(), payload->GetNewString());

  // One byte more than the length word holds cannot be written.
  payload->SetStrings("", std::string(65536, 'c'));
  // Written directly and not through BytesOf, because that helper expects the stream to stay good
  // and this write must fail it.
  io::MemoryWriter writer(0x100000);
  payload->Write(writer);
  EXPECT_EQ(io::IsStreamGood(writer), 0);
}

TEST_F(NotifPayloadTest, ShortBodyFailsTheStreamButReadStillAnswers) {
  // One code for each stream form, plus 0x200 and 0x1E0 with their extra fields, so the cuts also
  // fall inside the parts those two add.
  for (int32_t code : {0x14F, 0x300, 0x600, 0x500, 0x400, 0x200, 0x1E0}) {
    const std::vector<uint8_t> bytes = BytesOf(*Filled(code));
    // Tries every cut from an empty body to one byte short. For 0x14F that is lengths 0 to 31 of
    // 32, including cuts in the middle of a word.
    for (size_t length = 0; length < bytes.size(); ++length) {
      SCOPED_TRACE(Hex(code) + " cut at " + std::to_string(length));
      std::unique_ptr<NotifPayload> copy = CreateNotifPayload(code);
      io::MemoryReader reader(bytes.data(), length);
      // A nonzero answer does not mean that the body was complete, so a caller must look at the
      // stream state before using the payload.
      EXPECT_NE(copy->Read(reader), 0);
      EXPECT_EQ(io::IsStreamGood(reader), 0);
    }
  }
}

TEST_F(NotifPayloadTest, TheFirstFactoryOfACodeStays) {
  // The fixture has already filed 0x102. This factory makes a payload whose code is 0x14F, so a
  // replacement would show in the GetCode check below.
  RegisterNotifPayload(0x102, [] { return std::unique_ptr<NotifPayload>(new UiNotif14f); });
  // A null factory must not clear the entry either.
  RegisterNotifPayload(0x102, nullptr);
  RegisterNotifPayloads();
  EXPECT_EQ(CreateNotifPayload(0x102)->GetCode(), 0x102);
  EXPECT_EQ(CreateNotifPayload(0x14F)->GetCode(), 0x14F);
}

// Comparing whole lists checks the text and also that the call came exactly once, or not at all
// for an empty text.
std::vector<std::string> OneCallOrNone(const std::string& call) {
  return call.empty() ? std::vector<std::string>{} : std::vector<std::string>{call};
}

TEST_F(NotifPayloadTest, DispatchReachesTheHandlerAndNoticeOfEachCodeInTheTable) {
  for (const RouteCase& c : kRoutes) {
    SCOPED_TRACE(Hex(c.code));
    // New recorders for each code keep a stray call from being blamed on the next one.
    RecordingController controller;
    RecordingNotice notice;
    std::unique_ptr<NotifPayload> payload = Filled(c.code);
    ASSERT_NE(payload, nullptr);
    // Dispatch reaches the controller and DispatchGeneric the notice. Each is a separate call on
    // the same payload, so the first must leave the values intact for the second.
    payload->Dispatch(controller);
    payload->DispatchGeneric(&notice);
    EXPECT_EQ(controller.calls, OneCallOrNone(c.controller_call));
    EXPECT_EQ(notice.calls, OneCallOrNone(c.notice_call));
  }
  // Every payload above carried a sequence number, so no destruction was acknowledged.
  EXPECT_TRUE(g_ready_for_delete.empty());
}

// What each line of the code list declares: its handler's name and argument form, and its notice form.
struct DeclaredRoute {
  int32_t code;
  const char* handler;  // empty: none
  // Has no effect when handler is empty, since ExpectedControllerCall returns before it looks at
  // the argument form.
  NotifArgs args;
  NoticeForm notice;
};

// A route in the code list is written as Own(handler, args), Shared(handler, args) or None().
// Pasting the prefix onto it turns it into a call of one of these three macros, which gives the
// handler's name as a string or "" for none. A new kind of route needs its own macro here.
#define TEST_HANDLER_NAME_Own(handler, args) #handler
#define TEST_HANDLER_NAME_Shared(handler, args) #handler
#define TEST_HANDLER_NAME_None() ""
// The class entry is unwrapped in the same way: Plain(name) and Extended(name) both give the bare
// class name, to which ::kHandlerArgs and ::kNoticeForm are then added.
#define TEST_CLASS_NAME_Plain(name) name
#define TEST_CLASS_NAME_Extended(name) name
// The shape, kind and notice parameters are not used. The argument and notice forms are read from
// the class's own constants, so the test sees what the class really holds. The trailing comma lets
// the list expand straight into an array initializer.
#define TEST_DECLARED_ROUTE(cls, code, shape, kind, route, notice)                                   \
  DeclaredRoute{code, TEST_HANDLER_NAME_##route, TEST_CLASS_NAME_##cls::kHandlerArgs, \
                TEST_CLASS_NAME_##cls::kNoticeForm},

// Takes its length from the code list, so a code added there is tested without a change here,
// provided that kCodes gets its row too.
constexpr DeclaredRoute kDeclaredRoutes[] = {QOR_UI_NOTIF_LIST(TEST_DECLARED_ROUTE)};

// The call a declared route makes with the fixture values of FillPayload.
std::string ExpectedControllerCall(const DeclaredRoute& route, const NotifPayload& payload) {
  if (*route.handler == '\0') return "";
  // FillPayload gives nullable pairs a different new word from the other key payloads, so the
  // expected text depends on the payload's class.
  const std::string new_key = dynamic_cast<const NullableKeyPairPayload*>(&payload) != nullptr ? "2c000007"
                                                                                                 : "14000501";
  const std::string key = Text(kKey);
  std::string args;
  switch (route.args) {
    // A named handler without an argument form is a contradiction. This text matches no recorded
    // call, so the comparison fails and says why.
    case NotifArgs::kNone: return "no arguments declared";
    case NotifArgs::kNew: args = "22"; break;
    case NotifArgs::kOldNew: args = "11,22"; break;
    case NotifArgs::kKey: args = key; break;
    case NotifArgs::kKeyNew: args = key + ",22"; break;
    // FillPayload sets the four ints to 1, 2, 3, 4 as old first, old second, new first, new
    // second, so the new pair is 3,4.
    case NotifArgs::kNewFirstSecond: args = "3,4"; break;
    case NotifArgs::kKeyOld: args = key + ",08000500"; break;
    case NotifArgs::kKeyNewKey: args = key + "," + new_key; break;
    case NotifArgs::kKeyOldNew: args = key + ",08000500," + new_key; break;
    // The new key is passed twice: code 0x320 gives "OnUiNotif320(90000064,14000501,14000501)".
    case NotifArgs::kKeyNewNew: args = key + "," + new_key + "," + new_key; break;
    case NotifArgs::kKeyNewString: args = key + ",new"; break;
  }
  return std::string(route.handler) + "(" + args + ")";
}

// Builds the text that RecordingNotice would record, so its order of arguments and number formats
// must match those overrides.
std::string ExpectedNoticeCall(const DeclaredRoute& route) {
  const std::string code = Hex(route.code);
  switch (route.notice) {
    case NoticeForm::kNone: return "";
    case NoticeForm::kValue: return "OnValueNotif(" + code + ",90000064,22)";
    case NoticeForm::kKeyValue: return "OnKeyValueNotif(" + code + ",90000064,22,11)";
    case NoticeForm::kPayload: return "OnPayloadNotif(" + code + "," + code + ")";
    case NoticeForm::kKeyPair: return "OnKeyPairNotif(" + code + ",90000064,08000500,14000501)";
    case NoticeForm::kKey: return "OnKeyNotif(" + code + ",90000064,08000500)";
    // Carries the key 00000002 and the value 1 in place of kKey and 22. Code 0x2 is such a case in
    // kRoutes.
    case NoticeForm::kSequenceDone: return "OnValueNotif(" + code + ",00000002,1)";
  }
  // Reached only by a value with no case above; the text matches no call, so the test fails
  // visibly.
  return "unknown notice form";
}

TEST_F(NotifPayloadTest, EveryCodeRoutesByItsOwnDeclaration) {
  std::vector<int32_t> declared;
  for (const DeclaredRoute& route : kDeclaredRoutes) {
    SCOPED_TRACE(Hex(route.code));
    declared.push_back(route.code);
    std::unique_ptr<NotifPayload> payload = Filled(route.code);
    ASSERT_NE(payload, nullptr);
    RecordingController controller;
    payload->Dispatch(controller);
    EXPECT_EQ(controller.calls, OneCallOrNone(ExpectedControllerCall(route, *payload)));
    RecordingNotice notice;
    payload->DispatchGeneric(&notice);
    EXPECT_EQ(notice.calls, OneCallOrNone(ExpectedNoticeCall(route)));
    // A missing notice must be accepted for every code. What these calls leave behind is checked
    // once, after the loop.
    payload->DispatchGeneric(nullptr);
  }
  // The family lists together declare exactly the codes of the payload table, each once.
  std::vector<int32_t> tabled;
  for (const CodeCase& c : kCodes) tabled.push_back(c.code);
  // Both lists are sorted because their orders may differ. Equal vectors then rule out a missing
  // code as well as one declared twice.
  std::sort(declared.begin(), declared.end());
  std::sort(tabled.begin(), tabled.end());
  EXPECT_EQ(declared, tabled);
  // Without a notice only the destruction acts; every payload above carried a sequence number, so its
  // controller handler acknowledged nothing.
  EXPECT_EQ(g_ready_for_delete, (std::vector<ReadyForDelete>{{2, kKey}}));
}

TEST_F(NotifPayloadTest, EveryHandlerReceivesACodeAndOnlyTwoCodesShareOne) {
  std::vector<std::string> handlers;
  for (const DeclaredRoute& route : kDeclaredRoutes) {
    if (*route.handler != '\0') handlers.push_back(route.handler);
  }
  // Counts codes that have a handler, with the shared handler counted twice; after duplicates are
  // removed 71 names remain. The difference of one means that just one name repeats, and only
  // once.
  EXPECT_EQ(handlers.size(), 72u);
  // Both adjacent_find and unique compare neighbours only, so equal names must first be brought
  // together.
  std::sort(handlers.begin(), handlers.end());
  const auto shared = std::adjacent_find(handlers.begin(), handlers.end());
  // Stops the test here if nothing repeats, since the next line would otherwise dereference the
  // end iterator.
  ASSERT_NE(shared, handlers.end());
  EXPECT_EQ(*shared, "OnUiNotif102");
  handlers.erase(std::unique(handlers.begin(), handlers.end()), handlers.end());
  EXPECT_EQ(handlers.size(), 71u);
}

TEST_F(NotifPayloadTest, DestructionIsAcknowledgedWhenNoGroupOrNoticeTakesIt) {
  struct Case {
    int32_t sequence_number;
    bool with_notice;
    size_t acknowledgements;
  };
  // This loop tests the controller path, where the sequence number decides: 0 acknowledges and 5
  // does not. The with_notice field is not read here.
  for (const Case& c : {Case{0, false, 1}, Case{5, false, 0}}) {
    SCOPED_TRACE(c.sequence_number);
    g_ready_for_delete.clear();
    RecordingController controller;
    // RecordingController's handler only records, so the acknowledgement counted below comes from
    // Dispatch itself and not from the handler.
    Filled(0x302, c.sequence_number)->Dispatch(controller);
    EXPECT_EQ(controller.calls, std::vector<std::string>{"OnUiNotif302(90000064,08000500)"});
    EXPECT_EQ(g_ready_for_delete.size(), c.acknowledgements);
  }
  // On the notice path the sequence number does not matter. A notice takes over the destruction
  // even with 0, and without one it is acknowledged for both 0 and 5.
  for (const Case& c : {Case{0, true, 0}, Case{0, false, 1}, Case{5, false, 1}}) {
    SCOPED_TRACE(std::to_string(c.sequence_number) + (c.with_notice ? " with notice" : " without notice"));
    g_ready_for_delete.clear();
    RecordingNotice notice;
    Filled(0x302, c.sequence_number)->DispatchGeneric(c.with_notice ? &notice : nullptr);
    EXPECT_EQ(notice.calls.size(), c.with_notice ? 1u : 0u);
    EXPECT_EQ(g_ready_for_delete.size(), c.acknowledgements);
  }
  // Each round clears the list first, so this is the last case alone. The view index 2 and kKey
  // come from FillPayload.
  EXPECT_EQ(g_ready_for_delete, (std::vector<ReadyForDelete>{{2, kKey}}));
}

TEST_F(NotifPayloadTest, ControllerReceivesAPayloadThroughItsHandler) {
  RecordingController controller;
  controller.ReceiveNotification(Filled(0x103));
  // A null payload is ignored, so calls holds just the entry from the line before.
  controller.ReceiveNotification(nullptr);
  EXPECT_EQ(controller.calls, std::vector<std::string>{"OnUiNotif102(90000064)"});

  // The base controller keeps nothing: the payload is freed after its handler ran.
  PlayerController base;
  // The base controller records nothing, so a destruction with sequence number 0 is used: its
  // acknowledgement is the visible sign that the payload was dispatched.
  base.ReceiveNotification(Filled(0x302, 0));
  EXPECT_EQ(g_ready_for_delete.size(), 1u);
}

// The least game object that can post: a type code, an id and a view index. Systems and role
// containers are places of their own; everything else is where its parent is.
class PostingObj : public GameObj {
 public:
  // Together the type and id fix the key, so type 0x90 with id 100 gives 0x90000064.
  PostingObj(uint32_t type, int32_t id, int32_t view_index) : type_(type) {
    SetId(id);
    SetViewIndex(view_index);
  }

  uint32_t GetTypeCode() const override { return type_; }
  int32_t GetLocationKey(ObjectKey* out) const override {
    // A system such as 0x90000064 answers its own key without needing a parent, which lets
    // PostNotifTest post from an object that was never attached to anything.
    if (type_range::kSystems.Contains(type_) || type_range::kRoleContainers.Contains(type_)) {
      *out = GetKey();
      return 1;
    }
    return GameObj::GetLocationKey(out);
  }
  int32_t Read(io::istream&) override { return 1; }
  int32_t Write(io::ostream&) const override { return 1; }
  int32_t AddToCrc(Crc32&) const override { return 1; }
  int32_t Validate() const override { return 1; }
  int32_t SyncView(const NotifyContext&) override { return 1; }
  int32_t CollectKeys(const OrderOrigin*, int32_t, ObjectKeySet*) override { return 1; }
  int32_t Initialize(int32_t, const NotifyContext&) override { return 1; }
  // Keeps the type only; the new object has id 0 and view index 0.
  std::unique_ptr<GameObj> New() const override { return std::make_unique<PostingObj>(type_, 0, 0); }

 private:
  uint32_t type_;
};

// Owns the payloads that the sink has accepted, in order of posting, so tests can inspect them
// after the post functions have returned.
std::vector<std::unique_ptr<NotifPayload>> g_posted;
// What CapturingSink answers: nonzero accepts a payload and 0 refuses it. PostNotifTest's SetUp
// puts it back to 1 for each test.
int32_t g_sink_answer = 1;

// Keeps what it is given when it answers 1 and leaves a refused payload with the wrapper.
int32_t CapturingSink(std::unique_ptr<NotifPayload> payload) {
  if (g_sink_answer != 0) g_posted.push_back(std::move(payload));
  return g_sink_answer;
}

// A code that no payload class is filed under: only the post functions' own checks stand between it and
// the sink.
template <int32_t kValue>
struct Unfiled {
  static constexpr int32_t kCode = kValue;
};

class PostNotifTest : public NotifPayloadTest {
 protected:
  void SetUp() override {
    NotifPayloadTest::SetUp();
    g_posted.clear();
    g_sink_answer = 1;
    // Posts are dropped with an answer of 1 until setup has finished, so without this line the
    // tests would find nothing in g_posted.
    SetSetupStage(kSetupStageFinished);
    host_.post_notification = &CapturingSink;
    // Distinct values, so that EachPostFillsThePayloadFromTheCopyAndTheCause can tell the serial
    // from the code.
    ctx_.causeSerial = 9;
    ctx_.causeCode = 0x30C;
  }
  void TearDown() override {
    // The stage is process-wide and outlives the fixture, so it is set back to an unfinished one
    // for the tests that follow.
    SetSetupStage(1);
    g_posted.clear();
    NotifPayloadTest::TearDown();
  }

  // One post of each function, codes inside their ranges; the answers in order.
  std::vector<int32_t> PostOneOfEach() {
    // A braced list evaluates its elements from left to right, so the payloads land in g_posted in
    // this order. EachPostFillsThePayloadFromTheCopyAndTheCause relies on it when it pairs index
    // and code.
    return {PostIntPairNotif(CodeOf<UiNotif14f>(), system_, 1, 2, ctx_),
            PostFlagNotif(CodeOf<UiNotif14d>(), system_, 1, ctx_),
            PostIntQuadNotif(CodeOf<UiNotif600>(), system_, 1, 2, 3, 4, ctx_),
            PostKeyPairNotif(CodeOf<UiNotif300>(), system_, kOldKey, kNewKey, ctx_),
            PostNullableKeyPairNotif(CodeOf<UiNotif400>(), system_, 0, 5, ctx_),
            PostStringPairNotif(CodeOf<UiNotif500>(), system_, "a", "b", ctx_)};
  }

  // Type 0x90 and id 100 make the key 0x90000064, equal to kKey, and the view index is 2. Posted
  // payloads must repeat both.
  PostingObj system_{0x90, 100, 2};
  NotifyContext ctx_;
};

TEST_F(PostNotifTest, BeforeSetupHasFinishedEveryPostAnswersOneAndMakesNothing) {
  for (int32_t stage : {1, 2, 25, 27}) {
    SCOPED_TRACE(stage);
    SetSetupStage(stage);
    // An answer of 1 does not prove that a payload was sent, which is why g_posted is checked as
    // well.
    EXPECT_EQ(PostOneOfEach(), std::vector<int32_t>(6, 1));
    // Codes that no payload class is filed under are not even looked up yet.
    EXPECT_EQ(PostIntPairNotif(CodeOf<Unfiled<0x157>>(), system_, 1, 2, ctx_), 1);
    EXPECT_TRUE(g_posted.empty());
  }
}

TEST_F(PostNotifTest, EachPostFillsThePayloadFromTheCopyAndTheCause) {
  EXPECT_EQ(PostOneOfEach(), std::vector<int32_t>(6, 1));
  // Fatal on a mismatch, because the lines below index all six payloads.
  ASSERT_EQ(g_posted.size(), 6u);
  const std::vector<int32_t> codes = {0x14F, 0x14D, 0x600, 0x300, 0x400, 0x500};
  for (size_t i = 0; i < g_posted.size(); ++i) {
    const auto& keyed = dynamic_cast<const KeyedNotifPayload&>(*g_posted[i]);
    EXPECT_EQ(keyed.GetCode(), codes[i]);
    EXPECT_EQ(keyed.GetViewIndex(), 2);
    EXPECT_EQ(keyed.GetObjectKey(), kKey);
    // A post leaves the sequence number at 0; the post functions are not the place where one is
    // assigned.
    EXPECT_EQ(keyed.GetSequenceNumber(), 0);
    EXPECT_EQ(keyed.GetCauseSerial(), 9);
    EXPECT_EQ(keyed.GetCauseCode(), 0x30C);
  }
  const auto& pair = dynamic_cast<const IntPairPayload&>(*g_posted[0]);
  EXPECT_EQ(std::make_pair(pair.GetOldValue(), pair.GetNewValue()), std::make_pair(1, 2));
  // The four arguments 1, 2, 3, 4 are old first, old second, new first and new second, so the old
  // pair comes whole before the new one.
  const auto& quad = dynamic_cast<const IntQuadPayload&>(*g_posted[2]);
  EXPECT_EQ(quad.GetOldFirst(), 1);
  EXPECT_EQ(quad.GetOldSecond(), 2);
  EXPECT_EQ(quad.GetNewFirst(), 3);
  EXPECT_EQ(quad.GetNewSecond(), 4);
  const auto& keys = dynamic_cast<const KeyPairPayload&>(*g_posted[3]);
  EXPECT_EQ(keys.GetOldKey(), kOldKey);
  EXPECT_EQ(keys.GetNewKey(), kNewKey);
  const auto& words = dynamic_cast<const NullableKeyPairPayload&>(*g_posted[4]);
  // The words are passed through as they are, so 0 stays 0 and does not become the null key.
  EXPECT_EQ(std::make_pair(words.GetOldWord(), words.GetNewWord()), std::make_pair(0u, 5u));
  const auto& strings = dynamic_cast<const StringPairPayload&>(*g_posted[5]);
  EXPECT_EQ(strings.GetOldString(), "a");
  EXPECT_EQ(strings.GetNewString(), "b");
}

TEST_F(PostNotifTest, AFlagIsPostedWithItsNegationAsTheOldValue) {
  struct Case {
    int32_t flag, old_value;
  };
  // The old value is the logical negation: 0 gives 1, and any nonzero flag, such as 5 or -1, gives
  // 0. The new value is not reduced to 0 or 1, so 5 is posted as 5.
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{5, 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.flag);
    g_posted.clear();
    EXPECT_EQ(PostFlagNotif(CodeOf<UiNotif101>(), system_, c.flag, ctx_), 1);
    ASSERT_EQ(g_posted.size(), 1u);
    const auto& pair = dynamic_cast<const IntPairPayload&>(*g_posted[0]);
    EXPECT_EQ(pair.GetOldValue(), c.old_value);
    EXPECT_EQ(pair.GetNewValue(), c.flag);
  }
}

TEST_F(PostNotifTest, CodesOutsideTheShapesRangeOrWithNoClassFiledAnswerZero) {
  struct Case {
    const char* what;
    int32_t answer;
  };
  // Every post runs while this array is built, so the g_posted check after the loop covers them
  // all. Codes are tried on both sides of a bound: 0x243 lies above the int pair range, while
  // 0x242 is its top and fails for want of a class. Codes 0x300 and 1 do have classes, but lie
  // outside the range of the function called.
  const Case cases[] = {
      {"int pair below", PostIntPairNotif(CodeOf<Unfiled<0xFF>>(), system_, 0, 1, ctx_)},
      {"int pair above", PostIntPairNotif(CodeOf<Unfiled<0x243>>(), system_, 0, 1, ctx_)},
      {"int pair, a key pair class", PostIntPairNotif(CodeOf<UiNotif300>(), system_, 0, 1, ctx_)},
      {"int pair, none filed", PostIntPairNotif(CodeOf<Unfiled<0x157>>(), system_, 0, 1, ctx_)},
      {"int pair, top of range", PostIntPairNotif(CodeOf<Unfiled<0x242>>(), system_, 0, 1, ctx_)},
      {"flag, none filed", PostFlagNotif(CodeOf<Unfiled<0x1FF>>(), system_, 1, ctx_)},
      {"int quad, code 1", PostIntQuadNotif(CodeOf<UiNotif1>(), system_, 0, 0, 0, 0, ctx_)},
      {"int quad above", PostIntQuadNotif(CodeOf<Unfiled<0x622>>(), system_, 0, 0, 0, 0, ctx_)},
      {"int quad, none filed", PostIntQuadNotif(CodeOf<Unfiled<0x621>>(), system_, 0, 0, 0, 0, ctx_)},
      {"key pair above", PostKeyPairNotif(CodeOf<Unfiled<0x392>>(), system_, kOldKey, kNewKey, ctx_)},
      {"key pair, none filed", PostKeyPairNotif(CodeOf<Unfiled<0x391>>(), system_, kOldKey, kNewKey, ctx_)},
      {"nullable below", PostNullableKeyPairNotif(CodeOf<Unfiled<0x3FF>>(), system_, 0, 0, ctx_)},
      {"nullable, none filed", PostNullableKeyPairNotif(CodeOf<Unfiled<0x421>>(), system_, 0, 0, ctx_)},
      {"string pair above", PostStringPairNotif(CodeOf<Unfiled<0x542>>(), system_, "", "", ctx_)},
      {"string pair, none filed", PostStringPairNotif(CodeOf<Unfiled<0x540>>(), system_, "", "", ctx_)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, 0) << c.what;
  EXPECT_TRUE(g_posted.empty());
}

TEST_F(PostNotifTest, ARefusalOrAMissingSinkIsNotTheProperty) {
  // The refused payloads are freed by the wrapper; LeakSanitizer checks nothing stays behind.
  g_sink_answer = 0;
  // The answers are the same as for accepted posts, so a caller cannot learn from them whether the
  // sink kept the payload.
  EXPECT_EQ(PostOneOfEach(), std::vector<int32_t>(6, 1));
  // With no hook at all the posts must neither call through a null pointer nor change their
  // answer.
  host_.post_notification = nullptr;
  EXPECT_EQ(PostOneOfEach(), std::vector<int32_t>(6, 1));
  EXPECT_TRUE(g_posted.empty());
}

// The Empire's view of a small galaxy: a system holding a fleet with a ship that carries a
// character, a second character on the system itself, and one in a role container.
class CharacterPlacesTest : public NotifPayloadTest {
 protected:
  void SetUp() override {
    NotifPayloadTest::SetUp();
    // The registry must exist before Place is called, since Place registers each object in it.
    CreateObjectRegistry();
    // The tree is built from the top down because each call needs its parent. Ids become the low
    // part of the keys: 1300 is 0x514, so this fleet is 0x08000514, and ship 1301 is 0x14000515.
    GameObj* fleet = Place(0x08, 1300, system_.get());
    GameObj* ship = Place(0x14, 1301, fleet);
    Place(0x30, 576, ship);
    Place(0x32, 578, system_.get());
    Place(0x34, 640, container_.get());
    ASSERT_EQ(RegisterObject(system_.get()), 1);
    ASSERT_EQ(RegisterObject(container_.get()), 1);
  }
  void TearDown() override {
    // The registry goes first, while the objects registered in it still exist; system_ and
    // container_ are destroyed with the fixture afterwards.
    DestroyObjectRegistry();
    NotifPayloadTest::TearDown();
  }

  GameObj* Place(uint32_t type, int32_t id, GameObj* parent) {
    auto object = std::make_unique<PostingObj>(type, id, 2);
    // Taken before release() empties the unique_ptr, because the object is still needed for
    // registration and as a parent for later calls.
    GameObj* placed = object.get();
    // release() hands the object over to the parent, so the raw pointers that Place returns must
    // not be deleted by the caller.
    EXPECT_EQ(parent->AttachChild(object.release(), nullptr), 1);
    EXPECT_EQ(RegisterObject(placed), 1);
    return placed;
  }

  // The two roots have no parent and are owned here. Ids 257 and 1088 give the keys 0x90000101 and
  // 0x98000440 that the cases below expect.
  std::unique_ptr<PostingObj> system_ = std::make_unique<PostingObj>(0x90, 257, 2);
  std::unique_ptr<PostingObj> container_ = std::make_unique<PostingObj>(0x98, 1088, 2);
};

TEST_F(CharacterPlacesTest, StateChangeLearnsWhereTheCharacterIs) {
  struct Case {
    uint32_t character;
    int32_t view_index;
    uint32_t ship, fleet, system, container;
  };
  const uint32_t kNull = ObjectKey::kNullValue;
  // The first character is followed up through ship, fleet and system. With view index 1 the same
  // key finds nothing, since every object here was made for view 2. In the last case 0x08000514 is
  // a registered fleet, so its null keys come from its type and not from a failed lookup.
  const Case cases[] = {
      {0x30000240, 2, 0x14000515, 0x08000514, 0x90000101, kNull},  // aboard a ship of a fleet
      {0x32000242, 2, kNull, kNull, 0x90000101, kNull},            // on the system itself
      {0x34000280, 2, kNull, kNull, kNull, 0x98000440},            // in a role container
      {0x30000240, 1, kNull, kNull, kNull, kNull},                 // the other side has no view
      {0x08000514, 2, kNull, kNull, kNull, kNull},                 // not a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(ObjectKey(c.character)) + " side " + std::to_string(c.view_index));
    // A new payload for each case keeps keys resolved for one character from standing in for those
    // of the next.
    UiNotif1e0 payload;
    payload.SetObjectKey(ObjectKey(c.character));
    payload.SetViewIndex(c.view_index);
    // Needs the object key and the view index set first, as the lookup depends on both.
    payload.ResolveKeys();
    EXPECT_EQ(payload.GetShipKey(), ObjectKey(c.ship));
    EXPECT_EQ(payload.GetFleetKey(), ObjectKey(c.fleet));
    EXPECT_EQ(payload.GetSystemKey(), ObjectKey(c.system));
    EXPECT_EQ(payload.GetRoleContainerKey(), ObjectKey(c.container));
  }
}

}  // namespace
}  // namespace qor
