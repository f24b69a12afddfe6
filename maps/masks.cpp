#include "maps/masks.hpp"

#include <algorithm>
#include <cctype>
#include <numbers>
#include <optional>
#include <variant>

#include "maps/mapkeys.hpp"
#include "maps/maskjob.hpp"
#include "maps/maskpieces.hpp"
#include "maps/tooljob.hpp"
#include "mesh/viewpointcut.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/messageboxes.hpp"
#include "ui/stopnotice.hpp"

namespace gn {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool stereographic(const std::string& p) { return p == "stereography" || p == "stereography2"; }

std::string tooloption(const std::string& projection) {
  if (stereographic(projection)) return "-ste";
  if (projection == "orthographic") return "-ortho";
  return "-equ";
}

// Chart point of an offset (dx, dy, dz) from the view point at distance r.
void projectpoint(const std::string& projection, double dx, double dy, double dz, double r,
                  double& x, double& y) {
  if (stereographic(projection)) {
    const double k = 1 / (r * (dz / r + 1));
    x = dx * k;
    y = dy * k;
  } else if (projection == "orthographic") {
    x = dx / r;
    y = dy / r;
  } else {
    const double rho = std::max(std::hypot(dx, dy), 1e-10);
    const double zeta = std::numbers::pi / 2 - std::atan(dz / rho);
    const double k = std::numbers::sqrt2 * std::sin(zeta / 2) / rho;
    x = k * dx;
    y = k * dy;
  }
}

void emptymask(hg::Handle patch) {
  const rt::Value none = rt::Value::empty();
  hg::set(patch, {{"Faces", none}, {"Vertices", none}, {"FaceVertexCData", none}});
}

bool selectedpatch(hg::Handle patch) {
  return hg::get_string(patch, "Tag") == "Smasks";
}

// The chart's mark of a mask that was not computed, over the chart in the patch's axes.
std::string marktag(hg::Handle patch) {
  return hg::get_string(patch, "Tag") + "NotComputed";
}

// A mask whose run was stopped or failed is marked on the chart until a mask is drawn on its
// patch: what the patch shows (an older mask, or nothing) would pass for a computed mask.
void marknotcomputed(hg::Handle patch, bool on) {
  const hg::Handle ax = hg::get(patch, "Parent").scalar();
  const std::vector<hg::Handle> marks =
      hg::findall(ax, {{"Tag", rt::Value(marktag(patch))}, {"Type", rt::Value("text")}});
  if (!on) {
    hg::delete_objects(marks);
    return;
  }
  if (!marks.empty()) return;
  const bool selected = selectedpatch(patch);
  hg::text(ax, {{"String",
                 selected ? "Mask of the selected object not computed" : "Sky mask not computed"},
                {"Units", "normalized"},
                {"Position", rt::Value::row({0.5, selected ? 0.44 : 0.5, 0})},
                {"HorizontalAlignment", "center"},
                {"VerticalAlignment", "middle"},
                {"FontName", "Arial"},
                {"FontSize", 10},
                {"FontWeight", "bold"},
                {"Color", rt::Value::row({0.8, 0, 0})},
                {"HitTest", "off"},
                {"Tag", marktag(patch)}});
}

// What the chart shows of a patch whose run was stopped or failed, for the user's box, in words
// true whether the scene changed since that mask or not (an exact mask asked of an unchanged
// scene keeps its fast one).
std::string keptmask(hg::Handle patch) {
  const rt::Value faces = hg::get(patch, "Faces");
  bool shows = false;
  for (std::size_t i = 0; i < faces.numel() && !shows; ++i) shows = !std::isnan(faces[i]);
  return shows ? "The sun chart still shows the mask computed before."
               : "The sun chart shows no mask.";
}

// The patch shows the mask of the scene as it is now (possibly none).
void maskshown(hg::Handle patch, Mask m) {
  drawmask(patch, std::move(m));
  marknotcomputed(patch, false);
}
void nomask(hg::Handle patch) {
  emptymask(patch);
  marknotcomputed(patch, false);
}

// The tool's mask with its depths, turned to north, coloured by source face, written over
// the tables of `spare` (the mask the patch showed before).
Mask toolmask(const MaskView& v, const ToolMask& t, rt::MatrixView colours, Mask spare) {
  const std::size_t nv = t.xyr.size() / 3, nt = t.triangles.size() / 4;
  Mask m{rt::Matrix::over(std::move(spare.vertices.data), nv, 3),
         rt::Matrix::over(std::move(spare.faces.data), nt, 3),
         rt::Matrix::over(std::move(spare.colours.data), nt, 3)};
  {
    std::vector<double> r(nv);
    for (std::size_t i = 0; i < nv; ++i) r[i] = t.xyr[3 * i + 2];
    const std::vector<double> depth = maskdepth(r, v.zmin, true);
    for (std::size_t i = 0; i < nv; ++i) {
      m.vertices(i, 0) = t.xyr[3 * i];
      m.vertices(i, 1) = t.xyr[3 * i + 1];
      m.vertices(i, 2) = depth[i];
    }
  }
  for (std::size_t k = 0; k < nt; ++k) {
    for (std::size_t c = 0; c < 3; ++c) m.faces(k, c) = t.triangles[4 * k + c];
    const std::size_t src = static_cast<std::size_t>(t.triangles[4 * k + 3]) - 1;
    for (std::size_t c = 0; c < 3; ++c) m.colours(k, c) = colours(src, c);
  }
  northturn(m.vertices, v.north);
  return m;
}

// The tables the patch shows, taken off it (it shows nothing until it is drawn again): a new
// mask is written over them instead of over storage taken fresh from the system.
Mask takeshown(hg::Handle patch) {
  rt::Value v = hg::get(patch, "Vertices"), f = hg::get(patch, "Faces"),
            c = hg::get(patch, "FaceVertexCData");
  emptymask(patch);  // the patch lets go of them
  auto storage = [](rt::Value&& t) { return rt::Matrix::over(std::move(t).take_storage(), 0, 0); };
  return {storage(std::move(v)), storage(std::move(f)), storage(std::move(c))};
}

// The tool's mask of some of the faces (0-based rows of `faces`), each face given by its own
// three corners: the tool turns each face alone, so its pieces are those of a run over all.
MaskRun runfaces(const MaskView& v, const std::vector<double>& corners,
                 const std::vector<std::size_t>& some) {
  std::vector<double> X, Y, Z;
  for (std::vector<double>* c : {&X, &Y, &Z}) c->reserve(3 * some.size());
  rt::Matrix faces(some.size(), 3);
  for (std::size_t i = 0; i < some.size(); ++i)
    for (std::size_t c = 0; c < 3; ++c) {
      const double* p = &corners[9 * some[i] + 3 * c];
      X.push_back(p[0]);
      Y.push_back(p[1]);
      Z.push_back(p[2]);
      faces(i, c) = static_cast<double>(3 * i + c + 1);
    }
  return runmasktool(v.P0, v.precision, tooloption(v.projection), X, Y, Z, faces);
}

// The exact mask of the faces: the tool runs on those faces only that the mask patches
// (`kept`) do not already hold for this view.
struct ExactRun {
  rt::Value view;
  std::vector<double> corners;
  MaskRun result;
};
ExactRun exactmask(const MaskView& v, const std::vector<hg::Handle>& kept,
                   std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
                   rt::MatrixView faces, std::optional<ToolWaitWindow>& wait) {
  // Written over what the patch's mask before last was made in.
  MaskStorage spare = takestorage(kept.front());
  ExactRun run{rt::Value::cell_row({rt::Value::row(v.P0), rt::Value(double(v.precision)),
                                    rt::Value(tooloption(v.projection))}),
               facecorners(X, Y, Z, faces, std::move(spare.corners)), {}};
  const std::size_t nf = faces.empty() ? 0 : faces.rows;
  run.result = piecedmask(keptmasks(kept, run.view), run.corners,
                          [&](const std::vector<std::size_t>& some) {
                            if (!wait) wait.emplace(kMaskWaiting);
                            if (some.size() == nf)
                              return runmasktool(v.P0, v.precision, tooloption(v.projection), X,
                                                 Y, Z, faces);
                            return runfaces(v, run.corners, some);
                          },
                          std::move(spare.mask));
  return run;
}

// Fills the patch with the mask of the triangles, fast or by the tool; a stopped or failed
// tool run leaves the patch as it was, marks the chart and tells the user. The patch keeps the
// tool's pieces it shows.
void updateM(const MaskView& v, hg::Handle patch, const std::vector<hg::Handle>& kept, bool fast,
             std::span<const double> X, std::span<const double> Y, std::span<const double> Z,
             rt::MatrixView faces, rt::MatrixView colours) {
  if (fast) {
    maskshown(patch, fastmask(v, X, Y, Z, faces, colours));
    return;
  }
  // Once the tool runs, its wait window stays up until the mask is drawn: reading a large
  // result and putting the mask together take about as long as the run.
  std::optional<ToolWaitWindow> wait;
  ExactRun run = exactmask(v, kept, X, Y, Z, faces, wait);
  MaskRun& t = run.result;
  if (!std::holds_alternative<ToolMask>(t)) {
    wait.reset();
    marknotcomputed(patch, true);
    const std::string mask =
        selectedpatch(patch) ? "The sky mask of the selected object" : "The sky mask";
    if (const std::string* why = std::get_if<std::string>(&t))
      errordialog(rt::Value(mask + " was not computed: " + *why + " " + keptmask(patch)));
    else
      saystopped(
          {"Sky mask stopped", mask + " was stopped before it was computed.", {keptmask(patch)}});
    return;
  }
  ToolMask& tm = std::get<ToolMask>(t);
  const bool empty = tm.triangles.empty();
  Mask m = empty ? Mask{} : toolmask(v, tm, colours, takeshown(patch));
  keepmask(patch, run.view, std::move(run.corners), std::move(tm));
  if (empty) nomask(patch);
  else maskshown(patch, std::move(m));
}

// The scene's and the selected object's mask, the patch `own` first: each may hold pieces the
// other needs (an object's faces leave the scene when it is selected and come back when it is
// not), and a patch's own pieces follow its faces in order.
std::vector<hg::Handle> maskpatches(hg::Handle hfig, hg::Handle own) {
  const hg::Handle other = maps::handlesfield(hfig, own == maps::handlesfield(hfig, "masks")
                                                        ? "Smasks"
                                                        : "masks");
  return {own, other};
}

MaskView maskview(hg::Handle hfig) {
  MaskView v;
  v.P0 = maps::doubles(hfig, "ViewPointPosition");
  v.precision = static_cast<int>(maps::doubles(hfig, "MaskPrecision").at(0));
  v.north = maps::doubles(hfig, "NorthAngle").at(0);
  v.projection = maps::text(hfig, "ProjectionType");
  v.zmin = param_projectionaxeszmin().zmin;
  return v;
}

// What a fast scene mask is computed from, and the faces it put on the patch: while both
// stay the same (a sun drag with fast masks) the patch already shows that mask.
rt::Value fastmasksource(hg::Handle hfig, const MaskView& v, const rt::Value& drawn) {
  std::vector<rt::Value> s;
  for (const char* k : {"X0", "Y0", "Z0", "Faces0", "FaceColors0"})
    s.push_back(getappdata1(hfig, k));
  s.insert(s.end(), {rt::Value::row(v.P0), rt::Value(v.projection), rt::Value(v.north),
                     rt::Value(v.zmin), drawn});
  return rt::Value::cell_row(s);
}

constexpr const char* kFastMaskKey = "FastMaskSource";

void scenemask(hg::Handle hfig, const MaskView& v, bool fast) {
  const hg::Handle patch = maps::handlesfield(hfig, "masks");
  if (fast && hg::isappdata(patch, kFastMaskKey) &&
      hg::getappdata(patch, kFastMaskKey) == fastmasksource(hfig, v, hg::get(patch, "Faces")))
    return;
  if (hg::isappdata(patch, kFastMaskKey)) hg::rmappdata(patch, kFastMaskKey);
  // The cut's tables are read where the figure keeps them.
  const rt::Value faces = maps::table(hfig, "Faces0");
  if (faces.isempty()) {
    nomask(patch);
    return;
  }
  const rt::Value X = maps::table(hfig, "X0"), Y = maps::table(hfig, "Y0"),
                  Z = maps::table(hfig, "Z0"), colours = maps::table(hfig, "FaceColors0");
  auto column = [](const rt::Value& c) { return rt::MatrixView::of(c).elements(); };
  updateM(v, patch, maskpatches(hfig, patch), fast, column(X), column(Y), column(Z),
          rt::MatrixView::of(faces), rt::MatrixView::of(colours));
  if (fast) hg::setappdata(patch, kFastMaskKey, fastmasksource(hfig, v, hg::get(patch, "Faces")));
}

void selectedmask(hg::Handle hfig, MaskView v, bool fast) {
  const hg::Handle patch = maps::handlesfield(hfig, "Smasks");
  const hg::Handle hs = maps::selectedobject(hfig);
  if (std::isnan(hs)) {
    nomask(patch);
    return;
  }
  const std::string type = maps::text(hs, "type");
  if (type == "Hmesh" || type == "Vmesh" || type == "Smesh" || type == "Image") return;
  const CutMesh cut = cutmesh(v.P0, maps::doubles(hs, "X"), maps::doubles(hs, "Y"),
                              maps::doubles(hs, "Z"), maps::matrix(hs, "tri"),
                              maps::matrix(hs, "vnor"), maps::matrix(hs, "couleur"));
  if (cut.Faces.empty()) {
    nomask(patch);
    return;
  }
  // Drawn above every scene obstacle.
  v.zmin = -1;
  updateM(v, patch, maskpatches(hfig, patch), fast, cut.X, cut.Y, cut.Z, cut.Faces, cut.FaceColors);
}

}  // namespace

std::vector<double> maskdepth(const std::vector<double>& r, double zmin, bool exact) {
  std::vector<double> depth(r.size(), -1.0);
  if (r.empty()) return depth;
  const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
  // The true distance only while the farthest stays within the chart's depth range.
  if (exact && -1 - *hi >= zmin) {
    for (std::size_t i = 0; i < r.size(); ++i) depth[i] = -1 - r[i];
    return depth;
  }
  const double r1 = *lo, range = *hi - *lo;
  // Obstacles all at one distance lie at the nearest depth.
  if (!(range > 0)) return depth;
  for (std::size_t i = 0; i < r.size(); ++i) depth[i] = (zmin + 1) * (r[i] - r1) / range - 1;
  return depth;
}

void northturn(rt::Matrix& vertices, double north) {
  if (north == 0 || vertices.empty()) return;
  const double a = north * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  for (std::size_t i = 0; i < vertices.rows; ++i) {
    const double x = vertices(i, 0), y = vertices(i, 1);
    vertices(i, 0) = x * c - y * s;
    vertices(i, 1) = x * s + y * c;
  }
}

Mask fastmask(const MaskView& v, std::span<const double> X, std::span<const double> Y,
              std::span<const double> Z, rt::MatrixView faces, rt::MatrixView colours) {
  const std::size_t n = X.size();
  std::vector<double> r(n);
  Mask m{rt::Matrix(n, 3), faces.copy(), colours.copy()};
  for (std::size_t i = 0; i < n; ++i) {
    const double dx = X[i] - v.P0[0], dy = Y[i] - v.P0[1], dz = Z[i] - v.P0[2];
    r[i] = std::sqrt(dx * dx + dy * dy + dz * dz);
    projectpoint(v.projection, dx, dy, dz, r[i], m.vertices(i, 0), m.vertices(i, 1));
  }
  northturn(m.vertices, v.north);
  const std::vector<double> depth = maskdepth(r, v.zmin, false);
  for (std::size_t i = 0; i < n; ++i) m.vertices(i, 2) = depth[i];
  return m;
}

void drawmask(hg::Handle patch, Mask m) {
  // A colour list as long as the vertex list would be read per vertex.
  if (m.colours.rows == m.vertices.rows) m.vertices.append_row({NAN, NAN, NAN});
  // The tables become the patch's values as they are: a large mask is not copied.
  hg::set(patch, {{"Faces", std::move(m.faces).to_value()},
                  {"Vertices", std::move(m.vertices).to_value()},
                  {"FaceVertexCData", std::move(m.colours).to_value()},
                  {"FaceColor", "flat"}});
}

void updatemasks(hg::Handle hfig, const std::string& mode, hg::Handle ho) {
  if (mode == "none") return;
  if (mode != "force" && maps::flag(hfig, "NoUpdates")) return;
  // The exact mask's tool runs with the event loop turning: the window's views would draw the
  // scene half refreshed (the new objects and cut, the old masks), and again once done.
  const hg::DrawingHold held(hfig);
  const MaskView v = maskview(hfig);
  const bool fast = lower(mode) == "fast";
  // The selected object's mask first: as it is selected, its pieces are still in the scene's.
  selectedmask(hfig, v, fast);
  if (std::isnan(ho)) scenemask(hfig, v, fast);
}

}  // namespace gn
