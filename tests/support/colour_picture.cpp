/*
 * Moves RGBA pictures between an SDL render target, PNG files and memory, and judges a drawn
 * picture against an expected one. Pixels are held tightly packed, four bytes each with no padding
 * between rows, so pictures of equal size can be compared as whole vectors. A comparison first
 * looks for the update switch, then reads the expected file, and only on a mismatch goes on to
 * write pictures and count differing pixels. Reading failures come back as an empty optional,
 * which the comparison reports as a missing picture.
 */
#include "support/colour_picture.h"

#include <SDL3/SDL_surface.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "minwin/host_window.h"

namespace qor::test {

// The index counts whole rows first: in a picture 10 wide, (3, 2) is pixel 23 and starts at byte
// 92. Nothing checks the range, so x and y must lie inside the picture.
uint32_t ColourPicture::At(int32_t x, int32_t y) const {
  const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
  return uint32_t{pixels[at]} << 24 | uint32_t{pixels[at + 1]} << 16 | uint32_t{pixels[at + 2]} << 8 | pixels[at + 3];
}

std::optional<ColourPicture> ReadTarget(SDL_Renderer* renderer) {
  SDL_Surface* read = SDL_RenderReadPixels(renderer, nullptr);
  if (read == nullptr) return std::nullopt;
  // SDL names packed formats from the highest bits down, so on a little-endian machine ABGR8888
  // lies in memory as R, G, B, A, the order that ColourPicture and PNG_FORMAT_RGBA use.
  SDL_Surface* rgba = SDL_ConvertSurface(read, SDL_PIXELFORMAT_ABGR8888);
  SDL_DestroySurface(read);
  if (rgba == nullptr) return std::nullopt;
  ColourPicture picture;
  picture.width = rgba->w;
  picture.height = rgba->h;
  picture.pixels.resize(size_t(rgba->w) * size_t(rgba->h) * 4);
  // Row by row, because the surface's pitch may be larger than width * 4; one copy of the whole
  // block would carry the padding into the picture and shift every later row.
  for (int32_t y = 0; y < rgba->h; ++y) {
    std::memcpy(&picture.pixels[size_t(y) * size_t(rgba->w) * 4],
                static_cast<const uint8_t*>(rgba->pixels) + ptrdiff_t(y) * rgba->pitch, size_t(rgba->w) * 4);
  }
  SDL_DestroySurface(rgba);
  return picture;
}

std::optional<ColourPicture> ReadHostTarget() {
  SDL_Renderer* renderer = minwin::GetHostRenderer();
  if (renderer == nullptr) return std::nullopt;
  return ReadTarget(renderer);
}

namespace {

bool WritePng(const std::string& path, int32_t width, int32_t height, uint32_t format, const uint8_t* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}

}  // namespace

bool WriteColourPng(const std::string& path, const ColourPicture& picture) {
  return WritePng(path, picture.width, picture.height, PNG_FORMAT_RGBA, picture.pixels.data());
}

std::optional<ColourPicture> ReadColourPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  // The size comes from the file, so it is bounded before the buffer is sized from it. Leaving
  // here skips png_image_finish_read, which would otherwise release the reader's state, hence the
  // explicit free.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    return std::nullopt;
  }
  ColourPicture picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

::testing::AssertionResult MatchesColourPicture(const ColourPicture& actual, const std::string& expected_path,
                                                const std::string& out_dir) {
  const char* update = std::getenv("QOR_UPDATE_PICTURES");
  if (update != nullptr && std::string_view(update) == "1") {
    if (!WriteColourPng(expected_path, actual)) return ::testing::AssertionFailure() << "cannot write " << expected_path;
    return ::testing::AssertionSuccess();
  }
  const std::optional<ColourPicture> expected = ReadColourPng(expected_path);
  if (expected.has_value() && expected->width == actual.width && expected->height == actual.height &&
      expected->pixels == actual.pixels) {
    return ::testing::AssertionSuccess();
  }
  // The error code overload keeps a failed directory creation from throwing, so the test still
  // gets its assertion message.
  std::error_code ignored;
  std::filesystem::create_directories(out_dir, ignored);
  const std::string stem = (std::filesystem::path(out_dir) / std::filesystem::path(expected_path).stem()).string();
  WriteColourPng(stem + ".actual.png", actual);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!expected.has_value()) return failure << "no picture at " << expected_path << "; drawn: " << stem << ".actual.png";
  if (expected->width != actual.width || expected->height != actual.height) {
    return failure << "drawn " << actual.width << "x" << actual.height << ", expected " << expected->width << "x"
                   << expected->height << " (" << expected_path << "); drawn: " << stem << ".actual.png";
  }
  const size_t count = actual.pixels.size() / 4;
  std::vector<uint8_t> diff(count * 3);
  int64_t differing = 0;
  int32_t first_x = -1;
  int32_t first_y = -1;
  // All four bytes decide whether a pixel is the same, though the difference picture has no alpha:
  // a pixel that differs in alpha alone still turns red. A matching pixel with an expected byte of
  // 90 is written as 30, a differing one as 255, 0, 0.
  for (size_t i = 0; i < count; ++i) {
    const bool same = std::memcmp(&actual.pixels[i * 4], &expected->pixels[i * 4], 4) == 0;
    for (size_t c = 0; c < 3; ++c) {
      const auto dim = static_cast<uint8_t>(expected->pixels[i * 4 + c] / 3);
      diff[i * 3 + c] = same ? dim : (c == 0 ? 255 : 0);
    }
    // The increment runs for each differing pixel, but the comparison holds only for the first.
    // With a width of 10, index 23 gives (3, 2).
    if (!same && differing++ == 0) {
      first_x = static_cast<int32_t>(i % size_t(actual.width));
      first_y = static_cast<int32_t>(i / size_t(actual.width));
    }
  }
  WritePng(stem + ".diff.png", actual.width, actual.height, PNG_FORMAT_RGB, diff.data());
  return failure << differing << " pixels differ from " << expected_path << ", the first at (" << first_x << ", "
                 << first_y << "); drawn: " << stem << ".actual.png, differences: " << stem << ".diff.png";
}

}  // namespace qor::test
