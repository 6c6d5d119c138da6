// An engine whose every report is decided by the test: when creation ends or fails, what the
// history allows, which titles, loading changes and documents arrive. It logs the primitives it was
// asked to carry out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/web_engine.h"

namespace tamlo::test {

inline std::string_view CommandName(toolkit::PageCommand command) {
  using enum toolkit::PageCommand;
  switch (command) {
    case Reload:
      return "reload";
    case ReloadBypassingCache:
      return "reload bypassing cache";
    case GoBack:
      return "back";
    case GoForward:
      return "forward";
    case Stop:
      return "stop";
    case Find:
      return "find";
    case FindNext:
      return "find next";
    case FindPrevious:
      return "find previous";
    case ZoomIn:
      return "zoom in";
    case ZoomOut:
      return "zoom out";
    case ZoomReset:
      return "zoom reset";
    case Print:
      return "print";
    case Inspect:
      return "inspect";
    case Fullscreen:
      return "fullscreen";
    case ShowDownloads:
      return "show downloads";
  }
  return "?";
}

class ScriptedEngine final : public toolkit::WebEngine {
 public:
  // Everything the pane asked for, in order: "create", "load <url>", "back", "forward",
  // "reload", "reload bypassing cache", "stop", and the view's own commands ("find",
  // "zoom in", "print", ...; see CommandName).
  std::vector<std::string> calls;

  // --- what the test makes happen -----------------------------------------------------
  void FinishCreation() { listener_->EngineReady(); }
  void FailCreation() { listener_->EngineFailed(); }
  void SetHistory(bool canGoBack, bool canGoForward) {
    canGoBack_ = canGoBack;
    canGoForward_ = canGoForward;
    listener_->EngineHistoryChanged();
  }
  void SetTitle(std::string title) {
    title_ = std::move(title);
    listener_->EngineTitleChanged();
  }
  void SetLoading(bool loading) {
    loading_ = loading;
    listener_->EngineLoadingChanged();
  }
  // A key or menu entry of the page asks for `command`.
  void Command(toolkit::PageCommand command) { listener_->EngineCommand(command); }
  void CommitDocument() { listener_->EngineDocumentCommitted(); }
  // The document's own title as read at the end of its loading; Title() is left as it
  // was, since the real engine's may come a moment before or after.
  void TellDocumentTitle(const std::string& title) { listener_->EngineDocumentTitleKnown(title); }
  // What the engine answers, without any report.
  void SetUri(std::string uri) { uri_ = std::move(uri); }
  bool Created() const { return listener_ != nullptr; }

  // --- the primitives -----------------------------------------------------------------
  void Create(toolkit::WebEngineListener& listener) override {
    listener_ = &listener;
    calls.push_back("create");
  }
  void Load(const std::string& url) override { calls.push_back("load " + url); }
  void GoBack() override { calls.push_back("back"); }
  void GoForward() override { calls.push_back("forward"); }
  void Reload() override { calls.push_back("reload"); }
  void ReloadBypassingCache() override { calls.push_back("reload bypassing cache"); }
  void StopLoading() override { calls.push_back("stop"); }
  void RunViewCommand(toolkit::PageCommand command) override {
    calls.push_back(std::string(CommandName(command)));
  }
  bool CanGoBack() const override { return canGoBack_; }
  bool CanGoForward() const override { return canGoForward_; }
  bool IsLoading() const override { return loading_; }
  std::string Title() const override { return title_; }
  std::string Uri() const override { return uri_; }

 private:
  toolkit::WebEngineListener* listener_ = nullptr;
  bool canGoBack_ = false, canGoForward_ = false, loading_ = false;
  std::string title_, uri_;
};

}  // namespace tamlo::test
