/*
 * Moves a plan object into and out of the selected state, keeping the window's controls, the scene
 * triangle set and the refreshes in step. setmodeobject ends the old selection, raises and
 * restyles the new object, stores its handle in SelectedObject and hands over to initmodifyobject,
 * which draws what the object's stored mode needs. unselectobject undoes this from the same stored
 * handle. For kinds that cast shadows, the triangles leave or return before updatemesh0,
 * updateshadows and updatemasks run, in that order.
 */
#include "objectedit/objectselection.hpp"

#include <cctype>
#include <string>
#include <vector>

#include "objectedit/dragtools.hpp"
#include "objectedit/editservices.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/objectkinds.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/taggedchildren.hpp"

namespace gn {

namespace {

using rt::Matrix;
using rt::Value;

// Kinds grouped by how a selection treats them: Real and Stl have triangles in the scene set, Stl
// also has a separate outline in handleFR, and Mesh, Image and Group rest on plan levels of their
// own.
enum class Class { Real, Mesh, Image, Group, Stl, Other };

Class classof(hg::Handle h) {
  // A missing or non-text type gives the empty string and so ends as Other, which rests at the
  // level of ordinary objects and casts no shadow.
  const std::string k = hg::getappdata(h, "type").is_char() ? hg::getappdata(h, "type").str() : "";
  if (k == "Hpanel" || k == "Vpanel" || k == "Prism" || k == "Spanel") return Class::Real;
  if (k == "Hmesh" || k == "Vmesh" || k == "Smesh") return Class::Mesh;
  if (k == "Image") return Class::Image;
  if (k == "Group") return Class::Group;
  if (k == "STL") return Class::Stl;
  return Class::Other;
}

// The plan level of an object of class c when it is not selected.
double restlevel(Class c) {
  switch (c) {
    case Class::Mesh:
      return planlevel("Hmesh");
    case Class::Image:
      return planlevel("Himage");
    case Class::Group:
      return planlevel("Hgroups");
    default:
      return planlevel("Hobjects");
  }
}

// Every z of a plan object at level z: a patch's vertices, a line's or a surface's z data.
void setlevel(hg::Handle h, double z) {
  const std::string type = hg::get_string(h, "Type");
  if (type == "patch") {
    Matrix V = Matrix::from_value(hg::get(h, "Vertices"));
    // A patch with only x and y columns has no z to change and is written back as it was.
    if (V.cols >= 3)
      for (std::size_t i = 0; i < V.rows; ++i) V(i, 2) = z;
    hg::set(h, "Vertices", std::move(V).to_value());
  } else {
    // ZData takes the shape of XData, so the two always match: 1 by 5 line data gets five copies
    // of z.
    const Value d = hg::get(h, "XData");
    hg::set(h, "ZData", Value::matrix(d.rows(), d.cols(), std::vector<double>(d.numel(), z)));
  }
}

bool castsshadows(Class c) {
  return c == Class::Real || c == Class::Stl;
}

std::vector<hg::Handle> modeitems(hg::Handle hfig) {
  // With no live context menu on the mode control the list is empty, and callers then delete or
  // check nothing.
  const Value m = hg::get(handleof(hfig, "mode"), "UIContextMenu");
  if (m.isempty() || !hg::ishandle(m.scalar())) return {};
  return hg::allchild(m.scalar());
}

std::string upper(std::string s) {
  // toupper is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

hg::Handle planaxes(hg::Handle hfig) {
  return getappdata1(hfig, "axes2D").scalar();
}

// Adds markers without removing earlier ones, so initmodifyobject deletes the old ones first.
// Modes other than "resize" and "draw" add none.
void controlpoints(hg::Handle hfig, hg::Handle hs, const std::string& mode) {
  const hg::Handle ax = planaxes(hfig);
  const auto colo = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  const Value colour = Value::row({colo[0], colo[1], colo[2]});
  const Matrix P = Matrix::from_value(getappdata1(hs, "polygone"));
  const std::string kind = hg::get_string(hs, "Tag");
  const double z = planlevel("Hpointdecontrole");
  // UserData: the number of the point a drag moves (for a marker of many, set when pressed).
  auto marker = [&](const Value& x, const Value& y, const char* shape, std::size_t k) {
    // Numbers in UserData count from 1: the corner at k = 0 is stored as 1.
    hg::line(ax, {{"XData", x},
                  {"YData", y},
                  {"ZData", Value::matrix(1, x.numel(), std::vector<double>(x.numel(), z))},
                  {"LineStyle", "none"},
                  {"Marker", shape},
                  {"MarkerSize", 6.0},
                  {"MarkerFaceColor", colour},
                  {"MarkerEdgeColor", colour},
                  {"Tag", "controlpoints"},
                  {"UserData", static_cast<double>(k + 1)},
                  {"ButtonDownFcn", "gnomara('preparemoveCP')"}});
  };
  const std::size_t n = P.rows;
  if (mode == "resize" && (kind == "Vpanel" || kind == "Vmesh")) {
    // A vertical object is resized by its first two corners, the same pair initmodifyobject
    // measures its length between.
    for (std::size_t k = 0; k < 2 && k < n; ++k) marker(P(k, 0), P(k, 1), "s", k);
  } else if (mode == "resize") {
    // The sides of an outline of 10^5 corners: one object drawn as the markers of as many.
    const auto m = sidemiddles(P, n);
    if (!m[0].empty()) marker(Value::row(m[0]), Value::row(m[1]), "s", 0);
  } else if (mode == "draw") {
    // One line object per corner, so that each carries its own number.
    for (std::size_t k = 0; k < n; ++k) marker(P(k, 0), P(k, 1), "o", k);
  }
}

hg::Handle figureof(hg::Handle hfig) {
  return std::isnan(hfig) ? hg::gcf() : hfig;
}

}  // namespace

void clearselectionmarks(hg::Handle hfig) {
  // Enable is turned back on because initmodifyobject turns it off for a linked object.
  hg::set(handleof(hfig, "mode"), {{"String", "none"}, {"Enable", "on"}});
  hg::set(handleof(hfig, "object"), "String", "none");
  hg::set(handleof(hfig, "indicateurM"), {{"String", "--"}, {"Enable", "on"}});
  hg::set(handleof(hfig, "rotatepoint"), "Visible", "off");
  deletemarks(planaxes(hfig), "controlpoints");
  hg::delete_objects(modeitems(hfig));
}

void deletemarks(hg::Handle ax, const char* tag) {
  hg::delete_objects(taggedchildren(ax, tag));
}

void takeoutofscene(hg::Handle hfig, hg::Handle ho) {
  // Passing no geometry to updatetriangles takes the object's triangles out.
  if (castsshadows(classof(ho))) updatetriangles(hfig, ho);
}

void putbackinscene(hg::Handle hfig, hg::Handle ho) {
  // The geometry is read from the record at this moment, so edits made while the object was
  // selected enter the scene here. An object whose `active` is not 1 stays out.
  if (castsshadows(classof(ho)) && appnumber(ho, "active") == 1)
    updatetriangles(hfig, ho, getappdata1(ho, "X"), getappdata1(ho, "Y"), getappdata1(ho, "Z"),
                    getappdata1(ho, "tri"), getappdata1(ho, "tabc"), getappdata1(ho, "vnor"));
}

void setmodeobject(hg::Handle ho) {
  hg::Handle hfig;
  if (std::isnan(ho)) {
    ho = hg::gcbo();
    hfig = hg::gcf();
  } else {
    hfig = hg::ancestor_figure(ho);
  }
  if (!hg::ishandle(ho) || !hg::ishandle(hfig)) return;
  // Returns before unselectobject, so a running tool leaves the present selection as it is.
  if (!getappdata1(hfig, "CurrentFunction").isempty()) return;
  // SelectedObject holds a single handle, so the old object must be restored before it is
  // overwritten. Selecting the same object again passes through here too.
  unselectobject(hfig);
  const Class c = classof(ho);
  const auto colo = foregroundcolor(getappdata1(hfig, "BackGroundColor"));
  const Value colour = Value::row({colo[0], colo[1], colo[2]});
  const double zp = planlevel("HSelectedobject");
  setlevel(ho, zp);
  if (c == Class::Stl) {
    hg::set(
        ho,
        {{"EdgeColor", "none"}, {"ButtonDownFcn", "gnomara('ModifyObject')"}, {"Visible", "on"}});
    // The outline lies 5 above the model's own level so that it is not hidden by it, and HitTest
    // off keeps it from catching clicks meant for the model.
    const hg::Handle fr = getappdata1(ho, "handleFR").scalar();
    setlevel(fr, zp + 5);
    hg::set(fr, {{"Color", colour}, {"LineWidth", 2.0}, {"HitTest", "off"}, {"Visible", "on"}});
  } else {
    hg::set(ho,
            {{"LineWidth", 2.0}, {"ButtonDownFcn", "gnomara('ModifyObject')"}, {"Visible", "on"}});
    if (c == Class::Image) hg::set(ho, "EdgeColor", colour);
  }
  hg::set(handleof(hfig, "object"), "String", getappdata1(ho, "nom"));
  if (c != Class::Group) {
    const Value h3 = hg::getappdata(ho, "handle3D");
    // Shown even when visible3D is 0; unselectobject hides it again.
    if (!h3.isempty() && hg::ishandle(h3.scalar())) hg::set(h3.scalar(), "Visible", "on");
  }
  // Must be stored before initmodifyobject, which finds the object through it.
  hg::setappdata(hfig, "SelectedObject", Value(ho));
  if (castsshadows(c)) {
    // Taken out before the refreshes, so that they work on the scene without the selected object.
    takeoutofscene(hfig, ho);
    const EditServices& s = edit_services();
    s.updatemesh0(hfig);
    s.updateshadows(hfig);
    s.updatemasks(hfig, "exact", NAN);
  }
  // unselectobject returns early when nothing was selected and then leaves the menu alone, so old
  // items are removed here before new ones are added.
  hg::delete_objects(modeitems(hfig));
  const Value modes = hg::getappdata(ho, "modes");
  const Value menu = hg::get(handleof(hfig, "mode"), "UIContextMenu");
  if (!menu.isempty() && hg::ishandle(menu.scalar()))
    for (std::size_t i = 0; i < modes.numel(); ++i)
      hg::uimenu(menu.scalar(), {{"Label", upper(modes.cell_at(i).str())},
                                 {"Tag", "somode"},
                                 {"Callback", "gnomara('Set')"}});
  initmodifyobject(hfig);
}

void unselectobject(hg::Handle hfig) {
  hfig = figureof(hfig);
  const Value sel = getappdata1(hfig, "SelectedObject");
  // Cleared before the test below, so that a handle that has died does not stay behind as the
  // selection.
  hg::setappdata(hfig, "SelectedObject", Value());
  if (sel.isempty() || !hg::ishandle(sel.scalar())) return;
  const hg::Handle hs = sel.scalar();
  const Class c = classof(hs);
  deletemarks(planaxes(hfig), "shadowcopy");
  const double zp = restlevel(c);
  setlevel(hs, zp);
  hg::set(hs, {{"LineWidth", 0.5}, {"ButtonDownFcn", "gnomara('DoubleClic')"}});
  if (c == Class::Image || c == Class::Stl) hg::set(hs, "EdgeColor", "none");
  if (c == Class::Stl) {
    const hg::Handle fr = getappdata1(hs, "handleFR").scalar();
    setlevel(fr, zp);
    hg::set(fr, {{"LineWidth", 0.5}, {"Visible", "off"}});
  }
  clearselectionmarks(hfig);
  // Selecting made the object visible whatever its record says; a stored 0 now hides it again, in
  // the plan and then in 3D.
  if (hg::getappdata(hs, "visible2D") == Value(0.0)) hg::set(hs, "Visible", "off");
  if (hg::getappdata(hs, "visible3D") == Value(0.0)) {
    const Value h3 = hg::getappdata(hs, "handle3D");
    if (!h3.isempty() && hg::ishandle(h3.scalar())) hg::set(h3.scalar(), "Visible", "off");
  }
  // The remaining kinds have no triangles in the set, so no refresh is needed.
  if (!castsshadows(c)) return;
  putbackinscene(hfig, hs);
  const EditServices& s = edit_services();
  s.updatemesh0(hfig);
  s.updateshadows(hfig);
  s.updatemasks(hfig, "exact", NAN);
}

void initmodifyobject(hg::Handle hfig) {
  hfig = figureof(hfig);
  const hg::Handle hs = getappdata1(hfig, "SelectedObject").scalar();
  // Needs a live selected object, whose record supplies the mode; lower case here lets the
  // comparisons below ignore how it was stored.
  const std::string mode = rt::lower(getappdata1(hs, "mode").str());
  const std::vector<hg::Handle> items = modeitems(hfig);
  for (const hg::Handle i : items)
    hg::set(i, "Checked", hg::get_string(i, "Label") == upper(mode) ? "on" : "off");
  const hg::Handle modeh = handleof(hfig, "mode"), measure = handleof(hfig, "indicateurM");
  // A linked object has its controls disabled, but its read-out and marks are still drawn below.
  if (islinkedobject(hs) == 1) {
    hg::set(modeh, "Enable", "off");
    for (const hg::Handle i : items) hg::set(i, "Enable", "off");
    hg::set(measure, "Enable", "off");
  }
  shadowcopy(hs, hfig);
  hg::set(modeh, "String", upper(mode));
  const hg::Handle marker = handleof(hfig, "rotatepoint");
  // Marks of the previous mode go first, so that this can be called again after a mode change
  // without piling them up.
  hg::set(marker, "Visible", "off");
  deletemarks(planaxes(hfig), "controlpoints");
  auto show = [&](const char* fmt, std::vector<Value> v) {
    hg::set(measure, "String", rt::sprintf(fmt, v));
  };
  if (mode == "rotate") {
    const Value C = getappdata1(hs, "centreRotation");
    const double k = appnumber(hs, "indiceCentreRotation");
    // The marker's colour tells the centre in use: red for an index of -1, green for 0, blue for
    // any other.
    hg::set(marker, {{"XData", C[0]},
                     {"YData", C[1]},
                     {"MarkerFaceColor", k == -1  ? "r"
                                         : k == 0 ? "g"
                                                  : "b"},
                     {"Visible", "on"}});
    show("%6.1f °", {Value(0.0)});
  } else if (mode == "resize") {
    const std::string kind = hg::get_string(hs, "Tag");
    // Only vertical kinds show a length: corners (0, 0) and (3, 4) give 5.00 [m]. Other kinds
    // start at 0.00.
    double len = 0;
    if (kind == "Vpanel" || kind == "Vmesh") {
      const Matrix P = Matrix::from_value(getappdata1(hs, "polygone"));
      len = std::hypot(P(1, 0) - P(0, 0), P(1, 1) - P(0, 1));
    }
    show("%8.2f [m]", {Value(len)});
    controlpoints(hfig, hs, mode);
  } else if (mode == "draw") {
    show("%8.2f %8.2f [m]", {Value(0.0), Value(0.0)});
    controlpoints(hfig, hs, mode);
  } else if (mode == "lift") {
    show("%8.2f [m]", {getappdata1(hs, "altitude")});
  } else if (mode == "height") {
    show("%8.2f [m]", {getappdata1(hs, "height")});
  } else if (mode == "move") {
    show("%8.2f %8.2f [m]", {Value(0.0), Value(0.0)});
  }
  // When the running callback belongs to a figure tagged "Gnomara", hfig is made the current
  // figure; with no callback running, the handle test fails and nothing changes.
  const hg::Handle running = hg::gcbf();
  if (hg::ishandle(running) && hg::get_string(running, "Tag") == "Gnomara")
    hg::set(hg::kRoot, "CurrentFigure", hfig);
}

}  // namespace gn
