/*
 * Computes sun hours and solar energy at map points by running the external energymap tool and
 * reading back its binary result. The driver builds and turns the scene, derives the time grid
 * from the window's settings and stops early if that grid is out of bounds. The job is then
 * written as a fixed sequence of fields, the tool runs, and the result is parsed with the same
 * point count and grid, which is what makes its record indexes and array lengths checkable.
 * Evolution powers are summed here from per-point shade flags, so they also need the map triangles
 * and their areas.
 */
#include "maps/energymapdriver.hpp"

#include <algorithm>
#include <cmath>

#include "maps/mapscene.hpp"
#include "mesh/trianglegeometry.hpp"
#include "tools/common/le_file.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr const char* kWaiting = "Computing the map. Please wait ...";

// The sequence and width of these writes are the job format, so a field cannot be moved or retyped
// on this side alone. False means that the file could not be created or that closing it reported a
// failure.
bool writejob(const std::filesystem::path& job, const MapScene& s, const MapPeriod& p,
              double latitude, double altitude) {
  std::optional<tools::LeWriter> out = tools::LeWriter::create(job);
  if (!out) return false;
  std::vector<std::int32_t> head = scenecounts(s);
  head.push_back(std::int32_t(p.nbg1));
  head.push_back(std::int32_t(p.nbg2));
  out->write_int32s(head);
  writescene(*out, s);
  out->write_real8(p.x1);
  out->write_real8(p.x2);
  out->write_int32(std::int32_t(p.y1));
  // The cap at day 364 applies to the job only; p.y2, and with it the propE record, keeps the
  // uncapped day.
  out->write_int32(std::int32_t(std::min(p.y2, 364.0)));
  out->write_real8(latitude);
  out->write_int32(std::int32_t(p.icut));
  out->write_real8(altitude);
  out->write_int32(s.object ? 1 : 0);
  out->write_real8s(s.M);
  return out->close();
}

// One evolution record after its day index j: k, the day and hour (not used), the sun flag,
// and when lit the irradiance and one shade flag per point.
bool readrecord(tools::JobReader& in, std::int32_t j, EnergyResult& r, std::size_t nbp,
                std::size_t nbg1, std::size_t nbg2, const rt::Matrix& tri,
                const std::vector<double>& areas) {
  std::int32_t k = 0, lit = 0;
  double day = 0, hour = 0;
  // The caller has already read j. These tests guard the 1-based cell indexes used below, and the
  // short-circuit chain keeps the reads in file order.
  if (j < 1 || std::size_t(j) > nbg2 || !in.read_int32(k) || k < 1 || std::size_t(k) > nbg1 ||
      !in.read_real8(day) || !in.read_real8(hour) || !in.read_int32(lit))
    return false;
  // A record without sun ends here in the file, so reading on would eat into the next record. Its
  // cell keeps its initial value.
  if (lit == 0) return true;
  double irradiance = 0;
  std::vector<std::int32_t> shaded;
  if (!in.read_real8(irradiance) || !std::isfinite(irradiance) || !in.read_int32s(nbp, shaded))
    return false;
  double sunlit = 0;
  for (std::size_t t = 0; t < tri.rows; ++t) {
    double w = 0;
    // A triangle counts by the share of its corners in the sun: with area 6 and one shaded corner,
    // w is 2 and 6 * 2 / 3 = 4 is added. The corner numbers index shaded unchecked, which relies
    // on trianglesfit having passed first.
    for (std::size_t c = 0; c < 3; ++c) w += shaded[std::size_t(tri(t, c)) - 1] != 0 ? 0 : 1;
    sunlit += areas[t] * w / 3;
  }
  // E takes the whole area as lit, V only the sunlit part. A second record for the same day and
  // step replaces the first.
  r.E(std::size_t(j) - 1, std::size_t(k) - 1) = r.Atot * irradiance;
  r.V(std::size_t(j) - 1, std::size_t(k) - 1) = irradiance * sunlit;
  return true;
}

// Corner numbers must be whole and within 1..nbp; a NaN fails the first comparison. No triangles
// with no areas is accepted.
bool trianglesfit(const rt::Matrix& tri, std::size_t nbp, const std::vector<double>& areas) {
  if (areas.size() != tri.rows || (tri.rows > 0 && tri.cols != 3)) return false;
  return std::all_of(tri.data.begin(), tri.data.end(),
                     [&](double v) { return v >= 1 && v <= double(nbp) && v == std::floor(v); });
}

rt::Value propE(const EnergyResult& r, const MapPeriod& p, hg::Handle hhel) {
  rt::Value e = rt::Value::structure();
  e.set_field("Atot", rt::Value(r.Atot));
  e.set_field("E", r.E.to_value());
  e.set_field("V", r.V.to_value());
  e.set_field("y1", rt::Value(p.y1));
  e.set_field("y2", rt::Value(p.y2));
  e.set_field("x1", rt::Value(p.x1));
  e.set_field("x2", rt::Value(p.x2));
  e.set_field("icut", rt::Value(p.icut));
  e.set_field("ijour", rt::Value(1.0));
  // The middle time step: 24 steps give 12, and a single step gives 0.5, which rounds up to 1, so
  // the index stays within 1..nbg1.
  e.set_field("iheure", rt::Value(std::round(p.nbg1 / 2)));
  e.set_field("nbg1", rt::Value(p.nbg1));
  e.set_field("nbg2", rt::Value(p.nbg2));
  e.set_field("alphaN", getappdata1(hhel, "NorthAngle"));
  e.set_field("alpha", getappdata1(hhel, "Latitude"));
  e.set_field("altitude", getappdata1(hhel, "Altitude"));
  return e;
}

}  // namespace

MapPeriod mapperiod(hg::Handle hhel) {
  MapPeriod p;
  const rt::Value period = getappdata1(hhel, "Period");
  p.x1 = getfield1(period, "hour1").scalar();
  p.x2 = getfield1(period, "hour2").scalar();
  p.y1 = getfield1(period, "date1").scalar();
  p.y2 = getfield1(period, "date2").scalar();
  p.icut = appnumber(hhel, "DateCutPeriod");
  const double N = appnumber(hhel, "OneDayPeriod");
  // A non-zero OneDayPeriod widens the range by half its length on both sides: N = 7 with both
  // dates at 100 gives w = 3 and days 97 to 103. With N = 0 the dates stand and both end days
  // count.
  if (N != 0) {
    p.nbj = N;
    if (N > 1) {
      const double w = std::floor(N / 2);
      p.y1 -= w;
      p.y2 += w;
    }
  } else {
    p.nbj = std::min(p.y2 - p.y1 + 1, 365.0);
  }
  // A partial last step counts as a whole one: 8 h to 18 h in steps of 0.75 h is 13.3, hence 14.
  // An empty or reversed span still gives one step.
  p.nbg1 = std::max(1.0, std::ceil((p.x2 - p.x1) / appnumber(hhel, "FortranGridSizeIso")));
  p.nbg2 = std::min(p.y2 - p.y1 + 1, 365.0);
  return p;
}

std::optional<EnergyResult> readenergyresult(const std::string& path, std::size_t nbp,
                                             std::size_t nbg1, std::size_t nbg2,
                                             const rt::Matrix& tri,
                                             const std::vector<double>& areas) {
  std::optional<tools::JobReader> in = tools::JobReader::load(path);
  EnergyResult r;
  std::int32_t flag = 0;
  if (!in || !in->read_int32(flag)) return std::nullopt;
  if (flag != 0) {
    // Must come before the record loop, which indexes by corner number. Without an evolution, tri
    // and areas are not looked at.
    if (!trianglesfit(tri, nbp, areas)) return std::nullopt;
    r.evolution = true;
    for (double a : areas) r.Atot += a;
    r.E = rt::Matrix(nbg2, nbg1);
    r.V = rt::Matrix(nbg2, nbg1);
    for (;;) {
      std::int32_t j = 0;
      if (!in->read_int32(j)) return std::nullopt;
      // A negative day index ends the records; zero is not an end mark and is refused by
      // readrecord.
      if (j < 0) break;
      if (!readrecord(*in, j, r, nbp, nbg1, nbg2, tri, areas)) return std::nullopt;
    }
  }
  if (!in->read_real8(r.ttot) || !in->read_real8(r.tjour) || !in->read_real8(r.Etot) ||
      !in->read_real8s(nbp, r.V1) || !in->read_real8s(nbp, r.V2))
    return std::nullopt;
  for (const std::vector<double>* v : {&r.V1, &r.V2})
    for (double x : *v)
      if (!std::isfinite(x)) return std::nullopt;
  return r;
}

SunMap energymap(hg::Handle hhel, const std::vector<double>& X, const std::vector<double>& Y,
                 const std::vector<double>& Z, const rt::Matrix& tri, const rt::Value& indifa,
                 const std::vector<double>& norma, double ievol) {
  SunMap out;
  MapScene s = mapscene(hhel, X, Y, Z, indifa, norma);
  northturn(s, appnumber(hhel, "NorthAngle"));
  if (s.object) rotatecm(s);
  const MapPeriod p = mapperiod(hhel);
  out.nbj = p.nbj;
  // The tool's bounds: a step of a minute or more, a year at most.
  if (!(p.nbg1 >= 1 && p.nbg1 <= 24 * 60 && p.nbg2 >= 1 && p.nbg2 <= 366)) {
    // The condition is a negated conjunction so that a NaN count fails it too. It also catches
    // reversed dates, where nbg2 drops below 1, and keeps the later integer casts of both counts
    // in range.
    out.failure = ToolFailure{false, "the map period or its time step is not valid."};
    return out;
  }
  ToolJob run("map", ".maps");
  const auto write = [&](const std::filesystem::path& job) {
    return writejob(job, s, p, appnumber(hhel, "Latitude"), appnumber(hhel, "Altitude"));
  };
  std::vector<std::string> options;
  if (s.object) options.push_back("-d");
  options.push_back("-print");
  if (ievol != 0) options.push_back("-evol");
  if ((out.failure = run.run("energymap", options, kWaiting, write))) return out;
  // Corner numbers are checked before the area routine uses them. If they do not fit, the empty
  // list makes readenergyresult refuse an evolution, while a plain sun map is still accepted.
  const std::vector<double> areas =
      tri.rows > 0 && tri.cols == 3 &&
              std::all_of(tri.data.begin(), tri.data.end(),
                          [&](double v) { return v >= 1 && v <= double(s.PX.size()); })
          ? mesh_areatri3d(tri, s.PX, s.PY, s.PZ)
          : std::vector<double>();
  const std::optional<EnergyResult> r = readenergyresult(
      run.result().string(), s.PX.size(), std::size_t(p.nbg1), std::size_t(p.nbg2), tri, areas);
  if (!r) {
    out.failure =
        ToolFailure{false, "its result file is missing or is not a sun map of its points."};
    return out;
  }
  out.V1 = r->V1;
  out.V2 = r->V2;
  out.ttot = r->ttot;
  out.tjour = r->tjour;
  out.Etot = r->Etot;
  // The flag in the file decides this, not ievol.
  if (r->evolution) out.propE = propE(*r, p, hhel);
  return out;
}

}  // namespace gn
