/*
 * Keeps the favourites list: a rich edit control whose content is stored in a file beside the
 * executable. Imported, dropped and added entries become text, go into the control and are then
 * saved through file_. Suggestions for the address box come from an index of the list, which is
 * rebuilt on the next request after the list may have changed, or just extended when an entry was
 * appended. A clicked link is handed to the window's opener through Bandera and URLString.
 */
#include "favourites/Marcadores.h"

#include <memory>
#include <optional>
#include <utility>

#include "favourites/bookmark_exchange.h"
#include "resources/resources.h"
#include "toolkit/error_box.h"
#include "toolkit/file_dialogs.h"
#include "toolkit/file_io.h"
#include "toolkit/platform.h"

namespace tamlo::embedded {
extern const std::string_view MarcadoresLayout;
}

TLauncherFrm* LauncherFrm = nullptr;
// True after a link was clicked. Whoever shows the window clears it first, and reads URLString
// only when it is true.
bool Bandera = false;
toolkit::String URLString;

namespace {

const toolkit::FileFilter kBookmarkFiles{"Bookmark files (HTML)", {"*.html", "*.htm"}};

void ShowSkipped(const toolkit::String& source, const ImportedEntries& entries) {
  if (entries.skipped) toolkit::ShowErrorBox(SkippedMessage(source, entries));
}

// The entries for dropped addresses: a dropped local file is a bookmark file to import.
ImportedEntries DroppedEntries(const toolkit::String& addresses, std::time_t now) {
  // Files are converted as they are met, while other addresses are gathered and converted together
  // at the end. Entries from files therefore come before the rest, whatever the order of the drop.
  ImportedEntries all;
  toolkit::String others;
  for (std::size_t start = 0, end; start < addresses.size(); start = end + 1) {
    // A last line without a newline ends at the text's size, because npos is larger than any size.
    // For "x\ny" the lines are 0 to 1 and 2 to 3, then start is 4 and the loop ends.
    end = std::min(addresses.find('\n', start), addresses.size());
    const toolkit::String line = addresses.substr(start, end - start);
    const auto file = toolkit::FileOfAddress(line);
    if (!file) {
      others += line + "\n";
      continue;
    }
    const ImportedEntries some =
        EntriesFromBookmarkFile(*file, toolkit::ReadWholeFile(*file), toolkit::ShortDate, now);
    // The line break goes in only when there is text already, so the result does not open with an
    // empty paragraph.
    all.text += (all.text.empty() ? "" : "\r\n") + some.text;
    all.imported += some.imported;
    all.skipped += some.skipped;
  }
  if (others.empty()) return all;
  const ImportedEntries some =
      EntriesFromDroppedText("the dropped addresses", others, toolkit::ShortDate, now);
  return {all.text + (all.text.empty() ? "" : "\r\n") + some.text, all.imported + some.imported,
          all.skipped + some.skipped};
}

// The list's links with their titles, as an export reads them (dates are not wanted here).
std::vector<Suggestion> SuggestionsOfList(const richtext::Document& list) {
  std::vector<Suggestion> entries;
  for (auto& link : BookmarksOfList(list, [](std::string_view) { return std::nullopt; }))
    entries.push_back({std::move(link.title), std::move(link.address)});
  return entries;
}

// The entries of text appended to the list, its lines read as the list's paragraphs.
std::vector<Suggestion> SuggestionsOfText(const toolkit::String& text) {
  richtext::Document appended;
  // Drops whatever paragraphs a new document starts with, so that only the text's own lines are
  // read.
  appended.paragraphs.clear();
  for (std::size_t start = 0, end; start <= text.size(); start = end + 1) {
    end = std::min(text.find_first_of("\r\n", start), text.size());
    appended.paragraphs.push_back({{{text.substr(start, end - start), {}}}});
    // A "\r\n" pair counts as one break. In "a\r\nb" the first line ends at 1, end moves to 2 and
    // the next line starts at 3. At the end of the text compare simply finds no match.
    if (text.compare(end, 2, "\r\n") == 0) ++end;
  }
  return SuggestionsOfList(appended);
}

}  // namespace

toolkit::String FavouritesPath() {
  return toolkit::ExtractFilePath(toolkit::ExecutablePath()) + "TamloWebBrowser.ini";
}

std::string_view TLauncherFrm::LayoutText() const {
  return tamlo::embedded::MarcadoresLayout;
}

std::vector<toolkit::FieldEntry> TLauncherFrm::Fields() {
  return {toolkit::Field("GroupBox1", GroupBox1), toolkit::Field("RichEditURL1", RichEditURL1)};
}

std::vector<toolkit::HandlerEntry> TLauncherFrm::Handlers() {
  using toolkit::Method;
  return {{"FormCreate", Method(this, &TLauncherFrm::FormCreate)},
          {"RichEditURL1LinkClick", Method(this, &TLauncherFrm::RichEditURL1LinkClick)},
          {"RichEditURL1ProtectChange", Method(this, &TLauncherFrm::RichEditURL1ProtectChange)},
          {"FormDestroy", Method(this, &TLauncherFrm::FormDestroy)}};
}

std::string_view TLauncherFrm::FindResource(std::string_view name) const {
  return name == "icons/favoritas" ? tamlo::resources::FavouritesIcon() : std::string_view();
}

void TLauncherFrm::FormCreate(toolkit::TObject*) {
  iniPath = FavouritesPath();
  // Both members must be set before LoadList below, which reads from iniPath and reports the
  // outcome to file_.
  file_ = FavouritesFile(iniPath);
  // A favourites file that cannot be created is not reported here; the first write reports it.
  if (!toolkit::FileExists(iniPath)) toolkit::CreateEmptyFile(iniPath);
  RichEditURL1->AddMenuEntry("Import Bookmarks\u2026", [this](auto s) { ImportBookmarksClick(s); });
  RichEditURL1->AddMenuEntry("Export Bookmarks\u2026", [this](auto s) { ExportBookmarksClick(s); });
  RichEditURL1->OnDropAddresses = [this](auto s, int at, const auto& addresses) {
    RichEditURL1DropAddresses(s, at, addresses);
  };
  LoadList();
}

void TLauncherFrm::LoadList() {
  if (!toolkit::FileExists(iniPath)) return;
  try {
    RichEditURL1->LoadFromFile(iniPath);
  } catch (const toolkit::EFileError&) {
    // file_ learns the result of each load, here a failure and below a success. The error then
    // goes on to the caller, and the steps after the load are skipped.
    file_.ReadFailed();
    throw;
  }
  file_.Read();
  RichEditURL1->SetSelectionProtected(false);
  RichEditURL1->SetSelStart(0);
  RichEditURL1->SetAutoURLDetect(true);
  RichEditURL1->Repaint();
  ListMayHaveChanged();
}

void TLauncherFrm::AddEntry(const toolkit::String& entry) {
  // Taken before LoadList, which marks the index stale. While a read for the index is under way
  // its result may or may not hold the new entry, so the index is not extended then and stays
  // marked for a rebuild.
  const bool indexed = !suggestionsStale_ && !readingForSuggestions_;
  RichEditURL1->SetAutoURLDetect(true);
  RichEditURL1->Repaint();
  RichEditURL1->Append(entry);
  // Saving comes first because LoadList replaces the control's content with the file's.
  SaveList();
  LoadList();
  // The list read back is the one indexed with the entry at its end: the index grows by it.
  if (indexed) {
    // Takes back the stale mark LoadList just made; only the new entry is then parsed, not the
    // whole list.
    suggestionsStale_ = false;
    suggestions_.Append(SuggestionsOfText(entry));
  }
}

void TLauncherFrm::RichEditURL1LinkClick(toolkit::TObject*, const toolkit::String& URL,
                                         toolkit::TMouseButton) {
  // Both globals are set before Close, because the opener reads them once its ShowModal call
  // returns.
  Bandera = true;
  URLString = URL;
  Close();
}

void TLauncherFrm::RichEditURL1ProtectChange(toolkit::TObject*, int, int, bool& AllowChange) {
  AllowChange = true;
}

// A list that did not change since it was read or written is not written: another copy may
// have written the file since.
void TLauncherFrm::FormDestroy(toolkit::TObject*) {
  if (RichEditURL1->Modified()) SaveList();
}

void TLauncherFrm::ImportBookmarksClick(toolkit::TObject*) {
  if (auto path = toolkit::ChooseFileToOpen(*this, "Import Bookmarks", kBookmarkFiles))
    ImportBookmarkFile(*path);
}

void TLauncherFrm::ExportBookmarksClick(toolkit::TObject*) {
  if (auto path =
          toolkit::ChooseFileToSave(*this, "Export Bookmarks", "bookmarks.html", kBookmarkFiles))
    ExportBookmarkFile(*path);
}

void TLauncherFrm::RichEditURL1DropAddresses(toolkit::TObject*, int Position,
                                             const toolkit::String& Addresses) {
  const ImportedEntries entries = DroppedEntries(Addresses, std::time(nullptr));
  if (!entries.text.empty()) {
    // Entries go in at the drop position, not at the end, so the index cannot just be extended as
    // in AddEntry and is marked as out of date.
    RichEditURL1->InsertParagraphs(Position, entries.text);
    ListMayHaveChanged();
    SaveList();
  }
  ShowSkipped("the dropped addresses", entries);
}

void TLauncherFrm::ImportBookmarkFile(const toolkit::String& path) {
  const ImportedEntries entries = EntriesFromBookmarkFile(path, toolkit::ReadWholeFile(path),
                                                          toolkit::ShortDate, std::time(nullptr));
  // One call adds all the imported entries, so the list is saved and loaded once, however many
  // there are.
  if (!entries.text.empty()) AddEntry(entries.text);
  ShowSkipped(path, entries);
}

void TLauncherFrm::ExportBookmarkFile(const toolkit::String& path) {
  // Reads the control, not the file, so edits not yet saved are exported too. Unlike for
  // suggestions, the dates are parsed here, to be written as ADD_DATE.
  const auto list = BookmarksOfList(RichEditURL1->Content(), ParseShortDate);
  toolkit::ReplaceFileContent(path, bookmarks::WriteBookmarkFile(list));
}

void TLauncherFrm::Suggestions(const toolkit::String& typed, toolkit::TSuggestionReply reply) {
  // The flag is cleared as the read is requested, so further typing does not request another. A
  // change to the list meanwhile sets it again, and the next call reads anew.
  if (std::exchange(suggestionsStale_, false)) {
    readingForSuggestions_ = true;
    RichEditURL1->ReadContentLater([this](richtext::Document list) {
      readingForSuggestions_ = false;
      // The shared pointer lets copies of this function share one document instead of copying the
      // list.
      suggestions_.Rebuild([list = std::make_shared<richtext::Document>(std::move(list))] {
        return SuggestionsOfList(*list);
      });
    });
  }
  // Does not wait for the read requested above, so this search may still be answered from the
  // earlier index.
  suggestions_.Search(typed, [reply = std::move(reply)](std::vector<Suggestion> found) {
    std::vector<toolkit::TEditSuggestion> shown;
    for (auto& entry : found) shown.push_back({std::move(entry.title), std::move(entry.address)});
    reply(std::move(shown));
  });
}

void TLauncherFrm::SaveList() {
  // Writes to the path file_ passes in, not directly to iniPath, so file_ decides where the
  // content goes.
  file_.Save([this](const toolkit::String& path) { RichEditURL1->SaveToFile(path); });
}
