#include "favourites/Marcadores.h"

#include "resources/resources.h"
#include "toolkit/file_io.h"
#include "toolkit/platform.h"

namespace tamlo::embedded {
extern const std::string_view MarcadoresLayout;
}

TLauncherFrm* LauncherFrm = nullptr;
bool Bandera = false;
toolkit::String URLString;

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
  file_ = FavouritesFile(iniPath);
  // A favourites file that cannot be created is not reported here; the first write reports it.
  if (!toolkit::FileExists(iniPath)) toolkit::CreateEmptyFile(iniPath);
  LoadList();
}

void TLauncherFrm::LoadList() {
  if (!toolkit::FileExists(iniPath)) return;
  try {
    RichEditURL1->LoadFromFile(iniPath);
  } catch (const toolkit::EFileError&) {
    file_.ReadFailed();
    throw;
  }
  file_.Read();
  RichEditURL1->SetSelectionProtected(false);
  RichEditURL1->SetSelStart(0);
  RichEditURL1->SetAutoURLDetect(true);
  RichEditURL1->Repaint();
}

void TLauncherFrm::AddEntry(const toolkit::String& entry) {
  RichEditURL1->SetAutoURLDetect(true);
  RichEditURL1->Repaint();
  RichEditURL1->Append(entry);
  SaveList();
  LoadList();
}

void TLauncherFrm::RichEditURL1LinkClick(toolkit::TObject*, const toolkit::String& URL,
                                         toolkit::TMouseButton) {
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

void TLauncherFrm::SaveList() {
  file_.Save([this](const toolkit::String& path) { RichEditURL1->SaveToFile(path); });
}
