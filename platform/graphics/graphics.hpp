// The handle-graphics object model, without a display: objects and handles, properties,
// application data, tree operations. Events are in events.hpp, waiting in eventloop.hpp.
#pragma once

#include <cstdint>

#include <array>
#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace hg {

inline constexpr Handle kRoot = 0.0;

// A property value as passed to set: a run-time value or a callback (command or closure).
class Arg {
 public:
  Arg(rt::Value v) : value_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  template <class N>
  requires std::is_arithmetic_v<N> Arg(N v) : value_(static_cast<double>(v)) {}  // NOLINT
  Arg(const char* s) : value_(s) {}                                              // NOLINT
  Arg(const std::string& s) : value_(s) {}                                       // NOLINT
  Arg(std::string_view s) : value_(s) {}                                         // NOLINT
  Arg(Callback cb) : callback_(std::move(cb)), is_callback_(true) {}             // NOLINT
  template <class F>
  requires(std::is_invocable_r_v<void, F> && !std::is_convertible_v<F, rt::Value> &&
           !std::is_same_v<std::decay_t<F>, Callback>) Arg(F fn)
      : callback_(std::function<void()>(std::move(fn))), is_callback_(true) {}  // NOLINT

  bool is_callback() const { return is_callback_; }
  const rt::Value& value() const { return value_; }
  const Callback& callback() const { return callback_; }

 private:
  rt::Value value_;
  Callback callback_;
  bool is_callback_ = false;
};

using PropList = std::vector<std::pair<std::string, Arg>>;

// --- objects ---------------------------------------------------------------------------------
// Creates an object of a platform type ("figure", "uicontrol", ...) under `parent`; the
// properties are set in the order given, after the `Default…` values of its ancestors.
Handle create(std::string_view type, Handle parent, const PropList& props = {});
Handle figure(const PropList& props = {});
// An existing figure made the current one, shown, and brought in front of the others: first
// among the root's children, and its window raised by the realization.
Handle figure(Handle fig);
Handle axes(Handle parent, const PropList& props = {});
Handle line(Handle parent, const PropList& props = {});
Handle patch(Handle parent, const PropList& props = {});
Handle surface(Handle parent, const PropList& props = {});
Handle text(Handle parent, const PropList& props = {});
Handle light(Handle parent, const PropList& props = {});
Handle image(Handle parent, const PropList& props = {});
Handle uicontrol(Handle parent, const PropList& props = {});
// A control given the keyboard focus (the platform does it with uicontrol(h)): the
// keys typed in its window go to it.
void give_focus(Handle control);
Handle uimenu(Handle parent, const PropList& props = {});
Handle uicontextmenu(Handle parent, const PropList& props = {});
Handle uitoolbar(Handle parent, const PropList& props = {});
Handle uipushtool(Handle parent, const PropList& props = {});
Handle uitoggletool(Handle parent, const PropList& props = {});

bool ishandle(Handle h);
bool ishandle(const rt::Value& h);  // a scalar naming a live object
std::string type_of(Handle h);      // "figure", ...

// Runs DeleteFcn of every object of the subtree once, children first, then frees them.
void delete_object(Handle h);
void delete_objects(const std::vector<Handle>& hs);

// --- properties ------------------------------------------------------------------------------
void set(Handle h, std::string_view name, const Arg& value);
void set(Handle h, const PropList& props);
void set(const std::vector<Handle>& hs, std::string_view name, const Arg& value);
rt::Value get(Handle h, std::string_view name);
// Grows whenever the object changes (0 for no object): lets caches of derived values know
// when to recompute.
std::uint64_t change_stamp(Handle h);
rt::Value get(Handle h);  // every property as a struct, in table order
Callback get_callback(Handle h, std::string_view name);

// Convenience readers of common shapes.
std::string get_string(Handle h, std::string_view name);
double get_double(Handle h, std::string_view name);

// --- application data ------------------------------------------------------------------------
void setappdata(Handle h, std::string_view key, rt::Value v);
rt::Value getappdata(Handle h, std::string_view key);  // [] when absent
rt::Value getappdata(Handle h);                        // whole store, insertion order
bool isappdata(Handle h, std::string_view key);
void rmappdata(Handle h, std::string_view key);
// Changes the value stored under `key` where it is kept: a large table nothing else shares is
// changed without a copy. An absent key raises as getappdata1 would; observers are told as for
// setappdata.
void changeappdata(Handle h, std::string_view key, const std::function<void(rt::Value&)>& change);
// A number that the value under `key` takes each time it is set or changed, never taken by
// another value; 0 while the key is absent. What was made from a value can be known to be
// still true by its stamp, without holding the value (a held table is copied by the next
// change made where it is kept).
std::uint64_t appdatastamp(Handle h, std::string_view key);

// --- current objects -------------------------------------------------------------------------
Handle gcf();                      // the current figure (one is created when none exists)
Handle gca();                      // the current axes of the current figure (created when none)
Handle gco();                      // the current object of the current figure, NaN when none
Handle gcbo();                     // the object whose callback runs, NaN outside callbacks
Handle gcbf();                     // the figure of gcbo, NaN outside callbacks
Handle ancestor_figure(Handle h);  // NaN for the root

// --- tree ------------------------------------------------------------------------------------
using Criteria = std::vector<std::pair<std::string, rt::Value>>;
// Objects of the subtrees of `start` matching every criterion, each subtree searched
// depth-first with children newest first. findobj skips hidden handles (HandleVisibility
// off, or callback outside a callback) unless the root's ShowHiddenHandles is on; findall
// sees them all.
std::vector<Handle> findobj(Handle start, const Criteria& criteria = {});
std::vector<Handle> findobj(const std::vector<Handle>& start, const Criteria& criteria = {});
std::vector<Handle> findall(Handle start, const Criteria& criteria = {});
std::vector<Handle> children(Handle h);  // visible children, newest first
std::vector<Handle> allchild(Handle h);  // all children, hidden ones included
Handle newest_child(Handle h);           // the first of allchild (NaN when none), at once
// Struct of the tagged objects of h's figure: tag -> handle, or a column of handles newest
// first when several objects share the tag.
rt::Value guihandles(Handle h);
// Deep copy of h under new_parent (properties, application data, callbacks, children).
Handle copyobj(Handle h, Handle new_parent);
// Moves h in its parent's children: "up", "down", "top", "bottom" (n steps for up/down).
void uistack(Handle h, std::string_view where, int steps = 1);

rt::Value handles_value(const std::vector<Handle>& hs);  // column of handles, [] when none
std::vector<Handle> handles_of(const rt::Value& v);

// --- positions -------------------------------------------------------------------------------
using Rect = std::array<double, 4>;  // [x y width height]
// Position of h in pixels (figures: on the screen; others: in their figure).
Rect pixel_position(Handle h);
// Sets Position from a pixel rectangle, converted to h's Units.
void set_pixel_position(Handle h, const Rect& r);
// Moves a figure: "center", "onscreen", "northwest", "northeast", "southeast",
// "southwest", "north", "south", "east", "west".
void movegui(Handle fig, std::string_view where = "onscreen");

// The callback-error sink: errors raised inside callbacks end that callback and are reported
// here (the console by default).
void set_error_sink(std::function<void(const std::string&)> sink);
void report_error(const std::string& message);

// Frees every object and clears the root (handle numbers are not reused). For tests.
void reset();

}  // namespace hg
