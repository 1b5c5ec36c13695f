// The temporary files this program's writers make beside their targets, and the clean-up of those a killed
// writer left behind.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qor::os {

// A writer holds its temporary under an exclusive lock (flock) from the moment it made it until the file is
// moved into place or removed. The kernel drops the lock with the last descriptor, so when the program is
// killed halfway its temporary stays unlocked; a temporary that a running write fills, in this process or
// in another instance, stays locked. That is how the clean-up below tells a stale temporary from a live one.

// Takes the lock on the temporary just made at `path` and open as `fd`, then checks that the name still
// leads to that file. False when the lock cannot be had or the name was taken away meanwhile (another
// instance's clean-up saw the file in the instant before it was locked): the caller makes another.
bool HoldTemporary(int fd, const std::string& path);

// The names of this program's temporaries, and no one else's: the whole-file writer's
// "<name>.tmp.<clock digits>.<sequence digits>" (os/whole_file.h), and a unique file's prefix followed by
// the six letters or digits the system chose (os/unique_file.h).
bool IsWholeFileTemporaryName(std::string_view name);
bool IsUniqueTemporaryName(std::string_view name, std::string_view prefix);

// Removes from `folder` every stale temporary whose name `ours` accepts: a regular file (never a link, a
// folder or anything else), of this program's user, whose lock could be taken. Called before a writer makes
// its own temporary there, so a folder keeps a killed writer's leftovers only until its next write. An
// entry that cannot be examined is passed over; answers how many files went.
int RemoveStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view)>& ours);

}  // namespace qor::os
