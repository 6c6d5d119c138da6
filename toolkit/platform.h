// What the program asks of the operating system: its own path, files, the user's locale and
// starting programs.
#pragma once

#include <ctime>
#include <optional>
#include <vector>

#include "toolkit/object.h"

namespace toolkit {

// The full path of the running executable.
String ExecutablePath();
// The directory part of a path, with its trailing separator.
String ExtractFilePath(const String& path);
// True for a file or a symbolic link to one; false for a directory or nothing.
bool FileExists(const String& path);
// Creates an empty file and closes it at once; false when it could not be created.
bool CreateEmptyFile(const String& path);
// The local file a file: address names, or nullopt for any other address.
std::optional<String> FileOfAddress(const String& address);
// The date in the user's short date format (the locale's %x).
String ShortDate(std::time_t when);
// The code page of the user's locale, as iconv names it.
String LocaleCodeset();
// Starts the program at `path` with the arguments, as a process of its own that may outlive
// this one; the result is not reported.
void ShellOpen(const String& path, const std::vector<String>& arguments = {});

}  // namespace toolkit
