// What the layout reader knows of each toolkit class: how to create it, its properties and
// its events. Internal to the toolkit.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/graphics.h"
#include "toolkit/layout.h"

namespace toolkit {

class TForm;
class TComponent;

// Resource: a string naming a resource of the form; ResourceList: a list of such names;
// Set: a list of the enumeration's names.
enum class ValueKind {
  Text,
  Integer,
  Boolean,
  Enum,
  Set,
  Color,
  Reference,
  Resource,
  ResourceList
};

// Looks up named components and resources while a layout is applied.
class LayoutContext {
 public:
  virtual ~LayoutContext() = default;
  virtual TComponent* FindComponent(std::string_view name) const = 0;
  virtual std::string_view FindResource(std::string_view name) const = 0;
};

struct PropertyInfo {
  std::string_view name;
  ValueKind kind;
  std::vector<std::string_view> enumNames;  // Enum: names in the enumeration's order
  std::function<void(TComponent&, const LayoutValue&, const LayoutContext&)> apply;
};

struct EventInfo {
  std::string_view name;
  std::size_t handlerIndex;  // the Handler alternative that fits
  std::function<void(TComponent&, const Handler&)> bind;
};

struct ClassInfo {
  std::string_view name;
  const ClassInfo* parent = nullptr;
  bool acceptsChildren = false;
  bool isControl = true;
  std::function<std::unique_ptr<TComponent>()> create;  // empty for abstract classes
  std::vector<PropertyInfo> properties;
  std::vector<EventInfo> events;

  const PropertyInfo* FindProperty(std::string_view property) const;
  const EventInfo* FindEvent(std::string_view event) const;
  bool IsA(const ClassInfo& other) const;
};

const ClassInfo* FindClass(std::string_view name);
std::optional<TColor> ParseColorName(std::string_view name);
TColor ColorOf(const LayoutValue& value);  // a colour name, or $BBGGRR as layouts write it
const ClassInfo& FormClass();
const ClassInfo& ControlClass();

// Helpers that turn a setter or an event member into a table entry.
template <class C>
PropertyInfo StringProperty(std::string_view name, void (C::*set)(const String&)) {
  return {
      name, ValueKind::Text, {}, [set](TComponent& c, const LayoutValue& v, const LayoutContext&) {
        (static_cast<C&>(c).*set)(v.text);
      }};
}
template <class C>
PropertyInfo IntProperty(std::string_view name, void (C::*set)(int)) {
  return {name,
          ValueKind::Integer,
          {},
          [set](TComponent& c, const LayoutValue& v, const LayoutContext&) {
            (static_cast<C&>(c).*set)(static_cast<int>(v.number));
          }};
}
template <class C>
PropertyInfo BoolProperty(std::string_view name, void (C::*set)(bool)) {
  return {name,
          ValueKind::Boolean,
          {},
          [set](TComponent& c, const LayoutValue& v, const LayoutContext&) {
            (static_cast<C&>(c).*set)(v.text == "true");
          }};
}
template <class C, class E>
PropertyInfo EnumProperty(std::string_view name, void (C::*set)(E),
                          std::vector<std::string_view> names) {
  auto apply = [set, names](TComponent& c, const LayoutValue& v, const LayoutContext&) {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == v.text) (static_cast<C&>(c).*set)(static_cast<E>(i));
  };
  return {name, ValueKind::Enum, names, apply};
}
template <class C>
PropertyInfo SetProperty(std::string_view name, void (C::*set)(unsigned),
                         std::vector<std::string_view> names) {
  auto apply = [set, names](TComponent& c, const LayoutValue& v, const LayoutContext&) {
    unsigned mask = 0;
    for (auto& item : v.items)
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == item) mask |= 1u << i;
    (static_cast<C&>(c).*set)(mask);
  };
  return {name, ValueKind::Set, names, apply};
}
template <class C, class Event>
EventInfo EventProperty(std::string_view name, Event C::*member) {
  return {name, Handler{Event{}}.index(), [member](TComponent& c, const Handler& h) {
            static_cast<C&>(c).*member = std::get<Event>(h);
          }};
}

}  // namespace toolkit
