// What a toolkit window test runs over: the toolkit fixture, Liberation Sans as "Arial", an application
// window of 640 x 480 with its resource libraries by slot, a grey game palette realised on the screen, and
// the screen read back as a picture at scale 1 or 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/art_library.h"
#include "support/font_folder.h"
#include "support/picture_file.h"
#include "minwin/window.h"
#include "support/toolkit_fixture.h"
#include "ui/toolkit/qor_app.h"

namespace qor::test {

// The slot a toolkit test opens its art library in, and the style of the child windows it makes.
inline constexpr int32_t kTestArtSlot = 8;
inline constexpr uint32_t kChildVisible = minwin::WS_CHILD | minwin::WS_VISIBLE;

class GameWindowFixture {
 public:
  GameWindowFixture();
  ~GameWindowFixture();
  GameWindowFixture(const GameWindowFixture&) = delete;
  GameWindowFixture& operator=(const GameWindowFixture&) = delete;

  ToolkitFixture& toolkit() { return toolkit_; }
  ui::QorApp& app() { return *app_; }
  // Writes the library and opens it into the slot; null when it could not be opened.
  minwin::HMODULE OpenArt(ArtLibrary& art, const std::string& file_name, int32_t slot);
  // Delivers every pending message (paints included).
  void Pump();
  // Raw input as the host pump queues it: a key, a button pressed and released at a screen point.
  static void QueueKey(int32_t key, bool down, bool repeat = false);
  static void QueueClick(int32_t x, int32_t y, int32_t button = 1);
  // The screen's rectangle at the current scale (scale 2: twice as wide and high).
  GreyPicture ScreenPicture(const minwin::RECT& rect) const;
  // The folder the committed pictures of the toolkit's tests live in.
  static std::string PictureFolder();
  static std::string OutputFolder();

 private:
  ToolkitFixture toolkit_;
  FontFolder fonts_;
  ui::AppResources resources_{"Arial"};
  std::unique_ptr<ui::QorApp> app_;
  minwin::HPALETTE palette_ = 0;
};

}  // namespace qor::test
