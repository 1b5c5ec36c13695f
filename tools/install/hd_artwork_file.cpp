// .qhd artwork files for the bitmap tests.
#include "install/hd_artwork_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>

#include "core/base/fnv1a64.h"
#include "install/resource_library.h"

namespace qor::install {

namespace {

// Appends the low `bytes` bytes of the value, least significant first, whatever the host's byte
// order; higher bits are dropped. PutLe(out, 0x0102, 4) appends 02 01 00 00.
void PutLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> QhdFile(const QhdSpec& spec) {
  std::vector<uint8_t> out;
  const char* magic = spec.own_key ? "QORHD02" : "QORHD01";
  // The magic is seven characters, so the eighth byte copied is the literal's closing zero; with
  // four 4-byte fields and the 8-byte hash the header comes to 32 bytes.
  out.insert(out.end(), magic, magic + 8);
  PutLe(out, spec.width, 4);
  PutLe(out, spec.height, 4);
  PutLe(out, spec.scale, 4);
  // A count of zero or more is written even where it disagrees with the pixels; a negative one
  // gives way to their real size.
  PutLe(out, spec.count >= 0 ? static_cast<uint64_t>(spec.count) : spec.pixels.size(), 4);
  PutLe(out, spec.hash, 8);
  out.insert(out.end(), spec.pixels.begin(), spec.pixels.end());
  return out;
}

uint64_t ResourceHash(const std::vector<uint8_t>& resource) { return Fnv1a64(std::span<const uint8_t>(resource)); }

namespace {

// Does no bounds check: the caller must know that at + 3 lies inside the bytes.
uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

std::vector<uint8_t> DetailCompanion(const std::vector<uint8_t>& dib, bool own_key) {
  // Covers every fixed header field read below, the furthest ending at byte 35.
  if (dib.size() < 40) return {};
  const uint32_t header = Le32(dib, 0);
  const auto width = static_cast<int32_t>(Le32(dib, 4));
  const auto height = static_cast<int32_t>(Le32(dib, 8));
  const uint32_t bits = uint32_t{dib[14]} | uint32_t{dib[15]} << 8;
  const uint32_t compression = Le32(dib, 16);
  const uint32_t used = Le32(dib, 32);
  const uint32_t colours = used == 0 ? 256 : used;
  if (bits != 8 || compression != 0 || width <= 0 || height == 0 || colours > 256) return {};
  const int32_t rows = height < 0 ? -height : height;
  // DIB rows are padded to four bytes: a width of 5 gives a stride of 8.
  const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
  const size_t offset = header + 4 * size_t{colours};
  if (dib.size() < offset + stride * static_cast<size_t>(rows)) return {};
  // The first stored byte is the bottom-left pixel of a bottom-up bitmap, but the top-left one of
  // a top-down bitmap.
  const uint8_t key = dib[offset];
  QhdSpec spec{own_key, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 4, ResourceHash(StoredBitmap(dib)),
               {}};
  // Row by row, not pixel by pixel: each source row becomes four equal rows, the last with its marks.
  const size_t wide = 4 * static_cast<size_t>(width);
  spec.pixels.resize(4 * wide * static_cast<size_t>(rows));
  for (int32_t y = 0; y < rows; ++y) {
    // The companion's rows run from the top, while a positive height stores them from the bottom:
    // of 3 rows, y = 0 reads stored row 2.
    const int32_t stored = height < 0 ? y : rows - 1 - y;
    const uint8_t* source = &dib[offset + static_cast<size_t>(stored) * stride];
    uint8_t* plain = &spec.pixels[4 * wide * static_cast<size_t>(y)];
    for (int32_t x = 0; x < width; ++x) std::memset(plain + 4 * static_cast<size_t>(x), source[x], 4);
    // The copies are made before the marks, which they would otherwise overwrite.
    for (size_t copy = 1; copy < 4; ++copy) std::memcpy(plain + copy * wide, plain, wide);
    uint8_t* marked = plain + 3 * wide;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t value = source[x];
      if (value == key) continue;
      // With 256 colours index 10 becomes 11, and 255, having none above it, becomes 254.
      const auto lighter = static_cast<uint8_t>(value + 1 < static_cast<int32_t>(colours) ? value + 1 : value - 1);
      // A mark that landed on the key would punch a transparent hole in an opaque pixel, so the
      // pixel keeps its own index: with key 11, a 10 stays 10.
      marked[4 * static_cast<size_t>(x) + 3] = lighter == key ? value : lighter;
    }
  }
  return QhdFile(spec);
}

namespace {

// Writes the bitmap's companion, if it has one, under the name the loader looks it up by.
bool WriteDetailCompanion(const std::string& folder, const std::vector<uint8_t>& dib) {
  const std::vector<uint8_t> companion = DetailCompanion(dib);
  if (companion.empty()) return false;
  char name[32];
  // Sixteen hex digits padded with zeros, of the same hash that DetailCompanion puts in the
  // header; the two must stay alike.
  std::snprintf(name, sizeof name, "%016llx.qhd", static_cast<unsigned long long>(ResourceHash(StoredBitmap(dib))));
  std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(companion.data()), static_cast<std::streamsize>(companion.size()));
  return static_cast<bool>(out);
}

}  // namespace

int32_t WriteDetailCompanions(const std::string& folder, const std::map<uint16_t, std::vector<uint8_t>>& bitmaps,
                              uint16_t first, uint16_t last) {
  std::filesystem::create_directories(folder);
  int32_t written = 0;
  for (const auto& [id, dib] : bitmaps) {
    // The id is tested first, so bitmaps out of range cost no enlargement; a bitmap without a
    // companion or a failed write is left out of the count.
    if (id >= first && id <= last && WriteDetailCompanion(folder, dib)) ++written;
  }
  return written;
}

int32_t WriteDetailCompanions(const std::string& folder,
                              const std::map<uint16_t, std::shared_ptr<const std::vector<uint8_t>>>& bitmaps,
                              uint16_t first, uint16_t last) {
  std::filesystem::create_directories(folder);
  int32_t written = 0;
  for (const auto& [id, dib] : bitmaps) {
    if (id >= first && id <= last && WriteDetailCompanion(folder, *dib)) ++written;
  }
  return written;
}

}  // namespace qor::install
