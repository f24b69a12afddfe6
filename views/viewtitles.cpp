/*
 * Composes the names and title texts of the separate view windows and passes the texts to the
 * title box for layout. The plan title is chosen by the window's `ProjectionType`, and each known
 * type gets the view point height as an extra piece. Both updates work on the handles kept under
 * the window's `title` key.
 */
#include "views/viewtitles.hpp"

#include <cmath>
#include <vector>

#include "config/paths.hpp"
#include "config/towndb.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"
#include "ui/titlebox.hpp"
#include "view3d/title3d.hpp"

namespace gn {

namespace {

std::string fmt(std::string_view f, const std::vector<rt::Value>& args) {
  return rt::sprintf(f, args);
}

// The height is the third coordinate: {0, 0, 1.5} gives " | 1.50 m". A position with fewer than
// three elements reads as 0.00.
std::string viewpointpiece(hg::Handle hfig) {
  const rt::Value vp = getappdata1(hfig, "ViewPointPosition");
  return fmt(" | %.2f m", {rt::Value(vp.numel() >= 3 ? vp[2] : 0.0)});
}

std::string windowname(const std::string& name, const char* kind) {
  return fmt("%s (%s)  -  GNOMARA %s",
             {rt::Value(name), rt::Value(kind), rt::Value(stversion(getversion().version_number))});
}

}  // namespace

std::string figurename2d(const std::string& name) {
  return windowname(name, "2D View");
}

std::string figurename1d(const std::string& name) {
  return windowname(name, "Projection");
}

std::string titletext2d(hg::Handle hfig) {
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  if (type == "stereography") return sunmaptitle(hfig, viewpointpiece(hfig), false);
  if (type == "stereography2") return factortitle(hfig, "Stereo factor", viewpointpiece(hfig));
  if (type == "equivalent") return factortitle(hfig, "Sky factor", viewpointpiece(hfig));
  if (type == "orthographic") return factortitle(hfig, "View factor", viewpointpiece(hfig));
  return {};
}

void updatetitle2d(hg::Handle hfig) {
  const rt::Value htit = getappdata1(hfig, "title");
  // This test comes first, so a plan without value markers hides its title objects and no text is
  // computed.
  if (appnumber(hfig, "isvalue") == 0) {
    for (std::size_t i = 0; i < htit.numel(); ++i)
      hg::set(htit[i], {{"Visible", "off"}, {"HitTest", "off"}});
    return;
  }
  const std::string tit = titletext2d(hfig);
  // An unknown projection gives an empty text, and the title then stays as it was.
  if (!tit.empty()) updatetitleposition(hfig, htit, tit);
}

void updatetitle1d(hg::Handle hfig) {
  if (hg::get_string(hfig, "Tag") != "Gnomara1D") return;
  updatetitleposition(hfig, getappdata1(hfig, "title"), "essai");
}

}  // namespace gn
