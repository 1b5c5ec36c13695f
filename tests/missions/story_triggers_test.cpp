// The story's own set of characters: the six whose changes run the mission manager's story checks.
#include <gtest/gtest.h>

#include "core/objects/typed_lookup.h"
#include "missions/mission_mgr.h"

namespace qor {
namespace {

// The AI's fixed persons are six characters too, but another six: the story follows Grummal, a minor
// character, and not the Alliance's commander.
TEST(StoryCharacterKeys, TheStoryFollowsItsSixCharactersAndNoOthers) {
  for (ObjectKey key : {kImsaKey, kTarvoKey, kDoskelKey, kMajorChar34Key, kMajorChar35Key, mission_key::kGrummal}) {
    SCOPED_TRACE(testing::Message() << std::hex << key.Value());
    EXPECT_EQ(MissionMgr::IsStoryCharacterKey(key), 1);
  }
  constexpr ObjectKey kAllianceCommander = ObjectKey(0x30000240);
  for (ObjectKey key : {kAllianceCommander, ObjectKey(0x38000342), ObjectKey(0x32000243), ObjectKey::Null()}) {
    SCOPED_TRACE(testing::Message() << std::hex << key.Value());
    EXPECT_EQ(MissionMgr::IsStoryCharacterKey(key), 0);
  }
}

}  // namespace
}  // namespace qor
