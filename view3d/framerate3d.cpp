/*
 * Times a full turn of a 3D window's camera and shows the result in a dialog. getframerate3d turns
 * the camera, has framerate compute the speed, and hands it with the adapter record to
 * frameratereport3d, which reads the window's settings and builds the lines without changing the
 * window. The adapter record is optional: if the graphics library raises, the heading stays with
 * no lines under it.
 */
#include "view3d/framerate3d.hpp"

#include <algorithm>
#include <chrono>

#include "config/paths.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

std::string fmt(std::string_view f, const std::vector<rt::Value>& args) {
  return rt::sprintf(f, args);
}

// The adapter record as the platform's graphics library gives it; [] when it cannot tell.
rt::Value adapter() {
  try {
    return hg::opengl_data();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

double framerate(double n, double dt) {
  // The lower limit keeps the division finite when the clock shows no elapsed time.
  return n / std::max(dt, 1e-6);
}

std::vector<std::string> frameratereport3d(hg::Handle hfig, double frate, const rt::Value& gl) {
  std::string renderer = "OpenGL", shadows = "off", transparency = "off";
  // Shadows count as on only while ismesh is 0, whatever Shadow3D says.
  if (appnumber(hfig, "ismesh") == 0 && appnumber(hfig, "Shadow3D") != 0) {
    shadows = "on";
    const double alpha = appnumber(hfig, "Shadow3DAlpha");
    // Strictly between: 0 and 1 both report transparency off.
    if (alpha > 0 && alpha < 1) transparency = "on";
  }
  // Comes last because it overrides the transparency found above; the shadows line is left as it
  // was.
  if (rt::lower(hg::get_string(hfig, "Renderer")) == "zbuffer") {
    renderer = "Z-Buffer";
    transparency = "off";
  }
  std::vector<std::string> st = {
      " GNOMARA version " + stversion(getversion().version_number),
      "",
      "--- Model ------------",
      fmt("Triangles: %i", {rt::Value(double(getappdata1(hfig, "Faces").rows()))}),
      fmt("Nodes: %i", {rt::Value(double(getappdata1(hfig, "X").numel()))}),
      "",
      "--- Appearence ------------",
      fmt("Renderer: %s", {rt::Value(renderer)}),
      fmt("Shadows: %s", {rt::Value(shadows)}),
      fmt("Transparency: %s", {rt::Value(transparency)}),
      "",
      "--- Graphic Adapter ------------"};
  if (gl.is_struct() && gl.numel() == 1)
    for (const std::string& f : gl.field_names()) {
      if (f == "MaxTextureSize" || f == "Extensions" || f == "Software") continue;
      const rt::Value& v = gl.field(f);
      if (v.isempty()) continue;
      // Trailing blanks are cut from texts; numbers are converted to text so that one format
      // serves both.
      const std::string text = v.is_char() ? rt::deblank(v.str()) : rt::num2str(v.to_doubles());
      st.push_back(fmt("%s: %s", {rt::Value(f), rt::Value(text)}));
    }
  st.push_back("");
  st.push_back("--- Speed ------------");
  st.push_back(fmt("Frame rate: %.2f fps (elapsed time)", {rt::Value(frate)}));
  return st;
}

double getframerate3d(hg::Handle hfig) {
  const hg::Handle ha = appnumber(hfig, "axes3D");
  const hg::Handle wait = waitbar2("Computing frame rate. Please wait.");
  constexpr int n = 10;
  // The wall clock: what the user waits for, drawing in the graphics driver included.
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    hg::camorbit(ha, 360.0 / n, 0, "data", "z");
    // Forces a redraw at each step; otherwise the ten turns could be merged into fewer drawings.
    hg::drawnow();
  }
  const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double frate = framerate(n, dt);
  // The wait window may already have been closed while drawing. It goes before the dialog opens,
  // and after the clock has stopped.
  if (hg::ishandle(wait)) hg::delete_object(wait);
  infodialog(rt::Value::cellstr(frameratereport3d(hfig, frate, adapter())), "Frame rate");
  return frate;
}

}  // namespace gn
