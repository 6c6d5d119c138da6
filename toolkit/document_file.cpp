#include "toolkit/document_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>

#include "richtext/plain_text.h"
#include "toolkit/address_text.h"

namespace toolkit {

void YieldToTheProgram() {
  static_cast<void>(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10));
}

std::string AppendedLines(std::string_view paragraphs, bool lastLineEmpty) {
  std::string text;
  text.reserve(paragraphs.size() + 1);
  if (!lastLineEmpty) text += '\n';
  text += paragraphs;
  if (lastLineEmpty) text += '\n';
  return text;
}

void AddLines(std::vector<richtext::Paragraph>& paragraphs, std::string_view text,
              const richtext::CharFormat& format) {
  auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    auto& runs = paragraphs.back().runs;
    if (!runs.empty() && runs.back().format == format && runs.back().field == 0) {
      runs.back().text += piece;
    } else {
      runs.push_back(richtext::Run{std::string(piece), format});
    }
  };
  for (std::size_t lineEnd; (lineEnd = text.find('\n')) != std::string_view::npos;) {
    add(text.substr(0, lineEnd));
    paragraphs.emplace_back();
    text.remove_prefix(lineEnd + 1);
  }
  add(text);
}

namespace {

// When the next write's first part is prepared: well after start-up, soon after a write.
constexpr unsigned kPrepareAfterLoadMs = 4000;
// A file loaded is read once the first page has had the processors for a while: a long list
// read at once would slow the program's start by its reading and parsing.
constexpr auto kReadAfterLoad = std::chrono::milliseconds(1000);
constexpr unsigned kPrepareAfterWriteMs = 300;

}  // namespace

// A file read and turned into a document away from the owner's thread.
struct DocumentFile::Parsed {
  richtext::Document document;
  std::optional<FileIdentity> identity;  // the file's as read
  std::optional<WrittenFile> written;    // when the file is what writing the document gives
};

struct DocumentFile::StartSignal {
  std::mutex mutex;
  std::condition_variable changed;
  bool now = false;
  void Wait() {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, kReadAfterLoad, [this] { return now; });
  }
  void Go() {
    {
      std::lock_guard lock(mutex);
      now = true;
    }
    changed.notify_all();
  }
};

namespace {

std::unique_ptr<DocumentFile::Parsed> Parse(const std::string& bytes, const std::string& codeset,
                                            const String& path,
                                            const std::optional<FileIdentity>& identity) {
  auto parsed = std::make_unique<DocumentFile::Parsed>();
  parsed->identity = identity;
  parsed->document = richtext::ReadDocument(bytes, codeset).document;
  if (identity) {
    richtext::RtfEnding ending;
    if (richtext::WriteRtf(parsed->document, ending) == bytes)
      parsed->written = WrittenFile{path, *identity, std::move(ending)};
  }
  return parsed;
}

}  // namespace

DocumentFile::DocumentFile(OwnerLoop& loop, std::function<void(richtext::Document)> show)
    : loop_(loop), show_(std::move(show)) {}

DocumentFile::~DocumentFile() {
  if (start_) start_->Go();
  if (prepareTask_) loop_.Cancel(prepareTask_);
  if (preparing_.valid()) preparing_.wait();
  if (parsing_.valid()) parsing_.wait();
  if (parsedTask_) loop_.Cancel(parsedTask_);
}

// Opens the file here, so that a file that cannot be opened says so at once. The document that
// was here is gone from then on, as far as anyone can tell: all that could show it waits for
// the new one.
bool DocumentFile::Load(const String& path, const std::string& codeset) {
  Join();
  std::error_code ignored;  // a folder that cannot be named leaves relative links as they are
  std::string folder = std::filesystem::absolute(path, ignored).parent_path().string();
  if (inStep_ && appended_.empty() && IdentityOf(path) == inStep_->file) {
    folder_ = std::move(folder);
    return false;
  }
  FileToRead file = OpenToRead(path);
  folder_ = std::move(folder);
  codeset_ = codeset;
  LeaveStep();
  Unchanged(path, std::nullopt);  // its identity is the one it has when read
  ReadLater(std::move(file), codeset);
  return true;
}

// The loop hears of the document, or of the failure, when the thread is done.
void DocumentFile::ReadLater(FileToRead file, const std::string& codeset) {
  start_ = std::make_shared<StartSignal>();
  parsing_ = std::async(
      std::launch::async, [this, codeset, start = start_, file = std::move(file)]() mutable {
        YieldToTheProgram();
        start->Wait();
        struct Done {
          DocumentFile& self;
          ~Done() {
            std::lock_guard lock(self.parsedMutex_);
            self.parsedTask_ = self.loop_.RunLater(0, [owner = &self] { owner->TakeParsed(); });
          }
        } done{*this};
        std::optional<FileIdentity> identity;
        std::string bytes = file.ReadAll(&identity);
        return Parse(bytes, codeset, file.Path(), identity);
      });
}

void DocumentFile::CancelParsedTask() {
  std::lock_guard lock(parsedMutex_);
  if (parsedTask_) loop_.Cancel(std::exchange(parsedTask_, 0));
}

void DocumentFile::TakeParsed() {
  {
    std::lock_guard lock(parsedMutex_);
    parsedTask_ = 0;
  }
  Join();
}

void DocumentFile::Join() {
  if (!parsing_.valid()) return;
  start_->Go();
  std::unique_ptr<Parsed> parsed;
  try {
    parsed = parsing_.get();
  } catch (...) {
    CancelParsedTask();
    identity_.reset();  // the file is not known here: a write reads it first
    throw;
  }
  CancelParsedTask();
  identity_ = parsed->identity;
  show_(std::move(parsed->document));
  inStep_ = std::move(parsed->written);
  appended_.clear();
  changes_ = Changes::kNone;  // what showing it changed
  if (inStep_) PrepareLater(kPrepareAfterLoadMs);
}

void DocumentFile::NoteAppended(std::string_view paragraphs, bool lastLineEmpty,
                                const richtext::CharFormat& format) {
  if (inStep_) appended_.push_back(richtext::Run{AppendedLines(paragraphs, lastLineEmpty), format});
  if (changes_ == Changes::kOther) return;
  changes_ = Changes::kAppended;
  entries_.push_back(Entry{std::string(paragraphs), lastLineEmpty, format});
}

// Typed text goes to the end of another copy's file where it starts a line of its own (on an
// empty last line or after a line break) or goes on with this copy's last append in its
// format. Text that goes on with a line the file held is an edit of that line.
void DocumentFile::NoteTyped(std::string_view text, bool lastLineEmpty,
                             const richtext::CharFormat& format) {
  if (inStep_) appended_.push_back(richtext::Run{std::string(text), format});
  if (changes_ == Changes::kOther) return;
  if (!lastLineEmpty && !entries_.empty()) {
    if (entries_.back().format != format) return Edited();
    entries_.back().paragraphs += text;
    return;
  }
  if (!lastLineEmpty && !text.starts_with('\n')) return Edited();
  if (!lastLineEmpty) text.remove_prefix(1);
  changes_ = Changes::kAppended;
  entries_.push_back(Entry{std::string(text), false, format, true});
}

void DocumentFile::Forget() {
  LeaveStep();
  Edited();
}

// The document changed other than at its end: the file, if written whole, is still in step.
void DocumentFile::Edited() {
  changes_ = Changes::kOther;
  entries_.clear();
}

void DocumentFile::LeaveStep() {
  inStep_.reset();
  appended_.clear();
}

// The file was read or written as it is now: nothing changed since.
void DocumentFile::Unchanged(const String& path, const std::optional<FileIdentity>& identity) {
  path_ = path;
  identity_ = identity;
  changes_ = Changes::kNone;
  entries_.clear();
}

void DocumentFile::Save(const String& path, const Contents& contents, std::time_t now) {
  Join();
  const FileLock lock(path);
  if (ChangedElsewhere(path)) {
    if (changes_ == Changes::kOther) return WriteKeepingAside(path, contents, now);
    return Merge(path);
  }
  if (!contents.endAsNoted || !WriteTail(path)) WriteWhole(path, contents);
}

// The file last read or written here is there, but not as it was then. (A file removed since
// holds nothing to keep.)
bool DocumentFile::ChangedElsewhere(const String& path) const {
  if (path != path_) return false;
  const auto now = IdentityOf(path);
  return now && now != identity_;
}

// What the file holds now, with this document's appends since at its end, is written and
// becomes the document.
void DocumentFile::Merge(const String& path) {
  std::optional<FileIdentity> identity;
  const std::string bytes = ReadWholeFile(path, &identity);
  auto parsed = Parse(bytes, codeset_, path, identity);
  if (entries_.empty()) {  // nothing of this copy's to add
    show_(std::move(parsed->document));
    Unchanged(path, identity);
    inStep_ = std::move(parsed->written);
    return;
  }
  richtext::Document& merged = parsed->document;
  for (const Entry& entry : entries_) {
    const bool lastLineEmpty = merged.paragraphs.back().runs.empty();
    if (!entry.typed)
      AddLines(merged.paragraphs, AppendedLines(entry.paragraphs, lastLineEmpty), entry.format);
    else
      AddLines(merged.paragraphs, (lastLineEmpty ? "" : "\n") + entry.paragraphs, entry.format);
  }
  richtext::RtfEnding ending;
  const FileIdentity written = ReplaceFileContent(path, richtext::WriteRtf(merged, ending));
  show_(std::move(merged));
  Written(path, written, std::move(ending));
}

// Neither side is dropped: the version another program wrote goes to a file of its own
// before this document replaces it.
void DocumentFile::WriteKeepingAside(const String& path, const Contents& contents,
                                     std::time_t now) {
  const std::string theirs = ReadWholeFile(path);
  const String keptIn = NewStampedFile(path, "replaced", now);
  ReplaceFileContent(keptIn, theirs);
  WriteWhole(path, contents);
  throw EFileKeptAside(path, keptIn);
}

// Writes only what follows the file's last paragraph, when the file is still the one in step
// and the writer can; false when the whole document must be written.
bool DocumentFile::WriteTail(const String& path) {
  if (!inStep_) return false;
  std::vector<richtext::Paragraph> tail{inStep_->ending.lastParagraph};
  for (const richtext::Run& run : appended_) AddLines(tail, run.text, run.format);
  richtext::RtfEnding next;
  const auto rtf = richtext::WriteRtfTail(inStep_->ending, tail, next);
  if (!rtf) return false;
  const auto prepared = TakePrepared();
  const auto written = ReplaceFileTail(path, inStep_->file, inStep_->ending.lastParagraphAt, *rtf,
                                       TemporaryFiles::kUnnamedWherePossible, prepared.get());
  if (!written) return false;
  Written(path, *written, std::move(next));
  return true;
}

void DocumentFile::WriteWhole(const String& path, const Contents& contents) {
  richtext::RtfEnding ending;
  const std::string rtf = contents.rtf(ending);
  Written(path, ReplaceFileContent(path, rtf), std::move(ending));
}

void DocumentFile::Written(const String& path, const FileIdentity& file,
                           richtext::RtfEnding ending) {
  inStep_ = WrittenFile{path, file, std::move(ending)};
  appended_.clear();
  Unchanged(path, file);
  PrepareLater(kPrepareAfterWriteMs);
}

void DocumentFile::PrepareLater(unsigned delayMs) {
  if (prepareTask_) loop_.Cancel(prepareTask_);
  prepareTask_ = loop_.RunLater(delayMs, [this] {
    prepareTask_ = 0;
    Prepare();
  });
}

// One preparation at a time, for the file as it is now.
void DocumentFile::Prepare() {
  if (!inStep_) return;
  const std::pair wanted{inStep_->file, inStep_->ending.lastParagraphAt};
  if (preparing_.valid() && preparedFor_ == wanted) return;
  if (preparing_.valid() &&
      preparing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return PrepareLater(kPrepareAfterWriteMs);
  if (preparing_.valid()) preparing_ = {};  // for a file replaced since
  preparedFor_ = wanted;
  preparing_ = std::async(std::launch::async, [path = inStep_->path, wanted] {
    YieldToTheProgram();
    return PrepareTail(path, wanted.first, wanted.second);
  });
}

// What was prepared for the file as it is now (waiting for it, which is never longer than
// doing it), or null.
std::unique_ptr<PreparedTail> DocumentFile::TakePrepared() {
  if (!preparing_.valid() ||
      preparedFor_ != std::pair{inStep_->file, inStep_->ending.lastParagraphAt})
    return nullptr;
  try {
    return preparing_.get();
  } catch (const std::exception&) {
    return nullptr;  // the write copies the bytes itself, and says what fails
  }
}

namespace {

bool HasScheme(const String& target) {
  return SchemeOf(target).size() >= 2;  // "C:\..." is a drive, not a scheme
}

}  // namespace

String DocumentFile::LinkTarget(const String& target) const {
  if (target.empty() || target[0] == '#' || HasScheme(target) || folder_.empty()) return target;
  const std::size_t hash = target.find('#');
  const String path = target.substr(0, hash);
  const std::string absolute =
      path[0] == '/' ? path : (std::filesystem::path(folder_) / path).lexically_normal().string();
  const String resolved = FileAddress(absolute);
  return hash == String::npos ? resolved : resolved + target.substr(hash);
}

EFileKeptAside::EFileKeptAside(const String& path, const String& keptIn)
    : std::runtime_error("The file \"" + path +
                         "\" was changed by another program since it was read here; it now "
                         "holds what is shown here, and the version it replaced is kept in \"" +
                         keptIn + "\""),
      keptIn_(keptIn) {}

namespace {

String StampedName(const String& path, std::string_view kind, std::time_t now, int attempt) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  String name = path + "." + String(kind) + "-" + String(stamp, length);
  if (attempt > 1) name += "-" + std::to_string(attempt);
  return name + ".rtf";
}

}  // namespace

String NewStampedFile(const String& path, std::string_view kind, std::time_t now) {
  String name;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    name = StampedName(path, kind, now, attempt);
    if (CreateNewFile(name)) return name;
  }
  throw EFileError("create", name, EEXIST);
}

namespace {

bool SameFile(int fd, const String& path) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

FileLock::FileLock(const String& path, int waitMs) {
  constexpr int kStepMs = 20;
  for (int waited = 0;; ::close(std::exchange(fd_, -1))) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (SameFile(fd_, path)) return;  // else another copy renamed a new file over it
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      ::close(std::exchange(fd_, -1));  // a file system without locks: nothing to wait for
      return;
    } else if (waited >= waitMs) {
      ::close(std::exchange(fd_, -1));
      throw EFileError("lock", path, EWOULDBLOCK,
                       "Another copy of the program has been writing it for " +
                           std::to_string(waitMs / 1000) + " seconds");
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
      waited += kStepMs;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing it releases the lock
}

}  // namespace toolkit
