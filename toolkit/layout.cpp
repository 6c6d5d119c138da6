/*
 * Turns a layout's tree into the components of a form in two passes. Checker compares the tree
 * with the class descriptions and the form's published tables and throws at the first mismatch.
 * Builder then looks the same things up without testing the results, so it may only run on a tree
 * that Checker accepted for the same form. It creates all components before it applies a property,
 * so a reference may point forwards or backwards in the text.
 */
#include "toolkit/layout.h"

#include <cctype>
#include <map>
#include <set>

#include "toolkit/class_info.h"
#include "toolkit/form.h"

namespace toolkit {

namespace {

struct FormTables {
  std::map<String, FieldEntry, std::less<>> fields;
  std::map<String, Handler, std::less<>> handlers;
};

FormTables ReadTables(std::string_view layout, TForm& form) {
  FormTables tables;
  for (auto& field : form.Fields())
    if (!tables.fields.emplace(String(field.name), field).second)
      throw LayoutError(layout, 0, field.name, "the form publishes a field twice:");
  for (auto& entry : form.Handlers())
    if (!tables.handlers.emplace(String(entry.name), entry.handler).second)
      throw LayoutError(layout, 0, entry.name, "the form publishes a handler twice:");
  return tables;
}

// Validates a layout against the classes and the form's tables before anything is created.
class Checker {
 public:
  Checker(std::string_view layout, TForm& form)
      : layout_(layout), form_(form), tables_(ReadTables(layout, form)) {}

  void Check(const LayoutObject& root) {
    if (root.className != form_.ClassName())
      Fail(root.line, root.className, "the form's class is " + String(form_.ClassName()) + ", not");
    // Names come from the whole tree before any value is checked, so a Reference may name a
    // component that stands further down.
    CollectNames(root);
    CheckProperties(root, FormClass());
    for (auto& child : root.children) CheckObject(child, FormClass());
    // The reverse of CheckField: a published field that no object fills is an error too, so a
    // loaded form has no field left unassigned.
    for (auto& [name, field] : tables_.fields)
      if (!classes_.contains(name)) Fail(root.line, name, "no object in the layout for field");
  }

 private:
  [[noreturn]] void Fail(int line, std::string_view name, const String& what) const {
    throw LayoutError(layout_, line, name, what);
  }

  // The root's name goes into the same set, so no component can share the form's name.
  void CollectNames(const LayoutObject& object) {
    if (!names_.insert(object.name).second) Fail(object.line, object.name, "duplicate name");
    for (auto& child : object.children) CollectNames(child);
  }

  void CheckObject(const LayoutObject& object, const ClassInfo& parent) {
    const ClassInfo* info = FindClass(object.className);
    // A class that is described but has no create function is refused like an unknown one; Builder
    // calls create without a test.
    if (!info || !info->create) Fail(object.line, object.className, "unknown class");
    // Only controls need a parent that takes children. Other components are never inserted, so
    // they may stand under any object.
    if (info->isControl && !parent.acceptsChildren)
      Fail(object.line, object.name, String(parent.name) + " cannot hold the control");
    classes_[object.name] = info;
    CheckField(object, *info);
    CheckProperties(object, *info);
    for (auto& child : object.children) CheckObject(child, *info);
  }

  void CheckField(const LayoutObject& object, const ClassInfo& info) const {
    auto field = tables_.fields.find(object.name);
    if (field == tables_.fields.end()) Fail(object.line, object.name, "unknown field");
    const ClassInfo* fieldClass = FindClass(field->second.className);
    // The object's class may be derived from the field's class, but not the other way round, since
    // the field is assigned a pointer to the new object.
    if (!fieldClass || !info.IsA(*fieldClass))
      Fail(object.line, object.name,
           "the field is a " + String(field->second.className) + ", the layout makes a " +
               String(info.name) + ":");
  }

  void CheckProperties(const LayoutObject& object, const ClassInfo& info) const {
    std::set<String, std::less<>> seen;
    for (auto& property : object.properties) {
      if (!seen.insert(property.name).second)
        Fail(property.line, property.name, "property set twice");
      // Events are looked up before properties, in the same order as in Builder's Apply; the two
      // must agree, or a name would be checked as one and applied as the other.
      if (const EventInfo* event = info.FindEvent(property.name))
        CheckEvent(property, *event);
      else if (const PropertyInfo* p = info.FindProperty(property.name))
        CheckValue(property, *p);
      else
        Fail(property.line, property.name, "unknown property of " + String(info.name) + ":");
    }
  }

  void CheckEvent(const LayoutProperty& property, const EventInfo& event) const {
    if (property.value.kind != LayoutValue::Kind::Identifier)
      Fail(property.line, property.name, "an event takes a handler's name:");
    auto handler = tables_.handlers.find(property.value.text);
    if (handler == tables_.handlers.end())
      Fail(property.line, property.value.text, "unknown handler");
    // The index tells which signature the handler holds. With handlerIndex 1 and a handler of
    // index 3, the message sets TLinkClickEvent's parameters against those of TTitleChangeEvent.
    if (handler->second.index() != event.handlerIndex) {
      Handler expected = MakeHandlerOfIndex(event.handlerIndex);
      Fail(property.line, property.value.text,
           "the handler takes " + String(DescribeParameters(handler->second)) + " but " +
               String(event.name) + " passes " + String(DescribeParameters(expected)) + ":");
    }
  }

  // The numbers follow the order of the alternatives in Handler. Index 0 and any unlisted one give
  // TNotifyEvent, so a new alternative needs its case here for the message to describe it.
  static Handler MakeHandlerOfIndex(std::size_t index) {
    switch (index) {
      case 1:
        return TTitleChangeEvent{};
      case 2:
        return TCommandStateChangeEvent{};
      case 3:
        return TLinkClickEvent{};
      case 4:
        return TProtectChangeEvent{};
      default:
        return TNotifyEvent{};
    }
  }

  void CheckValue(const LayoutProperty& property, const PropertyInfo& info) const {
    using K = LayoutValue::Kind;
    const LayoutValue& v = property.value;
    // Fail throws, so the lines after a call of this run only when the value had the right kind.
    auto wrong = [&](std::string_view wanted) {
      Fail(property.line, property.name, "the property wants " + String(wanted) + ":");
    };
    switch (info.kind) {
      case ValueKind::Text:
        if (v.kind != K::Quoted) wrong("a string");
        break;
      case ValueKind::Integer:
        if (v.kind != K::Integer) wrong("a number");
        break;
      case ValueKind::Boolean:
        if (v.kind != K::Identifier || (v.text != "true" && v.text != "false"))
          wrong("true or false");
        break;
      case ValueKind::Enum: {
        bool known = false;
        for (auto name : info.enumNames) known = known || name == v.text;
        // The kind counts as well as the text: a known name written in quotes is refused.
        if (v.kind != K::Identifier || !known) Fail(property.line, v.text, "unknown value");
        break;
      }
      case ValueKind::Color:
        if (v.kind != K::Integer && v.kind != K::Identifier) wrong("a colour");
        // A number is taken as it is; only names are looked up.
        if (v.kind == K::Identifier && !ParseColorName(v.text))
          Fail(property.line, v.text, "unknown colour");
        break;
      case ValueKind::Reference:
        if (v.kind != K::Identifier) wrong("the name of a component");
        if (!names_.contains(v.text)) Fail(property.line, v.text, "unknown component");
        break;
      case ValueKind::Set:
        if (v.kind != K::List) wrong("a list");
        // An empty list passes and stands for a set with nothing in it.
        for (auto& item : v.items) {
          bool known = false;
          for (auto name : info.enumNames) known = known || name == item;
          if (!known) Fail(property.line, item, "unknown value");
        }
        break;
      case ValueKind::Resource:
        if (v.kind != K::Quoted) wrong("a resource's name");
        // Resources are recognised by their content, so one that is empty counts as unknown.
        if (form_.FindResource(v.text).empty()) Fail(property.line, v.text, "unknown resource");
        break;
      case ValueKind::ResourceList:
        if (v.kind != K::List) wrong("a list");
        for (auto& item : v.items)
          if (form_.FindResource(item).empty()) Fail(property.line, item, "unknown resource");
        break;
    }
  }

  std::string_view layout_;
  TForm& form_;
  FormTables tables_;
  std::set<String, std::less<>> names_;
  // Only the keys are read: they tell Check which fields have an object.
  std::map<String, const ClassInfo*, std::less<>> classes_;
};

// Creates, sets up and binds the components of a checked layout.
class Builder : public LayoutContext {
 public:
  Builder(std::string_view layout, TForm& form)
      : layout_(layout), form_(form), tables_(ReadTables(layout, form)) {}

  void Build(const LayoutObject& root) {
    form_.SetName(root.name);
    for (auto& child : root.children) Create(child);
    // Components that are not controls (image lists) are complete before any control that
    // refers to them is placed.
    for (auto& [name, created] : components_)
      if (!created.info->isControl) Apply(*objects_[name], *created.component, *created.info);
    // The form's own properties are set before its controls are placed, so a size given in the
    // layout already holds when they are inserted.
    Apply(root, form_, FormClass());
    for (auto& child : root.children) Place(child, &form_);
  }

  TComponent* FindComponent(std::string_view name) const override {
    auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second.component;
  }
  std::string_view FindResource(std::string_view name) const override {
    return form_.FindResource(name);
  }

 private:
  struct Created {
    TComponent* component;
    const ClassInfo* info;
  };

  void Create(const LayoutObject& object) {
    const ClassInfo* info = FindClass(object.className);
    std::unique_ptr<TComponent> component = info->create();
    component->SetName(object.name);
    // The raw pointer is taken before the component moves to the form, which owns it from then on.
    components_[object.name] = {component.get(), info};
    // Points into the parsed tree, which must therefore stay alive and unchanged until Build
    // returns.
    objects_[object.name] = &object;
    tables_.fields.find(object.name)->second.assign(component.get());
    form_.AdoptComponent(std::move(component));
    for (auto& child : object.children) Create(child);
  }

  void Apply(const LayoutObject& object, TComponent& component, const ClassInfo& info) {
    for (auto& property : object.properties) {
      if (const EventInfo* event = info.FindEvent(property.name))
        event->bind(component, tables_.handlers.find(property.value.text)->second);
      else
        info.FindProperty(property.name)->apply(component, property.value, *this);
    }
  }

  // Sets the object's properties, then its children's, then inserts it into its parent so
  // that every control is complete when it is placed.
  void Place(const LayoutObject& object, TWinControl* parent) {
    const Created& created = components_.find(object.name)->second;
    // Build's loop has already applied these, including those nested in controls; going on would
    // set their properties twice.
    if (!created.info->isControl) return;
    Apply(object, *created.component, *created.info);
    auto* container = dynamic_cast<TWinControl*>(created.component);
    // A control that is no TWinControl cannot hold others, so its children go to the parent it was
    // given itself.
    for (auto& child : object.children) Place(child, container ? container : parent);
    if (auto* control = dynamic_cast<TControl*>(created.component)) parent->InsertControl(control);
  }

  std::string_view layout_;
  TForm& form_;
  FormTables tables_;
  // The transparent comparison lets FindComponent search with its string_view without making a
  // String.
  std::map<String, Created, std::less<>> components_;
  std::map<String, const LayoutObject*, std::less<>> objects_;
};

}  // namespace

void CheckLayout(std::string_view layoutName, const LayoutObject& root, TForm& form) {
  Checker(layoutName, form).Check(root);
}

// Parsing and checking both throw before Builder starts, so a faulty text creates no component and
// assigns no field.
void LoadLayout(std::string_view layoutName, std::string_view text, TForm& form) {
  LayoutObject root = ParseLayout(layoutName, text);
  CheckLayout(layoutName, root, form);
  Builder(layoutName, form).Build(root);
}

}  // namespace toolkit
