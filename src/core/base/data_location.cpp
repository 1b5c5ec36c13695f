// The data-location hook and its wrapper.
#include "core/base/data_location.h"

namespace qor {

namespace {

GetDataLocationHook g_get_data_location = nullptr;

}  // namespace

void InstallGetDataLocationHook(GetDataLocationHook hook) { g_get_data_location = hook; }

const char* GetDataLocation() { return g_get_data_location != nullptr ? g_get_data_location() : nullptr; }

}  // namespace qor
