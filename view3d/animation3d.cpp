#include "view3d/animation3d.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/dawndusk.hpp"
#include "ui/appdata.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/view3d_placeholder.hpp"

namespace gn {

namespace {

constexpr double kStep = 1.25;  // degrees of hour angle: 5 minutes

DawnDusk day(hg::Handle hfig) {
  return aubecrepuscule(appnumber(hfig, "Latitude"), appnumber(hfig, "tauS"));
}

// A folder of its own for one animation's frames, under the system's temporary folder.
std::filesystem::path framefolder() {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / "gnomara-frames-XXXXXX").string();
  if (!::mkdtemp(tmpl.data()))
    throw rt::RuntimeError("Unable to create a folder for the animation frames.");
  return tmpl;
}

// Deletes the frames the window's last animation wrote, then their folder when it is empty.
void deleteframes(hg::Handle hfig) {
  const rt::Value old = hg::getappdata(hfig, "AnimationFrames");
  if (!old.is_cell()) return;
  std::filesystem::path folder;
  for (std::size_t i = 0; i < old.numel(); ++i) {
    const std::filesystem::path f = old.cell_at(i).str();
    rt::sys::delete_file(f);
    folder = f.parent_path();
  }
  std::error_code ec;
  if (!folder.empty() && std::filesystem::is_empty(folder, ec)) std::filesystem::remove(folder, ec);
  hg::setappdata(hfig, "AnimationFrames", rt::Value());
}

// The camera on the sun's side of its target, at its present distance, upright.
void cameraonsun(hg::Handle ax, const std::vector<double>& d) {
  const std::vector<double> t = hg::get(ax, "CameraTarget").to_doubles(),
                            p = hg::get(ax, "CameraPosition").to_doubles();
  const double r = std::hypot(p[0] - t[0], p[1] - t[1], p[2] - t[2]);
  hg::set(ax, {{"CameraPosition", rt::Value::row({t[0] + r * d[0], t[1] + r * d[1], t[2] + r * d[2]})},
               {"CameraUpVector", rt::Value::row({0, 0, 1})}});
}

}  // namespace

void updatetime3d(hg::Handle hfig, double sigma) {
  const DawnDusk dd = day(hfig);
  if (!std::isfinite(dd.sigma1) || !std::isfinite(dd.sigma2)) return;
  sigma = std::clamp(sigma, dd.sigma1, dd.sigma2);
  const double tau = appnumber(hfig, "tauS");
  const std::optional<ChartPoint> p = tausigmapositionsolaire(tau, sigma, appnumber(hfig, "Latitude"));
  if (!p) return;
  const SunState s = sunstate(p->x, p->y, appnumber(hfig, "NorthAngle"));
  hg::setappdata(hfig, "sigmaS", rt::Value(sigma));
  hg::setappdata(hfig, "thetaS", rt::Value(s.thetaS));
  hg::setappdata(hfig, "phiS", rt::Value(s.phiS));
  hg::setappdata(hfig, "directionS",
                 rt::Value::row({s.directionS[0], s.directionS[1], s.directionS[2]}));
  updateshadows3d(hfig);
  updatelight(hfig);
  updatetitle3d(hfig);
}

void updatetime3d(hg::Handle hfig, double hour, double minutes) {
  updatetime3d(hfig, 15 * (hour + minutes / 60 - 12));
}

void animaubecrepuscule3d(hg::Handle hfig, const std::string& mode) {
  if (appnumber(hfig, "ismesh") != 0) return;
  if (getappdata1(hfig, "ProjectionType").str() != "stereography") return;
  deleteframes(hfig);
  const DawnDusk dd = day(hfig);
  // A polar day or night has no dawn to start from.
  if (!std::isfinite(dd.sigma1) || !std::isfinite(dd.sigma2)) return;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  hg::setappdata(hfig, "Shadow3D", rt::Value(1.0));
  const std::filesystem::path folder = framefolder();
  std::vector<std::string> written;
  const std::size_t n = static_cast<std::size_t>(std::floor((dd.sigma2 - dd.sigma1) / kStep)) + 1;
  for (std::size_t i = 0; i < n; ++i) {
    updatetime3d(hfig, dd.sigma1 + kStep * static_cast<double>(i));
    if (mode == "sun") cameraonsun(ax, getappdata1(hfig, "directionS").to_doubles());
    hg::drawnow();
    const std::string file =
        (folder / rt::sprintf("frame%04i.bmp", {rt::Value(double(i + 1))})).string();
    written.push_back(writepicture(getframe(hfig), file));
    hg::setappdata(hfig, "AnimationFrames", rt::Value::cellstr(written));
  }
  std::printf("Frames saved in %s\n", folder.string().c_str());
  std::fflush(stdout);
}

}  // namespace gn
