#include "ui/tempedit.hpp"

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

namespace {

constexpr const char* kTag = "TempEditButton";
// Set on a field that is being cancelled, so that its delete function stores no text.
constexpr const char* kCancelled = "TempEditCancelled";

// The delete function: the field's text goes to "temp" of its window, unless it was
// cancelled, in which case the caller is told "no value".
void store_text() {
  const hg::Handle field = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(field) || !hg::ishandle(fig)) return;
  if (hg::isappdata(field, kCancelled))
    hg::setappdata(fig, "temp", rt::Value::empty());
  else
    hg::setappdata(fig, "temp", hg::get(field, "String"));
}

// Return in the field: the window's current object is the field while the user types.
void confirm() {
  const hg::Handle field = hg::gcbo();
  if (hg::ishandle(field)) hg::delete_object(field);
}

// Escape typed in the field itself cancels it, as it does through the window's dispatcher.
void key_in_field() {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  const rt::Value ch = hg::get(fig, "CurrentCharacter");
  if (ch.is_char() && !ch.isempty() && ch.chars()[0] == 27) canceltempedit(fig);
}

}  // namespace

hg::Handle createtempeditbutton(hg::Handle hb) {
  return createtempedit(hg::get_double(hb, "Parent"), hg::get(hb, "Position"));
}

bool tempeditopen(hg::Handle fig) {
  return !hg::findall(fig, {{"Tag", rt::Value(kTag)}}).empty();
}

hg::Handle createtempedit(hg::Handle parent, const rt::Value& position) {
  return hg::uicontrol(
      parent,
      {{"Units", "pixels"},
       {"Position", position},
       {"Style", "edit"},
       {"String", " "},
       {"FontSize", 8},
       {"Tag", kTag},
       {"Callback", hg::Callback(confirm, "delete(gco)")},
       {"HorizontalAlignment", "center"},
       {"BackgroundColor", "w"},
       {"DeleteFcn", hg::Callback(store_text, "setappdata(gcbf,'temp',get(gcbo,'string'))")},
       {"KeyPressFcn", hg::Callback(key_in_field, "cancel on Escape")}});
}

void canceltempedit(hg::Handle fig) {
  const std::vector<hg::Handle> fields = hg::findall(fig, {{"Tag", rt::Value(kTag)}});
  for (hg::Handle f : fields) {
    if (!hg::ishandle(f)) continue;
    hg::setappdata(f, kCancelled, rt::Value(1.0));
    hg::delete_object(f);
  }
}

namespace {

// Shows `shown` in the field h of window fig and waits until the field goes.
std::optional<std::string> waitfortyped(hg::Handle fig, hg::Handle h, const std::string& shown) {
  hg::set(h, "String", shown);
  hg::give_focus(h);  // the value is typed at once
  hg::waitfor(h);
  // Closed while the field was open, the window took the field and its text with it: the
  // callback that asked ends here, as no caller may go on with a window that is gone.
  if (!hg::ishandle(fig)) throw hg::WindowClosed();
  const rt::Value answer = hg::getappdata(fig, "temp");
  hg::setappdata(fig, "temp", rt::Value());
  if (!answer.is_char() || answer.isempty()) return std::nullopt;
  return answer.str();
}

}  // namespace

std::optional<std::string> typedvalue(hg::Handle fig, hg::Handle hb, const std::string& shown) {
  return waitfortyped(fig, createtempeditbutton(hb), shown);
}

std::optional<std::string> typedvalueat(hg::Handle fig, const rt::Value& position,
                                        const std::string& shown) {
  return waitfortyped(fig, createtempedit(fig, position), shown);
}

}  // namespace gn
