/*
 * Paints the window and its axes first, because the marks are then drawn in the colour which that
 * painting returns.
 */
#include "views/viewbackgrounds.hpp"

#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/backgroundpaint.hpp"

namespace gn {

void changebackgroundcolor2d(hg::Handle hfig, const rt::Value& colf) {
  const rt::Value handles = hg::guihandles(hfig);
  // A window without an axes2D object throws here, before anything is painted.
  const hg::Handle ax = namedobjects(handles, "axes2D").at(0);
  const rt::Value colo = paintbackground(hfig, colf, ax);
  paintplanmarks(hfig, handles, ax, colf, colo);
}

void changebackgroundcolor1d(hg::Handle hfig, const rt::Value& colf) {
  const rt::Value handles = hg::guihandles(hfig);
  const hg::Handle ax = getappdata1(hfig, "axesS").scalar();
  const rt::Value colo = paintbackground(hfig, colf, ax);
  paintchartmarks(handles, colf, colo);
}

}  // namespace gn
