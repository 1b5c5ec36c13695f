// Where the data tables load from, asked of the current campaign's host below the tables, so that
// loading needs nothing of the object model.
#pragma once

namespace qor {

// The data folder of the running step driver; null without a host.
const char* GetDataLocation();

}  // namespace qor
