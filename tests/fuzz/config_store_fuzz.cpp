// Fuzz target: the text of config.ini, with the settings and registry values read from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "minwin/config_store.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using qor::minwin::ConfigStore;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ConfigStore store;
  store.Parse(text);
  qor::test::NoteFuzzInputAccepted();  // any text is a settings file

  // What a save writes reads back as the same store.
  const std::string written = store.Serialize();
  ConfigStore again;
  again.Parse(written);
  if (again.Serialize() != written) __builtin_trap();

  const int scale = store.GetWindowScale();
  if (scale < 0 || scale > 8) __builtin_trap();
  (void)store.GetDataDir();
  for (const qor::minwin::ConfigEntry& entry : store.registry_entries()) {
    qor::minwin::RegistryValue value;
    if (!store.QueryRegistryValue(entry.key, &value)) __builtin_trap();
    // Every value is stored again in the form it read as and reads back the same.
    ConfigStore copy;
    copy.SetRegistryValue(entry.key, value);
    qor::minwin::RegistryValue back;
    if (!copy.QueryRegistryValue(entry.key, &back) || back.type != value.type) __builtin_trap();
    if (value.type == qor::os::REG_DWORD ? back.number != value.number : back.text != value.text) __builtin_trap();
  }
  return 0;
}
