// Saving a file so that it is written completely or not at all.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Writes `content` to a new temporary file in the target's folder, flushes it
// to the disk, then renames it over `path`: a reader sees the old file or the
// new one, never a part. A symbolic link at `path` is followed, so its target
// is replaced and the link stays. The new file gets the permissions of the
// file it replaces, or the usual ones (0666 less the umask) for a new file.
// On any failure the temporary file is removed, `path` is left as it was, and
// engine::InputOutputError names the path and the reason. For cwnmr, which
// loads no Qt; the windows save through QSaveFile.
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace formats
