// The notice tests' game: the AI tests' galaxy (real systems, fleets and side views), a strategy-text
// library whose template N expands, through real escape fields, to "TN(a,b,c,d)" with the names of the
// objects passed, a voice library in slot 9 whose lists each hold one line named after the list, the side
// names "Alliance" and "Empire", the step count and the released keys under the test's control, and
// notification groups built by hand from the landed payload classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/object_key.h"
#include "sim/ai_notice_group.h"
#include "support/ai_galaxy_builder.h"
#include "support/art_library.h"
#include "support/test_host.h"
#include "support/toolkit_fixture.h"

namespace qor {
class GameObj;
}  // namespace qor

namespace qor::test {

// The marker resources of the synthetic strategy texts.
inline constexpr uint16_t kNoticeTerminatorId = 3001;
inline constexpr uint16_t kNoticeEscapeId = 3000;

// The synthetic voice-line lists of slot 9: list L (200..320) holds the one line L + kVoiceLineOffset.
inline constexpr int32_t kFirstVoiceList = 200;
inline constexpr int32_t kLastVoiceList = 320;
inline constexpr int32_t kVoiceLineOffset = 1000;

// What template `id` expands to with those names (up to four; missing ones are empty).
std::string TemplateText(int32_t id, std::vector<std::string> names = {});

// A notification group built payload by payload; Close() adds the end-of-group notification.
class GroupBuilder {
 public:
  // An int-pair payload of the code (0x100-0x242): key, old and new value.
  GroupBuilder& Value(int32_t code, ObjectKey key, int32_t new_value, int32_t old_value = 0);
  // A key-pair payload of the code (0x300-0x391): key, old and new key.
  GroupBuilder& Keys(int32_t code, ObjectKey key, ObjectKey old_key, ObjectKey new_key = ObjectKey());
  // A character's en-route-active change (0x200) that names its mission and whether it leads it.
  GroupBuilder& Role(ObjectKey character, ObjectKey mission, int32_t new_value, int32_t leader = 1);
  GroupBuilder& Close();
  const AiNoticeGroup& group() const { return group_; }
  operator const AiNoticeGroup&() const { return group_; }

 private:
  AiNoticeGroup group_;
};

class NoticeGame : public AiGalaxyGame {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The master's own name (shown to both views).
  static void Name(GameObj* object, const std::string& name);

  ToolkitFixture toolkit_;
  ArtLibrary art_;
  ArtLibrary voices_;
  std::unique_ptr<TestGameServices> services_;
  std::unique_ptr<TestPlatform> platform_;
  int32_t step_ = 0;
  // Every SessionSendReadyForDelete, as (side, key).
  std::vector<std::pair<int32_t, ObjectKey>> released_;
};

}  // namespace qor::test
