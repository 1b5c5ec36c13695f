// Where the data tables load from: the host's hook, kept below the tables so that loading needs
// nothing of the object model.
#pragma once

namespace qor {

// Installing replaces the previous function; installing null restores the no-hook answer.
using GetDataLocationHook = const char* (*)();
void InstallGetDataLocationHook(GetDataLocationHook hook);

// The data folder of the running step driver; null without a hook.
const char* GetDataLocation();

}  // namespace qor
