/*
 * Writes an evolution record as text lines with cells split by semicolons. energyevolutionlines
 * builds the whole content in memory from the record, the site and two settings, with table laying
 * out several days in blocks. exportenergyevolution gathers these inputs from the map object and
 * the main window, asks for the file and writes it last, so a refused record or a cancelled choice
 * writes nothing.
 */
#include "results/evolutionexport.hpp"

#include <algorithm>
#include <cmath>

#include "config/texthelpers.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "solar/daynumbering.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr std::size_t kBlock = 200;  // day columns of one block

double number(const rt::Value& rec, std::string_view f) {
  return getfield1(rec, f).scalar();
}

// One table of values M (days x steps) in blocks of days, each with its line of dates.
void table(std::vector<std::string>& out, const rt::Matrix& M,
           const std::vector<std::string>& times, const std::vector<std::string>& dates) {
  // A record of 365 days gives two blocks, days 0 to 199 and 200 to 364, with an empty line
  // between them. The times are repeated in each block so that it can be read alone.
  for (std::size_t b = 0; b < dates.size(); b += kBlock) {
    const std::size_t e = std::min(dates.size(), b + kBlock);
    if (b > 0) out.emplace_back();
    std::string line;
    // The leading semicolon leaves the first cell empty, which puts each date above its values and
    // not above the times.
    for (std::size_t d = b; d < e; ++d) line += ";" + dates[d];
    out.push_back(line);
    for (std::size_t j = 0; j < times.size(); ++j) {
      std::string row = times[j] + ";";
      // The file is turned against the matrix: days run across and steps run down.
      for (std::size_t d = b; d < e; ++d) row += rt::sprintf("%.2f;", {rt::Value(M(d, j))});
      out.push_back(std::move(row));
    }
  }
}

}  // namespace

std::vector<std::string> energyevolutionlines(const rt::Value& propE, const ResultSite& site,
                                              double oneday, double gridstep) {
  const double x1 = number(propE, "x1"), x2 = number(propE, "x2");
  const double y1 = number(propE, "y1"), y2 = number(propE, "y2");
  const double icut = number(propE, "icut");
  const auto nbg1 = static_cast<std::size_t>(number(propE, "nbg1"));
  const auto nbg2 = static_cast<std::size_t>(number(propE, "nbg2"));
  const rt::Matrix V = rt::Matrix::from_value(getfield1(propE, "V"));
  const rt::Matrix E = rt::Matrix::from_value(getfield1(propE, "E"));
  // The loops below index V and E by nbg1 and nbg2, so sizes that disagree must stop the export
  // here.
  if (V.rows != nbg2 || V.cols != nbg1 || E.rows != nbg2 || E.cols != nbg1)
    throw rt::RuntimeError(
        "The energy evolution record does not match its numbers of days and steps.");

  std::vector<std::string> out = sitelines(site);
  ResultPeriod p;
  p.oneday = oneday;
  p.first = y1;
  p.last = y2;
  // With a period of 5 days starting at 10 the centre is 10 + 2 = 12.
  p.centre = y1 + std::floor(oneday / 2);
  p.icut = icut;
  p.hour1 = x1;
  p.hour2 = x2;
  p.gridstep = gridstep;
  for (std::string& l : periodlines(p)) out.push_back(std::move(l));
  out.emplace_back();

  const double dx = (x2 - x1) / double(nbg1);
  std::vector<std::string> times;
  // Each row is labelled with the centre of its step, as in the charts: 6.25 for the first half
  // hour after 6.
  for (std::size_t j = 1; j <= nbg1; ++j) times.push_back(hourstring(x1 - dx / 2 + double(j) * dx));
  if (nbg2 > 1) {
    std::vector<std::string> dates;
    for (std::size_t i = 0; i < nbg2; ++i) dates.push_back(stringdate(y1 + double(i), icut));
    out.emplace_back();
    out.emplace_back("Actual solar radiance (kW)");
    table(out, V, times, dates);
    out.emplace_back();
    out.emplace_back();
    out.emplace_back("Maximum solar radiance (kW)");
    table(out, E, times, dates);
  } else {
    out.emplace_back("time;solar radiance;solar radiance (max)");
    for (std::size_t j = 0; j < nbg1; ++j)
      out.push_back(rt::sprintf("%s;%.2f;%.2f",
                                {rt::Value(times[j]), rt::Value(V(0, j)), rt::Value(E(0, j))}));
  }
  out.emplace_back();
  return out;
}

void exportenergyevolution(hg::Handle hm, hg::Handle hfig) {
  if (!hg::ishandle(hm) || !hg::ishandle(hfig)) return;
  const rt::Value rec = hg::getappdata(hm, "eevol");
  // A map without a computed evolution has nothing to export, so no file is asked for.
  if (rec.isempty()) return;
  const std::vector<std::string> lines =
      energyevolutionlines(rec, resultsite(hfig), appnumber(hfig, "OneDayPeriod"),
                           appnumber(hfig, "FortranGridSizeIso"));
  // The choice may come back without a path, in which case the lines are dropped.
  const std::optional<std::filesystem::path> file =
      chooseresultfile(resultfile(hfig, getappdata1(hm, "nom").str()));
  if (file) writeresultfile(*file, lines);
}

}  // namespace gn
