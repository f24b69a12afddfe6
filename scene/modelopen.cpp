#include "scene/modelopen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/measuringmesh.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelupgrade.hpp"
#include "scene/objectkinds.hpp"
#include "scene/objectrecord.hpp"
#include "solar/chartgeometry.hpp"
#include "solar/daynumbering.hpp"
#include "solar/sunup.hpp"

namespace gn {
namespace {

// A tie read from a file, before its mesh is found by name: names no object.
constexpr double kPendingTie = std::numeric_limits<double>::infinity();

void print(std::string_view fmt, const std::vector<rt::Value>& args = {}) {
  rt::fprintf(stdout, fmt, args);
}

bool numberlike(const rt::Value& v) {
  return v.is_numeric() || v.is_logical();
}

// The object list of a file: [] (no object) or a list of single records.
std::vector<rt::Value> storedrecords(const rt::Value& propOBJ) {
  std::vector<rt::Value> out;
  if (numberlike(propOBJ) && propOBJ.isempty()) return out;
  if (!propOBJ.is_cell()) throw rt::RuntimeError("its object list (propOBJ) is no list");
  for (std::size_t i = 0; i < propOBJ.numel(); ++i) {
    const rt::Value& rec = propOBJ.cell_at(i);
    if (!rec.is_struct() || rec.numel() != 1)
      throw rt::RuntimeError("element " + std::to_string(i + 1) +
                             " of its object list is no record");
    out.push_back(rec);
  }
  return out;
}

// The background picture of older files becomes an image object.
rt::Value backgroundimage(const rt::Value& M, const rt::Value& scale) {
  rt::Value r = rt::Value::structure();
  r.set_field("type", rt::Value("Image"));
  r.set_field("nom", rt::Value("Image0001"));
  r.set_field("alpha", rt::Value(0.0));
  r.set_field("M", M);
  r.set_field("scale", scale);
  r.set_field("Pref", rt::Value::row({1, 1}));
  r.set_field("position", rt::Value::row({0, 0}));
  r.set_field("altitude", rt::Value(0.0));
  r.set_field("modes", textlist({"move", "rescale", "rotate", "lift"}));
  r.set_field("mode", rt::Value("move"));
  r.set_field("centreRotation", rt::Value::row({0, 0}));
  r.set_field("indiceCentreRotation", rt::Value(0.0));
  r.set_field("visible2D", rt::Value(1.0));
  r.set_field("visible3D", rt::Value(1.0));
  r.set_field("group", rt::Value());
  return r;
}

}  // namespace

// The handle numbers of the writing program, which must never reach a live object of this one:
// the creation gives new handles and the ties of measuring meshes are made again by name. A
// stored tie becomes Inf (to be remade; NaN keeps meaning "no mesh"), a mesh's carrier NaN (a
// tie to be remade: its 3D frame is made as a tied one's, and counts as untied until tied).
rt::Value withoutstoredhandles(rt::Value rec) {
  for (const char* k : {"handle3D", "handleFR"})
    if (rec.has_field(k)) rec.set_field(k, rt::Value());
  if (rec.has_field("hreal") && !rec.field("hreal").isempty())
    rec.set_field("hreal", rt::Value(std::nan("")));
  const auto pending = [](double h) { return std::isnan(h) ? h : kPendingTie; };
  if (rec.has_field("mesh_handles")) {
    rt::Value& v = rec.field_ref("mesh_handles");
    if (v.is_numeric() && !v.is_complex()) {
      std::vector<double> d = v.to_doubles();
      for (double& h : d) h = pending(h);
      v = rt::Value::matrix(v.rows(), v.cols(), d);
    } else {
      v = rt::Value();
    }
  }
  if (rec.has_field("mesh_selection")) {
    rt::Value& sel = rec.field_ref("mesh_selection");
    if (sel.is_cell() && sel.ndims() == 2 && sel.cols() >= 5)
      for (std::size_t r = 0; r < sel.rows(); ++r) {
        const rt::Value& h = sel.cell_at(r + 4 * sel.rows());
        const bool none = h.is_numeric() && h.numel() == 1 && std::isnan(h.scalar());
        sel.set_cell(r + 4 * sel.rows(), rt::Value(none ? std::nan("") : kPendingTie));
      }
  }
  return rec;
}

namespace {

// Older forms of a record, and its handle numbers.
rt::Value convertedrecord(rt::Value rec) {
  const rt::Value type = rec.field_or("type", rt::Value());
  const std::string kind = type.is_char() ? type.str() : "";
  if (kind == "Pbuilding") rec.set_field("type", rt::Value("Prism"));
  if ((kind == "Hmesh" || kind == "Vmesh") && !rec.has_field("cdata1"))
    for (const char* k : {"cdata", "cdata1", "cdata2"}) rec.set_field(k, rt::Value());
  if (kind == "ValueAtPoint" && !rec.has_field("value1"))
    for (const char* k : {"value1", "value2"}) rec.set_field(k, rt::Value(std::nan("")));
  return withoutstoredhandles(rec);
}

// The period is kept within the year: N days centred on date1 must not start before day 0
// nor end after day 364.
void keepperiodinyear(rt::Value& keys) {
  const rt::Value N0 = keys.field_or("OneDayPeriod", rt::Value());
  const rt::Value period = keys.field_or("Period", rt::Value());
  if (!numberlike(N0) || N0.numel() != 1 || !period.is_struct() || period.numel() != 1 ||
      !period.has_field("date1") || !period.has_field("date2"))
    return;
  double N = N0.scalar();
  if (N == 0) return;
  if (N > 91) {
    N = 1;
    keys.set_field("OneDayPeriod", rt::Value(1.0));
  }
  const double h = std::floor(N / 2);
  const double date1 = period.field("date1").scalar(), date2 = period.field("date2").scalar();
  rt::Value p = period;
  const auto both = [&](double d) {
    p.set_field("date1", rt::Value(d));
    p.set_field("date2", rt::Value(d));
    keys.set_field("Period", p);
  };
  if (date1 - h < 0) both(h);
  if (date2 + h > 364) both(364 - h);
}

// A key's single real number as restored, else the default's; none when neither is one.
std::optional<double> restorednumber(const rt::Value& keys, const rt::Value& defaults,
                                     const char* name) {
  const rt::Value v = keys.has_field(name)   ? keys.field(name)
                      : defaults.is_struct() ? defaults.field_or(name, rt::Value())
                                             : rt::Value();
  if (!numberlike(v) || v.is_complex() || v.numel() != 1) return std::nullopt;
  return v.to_doubles()[0];
}

// The sun of a model stands on or above the horizon at its date and hour, as every date and
// hour command keeps it. A file written before they did (or by another program) may hold it
// below: its date is then held at its hour by the date commands' own limit (the hour within
// its day when the sun is never up at that hour), the sun's derived angles are computed again,
// and the console says what was used. A model with the sun up keeps its values as stored.
void keepsunup(rt::Value& keys, const rt::Value& defaults) {
  const std::optional<double> alpha = restorednumber(keys, defaults, "Latitude");
  const std::optional<double> tau = restorednumber(keys, defaults, "tauS");
  const std::optional<double> sigma = restorednumber(keys, defaults, "sigmaS");
  if (!alpha || !tau || !sigma) return;
  const SunDateHour up = sunabovehorizon(*alpha, *tau, *sigma);
  if (up.tau == *tau && up.sigma == *sigma) return;
  print(
      "Date and hour of the model file (%s) put the sun below the horizon (%.2f°): %s used, "
      "the sun on the horizon.\n",
      {rt::Value(textedateheure(*tau, *sigma)), rt::Value(sunelevation(*alpha, *tau, *sigma)),
       rt::Value(textedateheure(up.tau, up.sigma))});
  keys.set_field("tauS", rt::Value(up.tau));
  keys.set_field("sigmaS", rt::Value(up.sigma));
  const std::optional<ChartPoint> p = tausigmapositionsolaire(up.tau, up.sigma, *alpha);
  if (!p) return;
  const SunState s = sunstate(p->x, p->y, restorednumber(keys, defaults, "NorthAngle").value_or(0));
  keys.set_field("thetaS", rt::Value(s.thetaS));
  keys.set_field("phiS", rt::Value(s.phiS));
  keys.set_field("directionS", rt::Value::row({s.directionS[0], s.directionS[1], s.directionS[2]}));
}

// Saved views named by a number take the number's text as their name, and those named by
// an empty [] the empty text: every window shows and applies a view by its name as a text.
rt::Value viewsnamedbytext(rt::Value views) {
  if (!views.is_cell() || views.ndims() != 2 || views.cols() == 0) return views;
  for (std::size_t i = 0; i < views.rows(); ++i) {
    const rt::Value& name = views.cell_at(i);
    if (!numberlike(name) || name.is_complex() || name.numel() > 1) continue;
    if (name.isempty()) {
      views.set_cell(i, rt::Value::empty_string());
      continue;
    }
    const std::string text = rt::num2str(name.scalar());
    print("Saved view %i of the model file is named by the number %s: named \"%s\" now.\n",
          {rt::Value(static_cast<double>(i + 1)), rt::Value(text), rt::Value(text)});
    views.set_cell(i, rt::Value(text));
  }
  return views;
}

}  // namespace

const std::vector<std::string>& excludedmodelkeys() {
  static const std::vector<std::string> k{"SaveStatus",
                                          "VersionNumber",
                                          "SelectedObject",
                                          "temp",
                                          "BackGroundImage",
                                          "Scale",
                                          "handleMainToolBar",
                                          "axesS",
                                          "axes2D",
                                          "axes3D",
                                          "patch1D",
                                          "patch2D",
                                          "handles",
                                          "handleFigureIsochronal",
                                          "handleFigurePerspective",
                                          "handleFigureMapColoring",
                                          "StereoHandles",
                                          "Decalage",
                                          "xlimS",
                                          "ylimS",
                                          "handlesGnomara1D",
                                          "handlesGnomara2D",
                                          "handlesGnomara3D",
                                          "IsochronalMapUnit",
                                          "lastcp"};
  return k;
}

ModelRestore modelrestore(const rt::Value& model, const rt::Value& defaults) {
  const rt::Value propF = model.field_or("propF", rt::Value());
  if (!propF.is_struct() || propF.numel() != 1)
    throw rt::RuntimeError("it holds no window record (propF)");
  if (!model.has_field("propOBJ")) throw rt::RuntimeError("it holds no object list (propOBJ)");
  ModelRestore m;
  m.records = storedrecords(model.field("propOBJ"));
  if (propF.has_field("Scale") && propF.has_field("BackGroundImage") &&
      !propF.field("BackGroundImage").isempty())
    m.records.push_back(backgroundimage(propF.field("BackGroundImage"), propF.field("Scale")));
  for (rt::Value& rec : m.records) rec = convertedrecord(rec);

  const std::vector<std::string>& excluded = excludedmodelkeys();
  m.keys = rt::Value::structure();
  for (const std::string& name : propF.field_names()) {
    if (std::find(excluded.begin(), excluded.end(), name) != excluded.end()) continue;
    rt::Value v = propF.field(name);
    if (name == "BackGroundColor" && v.is_char()) {
      print("Change BackGroundColor properties ...\n");
      v = rt::lower(v.str()) == "w" ? rt::Value::row({1, 1, 1}) : rt::Value::row({0, 0, 0});
    }
    if (name == "SavedViews") v = viewsnamedbytext(v);
    const KeyFit fit = defaults.is_struct() && defaults.has_field(name)
                           ? windowkeyfit(name, v, defaults.field(name))
                           : KeyFit::Fits;
    if (fit == KeyFit::Misfit)
      print("Key %s of the model file does not fit (%s %s): default value used.\n",
            {rt::Value(name), rt::Value(v.class_name()),
             rt::Value(std::to_string(v.rows()) + "x" + std::to_string(v.cols()))});
    if (fit != KeyFit::Fits) v = defaults.field(name);
    if (const std::string why = windowkeyexcess(name, v); !why.empty()) throw rt::RuntimeError(why);
    m.keys.set_field(name, v);
  }
  m.keys.set_field("Fortran", rt::Value(1.0));
  keepperiodinyear(m.keys);
  keepsunup(m.keys, defaults);
  return m;
}

rt::Value updatefigureproperties(const rt::Value& prop, const rt::Value& defaults) {
  rt::Value out = prop;
  for (const std::string& k : defaults.field_names())
    if (!out.has_field(k)) out.set_field(k, defaults.field(k));
  return out;
}

rt::Value updatefigureproperties(const rt::Value& prop) {
  return updatefigureproperties(prop, mainwindowdefaults());
}

}  // namespace gn
