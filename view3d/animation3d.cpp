#include "view3d/animation3d.hpp"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "config/paths.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/dawndusk.hpp"
#include "solar/sunup.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"
#include "ui/stopnotice.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/axes3d.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/title3d.hpp"

namespace gn {

namespace {

DawnDusk day(hg::Handle hfig) {
  return aubecrepuscule(appnumber(hfig, "Latitude"), appnumber(hfig, "tauS"));
}

// A folder of its own for one animation's frames, in the program's folder of the user, so
// that the frames outlive the run and the user finds them there. Nothing, once said why, when
// it cannot be made.
std::optional<std::filesystem::path> framefolder() {
  const std::filesystem::path parent = std::filesystem::path(animationfolder());
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  std::string tmpl = (parent / "frames-XXXXXX").string();
  if (!ec && ::mkdtemp(tmpl.data())) return tmpl;
  const std::string reason = ec ? ec.message() : std::strerror(errno);
  picturefailure(
      {"Unable to create a folder for the animation frames in " + parent.string() + ".", reason});
  return std::nullopt;
}

// What an animation says of its frames: how many were saved, and where.
std::string framessaved(std::size_t count, const std::filesystem::path& folder, bool stopped) {
  return (stopped ? "Animation stopped: " : "") + std::to_string(count) + " frames saved in " +
         folder.string();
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
  hg::set(ax,
          {{"CameraPosition", rt::Value::row({t[0] + r * d[0], t[1] + r * d[1], t[2] + r * d[2]})},
           {"CameraUpVector", rt::Value::row({0, 0, 1})}});
}

// The progress window of an animation, closed however the animation ends.
struct Progress {
  hg::Handle wait = NAN;
  ~Progress() {
    if (hg::ishandle(wait)) hg::delete_object(wait);
  }
};

}  // namespace

std::string animationfolder() {
  return (std::filesystem::path(getpathtext("ConfigDir")) / "Animations").string();
}

std::vector<double> animationsteps(double sigma1, double sigma2, double hour1, double hour2) {
  const double n = std::ceil(60 * (hour2 - hour1) / 5);
  if (!(n >= 1) || !std::isfinite(sigma1) || !std::isfinite(sigma2)) return {};
  const double ds = (sigma2 - sigma1) / n;
  std::vector<double> s;
  for (double i = 0; i <= n; ++i) s.push_back(sigma1 + i * ds);
  return s;
}

void updatetime3d(hg::Handle hfig, double sigma) {
  const DawnDusk dd = day(hfig);
  if (!std::isfinite(dd.sigma1) || !std::isfinite(dd.sigma2)) return;
  const double alpha = appnumber(hfig, "Latitude"), tau = appnumber(hfig, "tauS");
  sigma = hourangleinday(alpha, tau, sigma);  // the hour commands' limit: the sun up at its ends
  const std::optional<ChartPoint> p = tausigmapositionsolaire(tau, sigma, alpha);
  if (!p) return;
  const SunState s = sunstate(p->x, p->y, appnumber(hfig, "NorthAngle"));
  hg::setappdata(hfig, "sigmaS", rt::Value(sigma));
  hg::setappdata(hfig, "thetaS", rt::Value(s.thetaS));
  hg::setappdata(hfig, "phiS", rt::Value(s.phiS));
  hg::setappdata(hfig, "directionS",
                 rt::Value::row({s.directionS[0], s.directionS[1], s.directionS[2]}));
  updateshadows3d(hfig);
  updatelight(hfig);
  updatetitle3d(hfig, "nomap");
}

void updatetime3d(hg::Handle hfig, double hour, double minutes) {
  updatetime3d(hfig, 15 * (hour + minutes / 60 - 12));
}

void updatetime3d(hg::Handle hfig) { updatetime3d(hfig, appnumber(hfig, "sigmaS")); }

std::size_t animaubecrepuscule3d(hg::Handle hfig, const std::string& mode) {
  if (appnumber(hfig, "ismesh") != 0) return 0;
  if (getappdata1(hfig, "ProjectionType").str() != "stereography") return 0;
  const bool sun = rt::lower(mode) == "sun";
  hg::setappdata(hfig, "Shadow3D", rt::Value(sun ? 0.0 : 1.0));
  deleteframes(hfig);
  const DawnDusk dd = day(hfig);
  // A polar day or night has no dawn to start from.
  const std::vector<double> steps = animationsteps(dd.sigma1, dd.sigma2, dd.heure1, dd.heure2);
  if (steps.empty()) return 0;
  const hg::Handle ax = appnumber(hfig, "axes3D");
  const std::optional<std::filesystem::path> made = framefolder();
  if (!made) return 0;
  const std::filesystem::path& folder = *made;
  std::vector<std::string> written;
  bool stopped = false, asked = false;  // stopped early; by the user
  {
    Progress progress;
    const std::string where = "Animation frames in " + folder.string();
    progress.wait = waitbar1(where, 0, WaitStop::offered);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      updatetime3d(hfig, steps[i]);
      if (sun) cameraonsun(ax, getappdata1(hfig, "directionS").to_doubles());
      hg::drawnow();
      const std::string file =
          (folder / rt::sprintf("frame%04i.bmp", {rt::Value(double(i + 1))})).string();
      // A frame that cannot be written stops the animation; those written are kept.
      const std::optional<std::string> frame =
          writepicture(getframe(hfig), file, {framessaved(written.size(), folder, true)});
      if (!frame) {
        stopped = true;
        break;
      }
      written.push_back(*frame);
      hg::setappdata(hfig, "AnimationFrames", rt::Value::cellstr(written));
      // A click (or the close box) in the progress window, during the step or its update.
      if (!stopasked(progress.wait))
        progress.wait =
            waitbar1(where, 100.0 * double(i + 1) / double(steps.size()), WaitStop::offered);
      if (stopasked(progress.wait)) {
        stopped = asked = i + 1 < steps.size();
        break;
      }
    }
  }
  std::printf("%s\n", framessaved(written.size(), folder, stopped).c_str());
  std::fflush(stdout);
  // A frame that could not be written has said why and what was kept.
  if (asked)
    saystopped({"Animation stopped",
                "The animation was stopped before its last frame.",
                {framessaved(written.size(), folder, false) + "."}});
  return written.size();
}

}  // namespace gn
