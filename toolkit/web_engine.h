// The browser engine behind the web-browser control: what it reports and the primitives it
// carries out (the pane's contract over it is browser_pane.h). Nothing here names a toolkit
// or an engine library.
#pragma once

#include <memory>

#include "toolkit/object.h"
#include "toolkit/page_commands.h"

namespace toolkit {

// What an engine reports, always on the UI thread.
class WebEngineListener {
 public:
  virtual ~WebEngineListener() = default;
  // Creation finished: the engine takes requests from now on.
  virtual void EngineReady() = 0;
  // The engine cannot show pages. May come while creating, or after EngineReady as long as
  // no page has been shown yet (a content process that dies before its first page).
  virtual void EngineFailed() = 0;
  // The history moved or grew; CanGoBack and CanGoForward already tell the new state.
  virtual void EngineHistoryChanged() = 0;
  // Title() changed. It goes empty for a moment whenever a new document starts, also one
  // shown again from the page cache, and the document's own title may follow later.
  virtual void EngineTitleChanged() = 0;
  // IsLoading() changed.
  virtual void EngineLoadingChanged() = 0;
  // A key, pointer button or context-menu entry of the page asked for `command`.
  virtual void EngineCommand(PageCommand command) = 0;
  // A new document replaced the shown one (a page shown again from the page cache too; a
  // fragment change or a history entry made by script is no new document).
  // EngineDocumentTitleKnown follows once its loading has ended.
  virtual void EngineDocumentCommitted() = 0;
  // The shown document's own title, read from it each time its loading has ended (also
  // when stopped); empty when it has none. Title() may follow a moment later, or may already
  // have come.
  virtual void EngineDocumentTitleKnown(const String& title) = 0;
};

// Primitives only: an engine checks nothing and decides nothing. It reports to its listener
// only after Create, and never after it was destroyed.
class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // Starts creating the engine; the listener hears EngineReady or EngineFailed, later or
  // already before Create returns.
  virtual void Create(WebEngineListener& listener) = 0;
  virtual void Load(const String& url) = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual void Reload() = 0;
  virtual void ReloadBypassingCache() = 0;
  virtual void StopLoading() = 0;
  // Carries out one of the view's own commands (find, zoom, print, inspector).
  virtual void RunViewCommand(PageCommand command) = 0;
  virtual bool CanGoBack() const = 0;
  virtual bool CanGoForward() const = 0;
  virtual bool IsLoading() const = 0;
  virtual String Title() const = 0;
  virtual String Uri() const = 0;
};

// The WebKitGTK engine, showing its page inside `container`, a native GtkBox.
std::unique_ptr<WebEngine> NewWebKitEngine(void* container);

}  // namespace toolkit
