/*
 * Stages a game in which texts and voice lines are synthetic, so a test can work out in advance
 * the exact string or line number that a notice yields. SetUp fills two resource libraries, opens
 * them as modules, hands the first to the template engine and serves the second through the
 * platform's slot lookup; TearDown undoes this before the base galaxy goes. TemplateBytes and
 * TemplateText describe the same template, one as stored and one as expanded, so a change to the
 * shape of one must be made in the other. GroupBuilder chains payloads into one group, which the
 * tests pass on as a finished notice.
 */
#include "support/notice_fixture.h"

#include <cstring>

#include "core/objects/character_notifs.h"
#include "core/objects/game_obj.h"
#include "core/objects/notif_payload.h"
#include "core/objects/object_notifs.h"
#include "core/base/notify_context.h"
#include "support/rank_classes.h"
#include "world/notif_payload_types.h"
#include "ui/toolkit/text_template_engine.h"

namespace qor::test {

namespace {

// The escape byte goes both into its marker resource and into every template, and the shared
// constant keeps the two equal.
constexpr uint8_t kEnd = '|';
constexpr uint8_t kEscape = '~';

// The template ids the notice kinds name.
constexpr std::pair<int32_t, int32_t> kTemplateRanges[] = {{26600, 26700}, {28670, 29215}, {29541, 29541}};

// Id 26600 gives the text "T26600(", four six-byte escape fields with commas between them, and
// ")": 7 + 24 + 3 + 1 = 35 bytes.
std::vector<uint8_t> TemplateBytes(int32_t id) {
  std::string head = "T" + std::to_string(id) + "(";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (int8_t argument = 1; argument <= 4; ++argument) {
    if (argument > 1) bytes.push_back(',');
    // The escape byte, the argument and the name form 1 (the plain name), little-endian.
    bytes.insert(bytes.end(), {kEscape, static_cast<uint8_t>(argument), 1, 0, 0, 0});
  }
  bytes.push_back(')');
  return bytes;
}

}  // namespace

std::string TemplateText(int32_t id, std::vector<std::string> names) {
  // Pads a short list with empty names and drops any after the fourth, so id 26600 with "a" and
  // "b" gives "T26600(a,b,,)".
  names.resize(4);
  return "T" + std::to_string(id) + "(" + names[0] + "," + names[1] + "," + names[2] + "," + names[3] + ")";
}

// Takes the new value before the old one, while SetValues takes the old one first. A code whose
// payload is not an int pair fails the test without stopping it, and the group goes on without
// that payload.
GroupBuilder& GroupBuilder::Value(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  auto* pair = dynamic_cast<IntPairPayload*>(payload.get());
  EXPECT_NE(pair, nullptr) << "code " << code;
  if (pair == nullptr) return *this;
  pair->SetObjectKey(key);
  pair->SetValues(old_value, new_value);
  group_.Add(std::move(payload));
  return *this;
}

GroupBuilder& GroupBuilder::Keys(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(code);
  auto* pair = dynamic_cast<KeyPairPayload*>(payload.get());
  EXPECT_NE(pair, nullptr) << "code " << code;
  if (pair == nullptr) return *this;
  pair->SetObjectKey(key);
  pair->SetKeys(old_key, new_key);
  group_.Add(std::move(payload));
  return *this;
}

GroupBuilder& GroupBuilder::Role(ObjectKey character, ObjectKey mission, int32_t new_value, int32_t leader) {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(0x200);
  auto* role = dynamic_cast<UiNotif200*>(payload.get());
  EXPECT_NE(role, nullptr);
  if (role == nullptr) return *this;
  role->SetObjectKey(character);
  // The old value is made the opposite of the new one, so that the payload is a real change: 0
  // becomes 1 to 0, and 1 becomes 0 to 1.
  role->SetValues(new_value == 0 ? 1 : 0, new_value);
  role->SetMission(mission, leader);
  group_.Add(std::move(payload));
  return *this;
}

GroupBuilder& GroupBuilder::Close() {
  std::unique_ptr<NotifPayload> payload = CreateNotifPayload(AiNoticeGroup::kClosingCode);
  EXPECT_NE(payload, nullptr);
  group_.Add(std::move(payload));
  return *this;
}

void NoticeGame::SetUp() {
  RegisterClassesUpToMissions();
  AiGalaxyGame::SetUp();
  // A fatal failure in the base SetUp returns only from that call, so it is checked here before
  // galaxy_ is used.
  if (HasFatalFailure()) return;
  services_ = std::make_unique<TestGameServices>(galaxy_->campaign());
  // Reads step_ at each call, so a test moves the clock by assigning the member.
  services_->step_count = [this] { return step_; };
  services_->ready_for_delete = [this](int32_t side, ObjectKey key) { released_.emplace_back(side, key); };
  platform_ = std::make_unique<TestPlatform>(galaxy_->campaign());
  platform_->load_text = [](TextRef ref, int size, char* buffer) {
    const uint32_t id = ref & 0xFFFFu;
    const char* text = id == 19792 ? "Alliance" : id == 19793 ? "Empire" : nullptr;
    if (text == nullptr || size <= 0) return 0;
    std::strncpy(buffer, text, static_cast<size_t>(size - 1));
    return 1;
  };
  art_.RcData(kNoticeTerminatorId, {kEnd}).RcData(kNoticeEscapeId, {kEscape});
  for (const auto& [first, last] : kTemplateRanges) {
    // Both ends of a range are included, so {29541, 29541} makes one template.
    for (int32_t id = first; id <= last; ++id) art_.RcData(static_cast<uint16_t>(id), TemplateBytes(id));
  }
  minwin::HMODULE module = art_.Open(toolkit_.folder(), "strategy_texts.dll");
  ASSERT_NE(module, nullptr);
  ui::SetTextTemplateModule(kNoticeTerminatorId, kNoticeEscapeId, module);
  // Voice-line lists of one line each: list L holds line L + kVoiceLineOffset, so a pick names its list.
  for (int32_t list = kFirstVoiceList; list <= kLastVoiceList; ++list) {
    const auto line = static_cast<uint16_t>(list + kVoiceLineOffset);
    voices_.RcData(static_cast<uint16_t>(list), {1, 0, static_cast<uint8_t>(line), static_cast<uint8_t>(line >> 8)});
  }
  minwin::HMODULE voices = voices_.Open(toolkit_.folder(), "side_voices.dll");
  ASSERT_NE(voices, nullptr);
  platform_->find_resource_module = [voices](int32_t slot) { return slot == 9 ? voices : nullptr; };
}

void NoticeGame::TearDown() {
  // The engine's module setting lies outside this fixture, so it is cleared before the library
  // behind it goes away. The platform and services were built from the galaxy's campaign and so go
  // before the base class tears that down.
  ui::SetTextTemplateModule(0, 0, nullptr);
  platform_.reset();
  services_.reset();
  AiGalaxyGame::TearDown();
}

void NoticeGame::Name(GameObj* object, const std::string& name) {
  ASSERT_NE(object, nullptr);
  object->SetName(name, NotifyContext());
}

}  // namespace qor::test
