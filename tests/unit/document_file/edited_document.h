// A document and its file as a view keeps them, for tests: the owner's loop, whose tasks wait
// until the test runs them (all at once, as if their delays had passed; a task posted from
// another thread wakes a test waiting for one), and the document shown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "richtext/rtf_writer.h"

#include "toolkit/document_file.h"

namespace tamlo::test {

class ManualLoop final : public toolkit::OwnerLoop {
 public:
  unsigned RunLater(unsigned, std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_[++last_] = std::move(task);
    posted_.notify_all();
    return last_;
  }
  void Cancel(unsigned id) override {
    std::lock_guard lock(mutex_);
    tasks_.erase(id);
  }
  // Runs the tasks there are now (not those they post); how many.
  int RunAll() {
    std::map<unsigned, std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      due.swap(tasks_);
    }
    for (auto& [id, task] : due) task();
    return static_cast<int>(due.size());
  }
  // Waits until a task is there (a limit for a hang, never a measurement).
  bool WaitForTask() {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, std::chrono::minutes(2), [this] { return !tasks_.empty(); });
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::map<unsigned, std::function<void()>> tasks_;
  unsigned last_ = 0;
};

// A document and its file, as a view keeps them: the document shown, appends noted.
struct Edited {
  tamlo::test::ManualLoop loop;
  richtext::Document shown = richtext::Document::FromPlainText("not loaded", {});
  int shownCount = 0;
  toolkit::DocumentFile file{loop, [this](richtext::Document document) {
                               shown = std::move(document);
                               ++shownCount;
                             }};

  bool Load(const std::filesystem::path& path) {
    const bool read = file.Load(path, "UTF-8");
    file.Join();
    return read;
  }
  void Append(const std::string& paragraphs, const richtext::CharFormat& format = {}) {
    const bool lastLineEmpty = shown.paragraphs.back().runs.empty();
    toolkit::AddLines(shown.paragraphs, toolkit::AppendedLines(paragraphs, lastLineEmpty), format);
    file.NoteAppended(paragraphs, lastLineEmpty, format);
  }
  // Text typed after the end, as the view inserts it: on the last line, which it goes on with.
  void Type(const std::string& text, const richtext::CharFormat& format = {}) {
    const bool lastLineEmpty = shown.paragraphs.back().runs.empty();
    toolkit::AddLines(shown.paragraphs, text, format);
    file.NoteTyped(text, lastLineEmpty, format);
  }
  // Any other change: the document becomes `text`.
  void Edit(const std::string& text) {
    shown = richtext::Document::FromPlainText(text, {});
    file.Forget();
  }
  void Save(const std::filesystem::path& path, bool endAsNoted = true,
            std::time_t now = std::time(nullptr)) {
    file.Save(path,
              {endAsNoted,
               [this](richtext::RtfEnding& ending) { return richtext::WriteRtf(shown, ending); }},
              now);
  }
};

}  // namespace tamlo::test
