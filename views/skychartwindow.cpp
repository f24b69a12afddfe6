/*
 * Opens and runs a separate sky chart window, built from a copy of the main window's axes and
 * settings, with the model's sharp edges projected onto it. The window's stored keys are the
 * shared state: one step projects the edges and stores them as Xav, Yav and Zav, and the redraw
 * merely moves these into a patch. A change of geometry, view point or projection therefore needs
 * the computation first and the redraw after it. Once the window is open, its callbacks come back
 * as action strings through the gnomara1d dispatcher.
 */
#include "views/skychartwindow.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/triangletables.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "ui/appdata.hpp"
#include "ui/colours.hpp"
#include "ui/dispatchguard.hpp"
#include "ui/progresswindows.hpp"
#include "ui/titlebox.hpp"
#include "views/pointprojection.hpp"
#include "views/viewbackgrounds.hpp"
#include "views/viewkeys.hpp"
#include "views/viewtitles.hpp"
#include "views/viewwindow.hpp"

namespace gn {

namespace {

constexpr double kTolZ = 1e-6;

bool isskychart(hg::Handle hfig) {
  return hg::ishandle(hfig) && hg::get_string(hfig, "Tag") == "Gnomara1D";
}

// The search covers the whole subtree, so the parent test picks the patch lying directly in the
// axes. NAN stands for none found, and callers check it with ishandle.
hg::Handle sharpedgepatch(hg::Handle hfig) {
  const hg::Handle ax = getappdata1(hfig, "axesS").scalar();
  for (const hg::Handle h : hg::findall(ax, {{"Tag", rt::Value("sharp_edges")}}))
    if (hg::get_double(h, "Parent") == ax) return h;
  return NAN;
}

rt::Value column(const std::vector<double>& v) {
  return v.empty() ? rt::Value() : rt::Value::matrix(v.size(), 1, v);
}

}  // namespace

hg::Handle Init1D(hg::Handle hhel) {
  const hg::Handle wait = waitbar2("Creating projection window. Please wait ...");
  const ModelPlace place = modelplace(getappdata1(hhel, "DataFile"));
  const rt::Value propF = hg::getappdata(hhel);
  const hg::Handle hfig = createseparatefigure("Gnomara1D", figurename1d(place.name),
                                               getfield1(propF, "BackGroundColor"));
  // A handle of 0 means that there is no main window to register with.
  if (hhel != 0) {
    const rt::Value list = hg::getappdata(hhel, "handlesGnomara1D");
    std::vector<double> l = list.isempty() ? std::vector<double>{} : list.to_doubles();
    l.push_back(hfig);
    hg::setappdata(hhel, "handlesGnomara1D", rt::Value::row(l));
  }
  // The whole record goes in first and the window's own keys are written over it. Reversed, axesS
  // and the keys set further down would point back to the main window's values.
  setappdata2(hfig, propF);
  const hg::Handle ax = hg::copyobj(getappdata1(hhel, "axesS").scalar(), hfig);
  hg::setappdata(hfig, "axesS", rt::Value(ax));
  hg::set(ax, {{"Units", "normalized"}, {"Position", rt::Value::row({0, 0, 1, 1})}});

  const rt::Value size = getfield1(propF, "FigureSize1D");
  hg::set(hfig, {{"Position", rt::Value::row({1, 1, size[0], size[1]})},
                 {"KeyPressFcn", "gnomara1d('Keyboard')"},
                 {"Renderer", getfield1(propF, "Renderer")},
                 {"Colormap", getfield1(propF, "ColorMap")},
                 {"CloseRequestFcn", "gnomara1d('Close')"}});
  // The position above fixes just the size, its corner being a placeholder.
  hg::movegui(hfig, "center");
  hg::setappdata(hfig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(hfig, "Directory", rt::Value(place.folder));
  hg::setappdata(hfig, "Renderer", getfield1(propF, "Renderer"));
  hg::setappdata(hfig, "oldrenderer", rt::Value());
  hg::setappdata(hfig, "CurrentFunction", rt::Value());
  hg::setappdata(hfig, "ColorMap", getfield1(propF, "ColorMap"));
  hg::setappdata(hfig, "GridSize", rt::Value(-1.0));
  hg::setappdata(hfig, "ShowTitle", rt::Value(0.0));
  createviewtoolbar(hfig, "gnomara1d", "Help on 1D window");
  const rt::Value title = createtitlepair(hfig, "gnomara1d('Title')");

  // Collected once the copied axes and the title exist. The sharp_edges patch is created later,
  // which is why it is looked up by its tag.
  const rt::Value handles = hg::guihandles(hfig);
  hg::setappdata(hfig, "handles", handles);
  hg::setappdata(hfig, "title", title);
  if (handles.has_field("sun"))
    for (const hg::Handle sun : hg::handles_of(handles.field("sun")))
      hg::set(sun, "ButtonDownFcn",
              hg::Callback([sun] { hg::set(sun, "Visible", "off"); }, "set(gcbo,'visible','off')"));
  updatetitle1d(hfig);

  hg::setappdata(hfig, "DisplaySharpEdges", rt::Value(1.0));
  // Starts as a single NaN point, which draws nothing until the update fills it. With HitTest off,
  // clicks pass through to what lies beneath.
  hg::patch(ax, {{"XData", NAN},
                 {"YData", NAN},
                 {"ZData", NAN},
                 {"FaceColor", "none"},
                 {"EdgeColor", "k"},
                 {"Tag", "sharp_edges"},
                 {"HitTest", "off"}});
  computesharpedges1d(hfig);
  updatefigure1d(hfig);
  if (hg::ishandle(wait)) hg::delete_object(wait);
  hg::drawnow();
  // Attached after the sizing and centring so that these do not trigger it. Showing the window
  // last hides the steps of its construction.
  hg::set(hfig, {{"ResizeFcn", "gnomara1d('ResizeFigure')"}, {"Visible", "on"}});
  return hfig;
}

void gnomara1d() {
  const rt::Value current = hg::get(hg::kRoot, "CurrentFigure");
  if (current.isempty() || !hg::ishandle(current.scalar()) ||
      hg::get_string(current.scalar(), "Tag") != "Gnomara")
    return;
  Init1D(current.scalar());
}

// While a temporary edit field is open the guard may take the command, and nothing below then
// runs. An unknown action is ignored.
void gnomara1d(const std::string& action) {
  const hg::Handle hfig = callbackwindow();
  if (tempedit_guard(hfig)) return;
  if (action == "Set") {
    if (isskychart(hfig)) setviewfunction(hfig);
  } else if (action == "Title") {
    updatetitle1d(hfig);
  } else if (action == "ResizeFigure") {
    resizefigure1d(hfig);
  } else if (action == "UpdateFigure") {
    updatefigure1d(hfig);
  } else if (action == "Keyboard") {
    keyboardfunction1d(hfig);
  } else if (action == "Help") {
    keyboardfunction1d("?", "", hfig);
  } else if (action == "Close") {
    closeviewwindow(hfig, "handlesGnomara1D", "Available keys for 1D view window");
  }
}

void resizefigure1d(hg::Handle hfig) {
  if (!isskychart(hfig)) return;
  const rt::Value p = hg::get(hfig, "Position");
  // The chart is a circle, so the window is kept square on its shorter side: 800x600 becomes
  // 600x600. A square window gets its own size back, so a repeated call changes nothing.
  const double L = std::min(p[2], p[3]);
  hg::set(hfig, "Position", rt::Value::row({p[0], p[1], L, L}));
  hg::movegui(hfig, "onscreen");
}

void updatefigure1d(hg::Handle hfig) {
  if (!isskychart(hfig)) return;
  const hg::Handle edges = sharpedgepatch(hfig);
  const rt::Value colb = getappdata1(hfig, "BackGroundColor");
  const std::array<double, 3> colf = foregroundcolor(colb);
  changebackgroundcolor1d(hfig, colb);
  if (hg::ishandle(edges)) {
    // Hiding empties the patch but leaves the stored edges, so they can be shown again without
    // being recomputed.
    if (appnumber(hfig, "DisplaySharpEdges") != 0)
      hg::set(edges, {{"XData", getappdata1(hfig, "Xav")},
                      {"YData", getappdata1(hfig, "Yav")},
                      {"ZData", getappdata1(hfig, "Zav")},
                      {"EdgeColor", rt::Value::row({colf[0], colf[1], colf[2]})}});
    else
      hg::set(edges, {{"XData", rt::Value()}, {"YData", rt::Value()}, {"ZData", rt::Value()}});
  }
  updatetitle1d(hfig);
}

void computesharpedges1d(hg::Handle hfig) {
  // Cleared before the early returns, so a model without faces or sharp edges does not keep the
  // previous edges.
  for (const char* k : {"Xav", "Yav", "Zav"}) hg::setappdata(hfig, k, rt::Value());
  const rt::Value faces = getappdata1(hfig, "Faces0");
  if (faces.isempty()) return;
  const double alpha = appnumber(hfig, "SharpEdgeAngle");
  // A straight edge becomes a curve on the chart, hence the intermediate points. A MaskPrecision
  // of 1 gives nr = 4 and six points per edge, ends included.
  const std::size_t nr = static_cast<std::size_t>(appnumber(hfig, "MaskPrecision")) + 3;
  const rt::Value VP = getappdata1(hfig, "ViewPointPosition");
  const std::string type = getappdata1(hfig, "ProjectionType").str();
  const double north = appnumber(hfig, "NorthAngle");
  const std::vector<double> X = getappdata1(hfig, "X0").to_doubles(),
                            Y = getappdata1(hfig, "Y0").to_doubles(),
                            Z = getappdata1(hfig, "Z0").to_doubles();

  const rt::Matrix tabc = mesh_edgetabletri(rt::Matrix::from_value(faces));
  const std::vector<double> sharp =
      mesh_findsharpedges(tabc, rt::Matrix::from_value(getappdata1(hfig, "Fnormals0")), alpha, 1);
  // Points of every kept edge, nr + 2 along it, then a break.
  std::vector<double> px, py, pz;
  for (const double row : sharp) {
    // Edge rows and vertex numbers count from 1 in these tables.
    const std::size_t e = static_cast<std::size_t>(row) - 1;
    const std::size_t a = static_cast<std::size_t>(tabc(e, 0)) - 1,
                      b = static_cast<std::size_t>(tabc(e, 1)) - 1;
    // Edges along the view point's plane are those the cut made along the horizon.
    if (std::abs(Z[a] - VP[2]) <= kTolZ && std::abs(Z[b] - VP[2]) <= kTolZ) continue;
    for (std::size_t k = 0; k <= nr + 1; ++k) {
      const double s = static_cast<double>(k) / static_cast<double>(nr + 1);
      px.push_back(X[a] + s * (X[b] - X[a]));
      py.push_back(Y[a] + s * (Y[b] - Y[a]));
      pz.push_back(Z[a] + s * (Z[b] - Z[a]));
    }
    // The NaN point separates this edge from the next, which the patch would otherwise join with a
    // line.
    px.push_back(NAN);
    py.push_back(NAN);
    pz.push_back(NAN);
  }
  if (px.empty()) return;
  // Any other type, "stereography" included, falls to the stereographic law.
  const auto law = type == "equivalent" ? equiv : type == "orthographic" ? ortho : stereo;
  ProjectedPoints p = law(px, py, pz, VP[0], VP[1], VP[2]);
  for (std::size_t i = 0; i < px.size(); ++i)
    if (std::isnan(px[i])) p.xp[i] = p.yp[i] = p.zp[i] = NAN;
  if (north != 0) {
    // Turns the chart anticlockwise by the north angle: at 90 degrees the point (0, 1) goes to
    // (-1, 0).
    const double a = north * M_PI / 180, c = std::cos(a), s = std::sin(a);
    for (std::size_t i = 0; i < p.xp.size(); ++i) {
      const double x = p.xp[i], y = p.yp[i];
      p.xp[i] = x * c - y * s;
      p.yp[i] = x * s + y * c;
    }
  }
  double z1 = INFINITY, z2 = -INFINITY;
  for (const double z : p.zp)
    if (!std::isnan(z)) z1 = std::min(z1, z), z2 = std::max(z2, z);
  const double zmin = param_projectionaxeszmin().zmin;
  // Distance becomes depth, with nearer points in front. If the farthest exceeds |zmin|, distances
  // are squeezed so that the nearest lands at -1 and the farthest at zmin: with zmin = -100 and
  // distances from 2 to 202, 102 gives 0.5 * -99 - 1 = -50.5. Otherwise a distance of 10 simply
  // gives -11.
  for (double& z : p.zp) z = z2 > std::abs(zmin) ? (z - z1) / (z2 - z1) * (zmin + 1) - 1 : -1 - z;
  hg::setappdata(hfig, "Xav", column(p.xp));
  hg::setappdata(hfig, "Yav", column(p.yp));
  hg::setappdata(hfig, "Zav", column(p.zp));
}

void register_gnomara1d() {
  // No argument opens a window and a string runs an action; a first argument of another type does
  // nothing.
  hg::register_dispatcher("gnomara1d", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
    if (args.empty())
      gnomara1d();
    else if (args[0].is_char())
      gnomara1d(args[0].str());
    return {};
  });
}

}  // namespace gn
