// The web pane's contract over its engine: every decision about what the engine reports and
// what it is asked to do. Plain C++: it runs, and is tested, without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "toolkit/object.h"
#include "toolkit/page_commands.h"
#include "toolkit/web_engine.h"

namespace toolkit {

// The command codes of the pane's command-state notification.
inline constexpr std::int32_t CSC_UPDATECOMMANDS = -1;
inline constexpr std::int32_t CSC_NAVIGATEFORWARD = 1;
inline constexpr std::int32_t CSC_NAVIGATEBACK = 2;

// True when `text` is an address the pane hands to its engine: a scheme
// ([A-Za-z][A-Za-z0-9+.-]*) and a colon, then either "//" and at least one more character,
// with no control character anywhere, no blank at either end nor in the host, blanks in the
// path or query being the engine's to escape ("http://127.0.0.1:8080/x", "file:///tmp/x",
// "http://a.test/a b.html"),
// or, for the schemes about and data only, any text that does not begin with a blank
// ("about:blank", "data:text/html,<p>Hi there</p>"). So "example.com", "localhost:8080",
// "Note: text", "file:/tmp/x" and "javascript:..." are not addresses.
bool IsAbsoluteAddress(std::string_view text);

enum class EngineState { NotCreated, Creating, Ready, Failed };

// The pane's contract over an engine. The first Navigate starts creating the engine; until
// it is ready the last request whose text is not blank is remembered, then carried out.
// Text that is not an absolute address never reaches the engine. After a failed creation
// every operation does nothing and returns false or empty, and nothing is reported.
//
// Titles: a new document's title is reported once it is known, so the empty title that the
// engine shows while a document starts is never reported; a page that really has no title
// (about:blank among them) reports the empty title once its title was read at the end of
// its loading. A title the
// document's script sets later is reported as it comes. A title equal to the last one
// reported is not reported again, except that each untitled document counts as a title of
// its own: moving from one untitled page to another reports the empty title again.
//
// The page's keys and menu entries that move in the history or reload go through the
// pane's own operations, exactly as the window's buttons do; the view's own commands reach
// the engine only once it is ready.
class BrowserPane : private WebEngineListener {
 public:
  using TitleChange = std::function<void(const String& title)>;
  using CommandStateChange = std::function<void(std::int32_t command, bool enable)>;

  explicit BrowserPane(std::unique_ptr<WebEngine> engine);
  ~BrowserPane() override;
  BrowserPane(const BrowserPane&) = delete;
  BrowserPane& operator=(const BrowserPane&) = delete;

  TitleChange onTitleChange;
  // On every history change: CSC_NAVIGATEBACK, then CSC_NAVIGATEFORWARD.
  CommandStateChange onCommandStateChange;

  void Navigate(const String& url);
  void GoBack();
  void GoForward();
  void Refresh();
  void Stop();
  bool Busy() const;
  String LocationName() const;
  // "about:blank", in any letter case, reads as empty.
  String LocationURL() const;
  EngineState State() const { return state_; }

 private:
  void EngineReady() override;
  void EngineFailed() override;
  void EngineHistoryChanged() override;
  void EngineTitleChanged() override;
  void EngineLoadingChanged() override;
  void EngineCommand(PageCommand command) override;
  void EngineDocumentCommitted() override;
  void EngineDocumentTitleKnown(const String& title) override;
  void LoadIfAddress(const String& url);
  void ReportSettledTitle(const String& title);
  void ReportTitle(const String& title);
  bool Ready() const { return state_ == EngineState::Ready; }

  std::unique_ptr<WebEngine> engine_;
  EngineState state_ = EngineState::NotCreated;
  std::optional<String> pendingRequest_;
  // What is known of the shown document's title: nothing before the first document, and
  // nothing for a new one until it was read at the end of its loading.
  enum class DocumentTitle { NoDocument, Awaited, Known };
  DocumentTitle documentTitle_ = DocumentTitle::NoDocument;
  // The title went empty while loading: the document's script emptied it, or the engine made
  // way for the next document. Which one is clear when loading ends or a document commits.
  bool emptyTitleHeld_ = false;
  // What the last reported title stood for: its text, or for an untitled document, the
  // document's address. None until the first title is reported.
  struct TitleKey {
    String title;
    String untitledUri;
    bool operator==(const TitleKey&) const = default;
  };
  std::optional<TitleKey> reportedTitle_;
};

}  // namespace toolkit
