// Property tables of the graphics object types: one table per type, one row per property
// (name as the platform spells it, kind, default, enumerated values). Adding a property is
// adding one row in properties.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.hpp"

namespace hg {

enum class Kind : std::uint8_t {
  Any,       // any value
  Number,    // numeric or logical array
  Text,      // character array
  Enum,      // one of `values` (matched case-insensitively, stored as spelled in the table)
  Color,     // RGB triple in [0,1] or a colour name; also any word of `values`
  Callback,  // empty, command string or closure (stored apart from the values)
  Handle,    // a graphics handle or []
};

struct PropDef {
  std::string name;
  Kind kind = Kind::Any;
  rt::Value def;
  std::vector<std::string> values;  // enumerated words
  bool read_only = false;
  bool hidden = false;  // settable and readable by name, left out of get(h)
  std::string command;  // default command of a callback property
};

enum class Type : std::uint8_t {
  Root,
  Figure,
  Axes,
  Line,
  Patch,
  Surface,
  Text,
  Light,
  Image,
  UIControl,
  UIMenu,
  UIContextMenu,
  UIToolbar,
  UIPushTool,
  UIToggleTool
};
inline constexpr int kTypeCount = 15;

// Properties every type has, first in every table, so their indices are shared.
namespace prop {
enum Common : std::uint16_t {
  Type,
  Parent,
  Children,
  Tag,
  UserData,
  Visible,
  HandleVisibility,
  HitTest,
  Interruptible,
  BusyAction,
  ButtonDownFcn,
  CreateFcn,
  DeleteFcn,
  Selected,
  SelectionHighlight,
  UIContextMenu,
  Clipping,
  BeingDeleted,
  ApplicationData,
  CommonCount
};
}

class TypeInfo {
 public:
  TypeInfo(Type type, std::string name, std::vector<PropDef> rows);
  Type type() const { return type_; }
  const std::string& name() const { return name_; }  // "figure", "uicontrol", ...
  const rt::Value& name_value() const { return name_value_; }  // the name as text, made once
  const std::vector<PropDef>& props() const { return props_; }
  const PropDef& def(int index) const { return props_[static_cast<std::size_t>(index)]; }
  // Index of a property by name (any letter case), -1 when the type has none.
  int find(std::string_view name) const;
  // As find, but raises the platform's error for an unknown property.
  int index(std::string_view name) const;
  // Index of the "<name>Mode" property that goes with a property, -1 when none.
  int mode_of(int index) const { return mode_of_[static_cast<std::size_t>(index)]; }

 private:
  Type type_;
  std::string name_;
  std::vector<PropDef> props_;
  rt::Value name_value_;
  // Rows by name, any letter case: open addressing over a case-blind hash of the name, each
  // slot a row index or -1. Every get and set looks a name up, so no string is built for it.
  std::vector<int> slots_;
  std::vector<int> mode_of_;
};

const TypeInfo& type_info(Type t);
// The type named by a platform type name ("uicontrol"), nullptr when none.
const TypeInfo* type_by_name(std::string_view name);

// Checks a value against a property's kind and enumerated values and returns the value to
// store (colour names become RGB triples, enumerated words their table spelling). Raises
// rt::RuntimeError for a bad value.
rt::Value checked_value(const TypeInfo& t, const PropDef& p, const rt::Value& v);

std::string lower(std::string_view s);
bool iequals(std::string_view a, std::string_view b);

}  // namespace hg
