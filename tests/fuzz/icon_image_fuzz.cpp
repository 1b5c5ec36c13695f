// Fuzz target: cursor and icon images. The input is a 16-bit length, that many bytes of a group
// directory, then the image bytes; they become a module holding the group as both an icon and a cursor
// group, and the image under every id the group names, as both an icon and a cursor image. The image
// bytes are also decoded directly, with and without the mask.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "install/pe_image_builder.h"
#include "minwin/cursor_image.h"
#include "minwin/module.h"
#include "support/fuzz_targets.h"

namespace {

using qor::minwin::CursorImage;

void CheckImage(const CursorImage& image) {
  if (image.width < 1 || image.width > 4096 || image.height < 1 || image.height > 4096) __builtin_trap();
  if (image.pixels.size() != size_t{image.width} * image.height * 4) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t group_size = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const qor::install::Bytes group(data + 2, data + 2 + group_size);
  const qor::install::Bytes image(data + 2 + group_size, data + size);

  for (bool mask : {false, true}) {
    CursorImage decoded;
    if (qor::minwin::DecodeIconBitmap(image.data(), image.size(), mask, &decoded)) {
      qor::test::NoteFuzzInputAccepted();
      CheckImage(decoded);
    }
  }

  qor::install::PeImageBuilder builder;
  builder.Add(qor::install::PeName::Id(14), qor::install::PeName::Id(1), 0, group);
  builder.Add(qor::install::PeName::Id(12), qor::install::PeName::Id(1), 0, group);
  std::vector<uint16_t> ids;
  for (size_t at = 6 + 12; at + 2 <= group.size() && ids.size() < 8; at += 14) {
    const auto id = static_cast<uint16_t>(group[at] | (group[at + 1] << 8));
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  for (uint16_t id : ids) {
    builder.Add(qor::install::PeName::Id(3), qor::install::PeName::Id(id), 0, image);
    builder.Add(qor::install::PeName::Id(1), qor::install::PeName::Id(id), 0, image);
  }
  const qor::install::Bytes file = builder.Build();
  const auto module = qor::minwin::Module::OpenBytes(file.data(), file.size(), "fuzz.dll");
  if (module == nullptr) __builtin_trap();  // the builder's own headers always read
  for (uint32_t wanted : {0u, 16u, 32u}) {
    CursorImage icon;
    if (module->LoadIconImage(qor::minwin::ResourceKey::Id(1), &icon, wanted)) {
      qor::test::NoteFuzzInputAccepted();
      CheckImage(icon);
    }
    CursorImage cursor;
    if (module->LoadCursorImage(qor::minwin::ResourceKey::Id(1), &cursor, wanted)) {
      qor::test::NoteFuzzInputAccepted();
      CheckImage(cursor);
    }
  }
  return 0;
}
