/*
 * Opens a view of the current main window in a window of its own. The numbers 3 and 1 are passed
 * on to the modules that own those windows. Otherwise a bare copy window is made, filled with the
 * plan for 2, and then linked to the main window through its app data.
 */
#include "app/copywindow.hpp"

#include "app/dispatcher.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "view3d/window3d.hpp"
#include "views/skychartwindow.hpp"

namespace gn {

namespace {

// Takes the background colour and the name from the main window but none of its contents.
hg::Handle createcopywindow(hg::Handle hfig) {
  const hg::Handle copy = hg::figure({{"Visible", "on"},
                                      {"MenuBar", "none"},
                                      {"ToolBar", "none"},
                                      {"Units", "pixels"},
                                      {"Color", getappdata1(hfig, "BackGroundColor")},
                                      {"Name", hg::get_string(hfig, "Name")},
                                      {"NumberTitle", "off"},
                                      {"BusyAction", "cancel"},
                                      {"Interruptible", "off"},
                                      {"Renderer", "zbuffer"},
                                      {"Tag", "CopyGnomara"},
                                      {"Pointer", "arrow"},
                                      {"Position", rt::Value::row({1, 1, 900, 600})}});
  seticonfile(copy, "gnomara.ico");
  return copy;
}

// The plan as it is now: grid and view point hidden, no object reacting to a press.
void copyplan(hg::Handle hfig, hg::Handle copy) {
  hg::set(copy, "Renderer", "opengl");
  const hg::Handle ax = getfield1(getappdata1(hfig, "handles"), "axes2D").scalar();
  const hg::Handle ax2 = hg::copyobj(ax, copy);
  // The size in pixels is read before the units become normalized, because the window is then
  // shrunk to it and the axes stretched to fill it. A plan of 500 by 400 gives a window of 500 by
  // 400 with no margin.
  const hg::Rect r = hg::pixel_position(ax2);
  for (const char* tag : {"grille", "viewpoint"})
    hg::set(hg::findall(ax2, {{"Tag", rt::Value(tag)}}), "Visible", "off");
  hg::set(copy, "Position", rt::Value::row({1, 1, r[2], r[3]}));
  hg::set(ax2, {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}});
  hg::movegui(copy, "northwest");
  // Clears the callbacks of the copied children; the objects in the main window keep theirs.
  hg::set(hg::allchild(ax2), "ButtonDownFcn", "");
  // "m.gnomara  -  GNOMARA" becomes "m.gnomara (2D view)  -  GNOMARA". A name without that
  // separator stays as it is.
  hg::set(copy, "Name", rt::strrep(hg::get_string(hfig, "Name"), "  -  ", " (2D view)  -  "));
}

}  // namespace

void separatefigure(int n) {
  if (n == 3) {
    gnomara3d();
    return;
  }
  if (n == 1) {
    gnomara1d();
    return;
  }
  // Fetched before the copy is made, since creating a figure can change which one is current.
  const hg::Handle hfig = current_window();
  const hg::Handle copy = createcopywindow(hfig);
  if (n == 2) copyplan(hfig, copy);
  hg::setappdata(copy, "Directory", getappdata1(hfig, "Directory"));
  hg::setappdata(copy, "handleGnomara", rt::Value(hfig));
  // The press is handled by the window as a whole, and the action prints on a double click alone.
  hg::set(copy, "WindowButtonDownFcn", "gnomara('printC')");
}

}  // namespace gn
