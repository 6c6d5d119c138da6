#include "toolkit/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace toolkit {

namespace {

String Describe(std::string_view action, const String& path, int errorNumber,
                std::string_view reason) {
  return "Cannot " + String(action) + " file \"" + path + "\". " +
         (reason.empty() ? String(std::strerror(errorNumber)) : String(reason));
}

[[noreturn]] void Fail(std::string_view action, const String& path, int errorNumber) {
  throw EFileError(action, path, errorNumber);
}

// Closes a descriptor when it goes out of scope; Close() reports the result.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  // 0 on success, else the errno of close.
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0 when all of `bytes` reached the file, else the errno of the failing write.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

String DirectoryOf(const String& path) {
  auto slash = path.rfind('/');
  if (slash == String::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file they name, which need not exist yet.
String ResolveLinks(const String& path) {
  String current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info;
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) return current;
    String next(target.data(), static_cast<std::size_t>(length));
    current = next.starts_with('/') ? next : DirectoryOf(current) + "/" + next;
  }
  return current;  // a loop of links: opening it reports the error
}

mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

String BaseName(const String& path) {
  auto slash = path.rfind('/');
  return slash == String::npos ? path : path.substr(slash + 1);
}

// Temporary files are named ".<file>.tmp-XXXXXX" beside the file, six letters or digits at
// the end: a name no one gives a file of their own (".<file>.backup" would fit six letters).
String TemporaryPrefix(const String& target) {
  return "." + BaseName(target) + ".tmp-";
}

bool IsTemporaryName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

bool IsSameFile(int fd, const String& path) {
  struct stat opened, named;
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A writer keeps an exclusive lock on its temporary file until the file is renamed, and the
// lock ends with the writer's process: a temporary file that can be locked is one a killed
// write left behind. Another copy's file in flight stays locked and is left alone.
void RemoveStaleTemporaryFiles(const String& directory, const String& prefix) {
  DIR* folder = ::opendir(directory.c_str());
  if (!folder) return;
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsTemporaryName(entry->d_name, prefix)) continue;
    const String path = directory + "/" + entry->d_name;
    FileDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
    // Unlinked while locked, so a writer that locks its file afterwards sees it gone.
    if (IsSameFile(file.get(), path)) ::unlink(path.c_str());
  }
  ::closedir(folder);
}

// The temporary file of one write: its descriptor, locked, and once it has one its name.
struct Temporary {
  FileDescriptor file;
  String name;  // empty while the file has none
  int error = 0;
};

// Six letters or digits that differ from call to call and from process to process.
String RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t value = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter << 48);
  value = (value ^ (value >> 31)) * 0x9E3779B97F4A7C15u;  // spread the bits
  String suffix;
  for (int i = 0; i < 6; ++i, value /= sizeof kLetters - 1)
    suffix += kLetters[value % (sizeof kLetters - 1)];
  return suffix;
}

// A file with no name in `directory` (O_TMPFILE), so a write killed before its end leaves
// nothing behind. Error EOPNOTSUPP or EISDIR: the file system cannot make one.
Temporary UnnamedTemporary(const String& directory) {
  Temporary temporary;
  temporary.file =
      FileDescriptor(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (!temporary.file.valid()) temporary.error = errno;
  return temporary;
}

// A named temporary file, locked before anyone could take it for a stale one; a file that a
// cleaner removed before the lock was taken is made again.
Temporary NamedTemporary(const String& directory, const String& prefix) {
  Temporary temporary;
  for (int attempt = 0; attempt < 100; ++attempt) {
    String name = directory + "/" + prefix + "XXXXXX";
    FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
    if (!file.valid()) {
      temporary.error = errno;
      return temporary;
    }
    ::flock(file.get(), LOCK_EX);
    if (!IsSameFile(file.get(), name)) continue;
    temporary.file = std::move(file);
    temporary.name = std::move(name);
    return temporary;
  }
  temporary.error = EEXIST;
  return temporary;
}

bool IsUnsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

Temporary MakeTemporary(const String& directory, const String& prefix, TemporaryFiles kind) {
  if (kind == TemporaryFiles::kUnnamedWherePossible) {
    Temporary unnamed = UnnamedTemporary(directory);
    if (unnamed.file.valid() || !IsUnsupported(unnamed.error)) {
      if (unnamed.file.valid()) ::flock(unnamed.file.get(), LOCK_EX);
      return unnamed;
    }
  }
  return NamedTemporary(directory, prefix);
}

// Gives an unnamed temporary file a name of the temporary pattern; 0 or the errno of linkat.
int LinkTemporary(Temporary& temporary, const String& directory, const String& prefix) {
  const String procPath = "/proc/self/fd/" + std::to_string(temporary.file.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    String name = directory + "/" + prefix + RandomSuffix();
    if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temporary.name = std::move(name);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Where the new content would not fit, the file must keep its old content: the room is
// reserved before any byte is overwritten. A file system that cannot reserve room gets the
// part beyond the old end first, which either fits or is cut off again.
int ReserveRoom(int fd, off_t oldSize, std::string_view bytes) {
  const auto size = static_cast<off_t>(bytes.size());
  if (size == 0) return 0;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0) return 0;
  int error = errno;
  if (error != EOPNOTSUPP && error != ENOSYS) return error;
  if (size <= oldSize) return 0;
  std::string_view tail = bytes.substr(static_cast<std::size_t>(oldSize));
  for (off_t at = oldSize; !tail.empty();) {
    ssize_t written = ::pwrite(fd, tail.data(), tail.size(), at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      error = errno;
      if (::ftruncate(fd, oldSize) != 0) {
        // The old content stands before oldSize either way.
      }
      return error;
    }
    tail.remove_prefix(static_cast<std::size_t>(written));
    at += written;
  }
  return 0;
}

FileIdentity IdentityFrom(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
          static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

FileIdentity IdentityOfOpen(int fd, const String& path) {
  struct stat info;
  if (::fstat(fd, &info) != 0) Fail("write", path, errno);
  return IdentityFrom(info);
}

FileIdentity WriteInPlace(FileDescriptor& file, const String& path, std::string_view bytes) {
  struct stat info;
  if (::fstat(file.get(), &info) != 0) Fail("write", path, errno);
  if (int error = ReserveRoom(file.get(), info.st_size, bytes)) Fail("write", path, error);
  if (::lseek(file.get(), 0, SEEK_SET) != 0) Fail("write", path, errno);
  if (int error = WriteAll(file.get(), bytes)) Fail("write", path, error);
  if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) Fail("write", path, errno);
  if (::fsync(file.get()) != 0) Fail("write", path, errno);
  const FileIdentity written = IdentityOfOpen(file.get(), path);
  if (int error = file.Close()) Fail("write", path, error);
  return written;
}

// Copies the first `length` bytes of `from` to `to` at its offset; 0 or an errno (ENODATA
// when `from` is shorter). The system copies where it can (or shares the blocks).
int CopyPrefix(int from, int to, std::uint64_t length) {
  loff_t at = 0;
  while (length > 0) {
    ssize_t copied = ::copy_file_range(from, &at, to, nullptr, length, 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0 &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      break;  // copied through the process below
    }
    if (copied < 0) return errno;
    if (copied == 0) return ENODATA;
    length -= static_cast<std::uint64_t>(copied);
  }
  char chunk[65536];
  while (length > 0) {
    ssize_t got = ::pread(from, chunk, std::min<std::uint64_t>(length, sizeof chunk), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return ENODATA;
    if (int error = WriteAll(to, std::string_view(chunk, static_cast<std::size_t>(got))))
      return error;
    at += got;
    length -= static_cast<std::uint64_t>(got);
  }
  return 0;
}

// What a write puts in the new file: the first `kept` bytes of the open file `source` (when
// there is one), then `bytes`.
struct NewContent {
  std::string_view bytes;
  int source = -1;
  std::uint64_t kept = 0;
};

// Makes the rename itself durable; file systems that cannot sync a directory are left be.
void SyncDirectory(const String& directory, const String& path) {
  FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return;
  if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) Fail("write", path, errno);
}

}  // namespace

EFileError::EFileError(std::string_view action, const String& path, int errorNumber,
                       std::string_view reason)
    : std::runtime_error(Describe(action, path, errorNumber, reason)),
      path_(path),
      errorNumber_(errorNumber) {}

std::optional<FileIdentity> IdentityOf(const String& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return IdentityFrom(info);
}

FileToRead OpenToRead(const String& path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer that never comes.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) Fail("open", path, errno);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) Fail("read", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("open", path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw EFileError("open", path, EINVAL, "It is not a regular file");
  return FileToRead(file.Release(), path);
}

FileToRead::FileToRead(FileToRead&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

FileToRead::~FileToRead() {
  if (fd_ >= 0) ::close(fd_);
}

std::string FileToRead::ReadAll(std::optional<FileIdentity>* identity) {
  FileDescriptor file(std::exchange(fd_, -1));
  if (!file.valid()) throw EFileError("read", path_, EBADF);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) Fail("read", path_, errno);
  std::string content;
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("read", path_, errno);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  if (identity != nullptr) {
    struct stat after;
    const bool unchanged = ::fstat(file.get(), &after) == 0 &&
                           IdentityFrom(after) == IdentityFrom(info) &&
                           static_cast<std::uint64_t>(content.size()) == IdentityFrom(info).size;
    *identity = unchanged ? std::optional(IdentityFrom(info)) : std::nullopt;
  }
  if (int error = file.Close()) Fail("read", path_, error);
  return content;
}

std::string ReadWholeFile(const String& path, std::optional<FileIdentity>* identity) {
  return OpenToRead(path).ReadAll(identity);
}

bool CreateNewFile(const String& path) {
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid() && errno == EEXIST) return false;
  if (!file.valid()) Fail("create", path, errno);
  if (int error = file.Close()) Fail("create", path, error);
  return true;
}

namespace {

// The file whose first bytes the write keeps, open for reading, while it is still the one
// `expected` names and holds those bytes; an invalid descriptor otherwise.
FileDescriptor OpenExpected(const String& target, const FileIdentity& expected,
                            std::uint64_t kept) {
  FileDescriptor source(::open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (!source.valid() || ::fstat(source.get(), &opened) != 0 ||
      !(IdentityFrom(opened) == expected) || static_cast<std::uint64_t>(opened.st_size) < kept)
    return FileDescriptor();
  return source;
}

// Gives the temporary file the old file's owner and mode (a new file's mode where there was
// none), the bytes kept and the new ones, on the disk, and a name. An errno, 0 when whole.
int FillTemporary(Temporary& temporary, const struct stat* old, const NewContent& content,
                  const String& directory, const String& prefix) {
  const int file = temporary.file.get();
  if (old) {
    if (::fchown(file, old->st_uid, old->st_gid) != 0) {
      // Only a privileged process may give a file away; the file then becomes the writer's.
    }
    if (::fchmod(file, old->st_mode & 07777) != 0) return errno;
  } else if (::fchmod(file, NewFileMode()) != 0) {
    return errno;
  }
  if (content.source >= 0)
    if (int error = CopyPrefix(content.source, file, content.kept)) return error;
  if (int error = WriteAll(file, content.bytes)) return error;
  if (::fsync(file) != 0) return errno;
  // An unnamed file is named only now that it is whole; it keeps its lock until renamed.
  if (temporary.name.empty()) return LinkTemporary(temporary, directory, prefix);
  return 0;
}

// Writes `content` in place of the file, as ReplaceFileContent says. With `expected`, only
// while the file is the one it names and a temporary file can be made: nullopt otherwise.
std::optional<FileIdentity> Replace(const String& path, NewContent content, TemporaryFiles kind,
                                    const FileIdentity* expected, PreparedTail* prepared) {
  const String target = ResolveLinks(path);
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) Fail("create", path, EISDIR);
  // Opening a pipe to write would wait for a reader; a device is no place for the list.
  if (exists && !S_ISREG(info.st_mode))
    throw EFileError("create", path, EINVAL, "It is not a regular file");

  FileDescriptor source;
  if (expected != nullptr) {
    if (!exists) return std::nullopt;
    source = OpenExpected(target, *expected, content.kept);
    if (!source.valid()) return std::nullopt;
    content.source = source.get();
  }

  // Asking for write access first refuses a read-only file that a rename could replace, and
  // gives the descriptor for writing in place.
  FileDescriptor existing(exists ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1);
  if (exists && !existing.valid()) Fail("create", path, errno);

  const String directory = DirectoryOf(target);
  const String prefix = TemporaryPrefix(target);
  RemoveStaleTemporaryFiles(directory, prefix);
  Temporary temporary;
  if (const int ready = prepared ? prepared->Take(target, *expected, content.kept) : -1;
      ready >= 0) {
    temporary.file = FileDescriptor(ready);  // holds the bytes kept, its offset after them
    content.source = -1;
  } else {
    temporary = MakeTemporary(directory, prefix, kind);
  }
  if (!temporary.file.valid()) {
    // Only a folder that refuses new files has the file written in place; where there is no
    // room for another copy, writing in place would tear the file half-way.
    bool refused = temporary.error == EACCES || temporary.error == EPERM;
    if (existing.valid() && refused) {
      if (content.source >= 0) return std::nullopt;  // the whole content is needed for that
      return WriteInPlace(existing, path, content.bytes);
    }
    Fail("create", path, temporary.error);
  }
  if (existing.valid()) existing.Close();  // it was only a question of access

  auto failAndRemove = [&](int error) {
    temporary.file.Close();
    if (!temporary.name.empty()) ::unlink(temporary.name.c_str());
    Fail("write", path, error);
  };
  if (int error = FillTemporary(temporary, exists ? &info : nullptr, content, directory, prefix))
    failAndRemove(error);
  if (::rename(temporary.name.c_str(), target.c_str()) != 0) failAndRemove(errno);
  const FileIdentity written = IdentityOfOpen(temporary.file.get(), path);  // renamed: its ctime
  if (int error = temporary.file.Close()) Fail("write", path, error);
  SyncDirectory(directory, path);
  return written;
}

}  // namespace

FileIdentity ReplaceFileContent(const String& path, std::string_view bytes) {
  return ReplaceFileContent(path, bytes, TemporaryFiles::kUnnamedWherePossible);
}

FileIdentity ReplaceFileContent(const String& path, std::string_view bytes, TemporaryFiles kind) {
  return *Replace(path, {bytes}, kind, nullptr, nullptr);
}

PreparedTail::~PreparedTail() {
  if (fd_ >= 0) ::close(fd_);
}

int PreparedTail::Take(const String& target, const FileIdentity& file, std::uint64_t kept) {
  if (target != target_ || !(file == file_) || kept != kept_) return -1;
  return std::exchange(fd_, -1);
}

std::unique_ptr<PreparedTail> PrepareTail(const String& path, const FileIdentity& expected,
                                          std::uint64_t kept) {
  const String target = ResolveLinks(path);
  FileDescriptor source(::open(target.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
  struct stat opened;
  if (!source.valid() || ::fstat(source.get(), &opened) != 0 ||
      !(IdentityFrom(opened) == expected) || static_cast<std::uint64_t>(opened.st_size) < kept)
    return nullptr;
  Temporary temporary = UnnamedTemporary(DirectoryOf(target));
  if (!temporary.file.valid()) return nullptr;
  ::flock(temporary.file.get(), LOCK_EX);
  if (CopyPrefix(source.get(), temporary.file.get(), kept) != 0 ||
      ::fsync(temporary.file.get()) != 0)
    return nullptr;
  return std::make_unique<PreparedTail>(temporary.file.Release(), target, expected, kept);
}

std::optional<FileIdentity> ReplaceFileTail(const String& path, const FileIdentity& expected,
                                            std::uint64_t kept, std::string_view tail,
                                            TemporaryFiles kind, PreparedTail* prepared) {
  return Replace(path, {tail, -1, kept}, kind, &expected, prepared);
}

}  // namespace toolkit
