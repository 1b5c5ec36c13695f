// The display check with its error box, and the string-loader hook.
#include "ui/toolkit/display_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/pe_image_builder.h"
#include "minwin/host_window.h"
#include "minwin/window_manager.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/text_ref_loader.h"

namespace qor::ui {
namespace {

// Runs the display check against made-up capabilities while a recording message box stands in for
// the real one, then resolves text references through a string library built on the spot. A failed
// need answers 0 and puts up one box, whose text is compared with the start-up values. A text
// reference packs a library slot and a string number into 32 bits, and LoadAppTextRef answers an
// empty string until InstallTextRefLoader has run.
struct ShownBox {
  std::string text;
  std::string caption;
  uint32_t flags;
};

class RecordingBox : public minwin::HostMessageBox {
 public:
  void Show(const char* text, const char* caption, minwin::UINT flags) override {
    // Building a std::string from a null pointer is undefined, so null is recorded as an empty
    // string.
    shown.push_back({text != nullptr ? text : "", caption != nullptr ? caption : "", flags});
  }
  std::vector<ShownBox> shown;
};

TEST(DisplayCheck, SuitableDisplaysPassAndEachUnmetNeedShowsItsMessage) {
  test::ToolkitFixture fixture;
  RecordingBox boxes;
  // The manager holds a plain pointer to this local, which is destroyed before the fixture; the
  // last line of the test takes it out again.
  fixture.manager().message_box = &boxes;
  struct Case {
    DisplayCaps caps;
    bool previous;
    int32_t answer;
    const char* message;  // the name of the start-up value shown, null for none
  };
  // Each failing row breaks one need: 4 bits give 16 colours where 256 are asked for, 639 and 479
  // are one pixel short, then the mouse is missing, then an earlier instance exists.
  const Case cases[] = {
      {{true, 640, 480, 1, 8}, false, 1, nullptr},
      {{true, 640, 480, 1, 16}, false, 1, nullptr},
      {{true, 800, 600, 1, 32}, false, 1, nullptr},  // 1 << 0: true colour
      {{true, 640, 480, 1, 4}, false, 0, "display-too-small-message"},
      {{true, 639, 480, 1, 8}, false, 0, "display-too-small-message"},
      {{true, 640, 479, 1, 8}, false, 0, "display-too-small-message"},
      {{false, 640, 480, 1, 8}, false, 0, "no-mouse-message"},
      {{true, 640, 480, 1, 8}, true, 0, "already-running-message"},
  };
  for (const Case& c : cases) {
    boxes.shown.clear();
    const minwin::HINSTANCE previous = c.previous ? reinterpret_cast<minwin::HINSTANCE>(0x1000) : nullptr;
    EXPECT_EQ(CheckDisplayRequirementsOn(c.caps, previous, 640, 480, 256), c.answer) << c.caps.bits_per_pixel;
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.shown.empty());
    } else {
      ASSERT_EQ(boxes.shown.size(), 1u);
      EXPECT_EQ(boxes.shown[0].text, install::FullStartupValues().at(c.message));
      EXPECT_EQ(boxes.shown[0].flags, 0x1010u);
    }
  }
  EXPECT_EQ(DisplayColourCount(1, 8), 256u);
  EXPECT_EQ(DisplayColourCount(1, 16), 65536u);
  // 1 << 32 does not fit 32 bits; this depth answers 1 << 24 instead.
  EXPECT_EQ(DisplayColourCount(1, 32), 16777216u);
  // The platform's own display passes.
  EXPECT_EQ(CheckDisplayRequirements(nullptr, 640, 480, 256), 1);
  fixture.manager().message_box = nullptr;
}

TEST(TextRefLoader, ReferencesResolveThroughTheLibraryOfTheirSlot) {
  test::ToolkitFixture fixture;
  const std::string path = fixture.folder() + "/BASEWORD.DLL";
  install::PeImageBuilder builder;
  // Windows keeps strings in blocks of 16, and string n lies in block n / 16 + 1, so string 1 is
  // the second entry of block 1.
  builder.Add(install::PeName::Id(6), install::PeName::Id(1), 0x409, install::StringTableBlock({u"", u"Fleet"}));
  test::WriteBytes(path, builder.Build());
  AppResources resources("Arial");
  QorApp app(nullptr, "textapp", 0, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0, &resources);
  ASSERT_NE(OpenResourceModule(nullptr, path.c_str(), 1), nullptr);

  char buffer[16] = "untouched";
  // The high 16 bits are the slot and the low 16 the string, so this is 0x30001. A failed load
  // answers 0 and leaves the buffer as it was.
  EXPECT_EQ(TextRefLoaderCallback((3u << 16) | 1, sizeof buffer, buffer), 0);  // slot 3 has no library
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(TextRefLoaderCallback((1u << 16) | 2, sizeof buffer, buffer), 0);  // no string 2
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_NE(TextRefLoaderCallback((1u << 16) | 1, sizeof buffer, buffer), 0);
  EXPECT_STREQ(buffer, "Fleet");

  EXPECT_EQ(LoadAppTextRef((1u << 16) | 1), "");  // before the hook is installed
  InstallTextRefLoader();
  EXPECT_EQ(LoadAppTextRef((1u << 16) | 1), "Fleet");
  EXPECT_EQ(LoadAppTextRef(0), "");
  AppPlatformServices platform;
  char through_platform[16] = {};
  EXPECT_NE(platform.LoadText((1u << 16) | 1, sizeof through_platform, through_platform), 0);
  EXPECT_STREQ(through_platform, "Fleet");
}

}  // namespace
}  // namespace qor::ui
