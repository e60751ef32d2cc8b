// Saving a file so that it is written completely or not at all: the one way
// that the windows, cwnmr and its plug-ins write a file.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// Writes `content` to `path` by one rule for every file the programs write:
//
// - A regular file (or a new one) is replaced whole or not at all: the bytes
//   go to a new temporary file in the target's folder, are flushed to the
//   disk, and the temporary file is renamed over the target only when it is
//   complete, so that a reader sees the old file or the new one, never a
//   part. It gets the permissions of the file it replaces (and its owner and
//   group where the user may give them), or the usual ones (0666 less the
//   umask) when new.
// - A file that the user may not write (mode 0444, another user's file) is
//   refused and left as it is, as writing into it would be.
// - A character device or a FIFO (/dev/null, a pipe a script reads) is
//   written into as it is: there is no file to replace, and it must stay
//   what it is. Any other kind of file (a folder, a block device, a socket)
//   is refused. Never is anything but a regular file replaced.
// - A symbolic link is followed: what it names is written by these rules,
//   and the link stays.
//
// On any failure (a full disk, the file size limit, a refusal) the temporary
// file is removed, `path` is left as it was, and engine::InputOutputError
// names the path and the reason.
void WriteFileAtomically(const std::string& path, std::string_view content);

// Makes the file size limit (ulimit -f) a write error like any other: a write
// beyond it then fails with EFBIG instead of the signal SIGXFSZ ending the
// process without a word and leaving its temporary file behind. Process-wide:
// call it once where the process starts.
void TreatFileSizeLimitAsWriteError();

}  // namespace formats
