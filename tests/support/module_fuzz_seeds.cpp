// The seeds of the PE module, icon image, version block and font file fuzz targets.
#include "support/fuzz_seeds.h"
#include "support/pe_image_builder.h"
#include "support/true_type_builder.h"

namespace qor::test {
namespace {

// A 16 x 16 icon bitmap of the bit count, its colour rows a ramp and its mask a checker board.
Bytes SeedBitmap(uint16_t bit_count) {
  DibSpec spec;
  spec.width = 16;
  spec.stored_height = 32;
  spec.bit_count = bit_count;
  if (bit_count <= 8) {
    for (uint32_t i = 0; i < (1u << bit_count) && i < 16; ++i) spec.palette.push_back(i * 0x111111);
    spec.colours_used = static_cast<uint32_t>(spec.palette.size());
  }
  const uint32_t stride = 4 * ((bit_count * 16u + 31) / 32);
  for (uint32_t i = 0; i < stride * 16; ++i) spec.colour_rows.push_back(static_cast<uint8_t>(i * 7));
  for (uint32_t row = 0; row < 16; ++row) {
    const uint8_t bits = row % 2 == 0 ? 0xAA : 0x55;
    spec.mask_rows.insert(spec.mask_rows.end(), {bits, bits, 0, 0});
  }
  return DibBitmap(spec);
}

Bytes IconInput(bool is_cursor, uint16_t bit_count, const Bytes& image) {
  const Bytes group = GroupResource(is_cursor, {{16, static_cast<uint16_t>(is_cursor ? 32 : 16), bit_count, 1}});
  Bytes input;
  AppendU16(input, static_cast<uint16_t>(group.size()));
  input.insert(input.end(), group.begin(), group.end());
  input.insert(input.end(), image.begin(), image.end());
  return input;
}

Bytes SeedLibrary(bool pe32_plus) {
  PeImageBuilder builder;
  builder.SetPe32Plus(pe32_plus);
  builder.AddSection(0x400, Bytes(0x80, 0x5A));
  builder.Add(PeName::Id(6), PeName::Id(1), 0, StringTableBlock({u"zero", u"one", u"caf\u00e9"}));
  builder.Add(PeName::Id(6), PeName::Id(2), 1033, StringTableBlock({u"", u"seventeen"}));
  builder.Add(PeName::Id(9), PeName::Id(1), 0, AcceleratorResource({{0x09, 'A', 1}, {0x81, 'B', 2}}));
  builder.Add(PeName::Id(10), PeName::Id(100), 0, Bytes{1, 2, 3, 4}, 1252);
  builder.Add(PeName::Text("WAVE"), PeName::Text("Intro"), 0, Bytes(32, 0x11));
  builder.Add(PeName::Text("WAVE"), PeName::Text("Intro"), 1031, Bytes(8, 0x22));
  builder.Add(PeName::Id(14), PeName::Id(1), 0, GroupResource(false, {{16, 16, 8, 1}}));
  builder.Add(PeName::Id(3), PeName::Id(1), 0, SeedBitmap(8));
  builder.Add(PeName::Id(16), PeName::Id(1), 0x409, StandardVersionBlock({{"FileVersion", u"1.0"}}, 0x409, 1252));
  return builder.Build();
}

}  // namespace

void ModuleFuzzSeeds(std::vector<FuzzSeed>& seeds) {
  seeds.push_back({"pe_module", "library_pe32.dll", SeedLibrary(false)});
  seeds.push_back({"pe_module", "library_pe32_plus.dll", SeedLibrary(true)});
  seeds.push_back({"icon_image", "icon_8bit.bin", IconInput(false, 8, SeedBitmap(8))});
  seeds.push_back({"icon_image", "icon_32bit.bin", IconInput(false, 32, SeedBitmap(32))});
  seeds.push_back({"icon_image", "cursor_1bit.bin", IconInput(true, 1, CursorImageResource(3, 4, SeedBitmap(1)))});
  seeds.push_back({"icon_image", "cursor_16bit.bin", IconInput(true, 16, CursorImageResource(0, 0, SeedBitmap(16)))});
  seeds.push_back({"version_block", "usual_layout.bin",
                   StandardVersionBlock({{"FileVersion", u"1.0.3"}, {"Comments", u"caf\u00e9 \u0410"}}, 0x409, 1252)});
  seeds.push_back({"font_face", "square.ttf", TinyTrueTypeFont(true)});
  seeds.push_back({"font_face", "square_without_os2.ttf", TinyTrueTypeFont(false)});
}

}  // namespace qor::test
