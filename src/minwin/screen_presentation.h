// Turns the 8-bit screen surface into the host window's picture through the system palette, with the
// internal render scale, the "sharp" enlargement, the caret and the outline trace, and writes screenshots.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qor::minwin {

// Nothing without a host window or while a takeover client owns it.
void PresentScreen();
// A frame of ARGB8888 words whose width is a whole multiple of the surface width, (width / surface width) x
// 480 rows; anything else is not presented.
void PresentFrame(const uint32_t* pixels, int32_t width, int32_t height);
// The same for a frame whose rows first..end-1 alone changed since the frame last presented; an empty range
// with nothing else changed draws nothing, as the window still shows that picture.
void PresentFrameRows(const uint32_t* pixels, int32_t width, int32_t height, int32_t first, int32_t end);
// 1..4: render_scale when it is exactly a number 1..4, else the smallest factor that fills the output.
int32_t GetRenderScale();
// Arms a screenshot for the next present; false when one is pending already or no name can be had.
bool RequestScreenshot();
// The first free "screenshot-<time>-NN.bmp" in `folder`; empty when 100 names are taken.
std::string NextScreenshotPath(const std::string& folder, const std::string& time_text);
bool SaveRenderTargetBmp(const char* path);
// What a run of saves can keep from one picture to the next: the rows in the file's colour order and the
// file's image. Kept, a large picture each save does not touch fresh pages for both.
struct BmpScratch {
  std::vector<uint8_t> rows;
  std::vector<uint8_t> file;
};
// The words are 0x00RRGGBB: the file is a 24-bit uncompressed BMP, rows bottom-up, written through the
// atomic file writer. With a scratch the encoding works in its buffers (the same file either way).
bool SavePixelsBmp(const uint32_t* pixels, int32_t width, int32_t height, const char* path,
                   BmpScratch* scratch = nullptr);

}  // namespace qor::minwin
