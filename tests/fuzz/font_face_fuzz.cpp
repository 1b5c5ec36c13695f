// Fuzz target: font files. The input becomes the one font file the GDI finds (as "arial.ttf" in the folder
// MW_FONT_DIR names); fonts of several heights and weights are then opened, measured and drawn with every
// byte, wrapped and prefixed, into a small bitmap. Each font opens its face from the file anew, so one
// window manager serves every input: a fresh one per input cost more than the parsing (its screen alone
// is 600 KB to clear).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "minwin/device_context.h"
#include "minwin/font_face.h"
#include "minwin/text_draw.h"
#include "minwin/window_manager.h"
#include "support/fuzz_targets.h"
#include "support/temp_dir.h"

namespace {

namespace mw = qor::minwin;

void CheckFace(mw::mwgdi::Font& font) {
  for (const auto& face : font.faces) {
    if (face == nullptr) continue;
    if (face->pixel_size < 1 || face->pixel_size > 65535) __builtin_trap();
    for (const mw::mwgdi::FontGlyph& glyph : face->glyphs) {
      if (!glyph.loaded) continue;
      if (glyph.bits.size() != static_cast<size_t>(glyph.rows) * static_cast<size_t>(glyph.pitch)) __builtin_trap();
      if (int64_t{glyph.pitch} * 8 < glyph.width) __builtin_trap();
    }
  }
}

// The font folder and the window manager whose GDI finds it. The GDI looks for its font file once, at the
// first font it opens, so the folder is named before any input runs and keeps its path.
struct FontFolderSetup {
  FontFolderSetup() { setenv("MW_FONT_DIR", folder.path().c_str(), 1); }
  qor::test::TempDir folder;
  mw::WindowManager manager;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FontFolderSetup setup;
  setup.folder.Write("arial.ttf", std::vector<unsigned char>(data, data + size));
  mw::WindowManager* previous = mw::InstallWindowManager(&setup.manager);
  const mw::HDC dc = mw::CreateCompatibleDC(0);
  const mw::HBITMAP bitmap = mw::CreateCompatibleBitmap(dc, 64, 24);
  mw::SelectObject(dc, bitmap);
  std::string every(255, ' ');
  for (size_t i = 0; i < every.size(); ++i) every[i] = static_cast<char>(i + 1);
  for (const mw::LONG height : {-9, 0, 24}) {
    for (const mw::LONG weight : {400, 700}) {
      mw::LOGFONTA logfont{};
      logfont.lfHeight = height;
      logfont.lfWeight = weight;
      const mw::HFONT font = mw::CreateFontIndirectA(&logfont);
      const mw::HGDIOBJ old = mw::SelectObject(dc, font);
      mw::TEXTMETRICA metrics{};
      if (mw::GetTextMetricsA(dc, &metrics) != 0) {
        qor::test::NoteFuzzInputAccepted();
        mw::SIZE extent{};
        mw::GetTextExtentPoint32A(dc, every.data(), static_cast<mw::INT>(every.size()), &extent);
        mw::TextOutA(dc, -3, 2, every.data(), static_cast<mw::INT>(every.size()));
        mw::RECT rect{0, 0, 40, 24};
        mw::DrawTextA(dc, "A&b &&c\td\r\nlong words wrap", -1, &rect, mw::DT_WORDBREAK | mw::DT_EXPANDTABS);
        CheckFace(*mw::mwgdi::LookupObject<mw::mwgdi::Font>(font));
      }
      mw::SelectObject(dc, old);
      mw::DeleteObject(font);
    }
  }
  mw::DeleteDC(dc);
  mw::DeleteObject(bitmap);
  mw::InstallWindowManager(previous);
  return 0;
}
