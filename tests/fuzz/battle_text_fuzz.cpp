// Fuzz target: outside text (names from saves and from a peer) decoded leniently and laid out by the battle
// text atlas. The first three bytes pick the size, the alignment, bold, clipping and the maximum width; the
// rest is the text. Liberation Sans where it lies, else the tiny TrueType face.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/space_battle/battle_text_atlas.h"
#include "support/font_folder.h"
#include "support/fuzz_targets.h"
#include "support/temp_dir.h"
#include "support/true_type_builder.h"

namespace {

namespace sb = qor::native::space_battle;

// One atlas for every input, as the presentation host keeps one: glyphs cached by earlier inputs are what
// a long battle meets as well.
sb::TextAtlas& Atlas() {
  static qor::test::TempDir folder;
  static std::unique_ptr<sb::TextAtlas> atlas = [] {
    std::string regular = std::string(qor::test::kLiberationFolder) + "/LiberationSans-Regular.ttf";
    std::string bold = std::string(qor::test::kLiberationFolder) + "/LiberationSans-Bold.ttf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(regular, error)) {
      const std::vector<uint8_t> tiny = qor::test::TinyTrueTypeFont(true);
      regular = folder.Write("tiny.ttf", std::vector<unsigned char>(tiny.begin(), tiny.end()));
      bold.clear();
    }
    return std::make_unique<sb::TextAtlas>([regular, bold] {
      return qor::minwin::mwgdi::FontFiles{regular, bold, "fuzz"};
    });
  }();
  return *atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::battle_ui::TextCmd command;
  command.pos = {320, 240};
  command.colour = 0xFFFFFFFF;
  command.size = 13;
  if (size >= 3) {
    command.size = 4 + static_cast<float>(data[0] % 64) * 0.5f;
    command.hAlign = static_cast<uint8_t>(data[1] % 3);
    command.vAlign = static_cast<uint8_t>((data[1] >> 2) % 4);
    command.bold = (data[1] & 0x10) != 0;
    command.clipOverflow = (data[1] & 0x20) != 0;
    command.maxWidth = (data[1] & 0x40) != 0 ? static_cast<float>(data[2]) : 0;
    data += 3;
    size -= 3;
  }
  command.text.assign(reinterpret_cast<const char*>(data), size);

  const std::vector<uint32_t> codePoints = sb::DecodeUtf8Lenient(command.text);
  // Every code point takes at least one byte and no byte is lost.
  if (codePoints.size() > size || (size > 0 && codePoints.empty())) __builtin_trap();
  for (const uint32_t codePoint : codePoints) {
    if (codePoint > 0x1FFFFF) __builtin_trap();
  }
  qor::test::NoteFuzzInputAccepted();

  sb::TextAtlas& atlas = Atlas();
  const float width = atlas.MeasureText(command.text, command.size, command.bold);
  if (!std::isfinite(width) || width < 0) __builtin_trap();
  std::vector<SDL_Vertex> vertices;
  atlas.EmitText(command, vertices);
  if (vertices.size() % 6 != 0) __builtin_trap();
  const float side = static_cast<float>(atlas.Side());
  for (const SDL_Vertex& vertex : vertices) {
    if (!std::isfinite(vertex.position.x) || !std::isfinite(vertex.position.y)) __builtin_trap();
    if (vertex.tex_coord.x < 0 || vertex.tex_coord.y < 0 || vertex.tex_coord.x > side || vertex.tex_coord.y > side) {
      __builtin_trap();
    }
  }
  // A clipped line keeps no glyph starting past its maximum width.
  if (command.clipOverflow && command.maxWidth > 0 && command.hAlign == 0) {
    for (const SDL_Vertex& vertex : vertices) {
      if (vertex.position.x > command.pos.x + command.maxWidth + command.size * 2) __builtin_trap();
    }
  }
  // Each replay of a frame starts here; an atlas that filled up is wiped in between.
  atlas.BeginReplay();
  return 0;
}
