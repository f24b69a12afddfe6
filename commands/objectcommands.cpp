/*
 * Fills the command table with the actions that create, select, show, change and delete scene
 * objects, and applies values typed into the readout of the selected object. A creation from a
 * drawing hands the tool a callback and returns; the callback later makes the object through
 * create and updates the buttons itself. The menu commands find their object in the user data of
 * the menu entry, and those built by menu_entry mark the model modified after the action. The
 * state of an object lives in the application data of its plan handle, hs, which is written before
 * updateobjectsmenu sets the marks of the menu.
 */
#include "commands/objectcommands.hpp"

#include <algorithm>
#include <cmath>

#include "app/controlsrefresh.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "colormaps/colorpicker.hpp"
#include "config/texthelpers.hpp"
#include "maps/masks.hpp"
#include "maps/shadows.hpp"
#include "maps/viewpointmesh.hpp"
#include "objectedit/drawingtools.hpp"
#include "objectedit/dragtools.hpp"
#include "objectedit/editoperations.hpp"
#include "objectedit/measuringmeshedits.hpp"
#include "objectedit/meshoffset.hpp"
#include "objectedit/objectcopy.hpp"
#include "objectedit/objectdeletion.hpp"
#include "objectedit/objectselection.hpp"
#include "objectedit/solarpaneledits.hpp"
#include "objectedit/prismconversion.hpp"
#include "objectedit/usedvalues.hpp"
#include "objectedit/propertydialog.hpp"
#include "objectedit/orientsegment.hpp"
#include "objectedit/panelwindows.hpp"
#include "objectedit/readimage.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/horizontalmesh.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/image.hpp"
#include "app/newmodel.hpp"
#include "scene/objectkinds.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "scene/solarpanel.hpp"
#include "scene/verticalmesh.hpp"
#include "scene/verticalpanel.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

bool truth(const rt::Value& v) {
  // An empty value counts as false and is caught first, so scalar() is not asked of it.
  return !v.isempty() && v.scalar() != 0;
}

// A creation from a drawn or read input; nothing when the user abandoned it.
After create(hg::Handle hfig, const rt::Value& input,
             void (*creator)(hg::Handle, const rt::Value&)) {
  if (input.isempty()) return After::Return;
  markmodified(hfig);
  creator(hfig, input);
  updateobjectsmenu(hfig);
  return After::Refresh;
}

After create_image(const CommandContext& c) {
  unselectobject(c.hfig);
  // The callback captures this copy of the handle and not c, so it does not depend on the context
  // outliving the command.
  const hg::Handle hfig = c.hfig;
  readimage(hfig, [hfig](const ImageChoice& im) {
    // With no picture, or with the window gone, nothing is created and the model is not marked.
    if (im.picture.isempty() || !hg::ishandle(hfig)) return;
    markmodified(hfig);
    createimage(hfig, im.picture, im.scale.scalar(), rt::fileparts(im.file).name);
    updateobjectsmenu(hfig);
    hg::setappdata(hfig, "ImageDirectory", rt::Value(rt::fileparts(im.file).path));
    // The command itself answers Return and not Refresh, so the buttons are updated here, once the
    // image exists.
    updatebuttons(hfig);
  });
  return After::Return;
}

After object_height(const CommandContext& c) {
  const std::optional<std::string> answer =
      typedvalue(c.hfig, c.hb, rt::num2str(getappdata1(c.hfig, "ObjectHeight").scalar()));
  if (!answer) return After::Return;
  const std::optional<double> typed = readtypednumber(*answer);
  if (!typed) return After::Return;
  // Held between 0 and 1000: -3 becomes 0 and 2500 becomes 1000. The held value, not the typed
  // one, is stored and goes into both lists of used values.
  const double h = std::min(std::max(*typed, 0.0), 1000.0);
  hg::setappdata(c.hfig, "ObjectHeight", rt::Value(h));
  markmodified(c.hfig);
  addtousedvalues(c.hfig, "height", h);
  addtousedvalues(c.hfig, "elevation", h);
  return After::Refresh;
}

void select_entry(const CommandContext& c, hg::Handle hs) {
  // A selection of this same object is kept; any other is ended before the new one starts.
  // ishandle comes before the comparison because c.hs need not hold an object.
  if (!(hg::ishandle(c.hs) && c.hs == hs)) unselectobject(c.hfig);
  // Brings an object hidden in the plan into view for its selection; its visible2D record is not
  // changed here.
  hg::set(hs, "Visible", "on");
  setmodeobject(hs);
}

bool has_triangles(const std::string& kind) {
  return kind == "Hpanel" || kind == "Vpanel" || kind == "Prism" || kind == "STL" ||
         kind == "Spanel";
}

void switch_active(const CommandContext& c, hg::Handle hs) {
  const bool on = !truth(getappdata1(hs, "active"));
  hg::setappdata(hs, "active", rt::Value(on ? 1.0 : 0.0));
  updateobjectsmenu(c.hfig);                     // the menu sets its marks from the records
  if (hg::ishandle(c.hs) && c.hs == hs) return;  // a selected object is out of the set already
  hg::set(hs, "LineStyle", on ? "-" : "--");
  // Other kinds stop here, with only their record, menu mark and line style changed. For the kinds
  // with triangles, switching on passes the geometry stored with the object, switching off only
  // its handle, and mesh, masks and shadows are then recomputed.
  if (!has_triangles(getappdata1(hs, "type").str())) return;
  if (on)
    updatetriangles(c.hfig, hs, getappdata1(hs, "X"), getappdata1(hs, "Y"), getappdata1(hs, "Z"),
                    getappdata1(hs, "tri"), getappdata1(hs, "tabc"), getappdata1(hs, "vnor"));
  else
    updatetriangles(c.hfig, hs);
  withwatch(c.hfig, [&] {
    updatemesh0(c.hfig);
    updatemasks(c.hfig, "exact");
    updateshadows(c.hfig);
  });
}

void show_2d(const CommandContext& c, hg::Handle hs) {
  const bool on = !truth(getappdata1(hs, "visible2D"));
  hg::set(hs, "Visible", on ? "on" : "off");
  hg::setappdata(hs, "visible2D", rt::Value(on ? 1.0 : 0.0));
  updateobjectsmenu(c.hfig);  // the menu sets its marks from the records
  // Hiding the selected object also ends its selection, after the new state has been recorded.
  if (!on && hg::ishandle(c.hs) && c.hs == hs) unselectobject(c.hfig);
}

void show_3d(const CommandContext& c, hg::Handle hs) {
  const bool on = !truth(getappdata1(hs, "visible3D"));
  // The object in the 3D view is a graphics object of its own; the plan object keeps its handle.
  const hg::Handle h3 = getappdata1(hs, "handle3D").scalar();
  hg::set(h3, "Visible", on ? "on" : "off");
  hg::setappdata(hs, "visible3D", rt::Value(on ? 1.0 : 0.0));
  updateobjectsmenu(c.hfig);  // the menu sets its marks from the records
}

// One entry of the objects menu: the object is the entry's user data.
Command menu_entry(void (*action)(const CommandContext&, hg::Handle)) {
  // The action is a plain function pointer copied into the command, so the lambdas given to
  // menu_entry must not capture anything.
  return [action](const CommandContext& c) {
    const hg::Handle hs = hg::get(c.hb, "UserData").scalar();
    action(c, hs);
    // Only the window is used from here on, since the action may have deleted hs.
    markmodified(c.hfig);
    return After::Return;
  };
}

}  // namespace

std::optional<rt::Matrix> resizedsegment(const rt::Matrix& polygone, double L) {
  // Refused are lengths closer to zero than 0.001, whatever their sign, and anything but two
  // points with at least x and y.
  if (std::abs(L) < 0.001 || polygone.rows != 2 || polygone.cols < 2) return std::nullopt;
  // The ends may come back exchanged, which iflip tells; the swap before the return restores the
  // caller's order.
  const OrientedSegment s =
      orientsegment({polygone(0, 0), polygone(0, 1)}, {polygone(1, 0), polygone(1, 1)});
  const double L12 = std::hypot(s.P2[0] - s.P1[0], s.P2[1] - s.P1[1]);
  // Two equal ends give no direction to stretch along, and the divisions below need a length other
  // than zero.
  if (L12 == 0) return std::nullopt;
  PlanPoint P1 = s.P1, P2 = s.P2;
  // A positive L keeps P1 and moves P2, a negative one keeps P2 and moves P1. With P1 = (0, 0) and
  // P2 = (4, 0), L = 6 puts P2 at x = 4 * 6 / 4 = 6, while L = -6 puts P1 at x = 4 - 4 * 6 / 4 =
  // -2.
  for (int k = 0; k < 2; ++k) {
    if (L >= 0)
      P2[k] = s.P1[k] + (s.P2[k] - s.P1[k]) * L / L12;
    else
      P1[k] = s.P2[k] + (s.P1[k] - s.P2[k]) * std::abs(L) / L12;
  }
  if (s.iflip) std::swap(P1, P2);
  return rt::Matrix({{P1[0], P1[1]}, {P2[0], P2[1]}});
}

void EditIndicateurM(hg::Handle hfig, hg::Handle hb) {
  const rt::Value sel = getappdata1(hfig, "SelectedObject");
  if (sel.isempty()) return;
  const hg::Handle hs = sel.scalar();
  if (islinkedobject(hs) != 0) return;
  const std::string mode = getappdata1(hs, "mode").str();
  const std::string kind = getappdata1(hs, "type").str();
  const auto readout = [hb](const std::string& text) { hg::set(hb, "String", text); };

  if (mode == "move") {
    // The typed pair is a displacement, so the proposal "0 0" stands for no move.
    const std::optional<std::string> a = typedvalue(hfig, hb, "0 0");
    if (!a) return;
    const rt::Str2Num n = rt::str2numfinite(*a);
    // Exactly two numbers in one row are accepted; anything else is refused with a message and the
    // object stays where it is.
    if (!n.ok || n.rows != 1 || n.cols != 2) {
      refusetyped(*a, kTypedMove);
      return;
    }
    readout(rt::sprintf("%8.2f %8.2f [m]", {rt::Value(n.values[0]), rt::Value(n.values[1])}));
    updateselectedobject(hs, "move", rt::Value::row(n.values), hfig);
  } else if (mode == "resize" && (kind == "Vpanel" || kind == "Vmesh")) {
    const rt::Matrix P = rt::Matrix::from_value(getappdata1(hs, "polygone"));
    if (P.rows != 2) return;
    const double L12 = std::hypot(P(1, 0) - P(0, 0), P(1, 1) - P(0, 1));
    const std::optional<std::string> a =
        typedvalue(hfig, hb, rt::sprintf("%8.2f", {rt::Value(L12)}));
    if (!a) return;
    const std::optional<double> L = readtypednumber(*a);
    if (!L) return;
    // The length may be negative, which moves the other end; the readout then shows it with its
    // sign.
    const std::optional<rt::Matrix> Pn = resizedsegment(P, *L);
    if (!Pn) return;
    readout(rt::sprintf("%8.2f [m]", {rt::Value(*L)}));
    updateselectedobject(hs, "drawresize", Pn->to_value(), hfig);
    initmodifyobject(hfig);
  } else if (mode == "rotate") {
    const std::optional<std::string> a = typedvalue(hfig, hb, "0");
    if (!a) return;
    const std::optional<double> typed = readtypednumber(*a);
    if (!typed) return;
    // Held to half a turn either way, not wrapped round: 270 becomes 180.
    const double angle = std::min(std::max(*typed, -180.0), 180.0);
    readout(rt::sprintf("%6.1f °", {rt::Value(angle)}));
    turnobject(hs, angle, hfig);
  } else if (mode == "lift" || mode == "height") {
    const bool lift = mode == "lift";
    const std::optional<std::string> a =
        typedvalue(hfig, hb, rt::num2str(getappdata1(hs, lift ? "altitude" : "height").scalar()));
    if (!a) return;
    const std::optional<double> typed = readtypednumber(*a);
    if (!typed) return;
    // An altitude may go down to 0, but a height stops at 0.01, so a typed 0 does not leave the
    // object flat.
    const double v = std::max(*typed, lift ? 0.0 : 0.01);
    readout(rt::sprintf("%8.2f [m]", {rt::Value(v)}));
    updateselectedobject(hs, mode, rt::Value(v), hfig);
  }
}

void addobjectcommands(CommandTable& t) {
  // The drawing tool returns at once; the object is made when the drawing ends.
  const auto drawn = [](void (*draw)(DrawingDone), void (*creator)(hg::Handle, const rt::Value&)) {
    // Captures only the two function pointers, by value, so the command stays valid after drawn
    // has gone.
    return [draw, creator](const CommandContext& c) {
      unselectobject(c.hfig);
      const hg::Handle hfig = c.hfig;
      draw([hfig, creator](const rt::Value& shape) {
        // The window may have been closed while the drawing went on, so it is tested before create
        // touches it. An abandoned drawing makes create answer Return, and the buttons are left
        // alone.
        if (!hg::ishandle(hfig) || create(hfig, shape, creator) == After::Return) return;
        updatebuttons(hfig);
      });
      return After::Return;
    };
  };
  // The lambda fits the creator to the pointer type that create takes; createsolarpanel below can
  // be passed as it is.
  t["horizontalpanel"] =
      drawn(&createpolygon, [](hg::Handle f, const rt::Value& p) { createhorizontalpanel(f, p); });
  t["prism"] = drawn(&createpolygon, [](hg::Handle f, const rt::Value& p) { createprism(f, p); });
  t["verticalpanel"] =
      drawn(&createsegment, [](hg::Handle f, const rt::Value& p) { createverticalpanel(f, p); });
  t["solarpanel"] = drawn(&createsegment, &createsolarpanel);
  t["horizontalmesh"] =
      drawn(&createpolygon, [](hg::Handle f, const rt::Value& p) { createhorizontalmesh(f, p); });
  t["verticalmesh"] =
      drawn(&createsegment, [](hg::Handle f, const rt::Value& p) { createverticalmesh(f, p); });
  t["image"] = create_image;
  t["stl"] = [](const CommandContext& c) {
    unselectobject(c.hfig);
    // Objects handed over from the STL window join this window's objects menu.
    set_stl_handover_services({[](hg::Handle f) { updateobjectsmenu(f); }});
    // Opened only after the handover service is set, so that the service is in place when the
    // window comes to use it.
    stl();
    return After::Refresh;
  };
  t["objectcolor"] = [](const CommandContext& c) {
    const rt::Value colour = selectcolor();
    // An empty colour leaves both the setting and the modified mark as they were.
    if (colour.isempty()) return After::Return;
    hg::setappdata(c.hfig, "ObjectColor", colour);
    markmodified(c.hfig);
    return After::Refresh;
  };
  t["objectheight"] = object_height;
  t["preOBJ1"] = [](const CommandContext& c) {
    const hg::Handle hs = hg::get(c.hb, "UserData").scalar();
    // Choosing the object already selected leaves the model unmarked. menu_entry would mark it in
    // any case, so this command is written out.
    if (hg::ishandle(c.hs) && c.hs == hs) return After::Return;
    select_entry(c, hs);
    markmodified(c.hfig);
    return After::Return;
  };
  t["preOBJ2"] = menu_entry([](const CommandContext& c, hg::Handle hs) {
    // The selection has to come first: editselectedobject is given no object. The entry for the
    // panel windows below keeps the same order.
    select_entry(c, hs);
    editselectedobject("init");
  });
  t["preOBJ3"] = menu_entry([](const CommandContext& c, hg::Handle hs) {
    select_entry(c, hs);
    panelwindows("init");
  });
  t["preOBJ4"] = menu_entry(&switch_active);
  t["preOBJ5"] = menu_entry(&show_2d);
  t["preOBJ6"] = menu_entry(&show_3d);
  t["preOBJ7"] = menu_entry([](const CommandContext& c, hg::Handle hs) {
    // The camera turns to the object only while it is shown in 3D.
    if (truth(getappdata1(hs, "visible3D")))
      hg::camlookat(c.h3D, {getappdata1(hs, "handle3D").scalar()});
  });
  t["preOBJ10"] =
      menu_entry([](const CommandContext& c, hg::Handle hs) { convertprism(hs, -c.hfig); });
  t["preOBJ20"] =
      menu_entry([](const CommandContext& c, hg::Handle hs) { deleteobject(hs, -c.hfig); });
  t["somode"] = [](const CommandContext& c) {
    // The label in lower case becomes the mode, so labels have to match the names that
    // EditIndicateurM compares with, such as "move" or "resize".
    hg::setappdata(c.hs, "mode", rt::Value(rt::lower(labelof(c.hb))));
    initmodifyobject();
    markmodified(c.hfig);
    return After::Return;
  };
  t["indicateurM"] = [](const CommandContext& c) {
    EditIndicateurM(c.hfig, c.hb);
    markmodified(c.hfig);
    return After::Return;
  };
}

}  // namespace gn
