#include "toolkit/layout.h"

#include <gtest/gtest.h>

#include "test_form.h"

namespace {

using toolkit::LayoutError;

TEST(LayoutReader, BuildsControlsSetsPropertiesAndBindsHandlers) {
  TTestForm form(TestLayout("        OnClick = Button1Click\n", "  OnCreate = FormCreate\n"));
  form.Create();
  ASSERT_NE(form.Panel1, nullptr);
  ASSERT_NE(form.Button1, nullptr);
  EXPECT_EQ(form.Caption(), "Test \"quoted\"");
  EXPECT_EQ(form.Edit1->Text(), "Search In Google");
  EXPECT_EQ(form.Button1->Caption(), "Go");
  EXPECT_EQ(form.Images1->Count(), 1);
  EXPECT_EQ(form.ToolBar1->Images(), form.Images1);
  EXPECT_EQ(form.Button1->Parent(), form.ToolBar1);
  EXPECT_EQ(form.Panel1->Height(), 40);
  ASSERT_EQ(form.Controls().size(), 2u);
  EXPECT_EQ(form.Controls()[0], form.Panel1);
  EXPECT_EQ(form.Controls()[1], form.Edit1);
  ASSERT_TRUE(form.Button1->OnClick);
  form.Button1->OnClick(form.Button1);
  EXPECT_EQ(form.calls, (std::vector<std::string>{"FormCreate", "Button1Click"}));
}

TEST(LayoutReader, ReadsIntegersCommentsAndBlankLines) {
  auto root = toolkit::ParseLayout("L",
                                   "# a comment\n\nobject A: TTestForm\n  Color = $F0CAA6\n"
                                   "  Font.Height = -12\n  EdgeBorders = [ebRight, ebTop]\nend\n");
  ASSERT_EQ(root.properties.size(), 3u);
  EXPECT_EQ(root.properties[0].value.number, 0xF0CAA6);
  EXPECT_EQ(root.properties[0].line, 4);
  EXPECT_EQ(root.properties[1].value.number, -12);
  EXPECT_EQ(root.properties[2].value.items, (std::vector<std::string>{"ebRight", "ebTop"}));
}

struct BadLayout {
  const char* fault;
  std::string layout;
  int line;
  const char* name;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::vector<BadLayout> BadLayouts() {
  const std::string good = TestLayout();
  return {
      {"unknown class", Replace(good, "Edit1: TEdit", "Edit1: TEditt"), 15, "TEditt"},
      {"form of another class", Replace(good, "TestForm1: TTestForm", "TestForm1: TOther"), 1,
       "TOther"},
      {"unknown property", TestLayout("        Colour = clBtnFace\n"), 12, "Colour"},
      {"unknown event", TestLayout("        OnDoubleClick = Button1Click\n"), 12, "OnDoubleClick"},
      {"unknown handler", TestLayout("        OnClick = Button2Click\n"), 12, "Button2Click"},
      {"handler that does not fit", TestLayout("        OnClick = TitleChanged\n"), 12,
       "TitleChanged"},
      {"unknown field",
       Replace(good, "  object Images1",
               "  object Extra1: TPanel\n  end\n"
               "  object Images1"),
       19, "Extra1"},
      {"field of another class", Replace(good, "Edit1: TEdit", "Edit1: TPanel"), 15, "Edit1"},
      {"no object for a field",
       Replace(good,
               "  object Edit1: TEdit\n    Align = alClient\n    Text = \"Search In Google\"\n"
               "  end\n",
               ""),
       1, "Edit1"},
      {"duplicate name",
       Replace(good, "  object Images1",
               "  object Edit1: TEdit\n  end\n"
               "  object Images1"),
       19, "Edit1"},
      {"property set twice", TestLayout("        Caption = \"Again\"\n"), 12, "Caption"},
      {"unknown enumeration value", TestLayout("        Style = tbsRound\n"), 12, "tbsRound"},
      {"string where a number belongs", TestLayout("        ImageIndex = \"one\"\n"), 12,
       "ImageIndex"},
      {"unknown component", Replace(good, "Images = Images1", "Images = Images2"), 7, "Images2"},
      {"unknown resource", Replace(good, "[\"square\"]", "[\"circle\"]"), 20, "circle"},
      {"control inside a button", TestLayout("        object Edit2: TEdit\n        end\n"), 12,
       "Edit2"},
      {"unterminated string", TestLayout("        Hint = \"open\n"), 12, ""},
      {"missing end", Replace(good, "end\n", ""), 21, "TestForm1"},
      {"end without object", good + "end\n", 23, ""},
      {"property outside any object", "Caption = \"x\"\n" + good, 1, "Caption = \"x\""},
  };
}

void PrintTo(const BadLayout& bad, std::ostream* out) {
  *out << bad.fault;
}

class LayoutErrors : public testing::TestWithParam<BadLayout> {};

TEST_P(LayoutErrors, NameTheLayoutTheLineAndTheName) {
  const BadLayout& bad = GetParam();
  TTestForm form(bad.layout);
  try {
    toolkit::LoadLayout(form.LayoutName(), form.LayoutText(), form);
    FAIL() << "accepted a layout with " << bad.fault;
  } catch (const LayoutError& error) {
    EXPECT_EQ(error.Layout(), "TestLayout") << bad.fault;
    EXPECT_EQ(error.Line(), bad.line) << bad.fault << ": " << error.what();
    EXPECT_EQ(error.Name(), bad.name) << bad.fault << ": " << error.what();
    std::string message = error.what();
    EXPECT_NE(message.find("TestLayout"), std::string::npos) << message;
    EXPECT_NE(message.find("line " + std::to_string(bad.line)), std::string::npos) << message;
    EXPECT_NE(message.find(bad.name), std::string::npos) << message;
  }
  // Nothing is created from a layout that was refused.
  EXPECT_EQ(form.Panel1, nullptr) << bad.fault;
  EXPECT_TRUE(form.Controls().empty()) << bad.fault;
}

INSTANTIATE_TEST_SUITE_P(Table, LayoutErrors, testing::ValuesIn(BadLayouts()),
                         [](const testing::TestParamInfo<BadLayout>& param) {
                           std::string name = param.param.fault;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
