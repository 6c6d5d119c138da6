// The browser window: toolbar, address box and web pane, and all their handlers.
#pragma once

#include "favourites/favourite_entry.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/web_browser.h"

using toolkit::String;
using toolkit::TObject;

class TForm1 : public toolkit::TForm {
 public:
  static constexpr std::string_view kClassName = "TForm1";

  toolkit::TPanel* PanelTop = nullptr;
  toolkit::TToolBar* MainToolBar = nullptr;
  toolkit::TToolButton* ToolbtnBack = nullptr;
  toolkit::TToolButton* ToolBtnStop = nullptr;
  toolkit::TToolButton* ToolBtnForward = nullptr;
  toolkit::TToolButton* ToolButton10 = nullptr;
  toolkit::TToolButton* ToolBtnRefresh = nullptr;
  toolkit::TToolButton* ToolBtnSearch = nullptr;
  toolkit::TToolButton* ToolBtnHome = nullptr;
  toolkit::TToolButton* ToolButton11 = nullptr;
  toolkit::TToolButton* ToolBtnAccesories = nullptr;
  toolkit::TToolButton* tbBlock = nullptr;
  toolkit::TToolButton* Spacer = nullptr;
  toolkit::TPanel* PanelMiddle = nullptr;
  toolkit::TEdit* IEAddress1 = nullptr;
  toolkit::TWebBrowser* WebBrowser1 = nullptr;
  toolkit::TImageList* ilToolBar = nullptr;

  void FormCreate(TObject* Sender);
  void ToolbtnBackClick(TObject* Sender);
  void ToolBtnStopClick(TObject* Sender);
  void ToolBtnForwardClick(TObject* Sender);
  void ToolBtnRefreshClick(TObject* Sender);
  void ToolBtnSearchClick(TObject* Sender);
  void ToolBtnHomeClick(TObject* Sender);
  void ToolBtnAccesoriesClick(TObject* Sender);
  void tbBlockClick(TObject* Sender);
  void WebBrowser1CommandStateChange(TObject* ASender, std::int32_t Command, std::int16_t Enable);
  void WebBrowser1TitleChange(TObject* ASender, const String& Text);
  void IEAddress1Exit(TObject* Sender);
  // Ctrl+L and Alt+D: the focus to the address box, its text selected.
  void FocusAddressBox(TObject* Sender);

  std::string_view ClassName() const override { return kClassName; }
  std::string_view LayoutName() const override { return "Unit1"; }
  std::string_view LayoutText() const override;
  std::vector<toolkit::FieldEntry> Fields() override;
  std::vector<toolkit::HandlerEntry> Handlers() override;
  std::string_view FindResource(std::string_view name) const override;
};

extern TForm1* Form1;

// The page FormCreate requests: the start page unless the command line named another.
extern String StartAddress;

// The address box's text without the blanks and control characters (codes below 33) at
// either end.
String TrimAddress(std::string_view text);
