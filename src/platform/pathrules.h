// File-name rules of the host system, for the places where the program splits
// a path into folder, name and extension.
//
// On Windows a path is delimited by "\", "/" and ":" (a drive letter).
// Elsewhere only "/" delimits: a Linux file name may contain "\" or ":".
#pragma once

#include <QString>
#include <filesystem>

namespace brennick::platform {

bool IsPathDelimiter(QChar c);

// Everything up to and including the last delimiter; empty when there is none.
QString ExtractFilePath(const QString& path);
// Everything after the last delimiter.
QString ExtractFileName(const QString& path);
// From the last "." that follows the last delimiter to the end, dot included;
// empty when the name part has no dot.
QString ExtractFileExt(const QString& path);

// A folder as a file dialog keeps it: one trailing separator is dropped,
// unless it is the whole text or (on Windows) follows a drive's ":".
QString DialogFolder(const QString& folder);

// Whether program files are named in lower case by custom (Linux: "brennick"),
// so that a title taken from the name needs its first letter put in upper
// case; on Windows the name is kept as it is ("Brennick.exe").
bool ProgramNamesAreLowerCase();

// The folder a first start offers: "c:\" on Windows, the home folder elsewhere.
QString DefaultFolder();

// A path the model engine and the standard library can open: wide on Windows,
// the file system's own encoding elsewhere, so names outside ASCII survive.
std::filesystem::path ToFsPath(const QString& path);
QString FromFsPath(const std::filesystem::path& path);

}  // namespace brennick::platform
