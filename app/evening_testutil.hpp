// What the architect's evening sets in its model, shared by the window test that sets it
// through the program and the test that reads the saved model with another program.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"
#include "scene/octave_testutil.hpp"
#include "stlimport/stlfiles_testutil.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"

namespace gn::testing::evening {

using Points = std::vector<std::array<double, 2>>;

inline constexpr const char* kTown = "Stockholm";
// The 21st of June, day 172 of the year.
inline constexpr const char* kMonth = "Jun";
inline constexpr int kDay = 21;
inline constexpr double kDayNumber = 172;
// Half past ten in solar time: 22.5 degrees before noon.
inline constexpr const char* kHour = "10:30";
inline constexpr double kHourAngle = -22.5;

// The prism and the horizontal panel (counter-clockwise), the wall's segment.
inline const Points kPrism = {{-2, -2}, {3, -2}, {3, 2}, {-2, 2}};
inline const Points kPanel = {{6, -8}, {12, -8}, {12, -3}, {6, -3}};
inline const Points kWall = {{-6, 6}, {2, 6}};
// The STL model: a tetrahedron of these sides (metres) at this corner.
inline constexpr std::array<double, 3> kStlSides = {4, 3, 5};
inline constexpr std::array<double, 3> kStlCorner = {-12, -10, 0};
// The week of the maps: solar hours and days counted from the 21st of December.
inline constexpr double kHour1 = 6, kHour2 = 18, kDate1 = 0, kDate2 = 6;
// The view point of the value and of the sky mask, on the panel.
inline constexpr std::array<double, 2> kViewPoint = {9, -5.5};

inline rt::Value outline(const Points& p) {
  rt::Matrix m(p.size(), 2);
  for (std::size_t i = 0; i < p.size(); ++i) m(i, 0) = p[i][0], m(i, 1) = p[i][1];
  return m.to_value();
}

// The evening's STL model written as "annex.stl" in a folder "models" of `home`, the STL
// folder of the main window `fig`, and the file dialog answering it.
inline void stlmodel(const std::filesystem::path& home, hg::Handle fig) {
  const std::filesystem::path models = home / "models";
  std::filesystem::create_directories(models);
  write_ascii_stl(models / "annex.stl",
                  stltetrahedron(kStlSides[0], kStlSides[1], kStlSides[2], kStlCorner));
  hg::setappdata(fig, "StlDirectory", rt::Value(models.string()));
  set_file_dialog_hooks({{},
                         [models](const rt::Value&, const std::string&, const std::string&) {
                           return FileChoice{rt::Value::cell_row({rt::Value("annex.stl")}),
                                             rt::Value(models.string())};
                         },
                         {}});
}

// Reads the model file with GNU Octave: the site, the date, the hour and the period of the
// model's record, every object's kind and outline, the openings of the walls, the points of
// the STL model and the maps of the meshes, one line each, "<name> <key> <values>"; then the
// number of value points.
inline const char* kOctaveReading = R"(s = load(model);
fid = fopen('out.txt', 'w');
p = s.propF;
fprintf(fid, 'site Ville %s\n', p.Ville);
fprintf(fid, 'site numbers %.17g %.17g %.17g\n', p.Latitude, p.tauS, p.sigmaS);
fprintf(fid, 'site Period %.17g %.17g %.17g %.17g\n', p.Period.hour1, p.Period.hour2, p.Period.date1, p.Period.date2);
values = 0;
for k = 1:numel(s.propOBJ)
  o = s.propOBJ{k};
  if !isfield(o, 'nom')
    values += strcmp(o.type, 'ValueAtPoint');
    continue;
  end
  fprintf(fid, '%s type %s\n', o.nom, o.type);
  fprintf(fid, '%s polygone%s\n', o.nom, sprintf(' %.17g', o.polygone));
  if isfield(o, 'windows') && !isempty(o.windows)
    w = o.windows;
    if iscell(w) w1 = w{1}; else w1 = w(1); end
    fprintf(fid, '%s windows %d %.17g %.17g\n', o.nom, numel(w), w1.L, w1.H);
  end
  if strcmp(o.type, 'STL')
    fprintf(fid, '%s XYZ%s\n', o.nom, sprintf(' %.17g', [o.X(:); o.Y(:); o.Z(:)]));
  end
  if any(strcmp(o.type, {'Hmesh', 'Vmesh'}))
    fprintf(fid, '%s cdata1%s\n', o.nom, sprintf(' %.17g', o.cdata1));
    fprintf(fid, '%s cdata2%s\n', o.nom, sprintf(' %.17g', o.cdata2));
  end
end
fprintf(fid, 'values count %d\n', values);
fclose(fid);
)";

// What Octave read, by "<name> <key>": the words that follow.
inline std::map<std::string, std::vector<std::string>> octavereading(
    const std::filesystem::path& model) {
  const std::filesystem::path dir = model.parent_path();
  const std::string out = runoctave(
      dir, "model = '" + model.filename().string() + "';\n" + std::string(kOctaveReading));
  std::map<std::string, std::vector<std::string>> r;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name, key, w;
    words >> name >> key;
    std::vector<std::string>& v = r[name + " " + key];
    while (words >> w) v.push_back(w);
  }
  return r;
}

inline std::vector<double> numbers(const std::vector<std::string>& words) {
  std::vector<double> v;
  for (const std::string& w : words) v.push_back(std::stod(w));
  return v;
}

// The file Octave read holds what the main window `fig` holds: the site, date, hour and
// period, and each object of its plan with its outline, openings, points and maps.
inline void expectoctavereads(const std::filesystem::path& model, hg::Handle fig) {
  const auto r = octavereading(model);
  ASSERT_FALSE(r.empty()) << "Octave read nothing";
  const auto at = [&](const std::string& k) {
    const auto it = r.find(k);
    return it == r.end() ? std::vector<std::string>{} : it->second;
  };
  EXPECT_EQ(at("site Ville"), std::vector<std::string>{kTown});
  EXPECT_EQ(numbers(at("site numbers")),
            (std::vector<double>{appnumber(fig, "Latitude"), appnumber(fig, "tauS"), kHourAngle}));
  EXPECT_EQ(numbers(at("site Period")), (std::vector<double>{kHour1, kHour2, kDate1, kDate2}));
  const hg::Handle ax2 = getappdata1(fig, "axes2D").scalar();
  std::size_t objects = 0;
  for (hg::Handle h : hg::findobj(ax2, {})) {
    const rt::Value nom = hg::getappdata(h, "nom"), type = hg::getappdata(h, "type");
    if (!nom.is_char() || !type.is_char()) continue;
    ++objects;
    const std::string n = nom.str();
    EXPECT_EQ(at(n + " type"), std::vector<std::string>{type.str()}) << n;
    EXPECT_EQ(numbers(at(n + " polygone")), hg::getappdata(h, "polygone").to_doubles()) << n;
    if (type.str() == "Vpanel") {
      const std::vector<double> w = numbers(at(n + " windows"));
      ASSERT_EQ(w.size(), 3u) << n << ": no opening";
      EXPECT_EQ(w[0], 1);
    }
    if (type.str() == "STL") {
      std::vector<double> xyz = hg::getappdata(h, "X").to_doubles();
      for (const char* k : {"Y", "Z"})
        for (double v : hg::getappdata(h, k).to_doubles()) xyz.push_back(v);
      EXPECT_EQ(numbers(at(n + " XYZ")), xyz) << n;
    }
    if (type.str() == "Hmesh" || type.str() == "Vmesh")
      for (const char* k : {"cdata1", "cdata2"}) {
        const std::vector<double> m = hg::getappdata(h, k).to_doubles();
        EXPECT_FALSE(m.empty()) << n << " has no map";
        EXPECT_EQ(numbers(at(n + " " + k)), m) << n << " " << k;
      }
  }
  EXPECT_EQ(objects, 6u) << "prism, panel, wall, STL model and two meshes";
  EXPECT_EQ(
      numbers(at("values count")),
      std::vector<double>{double(hg::findobj(ax2, {{"Tag", rt::Value("ValueAtPoint")}}).size())});
}

}  // namespace gn::testing::evening
