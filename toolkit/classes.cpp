// The table of classes a layout description may use, with their properties and events.
#include <map>

#include "toolkit/class_info.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/rich_edit.h"
#include "toolkit/web_browser.h"

namespace toolkit {

namespace {

// Returns a callable that makes a fresh C on each call and hands it over as a TComponent. C
// therefore needs a default constructor and must derive from TComponent.
template <class C>
std::function<std::unique_ptr<TComponent>()> Factory() {
  return [] { return std::make_unique<C>(); };
}

// The setter is captured by value in the closure, so one helper serves any TControl colour setter.
// The cast is unchecked: such a property belongs only in the list of a class derived from
// TControl.
PropertyInfo ColorProperty(std::string_view name, void (TControl::*set)(TColor)) {
  return {
      name, ValueKind::Color, {}, [set](TComponent& c, const LayoutValue& v, const LayoutContext&) {
        (static_cast<TControl&>(c).*set)(ColorOf(v));
      }};
}

}  // namespace

// Root of the control classes: what is listed here is found for every class whose parent chain
// ends here, so descendants don't repeat it. It has no factory, as TControl is only a base.
const ClassInfo& ControlClass() {
  // EnumProperty gets nothing but the setter and the names, so a name's position is its only link
  // to an enumerator. Keep each list in the order of its enum: "alTop" is at index 1, as in
  // TAlign.
  static const ClassInfo info{
      .name = "TControl",
      .create = {},
      .properties =
          {
              EnumProperty("Align", &TControl::SetAlign, {"alNone", "alTop", "alClient"}),
              IntProperty("Width", &TControl::SetWidth),
              IntProperty("Height", &TControl::SetHeight),
              BoolProperty("Enabled", &TControl::SetEnabled),
              BoolProperty("Visible", &TControl::SetVisible),
              StringProperty("Hint", &TControl::SetHint),
              BoolProperty("ShowHint", &TControl::SetShowHint),
              ColorProperty("Color", &TControl::SetColor),
              StringProperty("Font.Name", &TControl::SetFontName),
              IntProperty("Font.Height", &TControl::SetFontHeight),
              IntProperty("Font.Charset", &TControl::SetFontCharset),
              EnumProperty("Cursor", &TControl::SetCursor, {"crDefault", "crHandPoint"}),
              StringProperty("AccessibleName", &TControl::SetAccessibleName),
              StringProperty("AccessibleDescription", &TControl::SetAccessibleDescription),
          },
  };
  return info;
}

namespace {

const ClassInfo& WinControlClass() {
  // Taking the parent through its function builds that entry first, so the pointer is valid
  // whichever class is asked for first.
  static const ClassInfo info{
      .name = "TWinControl", .parent = &ControlClass(), .acceptsChildren = true, .create = {}};
  return info;
}

PropertyInfo IconProperty() {
  return {"Icon",
          ValueKind::Resource,
          {},
          [](TComponent& c, const LayoutValue& v, const LayoutContext&) {
            // The value's text goes to the form as it stands, without a lookup in the layout
            // context.
            static_cast<TForm&>(c).SetIcon(v.text);
          }};
}

PropertyInfo ImagesOfList() {
  return {"Images",
          ValueKind::ResourceList,
          {},
          [](TComponent& c, const LayoutValue& v, const LayoutContext& context) {
            // Add appends, so the order of the items decides the image indexes: in an empty list
            // the first item becomes image 0. Applying the property twice would add the images
            // again.
            for (auto& item : v.items) static_cast<TImageList&>(c).Add(context.FindResource(item));
          }};
}

// Unlike the image list's own "Images", this one names another component of the layout.
PropertyInfo ImagesOfToolBar() {
  return {"Images",
          ValueKind::Reference,
          {},
          [](TComponent& c, const LayoutValue& v, const LayoutContext& context) {
            // A name that leads to a component of another type gives null here, and the toolbar is
            // then left without images.
            auto* images = dynamic_cast<TImageList*>(context.FindComponent(v.text));
            static_cast<TToolBar&>(c).SetImages(images);
          }};
}

const ClassInfo& PanelClass() {
  static const ClassInfo info{.name = "TPanel",
                              .parent = &WinControlClass(),
                              .acceptsChildren = true,
                              .create = Factory<TPanel>()};
  return info;
}

const ClassInfo& GroupBoxClass() {
  static const ClassInfo info{.name = "TGroupBox",
                              .parent = &WinControlClass(),
                              .acceptsChildren = true,
                              .create = Factory<TGroupBox>()};
  return info;
}

const ClassInfo& ToolBarClass() {
  // The edge names follow the bits SetEdgeBorders expects: left is bit 0, top bit 1, right bit 2,
  // bottom bit 3. Top and bottom together are 2 + 8 = 10.
  static const ClassInfo info{
      .name = "TToolBar",
      .parent = &WinControlClass(),
      .acceptsChildren = true,
      .create = Factory<TToolBar>(),
      .properties =
          {
              ImagesOfToolBar(),
              BoolProperty("ShowCaptions", &TToolBar::SetShowCaptions),
              IntProperty("ButtonWidth", &TToolBar::SetButtonWidth),
              IntProperty("ButtonHeight", &TToolBar::SetButtonHeight),
              BoolProperty("Transparent", &TToolBar::SetTransparent),
              SetProperty("EdgeBorders", &TToolBar::SetEdgeBorders,
                          {"ebLeft", "ebTop", "ebRight", "ebBottom"}),
          },
  };
  return info;
}

const ClassInfo& ToolButtonClass() {
  // The parent is TControl rather than TWinControl, so IsA tells a button apart from the controls
  // that hold children.
  static const ClassInfo info{
      .name = "TToolButton",
      .parent = &ControlClass(),
      .create = Factory<TToolButton>(),
      .properties =
          {
              StringProperty("Caption", &TToolButton::SetCaption),
              IntProperty("ImageIndex", &TToolButton::SetImageIndex),
              EnumProperty("Style", &TToolButton::SetStyle,
                           {"tbsButton", "tbsCheck", "tbsSeparator"}),
              BoolProperty("AutoSize", &TToolButton::SetAutoSize),
          },
      .events = {EventProperty("OnClick", &TToolButton::OnClick)},
  };
  return info;
}

const ClassInfo& ImageListClass() {
  // No parent is set, so Width and Height must be listed here, and a lookup of "Align" on an image
  // list finds nothing.
  static const ClassInfo info{
      .name = "TImageList",
      .isControl = false,
      .create = Factory<TImageList>(),
      .properties =
          {
              IntProperty("Width", &TImageList::SetWidth),
              IntProperty("Height", &TImageList::SetHeight),
              ImagesOfList(),
          },
  };
  return info;
}

const ClassInfo& EditClass() {
  static const ClassInfo info{
      .name = "TEdit",
      .parent = &ControlClass(),
      .create = Factory<TEdit>(),
      .properties = {StringProperty("Text", &TEdit::SetText)},
      .events = {EventProperty("OnExit", &TEdit::OnExit)},
  };
  return info;
}

// Built once, on first use. The keys are views of the entries' own names, which stay valid because
// each entry is a static that is never changed.
const std::map<std::string_view, const ClassInfo*>& Registry() {
  static const std::map<std::string_view, const ClassInfo*> registry = [] {
    std::map<std::string_view, const ClassInfo*> r;
    // A class missing from this list can still serve as a parent, but FindClass won't find it.
    // Names must be unique, as a later entry would replace an earlier one.
    for (const ClassInfo* info :
         {&ControlClass(), &WinControlClass(), &FormClass(), &PanelClass(), &GroupBoxClass(),
          &ToolBarClass(), &ToolButtonClass(), &ImageListClass(), &EditClass(),
          &WebBrowserClassInfo(), &RichEditClassInfo()})
      r[info->name] = info;
    return r;
  }();
  return registry;
}

}  // namespace

const ClassInfo& FormClass() {
  // The empty factory means a form can't be made through this entry, though its properties and
  // events are looked up like any other's.
  static const ClassInfo info{
      .name = "TForm",
      .parent = &WinControlClass(),
      .acceptsChildren = true,
      .create = {},
      .properties =
          {
              StringProperty("Caption", &TForm::SetCaption),
              IntProperty("ClientWidth", &TForm::SetClientWidth),
              IntProperty("ClientHeight", &TForm::SetClientHeight),
              EnumProperty("WindowState", &TForm::SetWindowState,
                           {"wsNormal", "wsMinimized", "wsMaximized"}),
              EnumProperty("FormStyle", &TForm::SetFormStyle, {"fsNormal", "fsStayOnTop"}),
              EnumProperty("Position", &TForm::SetPosition,
                           {"poDesigned", "poDesktopCenter", "poMainFormCenter"}),
              IconProperty(),
          },
      .events = {EventProperty("OnCreate", &TForm::OnCreate),
                 EventProperty("OnDestroy", &TForm::OnDestroy)},
  };
  return info;
}

// Matches the whole name, case included, and returns null for an unknown class.
const ClassInfo* FindClass(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// Searches the class itself before its ancestors, so a subclass entry hides an inherited one of
// the same name. "Font.Height" is compared as one name, dot included. The result points into the
// static table: callers don't own it.
const PropertyInfo* ClassInfo::FindProperty(std::string_view property) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (auto& p : c->properties)
      if (p.name == property) return &p;
  return nullptr;
}

// Same walk as FindProperty: "OnClick" on a TPanel passes TPanel, TWinControl and TControl, then
// gives null.
const EventInfo* ClassInfo::FindEvent(std::string_view event) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (auto& e : c->events)
      if (e.name == event) return &e;
  return nullptr;
}

// Compares addresses, not names, which works because each class has a single static entry. A class
// counts as itself.
bool ClassInfo::IsA(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

std::optional<TColor> ParseColorName(std::string_view name) {
  static const std::map<std::string_view, TColor> names{
      {"clBtnFace", TColor::System(SystemColor::clBtnFace)},
      {"clActiveBorder", TColor::System(SystemColor::clActiveBorder)},
      {"clWindow", TColor::System(SystemColor::clWindow)},
      {"clWindowText", TColor::System(SystemColor::clWindowText)},
      {"clSkyBlue", TColor::Rgb(166, 202, 240)},
      {"clWhite", TColor::Rgb(255, 255, 255)},
      {"clBlack", TColor::Rgb(0, 0, 0)},
  };
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

TColor ColorOf(const LayoutValue& value) {
  // An identifier must be one of the names ParseColorName knows.
  if (value.kind == LayoutValue::Kind::Identifier) return *ParseColorName(value.text);
  // Red is in the lowest byte, then green, then blue: 0xF0CAA6 gives 166, 202, 240, the same as
  // clSkyBlue. Bits above the lowest 24 are dropped.
  auto n = static_cast<std::uint32_t>(value.number);
  return TColor::Rgb(static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8 & 0xFF),
                     static_cast<std::uint8_t>(n >> 16 & 0xFF));
}

std::string_view DescribeParameters(const Handler& handler) {
  // Indexed by the alternative the handler holds, so the texts must keep the order of Handler's
  // alternatives, and a new alternative needs its text here.
  static constexpr std::string_view kParameters[] = {
      "(Sender)", "(ASender, Text)", "(ASender, Command, Enable)", "(Sender, URL, Button)",
      "(Sender, StartPos, EndPos, AllowChange)"};
  return kParameters[handler.index()];
}

}  // namespace toolkit
