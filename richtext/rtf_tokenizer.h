// Splits RTF into groups, control words (with their parameter), control symbols, \'hh bytes,
// text and \bin data, and hands them to a listener. It knows nothing of what the words mean,
// except that \bin N is followed by N bytes that are never lexed. It never recurses and looks
// at every byte a bounded number of times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace richtext {

class RtfListener {
 public:
  virtual ~RtfListener() = default;
  virtual void OnGroupBegin() = 0;
  // Returns false to stop reading (the outermost group has closed).
  virtual bool OnGroupEnd() = 0;
  // A control symbol such as \~ comes as a word with a one-character name and no parameter.
  virtual void OnControlWord(std::string_view name, std::optional<std::int32_t> parameter) = 0;
  virtual void OnHexByte(std::uint8_t byte) = 0;
  // Never holds '\\', '{', '}', CR, LF or NUL, which RTF text does not carry as such.
  virtual void OnText(std::string_view bytes) = 0;
  virtual void OnBinary(std::string_view data) = 0;
};

class RtfTokenizer {
 public:
  // Longer control words are read whole but reported under no name the table knows.
  static constexpr std::size_t kMaxWordLength = 32;
  // Parameters beyond this many digits keep their first digits' value, clamped to 32 bits.
  static constexpr std::size_t kMaxParameterDigits = 10;

  explicit RtfTokenizer(std::string_view input) : input_(input) {}

  // Reads until the listener stops or the input ends; returns the offset reached.
  std::size_t Run(RtfListener& listener);

 private:
  void ReadControl(RtfListener& listener);
  void ReadText(RtfListener& listener);

  std::string_view input_;
  std::size_t pos_ = 0;
};

}  // namespace richtext
