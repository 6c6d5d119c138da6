#include "toolkit/document_file.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

#include "richtext/plain_text.h"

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
constexpr unsigned kPrepareAfterWriteMs = 300;

}  // namespace

// A file read and turned into a document away from the owner's thread.
struct DocumentFile::Parsed {
  richtext::Document document;
  std::optional<WrittenFile> written;  // when the file is what writing the document gives
};

namespace {

std::unique_ptr<DocumentFile::Parsed> Parse(const std::string& bytes, const std::string& codeset,
                                            const String& path,
                                            const std::optional<FileIdentity>& identity) {
  auto parsed = std::make_unique<DocumentFile::Parsed>();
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
  if (prepareTask_) loop_.Cancel(prepareTask_);
  if (preparing_.valid()) preparing_.wait();
  if (parsing_.valid()) parsing_.wait();
  if (parsedTask_) loop_.Cancel(parsedTask_);
}

// Reads the file here, so that a file that cannot be read says so at once. The document that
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
  std::optional<FileIdentity> identity;
  std::string bytes = ReadWholeFile(path, &identity);
  folder_ = std::move(folder);
  Forget();
  ReadLater(std::move(bytes), path, identity, codeset);
  return true;
}

void DocumentFile::ReadLater(std::string bytes, const String& path,
                             const std::optional<FileIdentity>& identity,
                             const std::string& codeset) {
  parsing_ = std::async(std::launch::async, [=, this, bytes = std::move(bytes)]() mutable {
    YieldToTheProgram();
    auto parsed = Parse(bytes, codeset, path, identity);
    std::string().swap(bytes);  // a long list's file is megabytes
    std::lock_guard lock(parsedMutex_);
    parsedTask_ = loop_.RunLater(0, [this] { TakeParsed(); });
    return parsed;
  });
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
  auto parsed = parsing_.get();
  {
    std::lock_guard lock(parsedMutex_);
    if (parsedTask_) loop_.Cancel(std::exchange(parsedTask_, 0));
  }
  show_(std::move(parsed->document));
  inStep_ = std::move(parsed->written);
  appended_.clear();
  if (inStep_) PrepareLater(kPrepareAfterLoadMs);
}

void DocumentFile::NoteAppended(std::string_view paragraphs, bool lastLineEmpty,
                                const richtext::CharFormat& format) {
  if (inStep_) appended_.push_back(richtext::Run{AppendedLines(paragraphs, lastLineEmpty), format});
}

void DocumentFile::Forget() {
  inStep_.reset();
  appended_.clear();
}

void DocumentFile::Save(const String& path, const Contents& contents) {
  Join();
  if (!contents.endAsNoted || !WriteTail(path)) WriteWhole(path, contents);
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
  const std::size_t colon = target.find(':');
  if (colon == String::npos || colon < 2) return false;  // "C:\..." is a drive, not a scheme
  return std::all_of(
      target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon),
      [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

// A file: address for an absolute path: each byte that may not stand in an address's path as
// %XX.
String FileAddress(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kAsTheyAre = "!$&'()*+,-./:=@_~";
  String address = "file://";
  for (const unsigned char c : path) {
    if (c < 0x80 &&
        (std::isalnum(c) || kAsTheyAre.find(static_cast<char>(c)) != std::string_view::npos)) {
      address += static_cast<char>(c);
    } else {
      address += '%';
      address += kHex[c >> 4];
      address += kHex[c & 15];
    }
  }
  return address;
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

}  // namespace toolkit
