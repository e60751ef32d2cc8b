// Files of the windows: saving whole or not at all, through the one saving
// of formats::WriteFileAtomically (its rules: a regular file replaced whole,
// a device or FIFO written into, a file the user may not write refused), and
// reading a file whole.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "formats/read_file.h"

namespace platform {

// The file's name as the operating system spells it (Qt's file name encoding).
std::string LocalPath(const QString& path);

// Throws engine::InputOutputError naming the path and the reason; the target
// is then as it was and no temporary file is left.
void SaveFileWhole(const QString& path, std::string_view content);

// Every byte of the file, at most `limit.bytes` of them (formats::ReadFileWhole,
// the reader of every file the programs open); throws
// engine::InputOutputError "Cannot read PATH: reason" when it cannot be
// opened, read to its end or is larger than the limit.
std::string ReadFileWhole(const QString& path, const formats::ReadLimit& limit);

// A file the program has written itself (a scratch file), read whole.
std::string ReadFileWhole(const QString& path);

}  // namespace platform
