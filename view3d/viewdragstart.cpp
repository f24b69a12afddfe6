#include "view3d/viewdragstart.hpp"

#include <cmath>

#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "selection/objectsunderpointer.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

// The motion actions of the three press kinds that start a drag.
struct PressActions {
  const char* normal;
  const char* extend;
  const char* alt;

  const char* of(const std::string& type) const {
    if (type == "normal") return normal;
    if (type == "extend") return extend;
    if (type == "alt") return alt;
    return nullptr;
  }
};

constexpr PressActions kCamera{"Move3D", "Zoom3D", "Rotate3D"};
constexpr PressActions kOnShoulder{"TurnLeftRight", "CameraAngle", "MoveForwardBackward"};

std::string lowered(hg::Handle fig, const char* key) {
  const rt::Value v = getappdata1(fig, key);
  return v.is_char() ? rt::lower(v.str()) : std::string();
}

// Installs the drag and its pointer: the magnifier for a zoom (extend press), else the hand.
void start(hg::Handle fig, const char* motion, const std::string& type) {
  installdrag(fig, motion);
  hg::set(fig, {{"Pointer", "custom"},
                {"PointerShapeCData",
                 getappdata1(fig, type == "extend" ? "PointerZoom" : "PointerRZM")}});
}

void start3d(hg::Handle fig, const std::string& type) {
  hg::setappdata(fig, "lastcp", hg::get(fig, "CurrentPoint"));
  const hg::Handle ax = getappdata1(fig, "axes3D").scalar();
  hg::setappdata(fig, "cameratarget", hg::get(ax, "CameraTarget"));
  hg::setappdata(fig, "cameraviewangle", hg::get(ax, "CameraViewAngle"));
  const PressActions& actions = lowered(fig, "CameraMode") == "on shoulder" ? kOnShoulder : kCamera;
  if (const char* motion = actions.of(type)) start(fig, motion, type);
}

void start2d(hg::Handle fig, const std::string& type) {
  hg::setappdata(fig, "lastcp", hg::get(fig, "CurrentPoint"));
  if (type == "alt") {
    objectsunderpointer();
    return;
  }
  if (type == "normal" || type == "extend")
    start(fig, type == "normal" ? "Move2D" : "Zoom2D", type);
}

// Whether the window's axes of this key contain the pixel point (x, y), border included.
bool pointer_over(hg::Handle fig, const char* key, const rt::Value& cp) {
  if (!hg::isappdata(fig, key)) return false;
  const rt::Value ax = hg::getappdata(fig, key);
  if (ax.numel() != 1 || !hg::ishandle(ax.scalar())) return false;
  const hg::Rect r = hg::pixel_position(ax.scalar());
  return cp[0] >= r[0] && cp[0] <= r[0] + r[2] && cp[1] >= r[1] && cp[1] <= r[1] + r[3];
}

bool on_colorbar_frame(hg::Handle fig) {
  const rt::Value o = hg::get(fig, "CurrentObject");
  return o.numel() == 1 && hg::ishandle(o.scalar()) &&
         hg::get_string(o.scalar(), "Tag") == "ColorBarFrame";
}

}  // namespace

// The renderer is never switched for a drag on this platform (see the end of a view drag in
// the dispatcher), so no `oldrenderer` is kept.
void startrzm(const std::string& mode) {
  const hg::Handle fig = hg::gcf();
  if (on_colorbar_frame(fig)) return;
  const rt::Value selection = hg::get(fig, "SelectionType");
  hg::setappdata(fig, "OldSelectionType", selection);
  const std::string type = rt::lower(selection.str());
  if (type == "open" || !getappdata1(fig, "CurrentFunction").isempty()) return;
  if (mode == "3D") {
    start3d(fig, type);
  } else if (mode == "2D") {
    start2d(fig, type);
  } else if (mode.empty()) {
    const rt::Value cp = hg::get(fig, "CurrentPoint");
    if (pointer_over(fig, "axes2D", cp))
      start2d(fig, type);
    else if (pointer_over(fig, "axes3D", cp))
      start3d(fig, type);
  }
}

}  // namespace gn
