// The plane cut tool of the STL window: a plane X, Y or Z = constant moved by a slider cuts a
// copy of the model, shows the section line and one side, the other or both.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "mesh/planecut.hpp"
#include "config/texthelpers.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/colours.hpp"
#include "ui/inputdialog.hpp"

namespace gn {

namespace {

using namespace stlrec;
using rt::Value;
// Serves both as "no such object" in `first` and as the coordinate of an object that must exist
// but draw nothing.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives NaN when nothing has the tag, so callers test the result with hg::ishandle before they use
// it.
hg::Handle first(hg::Handle parent, const char* tag) {
  const std::vector<hg::Handle> h = tagged(parent, tag);
  return h.empty() ? kNaN : h.front();
}

const char* onoff(bool b) {
  return b ? "on" : "off";
}

void setlines(hg::Handle h, const std::vector<double>& x, const std::vector<double>& y,
              const std::vector<double>& z) {
  // An empty list becomes a single NaN point: the object keeps its handle and tag for the next
  // update but shows nothing. Only `x` is tested, so the three lists must have the same length.
  if (x.empty()) {
    hg::set(h, {{"XData", Value(kNaN)}, {"YData", Value(kNaN)}, {"ZData", Value(kNaN)}});
    return;
  }
  hg::set(h,
          {{"XData", Value::column(x)}, {"YData", Value::column(y)}, {"ZData", Value::column(z)}});
}

// The tags are the link to the rest of the tool: SetPlaneCutControl compares against them and
// UpdatePlaneCut looks the items up by them to set the ticks. A tag changed here must be changed
// there too.
void planemenu(hg::Handle hfig, hg::Handle slider) {
  const hg::Handle menu = hg::uicontextmenu(hfig, {{"Tag", "plane_cut_menu"}});
  const auto item = [&](hg::Handle parent, const char* label, const char* tag, bool sep) {
    return hg::uimenu(
        parent,
        {{"Label", label}, {"Tag", tag}, {"Callback", "stl('set')"}, {"Separator", onoff(sep)}});
  };
  item(menu, "X=cst", "plane_cut_xcste", false);
  item(menu, "Y=cst", "plane_cut_ycste", false);
  item(menu, "Z=cst", "plane_cut_zcste", false);
  item(menu, "hide model", "plane_cut_hide", true);
  const hg::Handle view = item(menu, "view model", "plane_cut_view", false);
  item(view, "1st side", "plane_cut_side1", false);
  item(view, "2nd side", "plane_cut_side2", false);
  item(view, "both", "plane_cut_both", false);
  item(menu, "position", "plane_cut_position", true);
  item(menu, "color", "plane_cut_color", true);
  item(menu, "thin lines", "plane_cut_width1", true);
  item(menu, "thick lines", "plane_cut_width2", false);
  item(menu, "export contours", "plane_cut_export", true);
  hg::set(slider, "UIContextMenu", Value(menu));
}

// The axis of the plane: the first coordinate whose normal component is 1 in magnitude.
std::size_t axisof(const std::vector<double>& nor) {
  // The comparison is exact and takes either sign: [0 -1 0] gives 1. A normal without such a
  // component falls back to 2, the Z axis.
  for (std::size_t k = 0; k < 3 && k < nor.size(); ++k)
    if (std::abs(nor[k]) == 1) return k;
  return 2;
}

// Turns a typed coordinate into the 0 to 1 parameter and redraws the cut. Returns false, with the
// stored parameter untouched, when the answer is missing or is not a usable number.
bool positiondialog(hg::Handle hfig) {
  const rt::Matrix v = matrix(hfig, "vertices");
  const std::vector<double> nor = list(hfig, "plane_normal");
  const std::size_t k = axisof(nor);
  const double cur = PointFromPlane(v, nor, num(hfig, "plane_parameter"))[k];
  // The ends of the range come from the same function that places the plane, at parameters 0 and
  // 1, so a typed coordinate and the slider agree up to its small random shift.
  const double lo = PointFromPlane(v, nor, 0)[k], hi = PointFromPlane(v, nor, 1)[k];
  const std::string letter(1, "XYZ"[k]);
  const Value a =
      inputdialog(Value::cellstr({rt::sprintf("Enter plane coordinate %s:", {Value(letter)})}),
                  rt::sprintf("Plane position [%.2f %.2f]", {Value(lo), Value(hi)}), Value(1.0),
                  Value::cellstr({rt::sprintf("%.2f", {Value(cur)})}));
  if (!a.is_cell() || a.numel() == 0 || !a.cell_at(0).is_char()) return false;
  const std::optional<double> x = readtypednumber(a.cell_at(0).str());
  if (!x) return false;
  // Inverts the linear placement: with ends 0 and 10, a typed 2.5 gives 0.25. A typed 12 gives
  // 1.2, which is clamped to 1 below.
  const double t = (*x - lo) / (hi - lo);
  // Must come before the clamp, which lets NaN through because every comparison with it is false.
  if (std::isnan(t)) return false;
  put(hfig, "plane_parameter", Value(std::clamp(t, 0.0, 1.0)));
  UpdatePlaneCut(hfig, true);
  return true;
}

}  // namespace

// Gives the point at fraction `t` of the vertices' bounding box on all three axes; the callers
// that need the plane's coordinate read the component on its normal.
std::vector<double> PointFromPlane(const rt::Matrix& vertices, const std::vector<double>& nor,
                                   double t) {
  (void)nor;
  // Static, so it is seeded once and goes on from call to call. Two calls with the same `t`
  // therefore give slightly different points, and a caller that needs one consistent point must
  // keep the result.
  static std::mt19937 gen{std::random_device{}()};
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> P(3, 0.0);
  for (std::size_t k = 0; k < 3; ++k) {
    double lo = 0, hi = 0;
    // min_element on an empty column would give an iterator that cannot be read; without vertices
    // the range stays 0 to 0.
    if (vertices.rows) {
      const std::vector<double> c = vertices.col(k);
      lo = *std::min_element(c.begin(), c.end());
      hi = *std::max_element(c.begin(), c.end());
    }
    const double m = (lo + hi) / 2, dd = (hi - lo) * (1 - 1e-4);
    // The range is shrunk by 1e-4 of its length about its middle, then shifted at random by up to
    // 1e-4 in model units, which makes it unlikely that the plane runs exactly through vertices.
    // For 0 to 10 and t = 0.25: m = 5, dd = 9.999, so 5 - 4.9995 + 2.49975 = 2.50025, give or take
    // 0.0001.
    P[k] = m - dd / 2 + t * dd + 1e-4 * (2 * u(gen) - 1);
  }
  return P;
}

// The tool draws on copies and only hides the originals, so the model's own objects keep their
// data. The copies and the contour must exist before the last call, since UpdatePlaneCut returns
// at once without them.
void StartPlaneCut(hg::Handle hfig) {
  const hg::Handle ax = axes(hfig), model = handle(hfig, "model"),
                   sharp = handle(hfig, "sharp_edges");
  const hg::Handle copy = hg::copyobj(model, ax);
  // The colour data belong to the triangles of the whole model; a cut changes their number, so the
  // copy drops them and takes one plain colour.
  hg::set(copy, {{"Tag", "model_copy"},
                 {"FaceVertexCData", Value()},
                 {"CData", Value()},
                 {"FaceColor", "k"}});
  hg::set(hg::copyobj(sharp, ax), "Tag", "sharp_edges_copy");
  hg::set(model, "Visible", "off");
  hg::set(sharp, "Visible", "off");
  const std::vector<double> p = hg::get(hfig, "Position").to_doubles();
  const double F = num(hfig, "Hframe");
  // The slider fills the right edge above the frame: a window 800 by 600 with a frame of 40 gives
  // [785 40 16 560]. The max keeps the height positive when the window is no taller than the
  // frame.
  const hg::Handle slider =
      hg::uicontrol(hfig, {{"Style", "slider"},
                           {"Min", 0.0},
                           {"Max", 1.0},
                           {"Value", std::clamp(num(hfig, "plane_parameter"), 0.0, 1.0)},
                           {"SliderStep", Value::row({0.01, 0.05})},
                           {"TooltipString", "Move slider to change plane position"},
                           {"Callback", "stl('set')"},
                           {"HitTest", "on"},
                           {"Position", Value::row({p[2] - 15, F, 16, std::max(1.0, p[3] - F)})},
                           {"Tag", "plane_cut_slider"}});
  planemenu(hfig, slider);
  // Starts as a single NaN point, an empty contour that UpdatePlaneCut later fills through its
  // tag.
  hg::patch(ax, {{"XData", Value(kNaN)},
                 {"YData", Value(kNaN)},
                 {"ZData", Value(kNaN)},
                 {"FaceColor", "none"},
                 {"EdgeColor", get(hfig, "plane_cut_color")},
                 {"LineWidth", num(hfig, "plane_cut_width")},
                 {"HitTest", "off"},
                 {"Tag", "plane_cut_contour"}});
  UpdatePlaneCut(hfig, true);
}

// With `icalc` true the cut is computed and its geometry replaced; with false only visibility,
// colours, widths and ticks change, and `cut` stays empty. Any code here that reads `cut` to draw
// must therefore be guarded by `icalc`.
void UpdatePlaneCut(hg::Handle hfig, bool icalc) {
  const hg::Handle ax = axes(hfig);
  const hg::Handle copy = first(ax, "model_copy"), sharpcopy = first(ax, "sharp_edges_copy"),
                   contour = first(ax, "plane_cut_contour"),
                   slider = first(hfig, "plane_cut_slider"), menu = first(hfig, "plane_cut_menu");
  // Without the copy or the contour the tool is not set up in this window, and there is nothing to
  // update.
  if (!hg::ishandle(copy) || !hg::ishandle(contour)) return;
  const auto menuitem = [&](const char* tag) { return first(menu, tag); };
  const auto check = [&](const char* tag, bool on) {
    const hg::Handle h = menuitem(tag);
    if (hg::ishandle(h)) hg::set(h, "Checked", onoff(on));
  };
  const rt::Matrix vertices = matrix(hfig, "vertices");
  const std::vector<double> nor = list(hfig, "plane_normal");
  const double t = num(hfig, "plane_parameter");
  // The parameter may have come from the dialog or the axis items rather than the slider, so the
  // slider is moved to match it.
  if (hg::ishandle(slider)) hg::set(slider, "Value", std::clamp(t, 0.0, 1.0));
  // Kept for the whole call, so that the cut and the coordinate shown in the information line come
  // from the same random shift.
  const std::vector<double> P0 = PointFromPlane(vertices, nor, t);
  const double side = num(hfig, "plane_cut_side");
  PlaneCut cut;
  if (icalc) {
    cut = mesh_planecutnewtri3d(matrix(hfig, "faces"), matrix(hfig, "tabc"), vertices.col(0),
                                vertices.col(1), vertices.col(2), nor, P0);
    put(hfig, "CutCut",
        Value::cell_row({cut.indcut.to_value(), Value::column(cut.X), Value::column(cut.Y)}));
  }
  const double width = num(hfig, "plane_cut_width");
  check("plane_cut_width2", width == 2);
  check("plane_cut_width1", width != 2);
  if (icalc) {
    const EdgeLines l = edgelines(cut.indcut, {}, cut.X, cut.Y, cut.Z);
    setlines(contour, l.x, l.y, l.z);
  }
  hg::set(contour, {{"EdgeColor", get(hfig, "plane_cut_color")}, {"LineWidth", width}});
  const std::size_t k = axisof(nor);
  InfoSTL(hfig, rt::sprintf(std::string(" Section obtained at ") + "XYZ"[k] + "=%.2f %s",
                            {Value(P0[k]), get(hfig, "unit")}));
  // All three ticks are cleared first, as one at most is set again below; with the model hidden
  // none is.
  for (const char* tag : {"plane_cut_side1", "plane_cut_side2", "plane_cut_both"})
    check(tag, false);
  // The sign of `side` means hidden and its magnitude remembers the choice: -2 is "2nd side,
  // hidden". The contour was handled above, so the section line stays visible while both copies
  // are hidden.
  if (side < 0) {
    hg::set(copy, "Visible", "off");
    if (hg::ishandle(sharpcopy)) hg::set(sharpcopy, "Visible", "off");
    check("plane_cut_hide", true);
    check("plane_cut_view", false);
    return;
  }
  check("plane_cut_hide", false);
  check("plane_cut_view", true);
  std::vector<std::size_t> kept;  // rows of the cut faces shown
  if (side == 1 || side == 2) {
    check(side == 1 ? "plane_cut_side1" : "plane_cut_side2", true);
    // Side 1 takes the cut faces with a positive `indt`, side 2 all the others: for {1, -1, 1},
    // side 1 keeps rows 0 and 2 and side 2 keeps row 1.
    for (std::size_t f = 0; f < cut.indt.size(); ++f)
      if ((side == 1) == (cut.indt[f] > 0)) kept.push_back(f);
  } else {
    check("plane_cut_both", true);
    for (std::size_t f = 0; f < cut.tri.rows; ++f) kept.push_back(f);
  }
  // The test needs `icalc`, because without a new cut `kept` is empty in any case and says nothing
  // about the side.
  if (icalc && kept.empty()) {
    hg::set(copy, "Visible", "off");
    if (hg::ishandle(sharpcopy)) hg::set(sharpcopy, "Visible", "off");
    return;
  }
  const bool edges = num(hfig, "edge_show") == 1;
  const double etype = num(hfig, "edge_type");
  // Faces are drawn also when edges are switched off, so that turning both off does not leave the
  // model invisible.
  const bool faces = num(hfig, "face_show") == 1 || !edges;
  const Value ecol = get(hfig, "edge_color"), ealpha = get(hfig, "edge_alpha");
  const rt::Matrix tri = icalc ? cut.tri.rows_of(kept) : rt::Matrix();
  if (hg::ishandle(sharpcopy)) {
    if (edges && etype == 2) {
      // One side alone needs its sharp edges found again, since the stored ones run over the whole
      // model.
      if (icalc && (side == 1 || side == 2)) {
        const rt::Matrix normals = matrix(hfig, "normals");
        rt::Matrix kn(kept.size(), 3);
        for (std::size_t r = 0; r < kept.size(); ++r) {
          // `indnew` names, counted from 1, the original face each cut face came from. A piece
          // lies in the plane of that face and so takes its normal; row r of `kn` must match row r
          // of `tri` for the edge search.
          const auto from = static_cast<std::size_t>(cut.indnew[kept[r]]) - 1;
          for (std::size_t c = 0; c < 3; ++c) kn(r, c) = normals(from, c);
        }
        const rt::Matrix tabc = mesh_edgetabletri(tri);
        const std::vector<double> rows = mesh_findsharpedges(tabc, kn, num(hfig, "alphav"), 1);
        EdgeLines l;
        // The section above passes edgelines an empty row list to draw its edges, so an empty
        // search result must not be passed on. `l` then stays empty and setlines blanks the
        // object.
        if (!rows.empty()) l = edgelines(tabc, rows, cut.X, cut.Y, cut.Z);
        setlines(sharpcopy, l.x, l.y, l.z);
      } else if (icalc) {
        // With both sides shown the surface is that of the whole model, so the stored sharp edge
        // lines serve as they are.
        setlines(sharpcopy, list(hfig, "Xav"), list(hfig, "Yav"), list(hfig, "Zav"));
      }
      hg::set(sharpcopy, {{"Visible", "on"}, {"EdgeColor", ecol}, {"EdgeAlpha", ealpha}});
    } else {
      hg::set(sharpcopy, "Visible", "off");
    }
  }
  // Edge type 1 is drawn by the copy itself and type 2 by the separate sharp edge object. With
  // faces off and type 2 edges on, the copy has nothing to show and is hidden.
  if (faces || (edges && etype == 1)) {
    if (icalc) {
      // All the cut points go in, including those of the side not shown, because the numbers in
      // `tri` index the full list.
      rt::Matrix xyz(cut.X.size(), 3);
      for (std::size_t i = 0; i < cut.X.size(); ++i) {
        xyz(i, 0) = cut.X[i];
        xyz(i, 1) = cut.Y[i];
        xyz(i, 2) = cut.Z[i];
      }
      patchopengl(reversedfaces(tri).to_value(), xyz.to_value(), copy);
    }
    hg::set(copy, {{"FaceColor", get(hfig, "face_color")},
                   {"FaceAlpha", get(hfig, "face_alpha")},
                   {"Visible", "on"}});
    // The else is needed when edges are off or of type 2: it clears the edge style an earlier
    // update may have left on the copy.
    if (edges && etype == 1)
      hg::set(copy, {{"EdgeColor", ecol}, {"EdgeAlpha", ealpha}});
    else
      hg::set(copy, {{"EdgeColor", "none"}, {"EdgeAlpha", 1.0}});
  } else {
    hg::set(copy, "Visible", "off");
  }
}

// Stores the value that belongs to the tag, then updates the drawing: in full when the plane or
// the side changes, in style only for hide, view, colour and width. The result is false only when
// the position dialog gives no usable number.
bool SetPlaneCutControl(hg::Handle hfig, const std::string& tag, double value) {
  const auto recompute = [&] { UpdatePlaneCut(hfig, true); };
  const auto restyle = [&] { UpdatePlaneCut(hfig, false); };
  // A new axis starts again from the middle, as the old fraction referred to the extent along
  // another axis. Both values are stored before the update, which reads them back from the window.
  const auto plane = [&](std::vector<double> nor) {
    put(hfig, "plane_parameter", Value(0.5));
    put(hfig, "plane_normal", Value::row(nor));
    recompute();
  };
  const double side = num(hfig, "plane_cut_side");
  if (tag == "plane_cut_slider") {
    // The clamp below would let NaN through to the stored parameter, so a value that is not finite
    // is dropped and the plane stays where it was.
    if (!std::isfinite(value)) return true;
    put(hfig, "plane_parameter", Value(std::clamp(value, 0.0, 1.0)));
    recompute();
  } else if (tag == "plane_cut_xcste") {
    plane({1, 0, 0});
  } else if (tag == "plane_cut_ycste") {
    plane({0, 1, 0});
  } else if (tag == "plane_cut_zcste") {
    plane({0, 0, 1});
  } else if (tag == "plane_cut_hide") {
    // Taking the magnitude first makes the command repeatable: side 2 becomes -2 and stays -2 if
    // hidden again, and "view model" turns it back into 2.
    put(hfig, "plane_cut_side", Value(-std::abs(side)));
    restyle();
  } else if (tag == "plane_cut_view") {
    put(hfig, "plane_cut_side", Value(std::abs(side)));
    restyle();
  } else if (tag == "plane_cut_side1" || tag == "plane_cut_side2" || tag == "plane_cut_both") {
    put(hfig, "plane_cut_side",
        Value(tag == "plane_cut_side1"   ? 1.0
              : tag == "plane_cut_side2" ? 2.0
                                         : 3.0));
    // Another side means other triangles and sharp edges, so a change of style is not enough.
    recompute();
  } else if (tag == "plane_cut_position") {
    return positiondialog(hfig);
  } else if (tag == "plane_cut_color") {
    put(hfig, "plane_cut_color",
        hg::uisetcolor(get(hfig, "plane_cut_color"), "Section line color"));
    restyle();
  } else if (tag == "plane_cut_width1" || tag == "plane_cut_width2") {
    // These are the only two widths stlmodelunfit accepts in a saved record, and UpdatePlaneCut
    // ticks "thick lines" on exactly 2; another width would have to be added in all three places.
    put(hfig, "plane_cut_width", Value(tag == "plane_cut_width1" ? 0.5 : 2.0));
    restyle();
  }
  return true;
}

}  // namespace gn
