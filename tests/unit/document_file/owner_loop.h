// The owner's loop for tests: tasks wait until the test runs them, all at once as if their
// delays had passed; a task posted from another thread wakes a test waiting for one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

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
  int Waiting() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(tasks_.size());
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::map<unsigned, std::function<void()>> tasks_;
  unsigned last_ = 0;
};

}  // namespace tamlo::test
