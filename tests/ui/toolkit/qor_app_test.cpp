// The application base: fonts by slot, resource libraries by slot, the timer period and Enter in an edit
// field.
#include "ui/toolkit/qor_app.h"

#include <gtest/gtest.h>

#include <memory>

#include "install/pe_image_builder.h"
#include "minwin/font_face.h"
#include "minwin/gdi_object.h"
#include "minwin/input_state.h"
#include "minwin/module_cache.h"
#include "minwin/win32_messages.h"
#include "minwin/window.h"
#include "support/startup_asset_builder.h"
#include "support/toolkit_fixture.h"

namespace qor::ui {
namespace {

// Creates and destroys application objects inside a toolkit fixture and checks the shared state
// they govern: cached fonts, the table of resource modules and the timer period. Much of this is
// reached through static or free functions, so the tests call them before, during and after an
// application's life. Library tests write small resource DLLs into the fixture's folder and load
// them by slot. The last test hands key messages straight to the application's pre-translation
// step and looks at how they were rewritten.
std::unique_ptr<QorApp> MakeApp(AppResources* resources) {
  return std::make_unique<QorApp>(nullptr, "testapp", 0, 0, 0, 640, 480, nullptr, 0, nullptr, nullptr, 0, 0, resources);
}

// A resource library with one string.
void WriteLibrary(const std::string& path, const std::string& text) {
  install::PeImageBuilder builder;
  // Resource type 6 is a Win32 string table, and block 1 holds the strings 0 to 15. The first
  // entry is left empty, so the text becomes string 1, the number LoadStringA is later asked for.
  builder.Add(install::PeName::Id(6), install::PeName::Id(1), 0x409,
              install::StringTableBlock({u"", install::Utf16(text)}));
  test::WriteBytes(path, builder.Build());
}

TEST(QorAppFonts, FontsAreMadeOnceBySlotAndOnlyWithAnApplication) {
  test::ToolkitFixture fixture;
  EXPECT_EQ(QorApp::GetFont(13), 0u);  // no application yet
  AppResources resources("Arial");
  auto app = MakeApp(&resources);
  // Slots 15 and -1 lie outside the font table and give 0 even while an application runs.
  EXPECT_EQ(QorApp::GetFont(15), 0u);
  EXPECT_EQ(QorApp::GetFont(-1), 0u);
  const HFONT bold = QorApp::GetFont(13);
  ASSERT_NE(bold, 0u);
  // The same handle on a second call shows that the font is cached, so a caller must not delete
  // it.
  EXPECT_EQ(QorApp::GetFont(13), bold);
  minwin::LOGFONTA font{};
  // The font is read back through GDI: slot 13 is 12 high with weight 900, and its face name is
  // the one given to AppResources.
  ASSERT_NE(minwin::GetObjectA(bold, sizeof font, &font), 0);
  EXPECT_EQ(font.lfHeight, 12);
  EXPECT_EQ(font.lfWeight, 900);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  app.reset();
  EXPECT_EQ(QorApp::GetFont(13), 0u);
}

TEST(QorAppFonts, WindowsTakeTheDefaultFontSlot) {
  test::ToolkitFixture fixture;
  // The resources are declared before the application that is given their address, so they are
  // destroyed after it. The other tests keep the same order.
  AppResources resources("Arial");
  auto app = MakeApp(&resources);
  EXPECT_EQ(QorApp::DefaultFontSlot(), 0);
  // The slot is set before the window is constructed, and the window already has that font without
  // Create being called.
  app->SetDefaultFontSlotValue(4);
  QorWindow window(nullptr, "plain", 0, 0, 0, 10, 10, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(window.Font(), QorApp::GetFont(4));
}

TEST(QorAppLibraries, ASlotOpenedTwiceLoadsItsLibraryOnce) {
  test::ToolkitFixture fixture;
  const std::string path = fixture.folder() + "/ORBWORD.DLL";
  WriteLibrary(path, "strategy");
  AppResources resources("Arial");
  // The file exists at this point, so the null comes from the absent application and not from a
  // failed load.
  EXPECT_EQ(OpenResourceModule(nullptr, path.c_str(), 2), nullptr);  // no application, no map
  auto app = MakeApp(&resources);
  EXPECT_EQ(QorApp::ResourceModuleIfRunning(2), nullptr);
  const HMODULE first = OpenResourceModule(nullptr, path.c_str(), 2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(OpenResourceModule(nullptr, path.c_str(), 2), first);
  // A count of 1 after two opens means the second call answered from the slot and did not load the
  // library again.
  EXPECT_EQ(minwin::ToModule(first)->reference_count(), 1);
  EXPECT_EQ(QorApp::ResourceModuleIfRunning(2), first);
  // The same library in a second slot: the lowest slot answers.
  EXPECT_EQ(OpenResourceModule(nullptr, path.c_str(), 7), first);
  EXPECT_EQ(FindResourceSlot(first), 2);
  QorApp::UnloadResourceModule(2);
  // Unloading slot 2 empties only that slot. The module is still found through slot 7, which is
  // now the lowest one holding it.
  EXPECT_EQ(FindResourceModule(2), nullptr);
  EXPECT_EQ(FindResourceSlot(first), 7);
}

TEST(QorAppLibraries, ALibraryOnlyInTheFolderOpensThroughTheSecondTry) {
  test::ToolkitFixture fixture;
  WriteLibrary(fixture.folder() + "/BASEWORD.DLL", "common");
  AppResources resources("Arial");
  auto app = MakeApp(&resources);
  const HMODULE module = OpenResourceModule(fixture.folder().c_str(), "BASEWORD.DLL", 1);
  ASSERT_NE(module, nullptr);
  char text[32] = {};
  // LoadStringA returns the number of characters without the terminating zero, 6 for "common".
  EXPECT_EQ(minwin::LoadStringA(module, 1, text, sizeof text), 6);
  EXPECT_STREQ(text, "common");
  // A slot whose library cannot be found keeps an empty entry until it is unloaded.
  EXPECT_EQ(OpenResourceModule(fixture.folder().c_str(), "MISSING.DLL", 3), nullptr);
  WriteLibrary(fixture.folder() + "/MISSING.DLL", "late");
  // The file is there now, but the slot remembers the failed attempt and is not tried again. Only
  // unloading the slot clears that entry and lets the next open succeed.
  EXPECT_EQ(OpenResourceModule(fixture.folder().c_str(), "MISSING.DLL", 3), nullptr);
  QorApp::UnloadResourceModule(3);
  EXPECT_NE(OpenResourceModule(fixture.folder().c_str(), "MISSING.DLL", 3), nullptr);
}

TEST(QorAppTimer, TheTimerPeriodBeginsOnceAndEndsOnce) {
  test::ToolkitFixture fixture;
  AppResources resources("Arial");
  auto app = MakeApp(&resources);  // begins a 10 ms period
  EXPECT_TRUE(fixture.toolkit().timer_period_active);
  EXPECT_EQ(fixture.toolkit().timer_resolution, 10u);
  // A period is already running, so a second begin is refused and the 10 ms period stays in force.
  EXPECT_FALSE(BeginTimerResolution(10));
  app.reset();
  EXPECT_FALSE(fixture.toolkit().timer_period_active);
  // Destroying the application ended the period, so there is nothing left to end. The pair below
  // shows that a new period can then begin without an application.
  EXPECT_FALSE(EndTimerResolution());
  EXPECT_TRUE(BeginTimerResolution(20));
  EXPECT_TRUE(EndTimerResolution());
}

TEST(QorAppPreTranslate, EnterInAnEditFieldReachesItsParentAsTheFieldMessage) {
  test::ToolkitFixture fixture;
  AppResources resources("Arial");
  auto app = MakeApp(&resources);
  QorWindow parent(nullptr, "panel", 0, 0, 0, 100, 100, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
  ASSERT_TRUE(parent.Create(false));
  auto* edit = new QorWindow(nullptr, "Edit", minwin::WS_CHILD, 0, 0, 50, 20, &parent, nullptr, 0, nullptr, nullptr, 0, 0);
  // The id is set so that it can be recognised in the wParam of the rewritten message.
  edit->SetId(42);
  ASSERT_TRUE(parent.Children().Insert(edit));
  ASSERT_TRUE(edit->Create(false));

  minwin::MSG enter{};
  enter.hwnd = edit->Handle();
  enter.message = minwin::WM_KEYDOWN;
  enter.wParam = minwin::VK_RETURN;
  // The message is changed in place: its target becomes the parent, wParam the field's id and
  // lParam the field's window object. The return value is 1 for the untouched message below as
  // well, so it does not tell whether a rewrite took place.
  EXPECT_EQ(app->PreTranslateMessage(&enter), 1);
  EXPECT_EQ(enter.message, kEditEnterMessage);
  EXPECT_EQ(enter.hwnd, parent.Handle());
  EXPECT_EQ(enter.wParam, 42u);
  EXPECT_EQ(enter.lParam, reinterpret_cast<LPARAM>(edit));

  // Enter elsewhere, and another key in the field, go on unchanged.
  minwin::MSG elsewhere{};
  elsewhere.hwnd = parent.Handle();
  elsewhere.message = minwin::WM_KEYDOWN;
  elsewhere.wParam = minwin::VK_RETURN;
  EXPECT_EQ(app->PreTranslateMessage(&elsewhere), 1);
  EXPECT_EQ(elsewhere.message, static_cast<uint32_t>(minwin::WM_KEYDOWN));
  EXPECT_EQ(elsewhere.hwnd, parent.Handle());
  minwin::MSG other_key{};
  other_key.hwnd = edit->Handle();
  other_key.message = minwin::WM_KEYDOWN;
  other_key.wParam = 'A';
  app->PreTranslateMessage(&other_key);
  EXPECT_EQ(other_key.message, static_cast<uint32_t>(minwin::WM_KEYDOWN));
  EXPECT_EQ(other_key.hwnd, edit->Handle());
  parent.DestroyHandle();
}

}  // namespace
}  // namespace qor::ui
