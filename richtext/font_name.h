// A font's name as character formats hold it: an immutable string shared by every copy, so that
// copying a format (once per run) costs no allocation. Reads as a std::string_view.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace richtext {

class FontName {
 public:
  // The list's own font.
  static constexpr std::string_view kDefault = "MS Sans Serif";

  FontName() noexcept : rep_(&kDefaultRep) {}
  FontName(std::string_view name);  // NOLINT(google-explicit-constructor): a name is a string
  FontName(const char* name) : FontName(std::string_view(name)) {}         // NOLINT
  FontName(const std::string& name) : FontName(std::string_view(name)) {}  // NOLINT

  FontName(const FontName& other) noexcept : rep_(other.rep_) { Retain(); }
  FontName(FontName&& other) noexcept : rep_(std::exchange(other.rep_, &kDefaultRep)) {}
  FontName& operator=(const FontName& other) noexcept {
    FontName copy(other);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  FontName& operator=(FontName&& other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~FontName() { Release(); }

  std::string_view view() const noexcept { return {rep_->text, rep_->size}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  operator std::string() const { return std::string(view()); }   // NOLINT
  const char* c_str() const noexcept { return rep_->text; }
  std::size_t size() const noexcept { return rep_->size; }
  bool empty() const noexcept { return rep_->size == 0; }

  friend bool operator==(const FontName& a, const FontName& b) noexcept {
    return a.rep_ == b.rep_ || a.view() == b.view();
  }
  friend bool operator==(const FontName& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const FontName& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const FontName& a, const char* b) noexcept { return a.view() == b; }
  friend auto operator<=>(const FontName& a, const FontName& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::ostream& operator<<(std::ostream& out, const FontName& name);

 private:
  // The characters follow the header in the same allocation, NUL-terminated; the default
  // name is a literal that is never counted or freed.
  struct Rep {
    std::atomic<std::uint32_t> references;
    std::uint32_t size;
    const char* text;
    bool counted;
  };
  static constinit Rep kDefaultRep;

  void Retain() const noexcept {
    if (rep_->counted) rep_->references.fetch_add(1, std::memory_order_relaxed);
  }
  void Release() noexcept {
    if (rep_->counted && rep_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) Free(rep_);
  }
  static void Free(Rep* rep) noexcept;

  Rep* rep_;
};

}  // namespace richtext
