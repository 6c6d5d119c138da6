// Where downloads go and under which name, without GTK: the suggested name made safe for the
// file system, numbered names that never replace a file already there, and the partial file
// that becomes the download only when it is complete. Failures throw EFileError, whose
// message names the file and the system's reason.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/file_io.h"
#include "toolkit/object.h"

namespace toolkit {

// Longest safe name in bytes: room is left below the file system's 255 for " (NNNN)" and
// the partial file's suffix.
inline constexpr std::size_t kMaxDownloadNameBytes = 200;
inline constexpr const char* kPartialSuffix = ".part";

// The server's suggested name as a file name: no path separators, no control or
// direction-override characters, no invalid UTF-8, no leading dots or blanks, no trailing
// blanks or dots, at most kMaxDownloadNameBytes (cut from the stem, keeping the extension);
// "download" when nothing is left.
String SafeDownloadName(const String& suggested);

// "name.ext" for 0, "name (n).ext" for n > 0; the extension is what follows the last dot.
String NumberedName(const String& name, unsigned number);

// The first number n from `first` on whose NumberedName(name, n) `claim` accepts; `claim`
// takes a candidate and returns true once it has made that name its own. Throws when none
// of 10,000 numbers is accepted.
unsigned FirstClaimedNumber(const String& name, const std::function<bool(const String&)>& claim,
                            unsigned first = 0);

// The folder downloads go to: the XDG download folder when one is configured, else
// ~/Downloads.
String DownloadFolder(const String& xdgDownloadFolder, const String& home);
// Creates the folder and its parents when missing.
void EnsureFolder(const String& folder);

// A download under way: its final name and the partial file it is written to.
struct PartialDownload {
  String folder;
  String safeName;  // the name before numbering
  unsigned number = 0;
  String name;            // the name it will get, unless that is taken by then
  String partialPath;     // folder/name.part, created empty by this process
  bool replaces = false;  // a name the user chose, agreeing to replace a file there
};

// The partial file of `path`, a name the user chose in a file chooser that asked before
// replacing a file: its partial file is created exclusively, and the complete download
// takes exactly that name.
PartialDownload ClaimChosenFile(const String& path);

// Creates, exclusively, the partial file of the first numbered name of `safeName` whose
// final name and partial file are both free.
PartialDownload ClaimPartialFile(const String& folder, const String& safeName);

// Gives the complete partial file its final name, never replacing a file: when the name has
// been taken meanwhile, the next free number is used. A chosen file's name replaces what is
// there. Returns the final path.
String PublishPartialFile(PartialDownload& download);

// Removes the partial file; a file already gone is no failure.
void RemovePartialFile(const PartialDownload& download);

// "512 bytes", "1.5 kB", "3.2 MB" (powers of 1000, as the desktop shows sizes).
String FormatSize(std::uint64_t bytes);
// What a running download shows: "1.5 kB of 3.2 MB, 800 bytes/s, 1 hour 7 minutes left";
// without a known total or rate, "1.5 kB, 800 bytes/s".
String ProgressText(std::uint64_t received, std::uint64_t total, double bytesPerSecond);
// The time `remaining` bytes take at `bytesPerSecond`: "1 second left", "2 minutes left",
// "1 hour 7 minutes left" (each rounded up); empty when the rate is not known.
String TimeLeftText(std::uint64_t remaining, double bytesPerSecond);

}  // namespace toolkit
