/*
 * Runs the browser window: pairs control and handler names with this class's members and turns
 * toolbar clicks into calls on the web pane. The address box and the pane feed each other: a
 * search click navigates to the box's text, and a title change writes the pane's address back
 * unless the user is typing. Favourites go through LauncherFrm, which is made after this window,
 * so the click handlers that use it create the held forms first. A link picked there comes back in
 * the globals Bandera and URLString.
 */
#include "browser/Unit1.h"

#include <charconv>
#include <ctime>

#include "favourites/Marcadores.h"
#include "resources/resources.h"
#include "toolkit/address_text.h"
#include "toolkit/application.h"
#include "toolkit/platform.h"

namespace tamlo::embedded {
// Without extern this const would be a separate object local to this file.
extern const std::string_view Unit1Layout;
}

TForm1* Form1 = nullptr;
// FormCreate reads this once, so a value set after that does not change the first page.
String StartAddress = TAMLO_START_PAGE;

std::string_view TForm1::LayoutText() const {
  return tamlo::embedded::Unit1Layout;
}

std::vector<toolkit::FieldEntry> TForm1::Fields() {
  using toolkit::Field;
  return {Field("PanelTop", PanelTop),
          Field("MainToolBar", MainToolBar),
          Field("ToolbtnBack", ToolbtnBack),
          Field("ToolBtnStop", ToolBtnStop),
          Field("ToolBtnForward", ToolBtnForward),
          Field("ToolButton10", ToolButton10),
          Field("ToolBtnRefresh", ToolBtnRefresh),
          Field("ToolBtnSearch", ToolBtnSearch),
          Field("ToolBtnHome", ToolBtnHome),
          Field("ToolButton11", ToolButton11),
          Field("ToolBtnAccesories", ToolBtnAccesories),
          Field("tbBlock", tbBlock),
          Field("Spacer", Spacer),
          Field("PanelMiddle", PanelMiddle),
          Field("IEAddress1", IEAddress1),
          Field("WebBrowser1", WebBrowser1),
          Field("ilToolBar", ilToolBar)};
}

// FocusAddressBox is not listed because FormCreate attaches it to its shortcuts itself.
std::vector<toolkit::HandlerEntry> TForm1::Handlers() {
  using toolkit::Method;
  return {{"FormCreate", Method(this, &TForm1::FormCreate)},
          {"ToolbtnBackClick", Method(this, &TForm1::ToolbtnBackClick)},
          {"ToolBtnStopClick", Method(this, &TForm1::ToolBtnStopClick)},
          {"ToolBtnForwardClick", Method(this, &TForm1::ToolBtnForwardClick)},
          {"ToolBtnRefreshClick", Method(this, &TForm1::ToolBtnRefreshClick)},
          {"ToolBtnSearchClick", Method(this, &TForm1::ToolBtnSearchClick)},
          {"ToolBtnHomeClick", Method(this, &TForm1::ToolBtnHomeClick)},
          {"ToolBtnAccesoriesClick", Method(this, &TForm1::ToolBtnAccesoriesClick)},
          {"tbBlockClick", Method(this, &TForm1::tbBlockClick)},
          {"WebBrowser1CommandStateChange", Method(this, &TForm1::WebBrowser1CommandStateChange)},
          {"WebBrowser1TitleChange", Method(this, &TForm1::WebBrowser1TitleChange)},
          {"IEAddress1Exit", Method(this, &TForm1::IEAddress1Exit)}};
}

// "toolbar/N" is image N of the toolbar; "icons/app" the application icon.
std::string_view TForm1::FindResource(std::string_view name) const {
  if (name == "icons/app") return tamlo::resources::AppIcon();
  constexpr std::string_view kToolbar = "toolbar/";
  if (!name.starts_with(kToolbar)) return {};
  int index = -1;
  auto digits = name.substr(kToolbar.size());
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The whole rest of the name must be a number: "toolbar/7" gives 7, while "toolbar/7x" stops
  // before the x and "toolbar/" has no digits, so both give an empty view.
  if (error != std::errc() || end != digits.data() + digits.size()) return {};
  return tamlo::resources::ToolbarImage(index);
}

void TForm1::FormCreate(TObject*) {
  AddShortCut({.key = 'L', .ctrl = true}, [this](TObject* s) { FocusAddressBox(s); });
  AddShortCut({.key = 'D', .alt = true}, [this](TObject* s) { FocusAddressBox(s); });
  // LauncherFrm is looked up at each call, not captured, so suggestions begin as soon as that
  // window exists.
  IEAddress1->SetSuggestionSource([](const String& typed, toolkit::TSuggestionReply reply) {
    // The favourites window is made after this one; until then nothing is suggested.
    if (LauncherFrm) LauncherFrm->Suggestions(typed, std::move(reply));
  });
  WebBrowser1->Navigate(StartAddress);
}

void TForm1::FocusAddressBox(TObject*) {
  IEAddress1->SetFocus();
  IEAddress1->SelectAll();
}

void TForm1::ToolbtnBackClick(TObject*) {
  WebBrowser1->GoBack();
}

void TForm1::ToolBtnStopClick(TObject*) {
  WebBrowser1->Stop();
}

void TForm1::ToolBtnForwardClick(TObject*) {
  WebBrowser1->GoForward();
}

void TForm1::ToolBtnRefreshClick(TObject*) {
  WebBrowser1->Refresh();
}

void TForm1::ToolBtnSearchClick(TObject*) {
  IEAddress1->SetModified(false);  // the edit is over: the box follows the page again
  WebBrowser1->Navigate(TrimAddress(IEAddress1->Text()));
}

void TForm1::ToolBtnHomeClick(TObject*) {
  // Home starts the program's own executable through the shell; this window's pane does not
  // navigate.
  toolkit::ShellOpen(toolkit::ExecutablePath());
}

void TForm1::ToolBtnAccesoriesClick(TObject*) {
  // This has to come first, since the next statement uses LauncherFrm without a check.
  toolkit::Application->CreateHeldForms();  // the favourites window, if not made yet
  LauncherFrm->AddEntry(FavouriteEntry(toolkit::ShortDate(std::time(nullptr)),
                                       WebBrowser1->LocationName(), IEAddress1->Text()));
}

void TForm1::tbBlockClick(TObject*) {
  // Cleared before the window opens, so that only a link clicked during this showing counts. The
  // click sets Bandera and URLString and closes the window; closing it any other way leaves
  // Bandera false and the page as it is.
  Bandera = false;
  toolkit::Application->CreateHeldForms();
  LauncherFrm->ShowModal();
  LauncherFrm->ListMayHaveChanged();  // edited there, perhaps
  if (Bandera) WebBrowser1->Navigate(URLString);
  Bandera = false;
}

void TForm1::WebBrowser1CommandStateChange(TObject*, std::int32_t Command, std::int16_t Enable) {
  switch (Command) {
    case toolkit::CSC_UPDATECOMMANDS:
      // The stop button follows Busy(); Enable is used only for the two navigation commands.
      ToolBtnStop->SetEnabled(WebBrowser1->Busy());
      break;
    case toolkit::CSC_NAVIGATEFORWARD:
      ToolBtnForward->SetEnabled(Enable != 0);
      break;
    case toolkit::CSC_NAVIGATEBACK:
      ToolbtnBack->SetEnabled(Enable != 0);
      break;
    default:
      break;
  }
}

// An address the user is typing stays as it is, caret and selection too; the box follows
// the page again from the first title after the edit ends.
void TForm1::WebBrowser1TitleChange(TObject*, const String& Text) {
  Form1->SetCaption(Text);
  // Both conditions are needed: a box that has the focus but no edit still follows the page.
  if (IEAddress1->Focused() && IEAddress1->Modified()) return;
  IEAddress1->SetText(WebBrowser1->LocationURL());
}

void TForm1::IEAddress1Exit(TObject*) {
  // Without this, an edit given up by leaving the box would hold back the page's address again
  // once the focus returned.
  IEAddress1->SetModified(false);
}

// Blanks inside the text stay, and a text of blanks alone comes out empty. Only the view shrinks;
// the one copy is made at the end.
String TrimAddress(std::string_view text) {
  while (!text.empty() && toolkit::IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && toolkit::IsBlankChar(text.back())) text.remove_suffix(1);
  return String(text);
}
