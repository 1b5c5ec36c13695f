// Files written whole: a reader, or a crash half-way, never leaves half a file where the old one was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qor::os {

// Takes the next piece of the content and writes it to the temporary file; false when it could not be
// written whole.
using WholeFileSink = std::function<bool(std::string_view bytes)>;

// Writes the file through a temporary one beside the target, named path + ".tmp." + the steady clock in
// nanoseconds + "." + a process-wide sequence number (from 0), so two writers of one target, even in one
// clock tick, never share a temporary file. First the stale temporaries of that naming in the target's
// folder go, those a killed writer left (os/temporary_files.h; one a running writer holds stays). The
// temporary is created exclusively (a file or link already under that name fails the write and is left
// where it is) and held locked until it is moved or removed, `fill` hands it the content through the sink,
// in as many pieces as it likes, and returns true when it handed all it meant to; the file is then synced,
// moved over the target and the folder synced, so a crash never leaves a short or empty file in its place.
//
// What the caller may rely on: true means the new content is in place, whole, under the target's name.
// The folder's sync after the move is done as far as the folder allows; should it fail, a power loss
// before the folder reaches the disk may still bring back the old file, whole, but it never leaves a mix
// of the two. False means the target is as it was (the old content, or nothing), with the temporary file
// removed: for an empty path, a temporary file that cannot be created or held, a fill that returns false
// or throws (nothing escapes), or a write, sync or move that fails.
bool WriteWholeFileWith(const std::string& path, const std::function<bool(const WholeFileSink& sink)>& fill);

// The same with the content at hand.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace qor::os
