// Base of everything a layout description can create: a named component owned by a form.
#pragma once

#include <string>

namespace toolkit {

using String = std::string;  // UTF-8 text throughout the toolkit

class TObject {
 public:
  virtual ~TObject() = default;
};

class TComponent : public TObject {
 public:
  const String& Name() const { return name_; }
  void SetName(String name) { name_ = std::move(name); }

 private:
  String name_;
};

}  // namespace toolkit
