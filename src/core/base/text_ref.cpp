// Loading of resource texts through the application's hook.
#include "core/base/text_ref.h"

#include <cstring>

namespace qor {
namespace {

TextRefLoader g_text_ref_loader = nullptr;

constexpr int kTextRefBufferSize = 256;

}  // namespace

void SetTextRefLoader(TextRefLoader loader) { g_text_ref_loader = loader; }

std::string LoadTextRef(TextRef ref) {
  if (ref == 0) return std::string();
  char buffer[kTextRefBufferSize] = {};
  if (g_text_ref_loader != nullptr && g_text_ref_loader(ref, kTextRefBufferSize, buffer) == 0) return std::string();
  // A loader may fill every byte; the text never reaches past the last one.
  return std::string(buffer, strnlen(buffer, kTextRefBufferSize - 1));
}

}  // namespace qor
