// What the files of platform/graphics share among themselves.
#pragma once

#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/object.hpp"
#include "platform/graphics/textmeasure.hpp"

namespace hg::detail {

// Sets the view properties an axes' camera derived, without deriving the camera again
// (what a plain set of those properties does).
void set_view_properties(Handle ax, const PropList& props);

// One running callback; `waiting` while it blocks in waitfor/uiwait, when events run freely.
struct Frame {
  Handle object;
  bool waiting = false;
};
std::vector<Frame>& frames();

// Marks the running callback as waiting for the time of a nested loop: events are then
// delivered as if nothing ran.
class WaitingScope {
 public:
  WaitingScope();
  ~WaitingScope();
  WaitingScope(const WaitingScope&) = delete;
  WaitingScope& operator=(const WaitingScope&) = delete;

 private:
  std::size_t index_ = static_cast<std::size_t>(-1);
  bool was_ = false;
};

void run_callback(Object& o, int index);
// Runs the events held back by busy callbacks, once nothing is busy.
void flush_held_events();

// Property `name` of an object's type; -1 when it has none.
int prop_index(const Object& o, std::string_view name);
const rt::Value& value_of(const Object& o, std::string_view name);
std::string string_of(const Object& o, std::string_view name);
// Puts a figure made current on top of the focus history (World::focus_history).
void remember_focus(Handle fig);
void forget_focus(Handle fig);
// Tells the observers of a change of an object they know.
void notify_changed(const Object& o, std::string_view property);
// Tells the observers that key of o's application data was set or removed.
void notify_appdata(const Object& o, std::string_view key);
// Stores a value without checks or side effects other than the observers' notice.
// Storing the root's CurrentFigure also puts that figure on top of the focus history.
void store(Object& o, int index, rt::Value v);
void store(Object& o, std::string_view name, rt::Value v);

// Pixel rectangle of an object and the size of the area its Position is relative to.
Rect pixel_rect(const Object& o);
Rect rect_from_pixels(const Object& o, const Rect& px, std::string_view units);
Rect rect_to_pixels(const Object& o, const Rect& r, std::string_view units);

// Counts of key presses and pointer presses delivered so far (waitforbuttonpress, pause).
long& key_serial();
long& press_serial();

// Rectangles between pixels and a unit, given the pixel size of the parent area.
Rect to_units(const Rect& px, std::string_view units, double area_w, double area_h);
Rect to_pixels(const Rect& r, std::string_view units, double area_w, double area_h);

// Brings a patch's faces/vertices and x/y/z data views in line after `changed` was set.
void sync_patch(Object& o, std::string_view changed);

// Forgets events held back by busy callbacks (reset).
void clear_held_events();

// The font an object's FontName, FontSize, FontUnits, FontWeight and FontAngle name.
Font font_of(const Object& o);
// Pixel size of a text or control's String in its font (lines one under the other).
TextSize text_size_pixels(const Object& o);

// Computed properties.
rt::Value extent(const Object& o);
rt::Value axes_current_point(const Object& ax);

}  // namespace hg::detail
