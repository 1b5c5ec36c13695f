// The last-error code of the data-file helpers and the module that names the data files.
#pragma once

#include <cstdint>

#include "os/win32_resources.h"

namespace qor::io {
class ifstream;
}

namespace qor {

// File-helper error codes; 3 is not used.
inline constexpr int32_t kFileErrorNone = 0;
inline constexpr int32_t kFileErrorEmptyName = 1;
inline constexpr int32_t kFileErrorOpenFailed = 2;
inline constexpr int32_t kFileErrorMissingText = 4;

// Selects the current campaign's module whose text resources name the data files (null: the default
// module) and resets the error code to kFileErrorNone.
void SetFileResourceModule(os::HMODULE module);
os::HMODULE GetFileResourceModule();

// The code last written by the file helpers, the current campaign's. Both run on the game thread only.
int32_t GetFileErrorCode();
void SetFileErrorCode(int32_t code);

// Closes a stream that OpenInputFile opened: its state word is cleared on success, fail is set on failure.
void CloseInputFile(io::ifstream& in);

}  // namespace qor
