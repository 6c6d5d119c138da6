// The pane's contract over an engine. Plain C++: no toolkit or engine library is used here.
#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "toolkit/address_text.h"
#include "toolkit/browser_pane.h"
#include "toolkit/shown_title.h"

namespace toolkit {

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Schemes whose addresses have no "//" part and that the engine shows by itself.
constexpr std::array<std::string_view, 2> kOpaqueSchemes = {"about", "data"};

bool IsOpaqueScheme(std::string_view scheme) {
  return std::any_of(
      kOpaqueSchemes.begin(), kOpaqueSchemes.end(),
      [scheme](std::string_view known) { return EqualsIgnoringCase(scheme, known); });
}

}  // namespace

bool IsAbsoluteAddress(std::string_view text) {
  const std::string_view scheme = SchemeOf(text);
  if (scheme.empty()) return false;
  std::string_view rest = text.substr(scheme.size() + 1);
  if (IsOpaqueScheme(scheme)) return !rest.empty() && !IsBlankChar(rest[0]);
  if (rest.size() <= 2 || !rest.starts_with("//") || IsBlankChar(text.back())) return false;
  bool hasControl = std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 32; });
  // A blank inside the path or the query is the engine's to escape; in the host it is not.
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  return !hasControl && std::none_of(authority.begin(), authority.end(), IsBlankChar);
}

BrowserPane::BrowserPane(std::unique_ptr<WebEngine> engine) : engine_(std::move(engine)) {}

// The engine goes first: it must not report to a listener that is being destroyed.
BrowserPane::~BrowserPane() {
  engine_.reset();
}

void BrowserPane::Navigate(const String& url) {
  switch (state_) {
    case EngineState::NotCreated:
      state_ = EngineState::Creating;
      if (!IsBlankText(url)) pendingRequest_ = url;
      engine_->Create(*this);
      break;
    case EngineState::Creating:
      if (!IsBlankText(url)) pendingRequest_ = url;
      break;
    case EngineState::Ready:
      LoadIfAddress(url);
      break;
    case EngineState::Failed:
      break;
  }
}

void BrowserPane::LoadIfAddress(const String& url) {
  if (IsAbsoluteAddress(url)) engine_->Load(url);
}

void BrowserPane::GoBack() {
  if (Ready() && engine_->CanGoBack()) engine_->GoBack();
}

void BrowserPane::GoForward() {
  if (Ready() && engine_->CanGoForward()) engine_->GoForward();
}

void BrowserPane::Refresh() {
  if (Ready()) engine_->Reload();
}

void BrowserPane::Stop() {
  if (Ready()) engine_->StopLoading();
}

bool BrowserPane::Busy() const {
  return Ready() && engine_->IsLoading();
}

String BrowserPane::LocationName() const {
  return Ready() ? ShownTitle(engine_->Title()) : String();
}

String BrowserPane::LocationURL() const {
  if (!Ready()) return {};
  String uri = engine_->Uri();
  return EqualsIgnoringCase(uri, "about:blank") ? String() : uri;
}

void BrowserPane::EngineReady() {
  if (state_ != EngineState::Creating) return;
  state_ = EngineState::Ready;
  std::optional<String> request = std::exchange(pendingRequest_, std::nullopt);
  if (request) LoadIfAddress(*request);
}

void BrowserPane::EngineFailed() {
  state_ = EngineState::Failed;
  pendingRequest_.reset();
}

void BrowserPane::EngineHistoryChanged() {
  if (!Ready()) return;
  if (onCommandStateChange) onCommandStateChange(CSC_NAVIGATEBACK, engine_->CanGoBack());
  // No notification after a failure, even one found while the first half was handled.
  if (Ready() && onCommandStateChange)
    onCommandStateChange(CSC_NAVIGATEFORWARD, engine_->CanGoForward());
}

// A non-empty title is always the shown document's own. An empty one counts only once the
// document's title is known.
void BrowserPane::EngineTitleChanged() {
  if (!Ready()) return;
  String title = ShownTitle(engine_->Title());
  if (!title.empty() || documentTitle_ == DocumentTitle::Known) ReportSettledTitle(title);
}

// Loading ends before the new document's title is read, so only an empty title held while
// the known document went on loading counts here.
void BrowserPane::EngineLoadingChanged() {
  if (!Ready() || engine_->IsLoading()) return;
  if (std::exchange(emptyTitleHeld_, false) && engine_->Title().empty()) ReportTitle(String());
}

void BrowserPane::EngineCommand(PageCommand command) {
  switch (command) {
    case PageCommand::Reload:
      return Refresh();
    case PageCommand::ReloadBypassingCache:
      if (Ready()) engine_->ReloadBypassingCache();
      return;
    case PageCommand::GoBack:
      return GoBack();
    case PageCommand::GoForward:
      return GoForward();
    case PageCommand::Stop:
      return Stop();
    default:
      if (Ready()) engine_->RunViewCommand(command);
  }
}

void BrowserPane::EngineDocumentCommitted() {
  if (!Ready()) return;
  documentTitle_ = DocumentTitle::Awaited;
  emptyTitleHeld_ = false;
}

void BrowserPane::EngineDocumentTitleKnown(const String& title) {
  if (!Ready() || documentTitle_ == DocumentTitle::NoDocument) return;
  documentTitle_ = DocumentTitle::Known;
  ReportSettledTitle(ShownTitle(title));
}

// While loading, an empty title may be the view making way for the next document, or a
// document about to be replaced (WebKit shows about:blank for an address it refuses, just
// before the error page): it counts if it is still empty when loading ends.
void BrowserPane::ReportSettledTitle(const String& title) {
  emptyTitleHeld_ = title.empty() && engine_->IsLoading();
  if (!emptyTitleHeld_) ReportTitle(title);
}

void BrowserPane::ReportTitle(const String& title) {
  TitleKey key{title, title.empty() ? engine_->Uri() : String()};
  if (reportedTitle_ == key) return;
  reportedTitle_ = key;
  if (onTitleChange) onTitleChange(title);
}

}  // namespace toolkit
