// The file a rich-text document comes from and goes back to, without any window: the file read
// and turned into a document on another thread, what is known of the file since (its identity,
// and whether it still holds the writer's bytes for the document but for text appended at the
// end), writes of the end alone while that holds and of the whole document otherwise, the next
// write's first part made ready while idle, and link targets relative to the file's folder.
// The view that shows the document hands in its event loop and tells what changed in it.
#pragma once

#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "richtext/document.h"
#include "richtext/rtf_writer.h"
#include "toolkit/file_io.h"

namespace toolkit {

// The event loop of the thread that owns the document (the view's).
class OwnerLoop {
 public:
  virtual ~OwnerLoop() = default;
  // Runs `task` once on the loop's thread: when nothing more urgent waits (delay 0), or once
  // `delayMs` have passed; may be called from any thread. The id (never 0) is for Cancel until
  // the task runs.
  virtual unsigned RunLater(unsigned delayMs, std::function<void()> task) = 0;
  // On the loop's thread: the task of `id` will not run.
  virtual void Cancel(unsigned id) = 0;
};

// Threads of the program's own that may wait give way to the others when the processors are
// busy, as at start-up, when the first page loads.
void YieldToTheProgram();

// The text an append adds for `paragraphs` ('\n' between them): after a last line that holds
// text a paragraph break comes first; on an empty last line the text goes on that line and a
// paragraph break follows it.
std::string AppendedLines(std::string_view paragraphs, bool lastLineEmpty);
// Adds text whose paragraphs '\n' ends to the last of `paragraphs`, in `format`.
void AddLines(std::vector<richtext::Paragraph>& paragraphs, std::string_view text,
              const richtext::CharFormat& format);

// A file that holds exactly the writer's bytes for the document as it then was, and where
// those bytes' last paragraph begins.
struct WrittenFile {
  String path;
  FileIdentity file;
  richtext::RtfEnding ending;
};

class DocumentFile {
 public:
  struct Parsed;  // what reading a file gives
  // `show` gets each document read, on the loop's thread: from then on it is the document.
  DocumentFile(OwnerLoop& loop, std::function<void(richtext::Document)> show);
  ~DocumentFile();
  DocumentFile(const DocumentFile&) = delete;
  DocumentFile& operator=(const DocumentFile&) = delete;

  // Makes the file the document. False, and nothing read, when the document is that file's
  // already with nothing changed since. Else the file is opened here (EFileError when it
  // cannot be), then read and turned into a document on another thread (plain text in
  // `codeset` where it is no RTF) once a second has passed, so as not to slow the program's
  // start, or at once when Join asks for it; shown when the loop is idle or at Join; true.
  // A file that fails to be read there is reported by Join, and is not known here: the next
  // write reads it again and adds this document's appends to what it holds.
  bool Load(const String& path, const std::string& codeset);
  // Shows the document being read, once it is; rethrows what reading it threw.
  void Join();
  bool Reading() const { return parsing_.valid(); }

  // The document's changes. Appended: text whose paragraphs '\n' ends, added at the end in
  // `format` as AppendedLines gives it for `paragraphs`. Typed: `text` inserted after the end
  // in `format`, as it is, on a last line that was empty or not. Forget: any other change.
  void NoteAppended(std::string_view paragraphs, bool lastLineEmpty,
                    const richtext::CharFormat& format);
  void NoteTyped(std::string_view text, bool lastLineEmpty, const richtext::CharFormat& format);
  void Forget();
  // The document changed since the file was last read or written.
  bool Modified() const { return changes_ != Changes::kNone; }

  // What a write needs of the view: whether the end it holds is the file's last paragraph
  // with the text appended since, exactly (paragraph formats may make it otherwise), and the
  // whole document's RTF.
  struct Contents {
    bool endAsNoted = false;
    std::function<std::string(richtext::RtfEnding&)> rtf;
  };
  // Writes the document to the file, replacing it crash-safely (EFileError when it cannot):
  // only the end while the file is in step, else the whole. A copy never writes over what
  // another program wrote that it has not seen: while the file is locked (FileLock), one last
  // read or written here that another program replaced or changed since gets this document's
  // appends since at the end of what it holds now (none: nothing is written), and that is
  // shown; where the changes here were more than appends, the document is written and the
  // version it replaced kept beside it, named by EFileKeptAside, thrown after the write.
  void Save(const String& path, const Contents& contents, std::time_t now = std::time(nullptr));

  // A link field's target as other editors mean it: an address relative to the file it is in
  // (a.html beside the list) is that file, as a file: address.
  String LinkTarget(const String& target) const;

 private:
  enum class Changes { kNone, kAppended, kOther };
  // An append as another copy's file takes it: an Add's paragraphs, or typed text that
  // starts a line of its own (typed).
  struct Entry {
    std::string paragraphs;
    bool lastLineEmpty;
    richtext::CharFormat format;
    bool typed = false;
  };
  void Edited();
  void LeaveStep();
  void Unchanged(const String& path, const std::optional<FileIdentity>& identity);
  bool ChangedElsewhere(const String& path) const;
  void Merge(const String& path);
  void WriteKeepingAside(const String& path, const Contents& contents, std::time_t now);
  void ReadLater(FileToRead file, const std::string& codeset);
  void TakeParsed();
  void CancelParsedTask();
  bool WriteTail(const String& path);
  void WriteWhole(const String& path, const Contents& contents);
  void Written(const String& path, const FileIdentity& file, richtext::RtfEnding ending);
  void PrepareLater(unsigned delayMs);
  void Prepare();
  std::unique_ptr<PreparedTail> TakePrepared();

  OwnerLoop& loop_;
  std::function<void(richtext::Document)> show_;

  std::string folder_;  // absolute; links may be relative to it
  std::string codeset_;

  // The file last read or written here, and its identity then (nullopt: unknown, as for a file
  // that changed while it was read).
  String path_;
  std::optional<FileIdentity> identity_;
  // What changed since; while only appends, each of them.
  Changes changes_ = Changes::kNone;
  std::vector<Entry> entries_;

  // While the file holds the document but for the text appended since (each piece in its
  // format, paragraphs ended by '\n'): a write then writes only what follows the file's last
  // paragraph, and loading the file again reads nothing.
  std::optional<WrittenFile> inStep_;
  std::vector<richtext::Run> appended_;

  // A file being read into a document on another thread: whatever needs the document waits
  // for it (Join); when it is ready first, the loop takes it when idle.
  std::future<std::unique_ptr<Parsed>> parsing_;
  struct StartSignal;  // wakes the reading thread before its delay is over
  std::shared_ptr<StartSignal> start_;
  std::mutex parsedMutex_;
  unsigned parsedTask_ = 0;  // under parsedMutex_

  // The first part of the next write, the file's bytes up to its last paragraph, copied to a
  // file of its own and flushed on another thread while the program is idle: a write after an
  // append then costs the entry, not a long list's whole file.
  std::future<std::unique_ptr<PreparedTail>> preparing_;
  std::pair<FileIdentity, std::size_t> preparedFor_;
  unsigned prepareTask_ = 0;
};

// Thrown after a write that replaced a file another program had changed since it was read
// here: the version it replaced is kept beside it, in the file named.
class EFileKeptAside : public std::runtime_error {
 public:
  EFileKeptAside(const String& path, const String& keptIn);
  const String& KeptIn() const { return keptIn_; }

 private:
  String keptIn_;
};

// Makes a new empty file "<path>.<kind>-<date>-<time>.rtf" (a number added when the name is
// taken), claimed exclusively so that no other copy's such file is replaced; its name.
String NewStampedFile(const String& path, std::string_view kind, std::time_t now);

// Holds the lock that makes a read, merge and write of the file one step among the copies of
// the program: flock on the file itself, taken again while the name has come to stand for
// another file (one renamed over it) meanwhile; it waits at most `waitMs` for another copy,
// then throws EFileError. Where there is no file, or it cannot be opened, nothing is locked.
class FileLock {
 public:
  explicit FileLock(const String& path, int waitMs = 10000);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace toolkit
