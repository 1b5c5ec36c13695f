// Small services of the host: file removal, locale set-up and a monotonic stopwatch.
#pragma once

#include <cstdint>

namespace qor {

// Removes the file at the path (bytes as given: UTF-8 on this host). 1 when removed; 0 for a null or
// empty path, a folder, or any failure.
int RemoveFileByPath(const char* path);

// Sets every locale category to the user's default locale; called once at start-up.
void SetUserLocale();

// Writes the monotonic clock's current value in nanoseconds to the stamp.
void StampNow(int64_t& stamp);
// Seconds elapsed since the stamp. For timing only, never for game logic.
double SecondsSince(int64_t stamp);

}  // namespace qor
