// Reading a whole file, and replacing a file's content so that a failure half-way leaves the
// old content whole. Every failure throws EFileError, whose message names the file and the
// system's reason, as the error box shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "toolkit/object.h"

namespace toolkit {

class EFileError : public std::runtime_error {
 public:
  // `action` is the verb of the message: Cannot <action> file "<path>". <reason>; the reason
  // is the system's text for errorNumber unless one is given.
  EFileError(std::string_view action, const String& path, int errorNumber,
             std::string_view reason = {});
  const String& Path() const { return path_; }
  int ErrorNumber() const { return errorNumber_; }

 private:
  String path_;
  int errorNumber_;
};

// Which file a name stood for and which content it had: a file replaced, written or touched
// since has another identity (a write inside the same clock tick aside).
struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0, changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names now (through symbolic links), or nullopt when there
// is none.
std::optional<FileIdentity> IdentityOf(const String& path);

// The file's whole content. Only a regular file (or a link to one) is read: a pipe or a
// device would block or never end. `identity`, when given, is the file's as read (nullopt
// when it changed while being read).
std::string ReadWholeFile(const String& path, std::optional<FileIdentity>* identity = nullptr);

// A file opened to be read later, perhaps on another thread: whether it can be opened, and is a
// regular file, is known at once.
class FileToRead {
 public:
  FileToRead(FileToRead&& other) noexcept;
  FileToRead& operator=(FileToRead&&) = delete;
  ~FileToRead();
  const String& Path() const { return path_; }
  // Its whole content, as ReadWholeFile gives it; once.
  std::string ReadAll(std::optional<FileIdentity>* identity = nullptr);

 private:
  friend FileToRead OpenToRead(const String& path);
  FileToRead(int fd, String path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  String path_;
};
// Opens a regular file (or a link to one) for reading; EFileError as ReadWholeFile throws it.
FileToRead OpenToRead(const String& path);

// Makes an empty file at `path` where there was none; false when the name is taken.
bool CreateNewFile(const String& path);

// Replaces the file's content by `bytes`. The new content goes to a temporary file in the
// same directory, is flushed to disk and renamed over the file, so a crash or a failed write
// leaves the previous content whole. The temporary file has no name until it is whole where
// the file system allows (O_TMPFILE), else it is ".<name>.tmp-XXXXXX"; such files that a killed
// write left behind are removed, never one another copy is writing. A symbolic link is
// written through to its target, and an existing file keeps its permissions (and its owner
// where the process may keep it). A file the process may not write is refused even where its
// directory would allow the rename. Where there is no room for the temporary file (no space,
// no inode, the quota) the write fails and the file stays as it was. Where the directory
// allows no new file but the file itself is writable, the file is overwritten in place once
// the room for the new content is reserved, so a full disk leaves the old content whole.
// Returns the identity of the file written.
FileIdentity ReplaceFileContent(const String& path, std::string_view bytes);

// Which temporary file a write uses: the named kind is what file systems without unnamed files
// get; tests ask for it to try that path anywhere.
enum class TemporaryFiles { kUnnamedWherePossible, kNamed };
FileIdentity ReplaceFileContent(const String& path, std::string_view bytes, TemporaryFiles kind);

// A replacement made ready ahead of time: an unnamed temporary file beside the file, holding
// its first bytes, already on disk. Replacing the file by them and a tail then costs the tail.
class PreparedTail {
 public:
  PreparedTail(int fd, String target, FileIdentity file, std::uint64_t kept)
      : fd_(fd), target_(std::move(target)), file_(file), kept_(kept) {}
  ~PreparedTail();
  PreparedTail(const PreparedTail&) = delete;
  PreparedTail& operator=(const PreparedTail&) = delete;
  // The descriptor, when it was made for this file and these bytes; -1 otherwise or once taken.
  int Take(const String& target, const FileIdentity& file, std::uint64_t kept);

 private:
  int fd_;
  String target_;
  FileIdentity file_;
  std::uint64_t kept_;
};

// Copies the first `kept` bytes of the file `expected` names into a new unnamed file beside it
// and flushes it to disk (slow for a long file: for another thread); nullptr where it cannot.
std::unique_ptr<PreparedTail> PrepareTail(const String& path, const FileIdentity& expected,
                                          std::uint64_t kept);

// As ReplaceFileContent, the new content being the file's first `kept` bytes followed by
// `tail`, copied by the system without passing through the process (or taken from `prepared`,
// when it was made for this file); only while the file is still the one `expected` names.
// Nullopt, and nothing written, when it is not (or it is shorter than `kept`, or only an
// in-place write would do): then write it whole.
std::optional<FileIdentity> ReplaceFileTail(
    const String& path, const FileIdentity& expected, std::uint64_t kept, std::string_view tail,
    TemporaryFiles kind = TemporaryFiles::kUnnamedWherePossible, PreparedTail* prepared = nullptr);

}  // namespace toolkit
