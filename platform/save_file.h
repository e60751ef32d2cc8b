// Saving a file whole or not at all, in the windows: the bytes go to a
// temporary file beside the target (QSaveFile), which replaces the target
// only once every byte is on disk. And reading a file whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

#include "formats/read_file.h"

namespace platform {

// Throws engine::InputOutputError naming the path and the reason; the target
// is then as it was and no temporary file is left.
//
// The file is written unbuffered and every write's count checked: a buffered
// QSaveFile takes a short write (a full disk, the file size limit) for
// success and commits a truncated file.
void SaveFileWhole(const QString& path, const QByteArray& bytes);
void SaveFileWhole(const QString& path, std::string_view content);

// Every byte of the file, at most `limit.bytes` of them (formats::ReadFileWhole,
// the reader of every file the programs open); throws
// engine::InputOutputError "Cannot read PATH: reason" when it cannot be
// opened, read to its end or is larger than the limit.
std::string ReadFileWhole(const QString& path, const formats::ReadLimit& limit);

// A file the program has written itself (a scratch file), read whole.
std::string ReadFileWhole(const QString& path);

}  // namespace platform
