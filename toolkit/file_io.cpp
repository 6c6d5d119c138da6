#include "toolkit/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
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

void WriteInPlace(FileDescriptor& file, const String& path, std::string_view bytes) {
  if (int error = WriteAll(file.get(), bytes)) Fail("write", path, error);
  if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) Fail("write", path, errno);
  if (::fsync(file.get()) != 0) Fail("write", path, errno);
  if (int error = file.Close()) Fail("write", path, error);
}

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

std::string ReadWholeFile(const String& path) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer that never comes.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) Fail("open", path, errno);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) Fail("read", path, errno);
  if (S_ISDIR(info.st_mode)) Fail("open", path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw EFileError("open", path, EINVAL, "It is not a regular file");
  std::string content;
  if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("read", path, errno);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  if (int error = file.Close()) Fail("read", path, error);
  return content;
}

void ReplaceFileContent(const String& path, std::string_view bytes) {
  const String target = ResolveLinks(path);
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) Fail("create", path, EISDIR);
  // Opening a pipe to write would wait for a reader; a device is no place for the list.
  if (exists && !S_ISREG(info.st_mode))
    throw EFileError("create", path, EINVAL, "It is not a regular file");

  // Asking for write access first refuses a read-only file that a rename could replace, and
  // gives the descriptor for writing in place.
  FileDescriptor existing(exists ? ::open(target.c_str(), O_WRONLY | O_CLOEXEC) : -1);
  if (exists && !existing.valid()) Fail("create", path, errno);

  const String directory = DirectoryOf(target);
  const String base = target.substr(target.rfind('/') == String::npos ? 0 : target.rfind('/') + 1);
  String temporaryName = directory + "/." + base + ".XXXXXX";
  FileDescriptor temporary(::mkostemp(temporaryName.data(), O_CLOEXEC));
  if (!temporary.valid()) {
    int error = errno;
    if (existing.valid()) return WriteInPlace(existing, path, bytes);
    Fail("create", path, error);
  }
  if (existing.valid()) existing.Close();  // it was only a question of access

  auto failAndRemove = [&](int error) {
    temporary.Close();
    ::unlink(temporaryName.c_str());
    Fail("write", path, error);
  };
  if (exists) {
    if (::fchown(temporary.get(), info.st_uid, info.st_gid) != 0) {
      // Only a privileged process may give a file away; the file then becomes the writer's.
    }
    if (::fchmod(temporary.get(), info.st_mode & 07777) != 0) failAndRemove(errno);
  } else if (::fchmod(temporary.get(), NewFileMode()) != 0) {
    failAndRemove(errno);
  }
  if (int error = WriteAll(temporary.get(), bytes)) failAndRemove(error);
  if (::fsync(temporary.get()) != 0) failAndRemove(errno);
  if (int error = temporary.Close()) {
    ::unlink(temporaryName.c_str());
    Fail("write", path, error);
  }
  if (::rename(temporaryName.c_str(), target.c_str()) != 0) {
    int error = errno;
    ::unlink(temporaryName.c_str());
    Fail("create", path, error);
  }
  SyncDirectory(directory, path);
}

}  // namespace toolkit
