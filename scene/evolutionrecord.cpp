/*
 * Checks an evolution record and returns the first problem as a phrase, so the order of the tests
 * decides which one is named. Scalars come before tables because nbg1 and nbg2 give the size that
 * V and E must have.
 */
#include "scene/evolutionrecord.hpp"

#include <cmath>
#include <vector>

namespace gn {

namespace {

bool realnumbers(const rt::Value& v) {
  if (!(v.is_numeric() || v.is_logical()) || v.is_complex()) return false;
  // Cells, text and structures were turned away above, so only real numeric or logical values are
  // converted.
  for (double d : v.to_doubles())
    if (!std::isfinite(d)) return false;
  return true;
}

bool number(const rt::Value& e, const char* f) {
  // The presence test must come first, as the later terms read the field.
  return e.has_field(f) && e.field(f).numel() == 1 && realnumbers(e.field(f));
}

bool whole(const rt::Value& e, const char* f) {
  if (!number(e, f)) return false;
  const double v = e.field(f).scalar();
  return v >= 1 && v == std::floor(v);
}

bool within(const rt::Value& e, const char* f, double lo, double hi) {
  return number(e, f) && e.field(f).scalar() >= lo && e.field(f).scalar() <= hi;
}

}  // namespace

std::string evolutionrecordproblem(const rt::Value& e) {
  // An empty structure array is not let through here; it fails the next test with numel 0.
  if (e.isempty() && !e.is_struct()) return {};
  if (!e.is_struct() || e.numel() != 1) return "is no single record";
  for (const char* f : {"x1", "x2", "y1", "y2", "ijour", "iheure"})
    if (!number(e, f)) return std::string("has no finite number ") + f;
  if (!within(e, "icut", 1, 12)) return "has no month icut from 1 to 12";
  if (!within(e, "alpha", -90, 90)) return "has no latitude alpha";
  for (const char* f : {"nbg1", "nbg2"})
    if (!whole(e, f)) return std::string("has no whole number ") + f;
  const double steps = e.field("nbg1").scalar(), days = e.field("nbg2").scalar();
  for (const char* f : {"V", "E"}) {
    if (!e.has_field(f)) return std::string("has no table ") + f;
    const rt::Value& t = e.field(f);
    if (t.ndims() != 2 || static_cast<double>(t.rows()) != days ||
        static_cast<double>(t.cols()) != steps)
      return std::string("has a table ") + f + " that is not nbg2 x nbg1";
    if (!realnumbers(t)) return std::string("has a table ") + f + " of other than finite numbers";
  }
  return {};
}

}  // namespace gn
