/*
 * Turns the maps drawn in a window into the lines of a spreadsheet file. mapresultsfile takes the
 * map kind from the projection, finds the real objects in the plan axes and has surfacesof resolve
 * each one to its mapped surfaces. measure then integrates the vertex values of each surface over
 * its triangles, and the numbers are printed below the site and computation lines. The input is
 * the application data of the figure and its objects, which is read and not changed here.
 * exportmapresults adds the file dialog and the write.
 */
#include "results/mapresults.hpp"

#include <algorithm>
#include <cmath>

#include "mesh/trianglegeometry.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "results/resultfiles.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

// Sun reads the vertex lists cdata1 and cdata2. Sky and View both read cdata and differ in their
// wording alone.
enum class MapKind { Sun, Sky, View };

struct Surface {
  hg::Handle h = 0;
  double area = 0;
  // A sky or view surface holds four values instead: mean, min, max, variability. The order must
  // match the headings and row formats of mapresultsfile, which also reads index 3 as the energy
  // of a sun surface.
  std::vector<double> values;  // sun: mean, min, max daylight, energy, min, max flux, variability
};
struct MappedObject {
  std::string name;
  std::vector<Surface> surfaces;
};

// A non-empty cdata marks a map, even for a sun map, whose numbers come from cdata1 and cdata2.
bool mapped(hg::Handle h) {
  return hg::ishandle(h) && !hg::getappdata(h, "cdata").isempty();
}

std::vector<hg::Handle> live(const rt::Value& handles) {
  std::vector<hg::Handle> out;
  // NaN stands for a slot without a mesh, and a stored number may name an object that is gone, so
  // both are dropped before the application data is read.
  for (double v : handles.to_doubles())
    if (!std::isnan(v) && hg::ishandle(rt::Value(v)) && mapped(hg::Handle(v)))
      out.push_back(hg::Handle(v));
  return out;
}

// The mapped surfaces of a real object, in their order.
std::vector<hg::Handle> surfacesof(hg::Handle h, const std::string& tag) {
  if (tag == "Spanel") return mapped(h) ? std::vector<hg::Handle>{h} : std::vector<hg::Handle>{};
  if (tag == "STL") {
    const rt::Value sel = hg::getappdata(h, "mesh_selection");
    if (sel.isempty() || sel.cols() < 5) return {};
    std::vector<double> column5;
    for (std::size_t r = 0; r < sel.rows(); ++r) {
      // Cells are indexed column by column: with 2 rows, row index 1 of column 5 is cell 1 + 4 * 2
      // = 9.
      const rt::Value& c =
          sel.is_cell() ? sel.cell_at(r + 4 * sel.rows()) : rt::Value(sel.at(r, 4));
      // An empty cell becomes NaN, which live then drops.
      column5.push_back(c.isempty() ? std::nan("") : c.scalar());
    }
    return live(rt::Value::row(column5));
  }
  return live(hg::getappdata(h, "mesh_handles"));
}

// Area integral, minimum, maximum of a vertex list over the triangles of areas A.
struct Integral {
  double S = 0, min = 0, max = 0;
};
// Each triangle adds its area times the mean of its three vertex values: area 0.5 with values 0,
// 12.5 and 10 adds 0.5 * 7.5 = 3.75. tri holds vertex numbers from 1, and at() throws for a number
// outside v. A needs one area per row of tri.
Integral integrate(const rt::Matrix& tri, const std::vector<double>& A,
                   const std::vector<double>& v) {
  Integral r;
  for (std::size_t t = 0; t < tri.rows; ++t) {
    double mean = 0;
    for (std::size_t k = 0; k < 3; ++k) mean += v.at(std::size_t(tri(t, k)) - 1);
    r.S += A[t] * mean / 3;
  }
  // Dereferencing min_element of an empty list is undefined, so min and max then stay 0.
  if (!v.empty()) {
    r.min = *std::min_element(v.begin(), v.end());
    r.max = *std::max_element(v.begin(), v.end());
  }
  return r;
}

// The floor of 1e-6 avoids a division by zero and the cap keeps the ratio printable: 5 over 2
// gives 2.5, while 12.5 over 0 gives 1000.
double variability(const Integral& i) {
  return std::min(i.max / std::max(i.min, 1e-6), 1000.0);
}

Surface measure(hg::Handle h, MapKind kind) {
  const bool panel = hg::get_string(h, "Tag") == "Spanel";
  const rt::Matrix tri = rt::Matrix::from_value(getappdata1(h, panel ? "trim" : "tri"));
  const std::vector<double> A = mesh_areatri3d(tri, getappdata1(h, panel ? "Xm" : "X").to_doubles(),
                                               getappdata1(h, panel ? "Ym" : "Y").to_doubles(),
                                               getappdata1(h, panel ? "Zm" : "Z").to_doubles());
  Surface s;
  s.h = h;
  for (double a : A) s.area += a;
  if (kind == MapKind::Sun) {
    const Integral hours = integrate(tri, A, getappdata1(h, "cdata1").to_doubles());
    const Integral energy = integrate(tri, A, getappdata1(h, "cdata2").to_doubles());
    // Daylight is divided by the area to give a mean, but energy stays an integral because it is a
    // total. The variability is that of the energy, not of the hours.
    s.values = {hours.S / s.area, hours.min,  hours.max,          energy.S,
                energy.min,       energy.max, variability(energy)};
  } else {
    const Integral f = integrate(tri, A, getappdata1(h, "cdata").to_doubles());
    s.values = {f.S / s.area, f.min, f.max, variability(f)};
  }
  return s;
}

std::string format(const std::string& fmt, const std::vector<double>& v) {
  std::vector<rt::Value> args;
  for (double x : v) args.emplace_back(x);
  return rt::sprintf(fmt, args);
}

}  // namespace

std::optional<MapResultsFile> mapresultsfile(hg::Handle hfig) {
  if (!hg::ishandle(hfig)) return std::nullopt;
  const std::string figtag = hg::get_string(hfig, "Tag");
  if (figtag != "Gnomara" && figtag != "Gnomara3D") return std::nullopt;
  const std::string projection = getappdata1(hfig, "ProjectionType").str();
  MapKind kind;
  std::string word;
  if (projection == "stereography") {
    kind = MapKind::Sun, word = "SunFactor";
  } else if (projection == "equivalent") {
    kind = MapKind::Sky, word = "SkyFactor";
  } else if (projection == "orthographic") {
    kind = MapKind::View, word = "ViewFactor";
  } else {
    return std::nullopt;
  }

  const hg::Handle ax = hg::Handle(getappdata1(hfig, "axes2D").scalar());
  std::vector<MappedObject> objects;
  // The order of the tags here is the order of the objects in both tables.
  for (const char* tag : {"Hpanel", "Vpanel", "Prism", "Spanel", "STL"})
    for (hg::Handle h : hg::findobj(ax, {{"Tag", rt::Value(tag)}})) {
      MappedObject o{getappdata1(h, "nom").str(), {}};
      for (hg::Handle s : surfacesof(h, tag)) o.surfaces.push_back(measure(s, kind));
      if (!o.surfaces.empty()) objects.push_back(std::move(o));
    }
  if (objects.empty()) return std::nullopt;

  MapResultsFile f{word, sitelines(resultsite(hfig))};
  if (kind == MapKind::Sun) {
    const rt::Value period = getappdata1(hfig, "Period");
    ResultPeriod p;
    p.oneday = appnumber(hfig, "OneDayPeriod");
    p.icut = appnumber(hfig, "DateCutPeriod");
    p.first = p.centre = getfield1(period, "date1").scalar();
    p.last = getfield1(period, "date2").scalar();
    p.hour1 = getfield1(period, "hour1").scalar();
    p.hour2 = getfield1(period, "hour2").scalar();
    p.gridstep = appnumber(hfig, "FortranGridSizeIso");
    for (std::string& l : periodlines(p)) f.lines.push_back(std::move(l));
  } else {
    // Rounded first because %i prints a whole number.
    const rt::Value g(std::round(appnumber(hfig, "FortranGridSize")));
    f.lines.push_back(rt::sprintf("Grid size:;%ix%i", {g, g}));
  }
  f.lines.emplace_back();

  if (kind == MapKind::Sun) {
    f.lines.emplace_back("Object;Area (m\u00b2);Total energy (kWh)");
    for (const MappedObject& o : objects) {
      double area = 0, energy = 0;
      for (const Surface& s : o.surfaces) area += s.area, energy += s.values[3];
      f.lines.push_back(csvname(o.name) + format(";%.1f;%.1f", {area, energy}));
    }
    f.lines.emplace_back();
    f.lines.emplace_back(
        "Object;Surface;Area (m\u00b2);Mean daylight (h);Min daylight (h);Max daylight (h);"
        "Total energy (kWh);Min local flux (kWh/m\u00b2);Max local flux (kWh/m\u00b2);"
        "Variability factor");
  } else {
    const std::string what = kind == MapKind::Sky ? "sky" : "view";
    f.lines.push_back("Object;Surface;Area (m\u00b2);Mean " + what + " factor (%);Min " + what +
                      " factor (%);Max " + what + " factor (%);Variability factor");
  }
  // One conversion for the area plus one per entry of Surface::values: eight for a sun map, five
  // for the others.
  const std::string row = kind == MapKind::Sun ? ";%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.1f;%.2f"
                                               : ";%.1f;%.1f;%.1f;%.1f;%.2f";
  for (const MappedObject& o : objects)
    for (std::size_t i = 0; i < o.surfaces.size(); ++i) {
      const Surface& s = o.surfaces[i];
      std::vector<double> v{s.area};
      v.insert(v.end(), s.values.begin(), s.values.end());
      // The object's name stands on its first row; later rows start with an empty cell.
      f.lines.push_back((i == 0 ? csvname(o.name) : std::string()) + ";" +
                        csvname(getappdata1(s.h, "nom").str()) + format(row, v));
    }
  return f;
}

void exportmapresults(hg::Handle hfig) {
  // Without results the function returns before a dialog is opened.
  const std::optional<MapResultsFile> f = mapresultsfile(hfig);
  if (!f) return;
  const std::optional<std::filesystem::path> file = chooseresultfile(resultfile(hfig, f->word));
  if (file) writeresultfile(*file, f->lines);
}

}  // namespace gn
