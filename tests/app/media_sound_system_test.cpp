// The program's sound system: the native host's manager lifetime over media's manager, and the start-up
// values the manager reads through it.
#include "app/media_sound_system.h"

#include <gtest/gtest.h>

#include <string>

#include "media/sound_manager.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::app {
namespace {

TEST(MediaSoundSystem, TheManagerItMakesIsCurrentUntilItIsDestroyedAndASecondReplacesTheFirst) {
  test::ToolkitFixture fixture;
  MediaSoundSystem sound;
  // Constructing the sound system makes no manager; CreateManager does.
  EXPECT_EQ(media::CurrentSoundManager(), nullptr);
  sound.CreateManager();
  media::SoundManager* first = sound.manager();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(media::CurrentSoundManager(), first);
  // The manager points back at the sound system as its host, so the sound system has to outlive
  // it.
  EXPECT_EQ(first->host(), &sound);

  sound.CreateManager();
  ASSERT_NE(sound.manager(), nullptr);
  // The new manager is not compared with first: the replaced one may have been freed and its
  // address used again.
  EXPECT_EQ(media::CurrentSoundManager(), sound.manager());

  sound.ShutdownManager();
  sound.DestroyManager();
  EXPECT_EQ(sound.manager(), nullptr);
  EXPECT_EQ(media::CurrentSoundManager(), nullptr);
}

TEST(MediaSoundSystem, DestroyingItsManagerLeavesAnotherCurrentManagerInPlace) {
  test::ToolkitFixture fixture;
  MediaSoundSystem sound;
  sound.CreateManager();
  media::SoundManager other;
  media::SetCurrentSoundManager(&other);
  // Destroying clears the current pointer only when it still names the system's own manager; here
  // it names other.
  sound.DestroyManager();
  EXPECT_EQ(media::CurrentSoundManager(), &other);
  // other is a local, so the global pointer is reset before it goes out of scope.
  media::SetCurrentSoundManager(nullptr);
}

TEST(MediaSoundSystem, TheManagerReadsTheStartUpValuesOfTheToolkit) {
  test::ToolkitFixture fixture;
  const install::StartupValues values = install::FullStartupValues();
  MediaSoundSystem sound;
  sound.CreateManager();
  ASSERT_NE(sound.manager()->Asset("music-file-names/0"), nullptr);
  EXPECT_EQ(std::string(sound.manager()->Asset("music-file-names/0")), values.at("music-file-names/0"));
  EXPECT_EQ(sound.StartupAssetValue("no-such-value"), nullptr);
  // An unknown name and a null name both answer null.
  EXPECT_EQ(sound.StartupAssetValue(nullptr), nullptr);

  // The lookup goes to the toolkit on each call, so removing the assets takes effect at once, even
  // with a manager already made.
  fixture.toolkit().startup_assets = nullptr;
  EXPECT_EQ(sound.StartupAssetValue("music-file-names/0"), nullptr);
  sound.DestroyManager();
}

TEST(MediaSoundSystem, TheDisplayWordStartsAt256AndKeepsWhatIsSet) {
  MediaSoundSystem sound;
  EXPECT_EQ(sound.GetDisplayOptions(), 256u);
  // Setting replaces the whole word; nothing of the initial 256 (0x100) is added by the getter.
  sound.SetDisplayOptions(0x356u);
  EXPECT_EQ(sound.GetDisplayOptions(), 0x356u);
}

}  // namespace
}  // namespace qor::app
