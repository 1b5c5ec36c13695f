// The seeds of the PE module, icon image, version block and font file fuzz targets.
#include "install/delta_frame_bytes.h"
#include "install/pe_image_builder.h"
#include "support/fuzz_seeds.h"
#include "support/true_type_builder.h"

namespace qor::test {
namespace {

using install::AppendU16;
using install::Bytes;
using install::DibBitmap;

// A 16 x 16 icon bitmap of the bit count, its colour rows a ramp and its mask a checker board.
Bytes SeedBitmap(uint16_t bit_count) {
  install::DibSpec spec;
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
  const Bytes group =
      install::GroupResource(is_cursor, {{16, static_cast<uint16_t>(is_cursor ? 32 : 16), bit_count, 1}});
  Bytes input;
  AppendU16(input, static_cast<uint16_t>(group.size()));
  input.insert(input.end(), group.begin(), group.end());
  input.insert(input.end(), image.begin(), image.end());
  return input;
}

Bytes SeedLibrary(bool pe32_plus) {
  install::PeImageBuilder builder;
  builder.SetPe32Plus(pe32_plus);
  builder.AddSection(0x400, Bytes(0x80, 0x5A));
  builder.Add(install::PeName::Id(6), install::PeName::Id(1), 0,
              install::StringTableBlock({u"zero", u"one", u"caf\u00e9"}));
  builder.Add(install::PeName::Id(6), install::PeName::Id(2), 1033, install::StringTableBlock({u"", u"seventeen"}));
  builder.Add(install::PeName::Id(9), install::PeName::Id(1), 0,
              install::AcceleratorResource({{0x09, 'A', 1}, {0x81, 'B', 2}}));
  builder.Add(install::PeName::Id(10), install::PeName::Id(100), 0, Bytes{1, 2, 3, 4}, 1252);
  builder.Add(install::PeName::Text("WAVE"), install::PeName::Text("Intro"), 0, Bytes(32, 0x11));
  builder.Add(install::PeName::Text("WAVE"), install::PeName::Text("Intro"), 1031, Bytes(8, 0x22));
  builder.Add(install::PeName::Id(14), install::PeName::Id(1), 0, install::GroupResource(false, {{16, 16, 8, 1}}));
  builder.Add(install::PeName::Id(3), install::PeName::Id(1), 0, SeedBitmap(8));
  builder.Add(install::PeName::Id(16), install::PeName::Id(1), 0x409,
              install::StandardVersionBlock({{"FileVersion", u"1.0"}}, 0x409, 1252));
  return builder.Build();
}

// A library of every group kind the game loads: an icon group of two sizes, a cursor group with its hot
// spot, a group naming an image that is missing, and a version block.
Bytes SeedResourceLibrary() {
  install::PeImageBuilder builder;
  builder.Add(install::PeName::Id(14), install::PeName::Id(1), 0,
              install::GroupResource(false, {{16, 16, 8, 1}, {16, 16, 32, 2}}));
  builder.Add(install::PeName::Id(3), install::PeName::Id(1), 0, SeedBitmap(8));
  builder.Add(install::PeName::Id(3), install::PeName::Id(2), 0, SeedBitmap(32));
  builder.Add(install::PeName::Id(12), install::PeName::Text("HAND"), 0,
              install::GroupResource(true, {{16, 32, 1, 3}}));
  builder.Add(install::PeName::Id(1), install::PeName::Id(3), 0, install::CursorImageResource(3, 4, SeedBitmap(1)));
  builder.Add(install::PeName::Id(14), install::PeName::Id(9), 0, install::GroupResource(false, {{16, 16, 4, 40}}));
  builder.Add(install::PeName::Id(16), install::PeName::Id(1), 0x409,
              install::StandardVersionBlock({{"FileVersion", u"2.1"}, {"ProductName", u"caf\u00e9"}}, 0x409, 1252));
  return builder.Build();
}

// A library whose version block's root claims 64 bytes more than the resource holds: refused whole.
Bytes OverclaimingVersionLibrary() {
  Bytes block = install::StandardVersionBlock({{"FileVersion", u"1.0"}}, 0x409, 1252);
  const auto claimed = static_cast<uint16_t>(block.size() + 64);
  block[0] = static_cast<uint8_t>(claimed & 0xFF);
  block[1] = static_cast<uint8_t>(claimed >> 8);
  install::PeImageBuilder builder;
  builder.Add(install::PeName::Id(16), install::PeName::Id(1), 0x409, block);
  return builder.Build();
}

// Version blocks beyond the usual one: nested text and raw values, an empty root, and a child whose
// length runs past its parent.
Bytes NestedVersionBlock() {
  install::VersionNodeSpec root{u"VS_VERSION_INFO", false, u"", Bytes(52, 0x01), {}};
  install::VersionNodeSpec strings{u"StringFileInfo", true, u"", {}, {}};
  install::VersionNodeSpec table{u"040904B0", true, u"", {}, {}};
  table.children.push_back({u"FileVersion", true, u"3.2.1", {}, {}});
  table.children.push_back({u"Comments", true, u"\u0410\u0411 and more", {}, {}});
  strings.children.push_back(table);
  install::VersionNodeSpec vars{u"VarFileInfo", true, u"", {}, {}};
  vars.children.push_back({u"Translation", false, u"", Bytes{0x09, 0x04, 0xB0, 0x04, 0x07, 0x04, 0xE4, 0x04}, {}});
  root.children = {strings, vars};
  return install::VersionBlock(root);
}

Bytes ChildPastItsParentVersionBlock() {
  Bytes block = NestedVersionBlock();
  // The first child's length word, after the root's header, key and fixed value.
  const size_t child = (6 + 2 * 16 + 3) / 4 * 4 + 52;
  block[child] = 0xFF;
  block[child + 1] = 0x7F;
  return block;
}

// Little-endian words after an optional lead byte (the step target's slot count); lead < 0 for none.
std::vector<uint8_t> Words(std::initializer_list<uint16_t> words, int lead = -1) {
  std::vector<uint8_t> out;
  if (lead >= 0) out.push_back(static_cast<uint8_t>(lead));
  for (uint16_t w : words) AppendU16(out, w);
  return out;
}

}  // namespace

void ModuleFuzzSeeds(std::vector<FuzzSeed>& seeds) {
  seeds.push_back({"pe_module", "library_pe32.dll", SeedLibrary(false)});
  seeds.push_back({"pe_module", "library_pe32_plus.dll", SeedLibrary(true)});
  seeds.push_back({"icon_image", "icon_8bit.bin", IconInput(false, 8, SeedBitmap(8))});
  seeds.push_back({"icon_image", "icon_32bit.bin", IconInput(false, 32, SeedBitmap(32))});
  seeds.push_back(
      {"icon_image", "cursor_1bit.bin", IconInput(true, 1, install::CursorImageResource(3, 4, SeedBitmap(1)))});
  seeds.push_back(
      {"icon_image", "cursor_16bit.bin", IconInput(true, 16, install::CursorImageResource(0, 0, SeedBitmap(16)))});
  seeds.push_back(
      {"version_block", "usual_layout.bin",
       install::StandardVersionBlock({{"FileVersion", u"1.0.3"}, {"Comments", u"caf\u00e9 \u0410"}}, 0x409, 1252)});
  seeds.push_back({"version_block", "nested_text_and_raw.bin", NestedVersionBlock()});
  seeds.push_back({"version_block", "child_past_its_parent.bin", ChildPastItsParentVersionBlock()});
  seeds.push_back({"version_block", "root_only.bin", install::VersionBlock({u"VS_VERSION_INFO", false, u"", {}, {}})});
  seeds.push_back({"module_resources", "groups_and_version.dll", SeedResourceLibrary()});
  seeds.push_back({"module_resources", "library_pe32.dll", SeedLibrary(false)});
  seeds.push_back({"module_resources", "overclaiming_version.dll", OverclaimingVersionLibrary()});
  seeds.push_back({"pe_module", "groups_and_version.dll", SeedResourceLibrary()});
  seeds.push_back({"font_face", "square.ttf", TinyTrueTypeFont(true)});
  seeds.push_back({"font_face", "square_without_os2.ttf", TinyTrueTypeFont(false)});
  // Delta frames as the sprite tests build them: runs ending at the width, a cut run, an unchanged row.
  seeds.push_back({"delta_frame", "two_rows.bin", install::DeltaFrameBytes(4, {{1, 3, 255, 255, 255}, {2, 1, 7, 1}})});
  seeds.push_back({"delta_frame", "cut_run.bin", install::DeltaFrameBytes(3, {{1, 4, 1, 1, 1, 1}, {0, 9, 2}, {3}})});
  // Step resources as the sprite tests build them, after their slot-count byte: a talking step with three
  // frames, a timed step, a scene naming its second-stage script, and one cut short.
  seeds.push_back({"step_resource", "talk_three_frames.bin", Words({0, 0, 0, 3, 200}, 0)});
  seeds.push_back({"step_resource", "talk_with_voice.bin", Words({0, 30, 9, 1, 200}, 0)});
  seeds.push_back({"step_resource", "timed_two_slots.bin", Words({0, 100, 100}, 1)});
  seeds.push_back({"step_resource", "scene.bin", Words({0, 100, 600}, 0)});
  seeds.push_back({"step_resource", "cut_talk.bin", Words({0, 0, 0}, 1)});
  // Legend layouts as the panel tests build them: bitmaps, a skipped kind, texts, a heading.
  seeds.push_back({"panel_layout", "page_items.bin",
                   Words({170, 230, 7, 2, 1, 10, 40, 950, 2, 60, 40, 0, 5, 3, 0, 1, 6100, 0, 0xEEFF, 0xEEFF, 0xEEFF,
                          3, 20, 120, 6101, 0, 0xEEC8, 0xEEC8, 0xEEC8, 0})});
  seeds.push_back({"panel_layout", "large_page.bin", Words({250, 300, 7, 2, 1, 200, 250, 950, 0})});
  seeds.push_back({"panel_layout", "cut_text.bin", Words({100, 50, 7, 2, 3, 7, 1, 6100, 0, 0xEE0A})});
}

}  // namespace qor::test
