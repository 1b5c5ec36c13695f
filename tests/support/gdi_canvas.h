// A memory DC on a small top-down DIB section whose colour table is the grey ramp (entry i is i, i, i), so
// a colour of grey level g draws as pixel value g; for the GDI drawing tests.
#pragma once

#include <cstdint>
#include <vector>

#include "minwin/bitmap_blit.h"
#include "minwin/device_context.h"

namespace qor::test {

struct GreyRampInfo {
  minwin::BITMAPINFOHEADER header;
  minwin::RGBQUAD colors[256];
};

inline GreyRampInfo GreyRamp(int32_t width, int32_t height) {
  GreyRampInfo info{};
  info.header.biSize = sizeof info.header;
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = 8;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<minwin::BYTE>(i);
    info.colors[i] = {level, level, level, 0};
  }
  return info;
}

class GreyCanvas {
 public:
  GreyCanvas(int32_t width, int32_t height) : width_(width) {
    const GreyRampInfo info = GreyRamp(width, -height);
    dc_ = minwin::CreateCompatibleDC(0);
    void* bits = nullptr;
    bitmap_ = minwin::CreateDIBSection(dc_, reinterpret_cast<const minwin::BITMAPINFO*>(&info), 0, &bits, nullptr, 0);
    bits_ = static_cast<uint8_t*>(bits);
    previous_ = minwin::SelectObject(dc_, bitmap_);
    pitch_ = (width + 3) & ~3;
    height_ = height;
  }
  ~GreyCanvas() {
    minwin::SelectObject(dc_, previous_);
    minwin::DeleteDC(dc_);
    minwin::DeleteObject(bitmap_);
  }
  GreyCanvas(const GreyCanvas&) = delete;
  GreyCanvas& operator=(const GreyCanvas&) = delete;

  minwin::HDC dc() const { return dc_; }
  uint8_t& at(int32_t x, int32_t y) { return bits_[static_cast<size_t>(y) * pitch_ + x]; }
  std::vector<uint8_t> Row(int32_t y) const {
    return {bits_ + static_cast<size_t>(y) * pitch_, bits_ + static_cast<size_t>(y) * pitch_ + width_};
  }
  // FNV-1a over the visible pixels, row by row.
  uint64_t Hash() const {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int32_t y = 0; y < height_; ++y) {
      for (const uint8_t value : Row(y)) hash = (hash ^ value) * 0x100000001b3ull;
    }
    return hash;
  }

 private:
  minwin::HDC dc_ = 0;
  minwin::HBITMAP bitmap_ = 0;
  minwin::HGDIOBJ previous_ = 0;
  uint8_t* bits_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t pitch_ = 0;
};

}  // namespace qor::test
