// Process-wide state of the data-file helpers.
#include "core/base/file_error.h"

#include "core/base/file_stream.h"

namespace qor {
namespace {

os::HMODULE g_file_resource_module = nullptr;
int32_t g_file_error_code = kFileErrorNone;

}  // namespace

void SetFileResourceModule(os::HMODULE module) {
  g_file_resource_module = module != nullptr ? module : os::GetModuleHandleA(nullptr);
  g_file_error_code = kFileErrorNone;
}

os::HMODULE GetFileResourceModule() { return g_file_resource_module; }

int32_t GetFileErrorCode() { return g_file_error_code; }

void SetFileErrorCode(int32_t code) { g_file_error_code = code; }

void CloseInputFile(io::ifstream& in) { in.close(); }

}  // namespace qor
