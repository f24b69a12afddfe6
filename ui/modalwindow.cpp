/*
 * Makes a hidden modal figure from a fixed list of properties with the caller's own appended.
 */
#include "ui/modalwindow.hpp"

namespace gn {

hg::Handle modalwindow(const std::string& name, const std::string& tag, double w, double h,
                       const rt::Value& colour, const hg::PropList& more) {
  hg::PropList props{
      {"Visible", "off"},      {"Units", "pixels"}, {"Position", rt::Value::row({1, 1, w, h})},
      {"Name", name},          {"Tag", tag},        {"WindowStyle", "modal"},
      {"Resize", "off"},       {"MenuBar", "none"}, {"ToolBar", "none"},
      {"NumberTitle", "off"},  {"Color", colour},   {"BusyAction", "cancel"},
      {"Interruptible", "off"}};
  // Added last, so that a caller's value for the same property wins, as "queue" does over
  // "cancel".
  props.insert(props.end(), more.begin(), more.end());
  return hg::figure(props);
}

}  // namespace gn
