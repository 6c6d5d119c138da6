/*
 * Turns a suggested name into one the file system can hold, claims an empty partial file for it,
 * and later renames that file to the download's final name. ClaimPartialFile or ClaimChosenFile
 * comes first, then PublishPartialFile or RemovePartialFile; the PartialDownload record carries
 * paths and number between them. No state is kept here: exclusive creation and renames that don't
 * replace settle who owns a name, and FirstClaimedNumber drives the retries for both. The size and
 * time functions stand apart and only make text.
 */
#include "toolkit/download_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace toolkit {

namespace {

constexpr unsigned kMaxNumber = 10000;
constexpr std::size_t kMaxExtensionBytes = 20;
// Lies above 0x10FFFF, so no decoded character can equal it.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one UTF-8 character at `at`, moving past it; kInvalid (one byte consumed) for a
// malformed, overlong or surrogate sequence.
char32_t DecodeUtf8(const String& text, std::size_t& at) {
  // `at` moves past the lead byte before any check, so a failure costs one byte and the caller's
  // loop still advances.
  unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  // Stray continuation bytes and the leads 0xC0 and 0xC1 arrive with `extra` 0. The length check
  // must come before the loop reads the following bytes.
  if (extra == 0 || lead > 0xF4 || at + extra > text.size()) return kInvalid;
  // The mask keeps the lead's payload bits: for E2 82 AC it is 0x0F, giving 2, then 0x82, then
  // 0x20AC.
  char32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kInvalid;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return kInvalid;
  at += extra;
  return code;
}

// Control characters, and the direction marks and overrides that make "txt.exe" read as
// "exe.txt".
bool IsHidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsEdgeJunk(char c) {
  return c == '.' || c == ' ';
}

String TrimEnd(String text) {
  while (!text.empty() && IsEdgeJunk(text.back())) text.pop_back();
  return text;
}

// The longest prefix of `text` of at most `bytes` bytes that ends on a character boundary.
String CutUtf8(const String& text, std::size_t bytes) {
  // Past this return text[bytes] exists: it is the first byte cut off, and while it is a
  // continuation byte the cut would split a character. "aé" cut to 2 bytes becomes "a".
  if (text.size() <= bytes) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Where the extension starts (its dot), or npos when there is none.
std::size_t ExtensionStart(const String& name) {
  std::size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".profile", counts as all stem.
  return dot == 0 ? String::npos : dot;
}

String Shorten(const String& name) {
  if (name.size() <= kMaxDownloadNameBytes) return name;
  std::size_t dot = ExtensionStart(name);
  String extension;
  // A longer "extension" is treated as part of the stem and may be cut like the rest.
  if (dot != String::npos && name.size() - dot <= kMaxExtensionBytes) extension = name.substr(dot);
  String stem = name.substr(0, name.size() - extension.size());
  // A 250-byte name ending in ".pdf" keeps 196 bytes of stem and the 4 of the extension. Trimming
  // again removes blanks or dots the cut has left before the extension.
  return TrimEnd(CutUtf8(stem, kMaxDownloadNameBytes - extension.size())) + extension;
}

String Join(const String& folder, const String& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

bool Exists(const String& path) {
  struct stat info;
  // lstat makes a dangling symbolic link count as taken, and so does any failure other than
  // ENOENT.
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// Creates the file only if nothing has the name; false when something has.
bool CreateExclusively(const String& path) {
  // O_EXCL makes the check and the creation one step, so two processes can't both claim the name.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    throw EFileError("create", path, errno);
  }
  ::close(fd);
  return true;
}

// Renames without ever replacing: 0, or the errno (EEXIST when the name is taken). Where the
// file system has no such rename, a hard link and an unlink do the same.
int RenameNoReplace(const String& from, const String& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only errors that can mean the flag is unsupported go on to the link, which itself fails with
  // EEXIST when the name is taken.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

String SafeDownloadName(const String& suggested) {
  String name;
  for (std::size_t at = 0; at < suggested.size();) {
    std::size_t start = at;
    char32_t c = DecodeUtf8(suggested, at);
    if (c == kInvalid || c == '/' || c == '\\')
      name += '_';
    else if (!IsHidden(c))
      name.append(suggested, start, at - start);
  }
  std::size_t first = 0;
  while (first < name.size() && IsEdgeJunk(name[first])) ++first;
  // Edges are trimmed before shortening, so junk doesn't use up the byte limit: " ..a/b.txt. "
  // gives "a_b.txt". A name of dots alone, such as "..", ends up empty.
  name = Shorten(TrimEnd(name.substr(first)));
  return name.empty() ? "download" : name;
}

String NumberedName(const String& name, unsigned number) {
  if (number == 0) return name;
  std::size_t dot = ExtensionStart(name);
  String suffix = " (" + std::to_string(number) + ")";
  if (dot == String::npos) return name + suffix;
  // The number goes before the last dot only: "a.tar.gz" with 2 gives "a.tar (2).gz".
  return name.substr(0, dot) + suffix + name.substr(dot);
}

unsigned FirstClaimedNumber(const String& name, const std::function<bool(const String&)>& claim,
                            unsigned first) {
  for (unsigned number = first; number < first + kMaxNumber; ++number)
    if (claim(NumberedName(name, number))) return number;
  throw EFileError("create", name, EEXIST, "Every numbered name for it is taken");
}

String DownloadFolder(const String& xdgDownloadFolder, const String& home) {
  if (!xdgDownloadFolder.empty()) return xdgDownloadFolder;
  return Join(home, "Downloads");
}

void EnsureFolder(const String& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  // The call's result is not used, since it is also false for a folder that was already there.
  if (error) throw EFileError("create", folder, error.value());
  if (!std::filesystem::is_directory(folder, error)) throw EFileError("create", folder, ENOTDIR);
}

PartialDownload ClaimPartialFile(const String& folder, const String& safeName) {
  PartialDownload download{folder, safeName};
  download.number = FirstClaimedNumber(safeName, [&](const String& candidate) {
    String path = Join(folder, candidate);
    // The final name is only looked at, while the partial file is really claimed. Someone may
    // still take the final name during the download, which is why publishing checks again.
    return !Exists(path) && CreateExclusively(path + kPartialSuffix);
  });
  download.name = NumberedName(safeName, download.number);
  download.partialPath = Join(folder, download.name) + kPartialSuffix;
  return download;
}

PartialDownload ClaimChosenFile(const String& path) {
  std::filesystem::path chosen(path);
  PartialDownload download{chosen.parent_path().string(), chosen.filename().string()};
  download.name = download.safeName;
  download.partialPath = path + kPartialSuffix;
  download.replaces = true;
  // No other number is tried here, because the user chose exactly this name.
  if (!CreateExclusively(download.partialPath))
    throw EFileError("create", download.partialPath, EEXIST);
  return download;
}

String PublishPartialFile(PartialDownload& download) {
  if (download.replaces) {
    String path = Join(download.folder, download.name);
    if (::rename(download.partialPath.c_str(), path.c_str()) != 0)
      throw EFileError("save", path, errno);
    return path;
  }
  int failure = 0;
  String failedPath;
  // The search starts at the number claimed earlier, so the expected name is tried first. The
  // rename itself is the claim.
  download.number = FirstClaimedNumber(
      download.safeName,
      [&](const String& candidate) {
        failedPath = Join(download.folder, candidate);
        failure = RenameNoReplace(download.partialPath, failedPath);
        // Any error but a taken name ends the search as if accepted, since another number would
        // not help; `failure` then tells it from success.
        return failure != EEXIST;
      },
      download.number);
  if (failure) throw EFileError("save", failedPath, failure);
  download.name = NumberedName(download.safeName, download.number);
  return Join(download.folder, download.name);
}

void RemovePartialFile(const PartialDownload& download) {
  if (::unlink(download.partialPath.c_str()) != 0 && errno != ENOENT)
    throw EFileError("remove", download.partialPath, errno);
}

String FormatSize(std::uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // From 999.95 on, one decimal would round to "1000.0", so 999,950 bytes become "1.0 MB" while
  // 999,949 stay "999.9 kB".
  while (value >= 999.95 && unit + 1 < std::size(kUnits)) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

String ProgressText(std::uint64_t received, std::uint64_t total, double bytesPerSecond) {
  String text = FormatSize(received);
  if (total > 0) text += " of " + FormatSize(total);
  auto rate = bytesPerSecond > 0 ? static_cast<std::uint64_t>(bytesPerSecond) : 0;
  text += ", " + FormatSize(rate) + "/s";
  // The comparison covers an unknown total (0) and keeps the unsigned subtraction from wrapping
  // when more arrived than announced.
  String left = total > received ? TimeLeftText(total - received, bytesPerSecond) : "";
  return left.empty() ? text : text + ", " + left;
}

namespace {

String Count(std::uint64_t n, const char* unit) {
  return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
}

}  // namespace

String TimeLeftText(std::uint64_t remaining, double bytesPerSecond) {
  // Written as a negation so that NaN is refused too.
  if (!(bytesPerSecond > 0)) return "";
  double exact = static_cast<double>(remaining) / bytesPerSecond;
  constexpr double kLongest = 1e7;  // some four months: more says nothing
  // The cap is applied before the conversion, as a tiny rate could give a quotient too large for
  // the integer.
  auto seconds = static_cast<std::uint64_t>(std::ceil(std::min(exact, kLongest)));
  if (seconds < 60) return Count(seconds, "second") + " left";
  // Rounding up here can carry into the hour: 3541 seconds make 60 minutes, shown as "1 hour
  // left", and 4000 seconds make 67, "1 hour 7 minutes left".
  std::uint64_t minutes = (seconds + 59) / 60;
  if (minutes < 60) return Count(minutes, "minute") + " left";
  String text = Count(minutes / 60, "hour");
  if (minutes % 60) text += " " + Count(minutes % 60, "minute");
  return text + " left";
}

}  // namespace toolkit
