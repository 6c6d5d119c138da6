// Reading the text of a layout description into its tree of objects.
#include <cctype>

#include "toolkit/layout.h"

namespace toolkit {

namespace {

String Describe(std::string_view layout, int line, std::string_view name, std::string_view what) {
  String text = "Error in layout " + String(layout) + " at line " + std::to_string(line) + ": " +
                String(what);
  if (!name.empty()) text += " \"" + String(name) + "\"";
  return text;
}

bool IsIdentifierStart(char c) {
  // The cast matters: a char above 127 may be negative, and the ctype functions are undefined for
  // negative values other than EOF.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentifierChar(char c) {
  // The dot counts inside a name but not at its start, so Font.Height is read as one name.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

// Also takes off the carriage return that a line ending in CR LF keeps after the split at the
// newline.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Reads one line of a layout: "object Name: Class", "end" or "Name = value".
class LineParser {
 public:
  LineParser(std::string_view layout, int line, std::string_view text)
      : layout_(layout), line_(line), text_(text) {}

  [[noreturn]] void Fail(std::string_view what, std::string_view name = {}) const {
    throw LayoutError(layout_, line_, name, what);
  }

  String Identifier() {
    SkipBlanks();
    std::size_t start = pos_;
    if (pos_ >= text_.size() || !IsIdentifierStart(text_[pos_])) Fail("expected a name", Rest());
    while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
    return String(text_.substr(start, pos_ - start));
  }

  void Expect(char c) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) Fail(String("expected '") + c + "'", Rest());
    ++pos_;
  }

  // Refuses what follows a complete value, so a comment needs a line of its own: "Width = 5 #
  // wide" fails at the "#".
  void ExpectEnd() {
    SkipBlanks();
    if (pos_ < text_.size()) Fail("unexpected text", Rest());
  }

  // The first character alone picks the kind, so true, false and enumeration names all come out as
  // Identifier and are told apart by the checker.
  LayoutValue Value() {
    SkipBlanks();
    if (pos_ >= text_.size()) Fail("missing value");
    char c = text_[pos_];
    LayoutValue value;
    if (c == '"') {
      value.kind = LayoutValue::Kind::Quoted;
      value.text = QuotedString();
    } else if (c == '[') {
      value.kind = LayoutValue::Kind::List;
      value.items = List();
    } else if (c == '-' || c == '$' || std::isdigit(static_cast<unsigned char>(c))) {
      value.kind = LayoutValue::Kind::Integer;
      value.number = Number();
    } else {
      value.kind = LayoutValue::Kind::Identifier;
      value.text = Identifier();
    }
    return value;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  std::string_view Rest() const { return Trim(text_.substr(std::min(pos_, text_.size()))); }

  String QuotedString() {
    ++pos_;
    String out;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') {
        // Steps onto the escaped character, which the line below the tests appends without the
        // loop seeing it as a closing quote. A backslash at the end of the line ends as an
        // unterminated string.
        if (++pos_ >= text_.size()) break;
        char e = text_[pos_];
        if (e != '"' && e != '\\') Fail("unknown escape in string", text_.substr(pos_ - 1, 2));
      }
      out += text_[pos_++];
    }
    if (pos_ >= text_.size()) Fail("unterminated string");
    ++pos_;
    return out;
  }

  // The sign comes before the base mark: "-$10" gives base 16, then 1, then 16, and returns -16.
  std::int64_t Number() {
    bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    int base = 10;
    if (pos_ < text_.size() && text_[pos_] == '$') {
      base = 16;
      ++pos_;
    }
    std::size_t start = pos_;
    std::int64_t n = 0;
    while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
      char d = text_[pos_];
      int digit = std::isdigit(static_cast<unsigned char>(d))
                      ? d - '0'
                      : std::tolower(static_cast<unsigned char>(d)) - 'a' + 10;
      // The loop also lets the letters a to f in for decimal numbers; this stops "12a" after 12
      // and leaves the "a" for ExpectEnd to refuse.
      if (digit >= base) break;
      // Twelve hexadecimal digits stay below 2 to the 48th, so the sum cannot overflow. Leading
      // zeros count towards the limit.
      if (pos_ - start >= 12) Fail("number too long");
      n = n * base + digit;
      ++pos_;
    }
    if (pos_ == start) Fail("expected a number", Rest());
    return negative ? -n : n;
  }

  std::vector<String> List() {
    ++pos_;
    std::vector<String> items;
    SkipBlanks();
    // The empty list is handled apart because the loop demands an item; for the same reason "[a,
    // ]" fails after its comma.
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return items;
    }
    for (;;) {
      SkipBlanks();
      // Quoted and bare items end up alike: "a" and a give the same entry.
      items.push_back(pos_ < text_.size() && text_[pos_] == '"' ? QuotedString() : Identifier());
      SkipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ']') break;
      Expect(',');
    }
    ++pos_;
    return items;
  }

  std::string_view layout_;
  int line_;
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Demands a blank or the end after the word, so a property called objectName is not taken for a
// header.
bool StartsWithWord(std::string_view text, std::string_view word) {
  return text.substr(0, word.size()) == word &&
         (text.size() == word.size() ||
          std::isspace(static_cast<unsigned char>(text[word.size()])));
}

}  // namespace

LayoutError::LayoutError(std::string_view layout, int line, std::string_view name,
                         std::string_view what)
    : std::runtime_error(Describe(layout, line, name, what)),
      layout_(layout),
      line_(line),
      name_(name) {}

LayoutObject ParseLayout(std::string_view layoutName, std::string_view text) {
  // The objects still waiting for their "end", outermost first. The pointers lead into the
  // children vectors and stay valid because only the innermost open object gains children: its
  // earlier ones are closed, so no open object moves when the vector grows.
  std::vector<LayoutObject*> open;
  LayoutObject root;
  bool haveRoot = false;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack its newline; the rest of the text is then used up and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    LineParser parser(layoutName, lineNumber, line);
    if (StartsWithWord(line, "object")) {
      // A second parser starts after the six letters of "object", so that the name is the first
      // thing it reads.
      LineParser header(layoutName, lineNumber, line.substr(6));
      LayoutObject object;
      object.line = lineNumber;
      object.name = header.Identifier();
      header.Expect(':');
      object.className = header.Identifier();
      header.ExpectEnd();
      if (open.empty()) {
        if (haveRoot) parser.Fail("a second top-level object", object.name);
        root = std::move(object);
        haveRoot = true;
        open.push_back(&root);
      } else {
        open.back()->children.push_back(std::move(object));
        open.push_back(&open.back()->children.back());
      }
    } else if (line == "end") {
      if (open.empty()) parser.Fail("\"end\" without an object");
      open.pop_back();
    } else {
      if (open.empty()) parser.Fail("a property outside any object", line);
      LayoutProperty property;
      property.line = lineNumber;
      property.name = parser.Identifier();
      parser.Expect('=');
      property.value = parser.Value();
      parser.ExpectEnd();
      open.back()->properties.push_back(std::move(property));
    }
  }
  if (!haveRoot) throw LayoutError(layoutName, lineNumber, {}, "no object in the layout");
  // Names the innermost open object with the number of the last line, where the missing "end" was
  // noticed, not the line where the object began.
  if (!open.empty())
    throw LayoutError(layoutName, lineNumber, open.back()->name, "missing \"end\" of object");
  return root;
}

}  // namespace toolkit
