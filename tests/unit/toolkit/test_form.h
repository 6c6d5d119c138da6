// A small form whose layout a test supplies, with a few fields and handlers to bind.
#pragma once

#include <string>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/form.h"

// Ties a layout to C++ members by name: Fields lists the pointers to fill and Handlers the methods
// that events may call. Names in a test's layout have to match these two tables.
class TTestForm : public toolkit::TForm {
 public:
  static constexpr std::string_view kClassName = "TTestForm";
  // The form keeps its own copy of the text, so a temporary such as the result of TestLayout() may
  // be passed.
  explicit TTestForm(std::string layout = {}) : layout_(std::move(layout)) {}

  // These pointers start null and are offered to the form by name through Fields, so a layout that
  // lacks an object gives its pointer nothing to refer to.
  toolkit::TPanel* Panel1 = nullptr;
  toolkit::TEdit* Edit1 = nullptr;
  toolkit::TToolBar* ToolBar1 = nullptr;
  toolkit::TToolButton* Button1 = nullptr;
  toolkit::TImageList* Images1 = nullptr;
  // Record of the handlers that ran, in order. TitleChanged adds the text it received, not its own
  // name, so a test can check the argument too.
  std::vector<std::string> calls;

  void FormCreate(toolkit::TObject*) { calls.push_back("FormCreate"); }
  void Button1Click(toolkit::TObject*) { calls.push_back("Button1Click"); }
  void TitleChanged(toolkit::TObject*, const toolkit::String& text) { calls.push_back(text); }

  std::string_view ClassName() const override { return kClassName; }
  std::string_view LayoutName() const override { return "TestLayout"; }
  // The view points into layout_, so it holds only as long as this form does.
  std::string_view LayoutText() const override { return layout_; }
  std::vector<toolkit::FieldEntry> Fields() override {
    using toolkit::Field;
    return {Field("Panel1", Panel1), Field("Edit1", Edit1), Field("ToolBar1", ToolBar1),
            Field("Button1", Button1), Field("Images1", Images1)};
  }
  std::vector<toolkit::HandlerEntry> Handlers() override {
    using toolkit::Method;
    // The table mixes handlers that take just the sender with TitleChanged, which also takes a
    // text, so binding is exercised for both shapes.
    return {{"FormCreate", Method(this, &TTestForm::FormCreate)},
            {"Button1Click", Method(this, &TTestForm::Button1Click)},
            {"TitleChanged", Method(this, &TTestForm::TitleChanged)}};
  }
  // Serves a 16 x 16 red SVG as "square", the name that TestLayout's image list asks for. Other
  // names get an empty view. The data is static, so the view outlives the call.
  std::string_view FindResource(std::string_view name) const override {
    static constexpr std::string_view kSquare =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
        "<rect width='16' height='16' fill='red'/></svg>";
    return name == "square" ? kSquare : std::string_view();
  }

 private:
  std::string layout_;
};

// A layout that uses every field of TTestForm; `extra` goes into Button1's object.
inline std::string TestLayout(const std::string& extra = {}, const std::string& rootExtra = {}) {
  // Both extras are pasted in unchanged, so each needs its own line ends: rootExtra lands among
  // the form's properties, extra among the button's. ToolBar1 names Images1 before that object
  // appears, so the layout also tests a forward reference. The escaped quotes in the caption reach
  // the layout text as backslash and quote.
  return "object TestForm1: TTestForm\n"
         "  Caption = \"Test \\\"quoted\\\"\"\n" +
         rootExtra +
         "  object Panel1: TPanel\n"
         "    Align = alTop\n"
         "    Height = 40\n"
         "    object ToolBar1: TToolBar\n"
         "      Images = Images1\n"
         "      ShowCaptions = true\n"
         "      object Button1: TToolButton\n"
         "        Caption = \"Go\"\n"
         "        ImageIndex = 0\n" +
         extra +
         "      end\n"
         "    end\n"
         "  end\n"
         "  object Edit1: TEdit\n"
         "    Align = alClient\n"
         "    Text = \"Search In Google\"\n"
         "  end\n"
         "  object Images1: TImageList\n"
         "    Images = [\"square\"]\n"
         "  end\n"
         "end\n";
}
