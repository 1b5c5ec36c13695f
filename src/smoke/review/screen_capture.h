// What every self-test that leaves pictures for review does before and while it captures: repaint a window
// tree, then write the emulated screen at four times its logical size to a BMP file. UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "minwin/screen_presentation.h"

namespace qor::ui {
class QorWindow;
}

namespace qor::smoke {

// Paints the window, then each child in ascending id order, depth first: when it returns every window of
// the tree has handled its paint.
void RepaintWindowTree(ui::QorWindow& window);

// Switches the screen to render scale 4 (keeping an HD picture already drawn at 4), shows the frame in the
// host window and writes it as a 24-bit BMP. Throws std::runtime_error "Native HD review: failed to write
// <path>" when the file cannot be written.
void WriteScreenCapture(const std::filesystem::path& path);

// The same, for a review that writes many captures: it keeps the frame and the file's buffers from shot to
// shot, where fresh ones per shot are tens of megabytes of new pages.
class ScreenCapture {
 public:
  void Write(const std::filesystem::path& path);

 private:
  // Not a vector, whose resize zeroes every new pixel first, in the unoptimised copy of the template the
  // library links.
  std::unique_ptr<uint32_t[]> frame_;
  size_t frame_pixels_ = 0;
  minwin::BmpScratch scratch_;
};

}  // namespace qor::smoke
