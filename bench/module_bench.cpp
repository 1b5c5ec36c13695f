// Opening a 2 MB resource library and resolving 1,000 strings from its string tables, as start-up does
// with the classic release's text libraries.
#include "minwin/module.h"

#include <benchmark/benchmark.h>

#include <string>

#include "install/pe_image_builder.h"
#include "support/temp_dir.h"

namespace {

using qor::install::Bytes;
using qor::install::PeName;

constexpr uint32_t kStrings = 1000;

// 1,000 strings in 63 string tables and a 2 MB raw resource beside them.
Bytes TextLibrary() {
  qor::install::PeImageBuilder builder;
  for (uint32_t block = 0; block * 16 < kStrings; ++block) {
    std::vector<std::u16string> strings;
    for (uint32_t i = 0; i < 16; ++i)
      strings.push_back(qor::install::Utf16("string number " + std::to_string(block * 16 + i)));
    builder.Add(PeName::Id(6), PeName::Id(static_cast<uint16_t>(block + 1)), 1033,
                qor::install::StringTableBlock(strings));
  }
  builder.Add(PeName::Id(10), PeName::Id(1), 0, Bytes(size_t{2} << 20, 0x5A));
  return builder.Build();
}

void BM_OpenModuleAndLoadStrings(benchmark::State& state) {
  qor::test::TempDir dir;
  const std::string path = dir.Write("orbword.dll", TextLibrary());
  std::string text;
  for (auto _ : state) {
    const auto module = qor::minwin::Module::OpenFile(path);
    if (module == nullptr) {
      state.SkipWithError("the fixture did not open");
      break;
    }
    for (uint32_t id = 0; id < kStrings; ++id) benchmark::DoNotOptimize(module->LoadStringText(id, &text));
  }
  state.SetItemsProcessed(state.iterations() * kStrings);
}
BENCHMARK(BM_OpenModuleAndLoadStrings)->Unit(benchmark::kMicrosecond);

}  // namespace
