/*
 * Reads a link field's instruction in two passes: Tokens cuts the text into words and switches,
 * and ParseHyperlink walks that list once, filling the address, location and tooltip. Cutting
 * rejects nothing, as an unclosed quote runs to the end of the text; only a wrong first word gives
 * nullopt.
 */
#include "richtext/field.h"

#include <cctype>
#include <vector>

namespace richtext {
namespace {

struct Token {
  std::string text;
  bool isSwitch = false;  // \l, \o, ...: the text is the switch's letter
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits an instruction into words, quoted arguments and switches.
std::vector<Token> Tokens(std::string_view instruction) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < instruction.size()) {
    const char c = instruction[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    Token token;
    // Tested only where a token starts, so the backslash in C:\docs stays in its word, while \lx
    // gives the switch l and then the word x.
    if (c == '\\' && i + 1 < instruction.size() &&
        std::isalpha(static_cast<unsigned char>(instruction[i + 1]))) {
      token.isSwitch = true;
      token.text = static_cast<char>(std::tolower(static_cast<unsigned char>(instruction[i + 1])));
      i += 2;
    } else {
      const bool quoted = c == '"';
      if (quoted) ++i;
      while (i < instruction.size()) {
        const char d = instruction[i];
        if (quoted ? d == '"' : IsBlank(d)) break;
        // Skipping the backslash adds the character after it untested, so "a\"b" is one token,
        // a"b.
        if (d == '\\' && i + 1 < instruction.size() &&
            (instruction[i + 1] == '\\' || instruction[i + 1] == '"')) {
          ++i;
        }
        token.text += instruction[i++];
      }
      if (quoted && i < instruction.size()) ++i;  // the closing quote
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool IsHyperlinkWord(std::string_view word) {
  constexpr std::string_view kWord = "hyperlink";
  if (word.size() != kWord.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != kWord[i]) return false;
  }
  return true;
}

}  // namespace

std::string Hyperlink::Target() const {
  return location.empty() ? address : address + '#' + location;
}

std::optional<Hyperlink> ParseHyperlink(std::string_view instruction) {
  const std::vector<Token> tokens = Tokens(instruction);
  if (tokens.empty() || tokens[0].isSwitch || !IsHyperlinkWord(tokens[0].text)) return std::nullopt;
  Hyperlink link;
  bool haveAddress = false;
  for (std::size_t i = 1; i < tokens.size(); ++i) {
    if (!tokens[i].isSwitch) {
      // Later plain arguments are dropped. The flag, not an empty address, marks the first as
      // taken, since "" is an argument too.
      if (!haveAddress) link.address = tokens[i].text;
      haveAddress = true;
      continue;
    }
    // \l, \o and \t take an argument; \m, \n and \h take none.
    const char letter = tokens[i].text[0];
    if (letter != 'l' && letter != 'o' && letter != 't') continue;
    // A switch lacking its argument is passed over: \l \o "tip" leaves the location empty and
    // still sets the tooltip.
    if (i + 1 >= tokens.size() || tokens[i + 1].isSwitch) continue;
    // Moving i on keeps the argument from being read as the address: HYPERLINK \l "top" has no
    // address and its Target is #top.
    const std::string& argument = tokens[++i].text;
    if (letter == 'l') link.location = argument;
    if (letter == 'o') link.tooltip = argument;
  }
  return link;
}

}  // namespace richtext
