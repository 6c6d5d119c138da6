// Event types of the toolkit's controls, and the handler entries a form publishes by name.
// A handler fits an event only when its parameter list is the event's own.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <variant>

#include "toolkit/object.h"

namespace toolkit {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TTitleChangeEvent = std::function<void(TObject* ASender, const String& Text)>;
using TCommandStateChangeEvent =
    std::function<void(TObject* ASender, std::int32_t Command, std::int16_t Enable)>;
using TLinkClickEvent =
    std::function<void(TObject* Sender, const String& URL, TMouseButton Button)>;
using TProtectChangeEvent =
    std::function<void(TObject* Sender, int StartPos, int EndPos, bool& AllowChange)>;

using Handler = std::variant<TNotifyEvent, TTitleChangeEvent, TCommandStateChangeEvent,
                             TLinkClickEvent, TProtectChangeEvent>;

// The parameter list of each alternative, for error messages.
std::string_view DescribeParameters(const Handler& handler);
template <class Event>
std::string_view DescribeParameters() {
  return DescribeParameters(Handler{Event{}});
}

struct HandlerEntry {
  std::string_view name;
  Handler handler;
};

// Method(this, &TForm1::FormCreate) wraps a form's method as a handler of the fitting type.
template <class Form>
Handler Method(Form* form, void (Form::*method)(TObject*)) {
  return TNotifyEvent([form, method](TObject* s) { (form->*method)(s); });
}
template <class Form>
Handler Method(Form* form, void (Form::*method)(TObject*, const String&)) {
  return TTitleChangeEvent([form, method](TObject* s, const String& t) { (form->*method)(s, t); });
}
template <class Form>
Handler Method(Form* form, void (Form::*method)(TObject*, std::int32_t, std::int16_t)) {
  return TCommandStateChangeEvent(
      [form, method](TObject* s, std::int32_t c, std::int16_t e) { (form->*method)(s, c, e); });
}
template <class Form>
Handler Method(Form* form, void (Form::*method)(TObject*, const String&, TMouseButton)) {
  return TLinkClickEvent(
      [form, method](TObject* s, const String& u, TMouseButton b) { (form->*method)(s, u, b); });
}
template <class Form>
Handler Method(Form* form, void (Form::*method)(TObject*, int, int, bool&)) {
  return TProtectChangeEvent(
      [form, method](TObject* s, int a, int b, bool& allow) { (form->*method)(s, a, b, allow); });
}

}  // namespace toolkit
