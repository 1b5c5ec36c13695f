// Where the data tables load from, asked of the current campaign's platform below the tables, so that
// loading needs nothing of the object model.
#pragma once

namespace qor {

// The data folder of the release (PlatformServices::GetDataLocation); null when the platform knows none.
const char* GetDataLocation();

}  // namespace qor
