/*
 * Turns a drawn canvas into a plain grey pixel array and checks it against a stored PNG, leaving
 * image files behind when they differ. MatchesPicture drives the rest: in update mode it only
 * writes the expected file, otherwise it reads that file, compares sizes and pixels, and on a
 * mismatch writes the drawn picture before it works out what to report. Reading and writing go
 * through libpng's simplified API, with rows packed without padding on both sides.
 */
#include "support/picture_file.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace qor::test {

GreyPicture PictureOf(const GreyCanvas& canvas) {
  GreyPicture picture;
  const minwin::mwgdi::Dc* dc = minwin::mwgdi::CheckDc(canvas.dc());
  picture.width = dc->width;
  picture.height = dc->height;
  // Rows are appended from the top down, which is the order the PNG functions and the index
  // arithmetic in MatchesPicture rely on.
  for (int32_t y = 0; y < picture.height; ++y) {
    const std::vector<uint8_t> row = canvas.Row(y);
    picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
  }
  return picture;
}

namespace {

bool WritePng(const std::string& path, int32_t width, int32_t height, uint32_t format, const uint8_t* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  // A row stride of 0 tells libpng that the rows are tightly packed, so pixels must hold width x
  // height x channels bytes: one channel for grey, three for RGB.
  return png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
}

}  // namespace

bool WriteGreyPng(const std::string& path, const GreyPicture& picture) {
  return WritePng(path, picture.width, picture.height, PNG_FORMAT_GRAY, picture.pixels.data());
}

std::optional<GreyPicture> ReadGreyPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // The committed pictures are grey already; a colour one would be converted, and then fail to match.
  image.format = PNG_FORMAT_GRAY;
  // The size comes from the file, so it is bounded before it decides an allocation. Leaving here
  // skips png_image_finish_read, which would have released the read state, so it is freed by hand.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    return std::nullopt;
  }
  GreyPicture picture;
  picture.width = static_cast<int32_t>(image.width);
  picture.height = static_cast<int32_t>(image.height);
  // The macro works from the format as well as the size, so the format has to be set first; 640 x
  // 480 in grey takes 307200 bytes.
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

::testing::AssertionResult MatchesPicture(const GreyPicture& actual, const std::string& expected_path,
                                          const std::string& out_dir) {
  const char* update = std::getenv("QOR_UPDATE_PICTURES");
  // Only the exact value "1" turns on update mode; anything else compares as usual.
  if (update != nullptr && std::string_view(update) == "1") {
    if (!WriteGreyPng(expected_path, actual)) {
      return ::testing::AssertionFailure() << "cannot write " << expected_path;
    }
    return ::testing::AssertionSuccess();
  }
  const std::optional<GreyPicture> expected = ReadGreyPng(expected_path);
  // The sizes are compared as well as the pixels, because a 2 x 3 and a 3 x 2 picture can hold the
  // same six bytes.
  if (expected.has_value() && expected->width == actual.width && expected->height == actual.height &&
      expected->pixels == actual.pixels) {
    return ::testing::AssertionSuccess();
  }
  std::error_code ignored;
  // The error code overload keeps a failure here from throwing, so the mismatch itself is still
  // reported.
  std::filesystem::create_directories(out_dir, ignored);
  // For "pictures/map.png" and the directory "out" this is "out/map". Expected files of the same
  // name in different directories share their output files.
  const std::string stem = (std::filesystem::path(out_dir) / std::filesystem::path(expected_path).stem()).string();
  WriteGreyPng(stem + ".actual.png", actual);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (!expected.has_value()) {
    return failure << "no picture at " << expected_path << "; drawn: " << stem << ".actual.png";
  }
  if (expected->width != actual.width || expected->height != actual.height) {
    return failure << "drawn " << actual.width << "x" << actual.height << ", expected " << expected->width << "x"
                   << expected->height << " (" << expected_path << "); drawn: " << stem << ".actual.png";
  }
  // The sizes are known to agree from here on, so one index serves both pictures; each pixel takes
  // three bytes, for red, green and blue.
  std::vector<uint8_t> diff(actual.pixels.size() * 3);
  int64_t differing = 0;
  int32_t first_x = -1;
  int32_t first_y = -1;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    const bool same = actual.pixels[i] == expected->pixels[i];
    // A third of the grey level is at most 85, so the full red of a differing pixel stands out.
    const auto dim = static_cast<uint8_t>(expected->pixels[i] / 3);
    diff[i * 3] = same ? dim : 255;
    diff[i * 3 + 1] = same ? dim : 0;
    diff[i * 3 + 2] = same ? dim : 0;
    // Counts each differing pixel but notes the place of the first only: at width 640, index 1300
    // is (20, 2).
    if (!same && differing++ == 0) {
      first_x = static_cast<int32_t>(i % static_cast<size_t>(actual.width));
      first_y = static_cast<int32_t>(i / static_cast<size_t>(actual.width));
    }
  }
  WritePng(stem + ".diff.png", actual.width, actual.height, PNG_FORMAT_RGB, diff.data());
  return failure << differing << " pixels differ from " << expected_path << ", the first at (" << first_x << ", "
                 << first_y << "); drawn: " << stem << ".actual.png, differences: " << stem << ".diff.png";
}

}  // namespace qor::test
