/*
 * Resolves a text reference by splitting it into a library slot and a string number, then loading
 * that string. The installed flag lives in the toolkit state; LoadAppTextRef and the LoadText
 * override test it before they call TextRefLoaderCallback, which does not look at it itself.
 */
#include "ui/toolkit/text_ref_loader.h"

#include <cstring>

#include "minwin/module_cache.h"
#include "ui/toolkit/qor_app.h"
#include "ui/toolkit/toolkit_state.h"

namespace qor::ui {

namespace {

constexpr int32_t kTextBufferSize = 256;

bool HookInstalled() {
  const ToolkitState* state = CurrentToolkitState();
  return state != nullptr && state->text_loader_installed;
}

}  // namespace

void InstallTextRefLoader() { Toolkit().text_loader_installed = true; }

int32_t TextRefLoaderCallback(TextRef ref, int32_t buffer_length, char* buffer) {
  if (buffer == nullptr || buffer_length <= 0) return 0;
  const HMODULE module = FindResourceModule(static_cast<int32_t>(ref >> 16));
  if (module == nullptr) return 0;
  // Read into a scratch buffer first: a missing string must leave the caller's buffer as it was.
  char scratch[kTextBufferSize] = {};
  // LoadStringA counts the terminator in the size but not in its result, so with a buffer of 10 at
  // most 9 characters are copied and the NUL below lands at index 9.
  const int32_t size = buffer_length < kTextBufferSize ? buffer_length : kTextBufferSize;
  const int32_t copied = minwin::LoadStringA(module, ref & 0xFFFF, scratch, size);
  if (copied <= 0) return 0;
  std::memcpy(buffer, scratch, static_cast<size_t>(copied));
  buffer[copied] = '\0';
  return 1;
}

std::string LoadAppTextRef(TextRef ref) {
  if (ref == 0 || !HookInstalled()) return std::string();
  char buffer[kTextBufferSize] = {};
  if (TextRefLoaderCallback(ref, kTextBufferSize, buffer) == 0) return std::string();
  return std::string(buffer, strnlen(buffer, kTextBufferSize - 1));
}

int AppPlatformServices::LoadText(TextRef ref, int size, char* buffer) {
  if (!HookInstalled()) return PlatformServices::LoadText(ref, size, buffer);
  return TextRefLoaderCallback(ref, size, buffer);
}

os::ModuleTag* AppPlatformServices::FindResourceModule(int32_t slot) {
  // The qualification is needed: the bare name would find this member and recurse.
  return ui::FindResourceModule(slot);
}

}  // namespace qor::ui
