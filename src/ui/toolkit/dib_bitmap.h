// The interface's picture (DibBitmap): an 8-bit (palette indexes) or 24-bit device-independent bitmap held
// as one packed DIB or with its pixels in a DIB section, loaded from .bmp files and bitmap resources, and
// its drawing: blits to device contexts, opaque and keyed copies between bitmaps, fills and palette-index
// remaps. Coordinates count from the top-left corner whatever the row order. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "minwin/win32_types.h"

namespace qor::ui {

struct InversePaletteCube;

// The transparent colour of a 24-bit bitmap.
struct RgbTriple {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 255;
  bool operator==(const RgbTriple&) const = default;
};

// Bitmap kinds. Callers may add kBitmapCallerFlag, which is ignored wherever the kind is examined.
inline constexpr uint8_t kBitmapFromFile = 1;
inline constexpr uint8_t kBitmapFromResource = 2;
inline constexpr uint8_t kBitmapBlank = 4;
inline constexpr uint8_t kBitmapCallerFlag = 8;
inline constexpr uint8_t kBitmapDibSection = 16;

// Draw modes of DrawToDc: 64 honours the raster operation through a memory DC; any other draws directly.
inline constexpr int32_t kDrawThroughMemoryDc = 64;

// No packed DIB of a bitmap grows past this many bytes.
inline constexpr int64_t kMaxPackedDibBytes = 0x10000000;

// A colour-table entry as a little-endian word (blue, green, red, reserved bytes) to its replacement.
using ColourFunction = std::function<uint32_t(uint32_t)>;

class DibBitmap {
 public:
  // Empty.
  DibBitmap();
  ~DibBitmap();
  DibBitmap(const DibBitmap&) = delete;
  DibBitmap& operator=(const DibBitmap&) = delete;

  // Constructors: each answers a bitmap, empty when it failed (callers test IsLoaded).
  // Kind 2 loads the named bitmap resource from the module, kind 1 the .bmp file at the path `name`.
  static std::unique_ptr<DibBitmap> ConstructFromName(minwin::HMODULE module, const char* name, uint8_t kind);
  static std::unique_ptr<DibBitmap> ConstructFromResourceId(minwin::HMODULE module, uint16_t id, uint8_t kind);
  // Zero-filled, with the template's depth, header, colour table, module and own-key flag.
  static std::unique_ptr<DibBitmap> ConstructBlankLike(int32_t width, int32_t height, const DibBitmap* model);
  // The same header, its pixels a DIB section of the emulated GDI (so GDI can draw into it).
  static std::unique_ptr<DibBitmap> ConstructDibSectionLike(int32_t width, int32_t height, const DibBitmap* model,
                                                            minwin::HDC dc);

  void Swap(DibBitmap& other);

  // Loaders (each clears first; false leaves the bitmap empty). The image is a whole .bmp file in memory.
  bool LoadFile(const char* path);
  bool LoadFileImage(const uint8_t* data, size_t size);
  bool LoadResourceById(minwin::HMODULE module, uint16_t id);
  bool LoadResourceByName(minwin::HMODULE module, const char* name);

  // Queries: 0 or false on an empty bitmap.
  bool IsLoaded() const { return header_ != nullptr; }
  int32_t Width() const;
  int32_t Height() const;
  int32_t BitCount() const;
  uint32_t HeaderSize() const;
  uint32_t Compression() const;
  int32_t RowStride() const;
  // The stored row of a row counted from the top; -1 - row on an empty bitmap.
  int32_t StorageRow(int32_t row) const;
  minwin::HBITMAP DibSectionHandle() const;
  // The caller keeps x and y inside.
  uint8_t PixelAt(int32_t x, int32_t y) const;
  int32_t AbsHeight() const;

  uint8_t Kind() const { return kind_; }
  int32_t ColourCount() const { return colour_count_; }
  uint8_t KeyIndex() const { return key_index_; }
  RgbTriple KeyColour() const { return key_colour_; }
  minwin::HMODULE Module() const { return module_; }
  const minwin::BITMAPINFOHEADER* Header() const { return header_; }
  uint8_t* Pixels() const { return pixels_; }
  // Entry i of the colour table as a little-endian word (blue, green, red, reserved bytes).
  uint32_t ColourEntry(int32_t index) const;
  const uint8_t* RemapTable() const { return remap_table_; }
  // The colour-table index nearest (smallest squared distance) to the colour, the transparent index
  // skipped, the lowest index among equals; 0 without colours.
  uint8_t NearestColourIndex(int32_t red, int32_t green, int32_t blue) const;
  minwin::HPALETTE GdiPalette() const { return gdi_palette_; }
  int32_t HighResScale() const { return high_res_scale_; }
  // Rows from the top, scale x width bytes a row; empty without high-resolution pixels.
  const std::vector<uint8_t>& HighResPixels() const { return high_res_; }
  uint8_t OwnKey() const { return own_key_; }
  uint64_t SyncedVersion() const { return synced_version_; }

  // Sets the key from the first stored pixel; answers the key index, or the key colour's red byte.
  uint8_t TakeKeyFromFirstPixel();
  void SetKeyIndex(uint8_t key) { key_index_ = key; }
  // Borrowed; null drops it.
  void SetRemapTable(const uint8_t* table) { remap_table_ = table; }
  // A new palette (the caller owns it) of the colour table, or null for a bitmap that is not 8-bit.
  minwin::HPALETTE CreateGdiPalette() const;
  void DropHighResPixels();

  // High-resolution pixels: palette indexes at 2 to 4 times the width and height, kept in step with the
  // base pixels by every drawing operation and exchanged with the DIB section's companion buffer.
  // Installs them (pushing the whole bitmap); false, with nothing changed, for a wrong size or an index at
  // or above the colour count.
  bool SetHighResPixels(int32_t scale, std::vector<uint8_t> pixels, uint8_t own_key);
  // Brings the pixels to scale s (from the base pixels when there are none); true when they are at s.
  bool ResampleHighRes(int32_t scale);
  // Looks for the resource's artwork file in the artwork folder and installs it; silent when there is none.
  void LoadHighResArtwork(const uint8_t* resource, size_t size);
  // 4x pixel art from the base pixels; 1 when the bitmap has high-resolution pixels afterwards.
  static int32_t UpscalePixelArt4x(InversePaletteCube& cube, DibBitmap* bitmap);
  // A plain destination takes an own-key source's scale, so the source's fine edges survive a keyed copy.
  static void MatchHighResOf(DibBitmap* destination, const DibBitmap* source);
  // Repeats a base blit (operation 0 opaque, 1 keyed, 2 tint, 3 remap, 4 dual remap) on the
  // high-resolution pixels of an already clipped rectangle, then pushes it.
  static void BlitHighRes(DibBitmap* destination, const DibBitmap* source, int32_t x, int32_t y, int32_t source_x,
                          int32_t source_y, int32_t width, int32_t height, int32_t operation, uint8_t key);
  static void FillHighResRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                              uint8_t index);
  static void RemapHighResRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
  // All zero: the whole bitmap.
  static void PushHighResToSection(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height);
  // Takes what GDI drew into the section at screen scale into the bitmap's own high-resolution pixels.
  static void PullHighResFromSection(DibBitmap* bitmap);

  // Drawing. Null bitmaps act as empty ones.
  static int32_t DrawToDc(DibBitmap* bitmap, minwin::HDC dc, int32_t mode, uint32_t rop, int32_t x, int32_t y,
                          int32_t source_x, int32_t source_y, int32_t width, int32_t height);
  static int32_t CopyTo(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y, int32_t source_x,
                        int32_t source_y, int32_t width, int32_t height);
  static int32_t CopyTransparentRect(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                     uint8_t key, int32_t source_x, int32_t source_y, int32_t width, int32_t height);
  static int32_t CopyTransparent(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y);
  static int32_t FillRect(DibBitmap* bitmap, int32_t x, int32_t y, int32_t width, int32_t height, uint8_t index);
  static int32_t IsOpaqueAt(const DibBitmap* bitmap, int32_t x, int32_t y);
  // The new table, also the bitmap's remap table; the caller frees it and drops it from the bitmap.
  static std::unique_ptr<uint8_t[]> BuildColourRemap(DibBitmap* bitmap, const ColourFunction& function);
  static void ApplyColourRemap(DibBitmap* bitmap, int16_t x, int16_t y, int16_t width, int16_t height);
  static int32_t TintThroughMask(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                                 int32_t source_x, int32_t source_y, int32_t width, int32_t height);
  static int32_t RemapCopy(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y, int32_t source_x,
                           int32_t source_y, int32_t width, int32_t height);
  static int32_t DualRemapCopy(const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                               int32_t source_x, int32_t source_y, int32_t width, int32_t height);

 private:
  enum class RemapRule { kTint, kRemap, kDual };

  void ClearContents();
  bool LoadFileBody(const uint8_t* file_header, std::vector<uint8_t> body);
  bool LoadResource(minwin::HMODULE module, const char* name);
  bool AttachPackedDib();
  bool CheckPixels();
  uint8_t* RowPointer(int32_t row_from_top) const;
  // The DIB section's high-resolution copy no longer matches the pixels.
  void NotePixelsChanged() const;
  uint8_t BaseKind() const { return static_cast<uint8_t>(kind_ & ~kBitmapCallerFlag); }
  static int32_t CopyTo24(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y, int32_t source_x,
                          int32_t source_y, int32_t width, int32_t height);
  static void CopyTransparentIndexTo24(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y,
                                       uint8_t key, int32_t source_x, int32_t source_y, int32_t width,
                                       int32_t height);
  static void CopyTransparentRgb(const DibBitmap& source, DibBitmap& destination, int32_t x, int32_t y,
                                 RgbTriple key, int32_t source_x, int32_t source_y, int32_t width, int32_t height);
  static int32_t RemapThrough(RemapRule rule, const DibBitmap* source, DibBitmap* destination, int32_t x, int32_t y,
                              int32_t source_x, int32_t source_y, int32_t width, int32_t height);

  minwin::BITMAPINFOHEADER* header_ = nullptr;
  uint8_t* pixels_ = nullptr;
  uint8_t key_index_ = 0;
  RgbTriple key_colour_{};
  uint8_t kind_ = 0;
  int32_t colour_count_ = 0;
  minwin::HGLOBAL resource_data_ = nullptr;
  minwin::HMODULE module_ = nullptr;
  minwin::HBITMAP dib_section_ = 0;
  minwin::HPALETTE gdi_palette_ = 0;
  const uint8_t* remap_table_ = nullptr;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> high_res_;
  int32_t high_res_scale_ = 1;
  uint8_t own_key_ = 0;
  uint64_t synced_version_ = 0;
  int32_t synced_screen_scale_ = 0;
};

// Whether there is a bitmap and it holds a picture: art a window reads from a library may be missing.
inline bool IsLoaded(const DibBitmap* bitmap) { return bitmap != nullptr && bitmap->IsLoaded(); }

// RLE8 pixel data decoded into width x height bytes, rows from the top; false (output empty) for data that
// leaves the image or ends without its end-of-bitmap code.
bool DecodeRle8(const uint8_t* data, size_t length, int32_t width, int32_t height, bool rows_from_top,
                std::vector<uint8_t>& output);

}  // namespace qor::ui
