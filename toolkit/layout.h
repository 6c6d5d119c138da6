// Layout descriptions: a readable text that says which controls a form has, their
// properties and which of the form's handlers each event calls.
//
//   # comment
//   object Form1: TForm1
//     Caption = "Tamlo Web Browser"      strings in double quotes, \" and \\ escaped
//     ClientWidth = 871                  integers; $F0CAA6 is hexadecimal
//     WindowState = wsMaximized          identifiers: enumerations, true/false, names
//     Font.Height = -12                  dotted names reach into a property
//     OnCreate = FormCreate              events name a handler of the form
//     object PanelTop: TPanel            children nest until "end"
//       Align = alTop
//     end
//   end
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "toolkit/object.h"

namespace toolkit {

class TForm;

struct LayoutValue {
  enum class Kind { Quoted, Integer, Identifier, List };
  Kind kind = Kind::Identifier;
  String text;                // Quoted and Identifier
  std::int64_t number = 0;    // Integer
  std::vector<String> items;  // List of strings or identifiers
};

struct LayoutProperty {
  String name;
  LayoutValue value;
  int line = 0;
};

struct LayoutObject {
  String name;
  String className;
  int line = 0;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
};

// Every error names the layout, the line and the offending name.
class LayoutError : public std::runtime_error {
 public:
  LayoutError(std::string_view layout, int line, std::string_view name, std::string_view what);
  const String& Layout() const { return layout_; }
  int Line() const { return line_; }
  const String& Name() const { return name_; }

 private:
  String layout_;
  int line_;
  String name_;
};

LayoutObject ParseLayout(std::string_view layoutName, std::string_view text);

// Checks the whole description against the toolkit's classes and the form's tables without
// creating anything; throws the first LayoutError.
void CheckLayout(std::string_view layoutName, const LayoutObject& root, TForm& form);

// Checks, then creates the controls, sets their properties, fills the form's fields and
// binds the events.
void LoadLayout(std::string_view layoutName, std::string_view text, TForm& form);

}  // namespace toolkit
