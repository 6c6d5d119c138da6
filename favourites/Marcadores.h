// The favourites window "Favoritas" and the hand-off to the browser window.
#pragma once

#include <memory>

#include "favourites/favourites_file.h"
#include "favourites/suggestions.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/rich_edit.h"

class TLauncherFrm : public toolkit::TForm {
 public:
  static constexpr std::string_view kClassName = "TLauncherFrm";

  toolkit::TGroupBox* GroupBox1 = nullptr;
  toolkit::TRichEdit* RichEditURL1 = nullptr;
  toolkit::String iniPath;

  void FormCreate(toolkit::TObject* Sender);
  // Reads the favourites file into the list; keeps the list as it is when there is no file.
  void LoadList();
  // Appends an entry to the list, writes the whole list to the favourites file at once and
  // reads it back.
  // The entry is suggested from the next key on, without the list read again.
  void AddEntry(const toolkit::String& entry);
  void RichEditURL1LinkClick(toolkit::TObject* Sender, const toolkit::String& URL,
                             toolkit::TMouseButton Button);
  void RichEditURL1ProtectChange(toolkit::TObject* Sender, int StartPos, int EndPos,
                                 bool& AllowChange);
  void FormDestroy(toolkit::TObject* Sender);
  void ImportBookmarksClick(toolkit::TObject* Sender);
  void ExportBookmarksClick(toolkit::TObject* Sender);
  void RichEditURL1DropAddresses(toolkit::TObject* Sender, int Position,
                                 const toolkit::String& Addresses);
  // Appends the bookmarks of a bookmark file as entries (one undo step) and writes the list;
  // a file that cannot be imported appends nothing and says why.
  void ImportBookmarkFile(const toolkit::String& path);
  // Writes every link of the list to a bookmark file.
  void ExportBookmarkFile(const toolkit::String& path);
  // Writes the whole list to the favourites file, or to its recovery file while the file
  // that exists could not be read (FavouritesFile).
  void SaveList();
  // Answers with up to eight entries for what is typed into the address box, best first
  // (SuggestionIndex), from another thread; the first key after ListMayHaveChanged has the
  // list read again, and is answered again once it is.
  void Suggestions(const toolkit::String& typed, toolkit::TSuggestionReply reply);
  // The list may hold other entries now: the next suggestions read it again.
  void ListMayHaveChanged() { suggestionsStale_ = true; }

  std::string_view ClassName() const override { return kClassName; }
  std::string_view LayoutName() const override { return "Marcadores"; }
  std::string_view LayoutText() const override;
  std::vector<toolkit::FieldEntry> Fields() override;
  std::vector<toolkit::HandlerEntry> Handlers() override;
  std::string_view FindResource(std::string_view name) const override;

 private:
  FavouritesFile file_;
  SuggestionSearch suggestions_;
  bool suggestionsStale_ = true;
  bool readingForSuggestions_ = false;  // the list being read for the index
};

extern TLauncherFrm* LauncherFrm;
// True when the user chose a link during the current modal display of the favourites.
extern bool Bandera;
// The chosen link's text; meaningful only while Bandera is true.
extern toolkit::String URLString;

// The favourites file: "TamloWebBrowser.ini" in the executable's directory.
toolkit::String FavouritesPath();
