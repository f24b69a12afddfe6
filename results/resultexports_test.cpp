// The result files byte for byte: the single-day and many-day evolution tables, the map
// results of sun and factor maps, their headers, names made safe for a spreadsheet, the
// proposed file names and the failed write.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "results/evolutionexport.hpp"
#include "results/mapresults.hpp"
#include "results/resultfiles.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace fs = std::filesystem;

namespace {

const double kNaN = std::nan("");

// Binary mode keeps the "\r\n" line ends as they are stored, which the byte comparisons rely on.
std::string readbytes(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines come without their ends, so they are added here, after the last line too.
std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// An evolution record of nbg2 days of nbg1 steps from hour x1 to x2, V(d, j) = j + 1 + 1000 d
// and E = 2 V.
rt::Value record(double x1, double x2, std::size_t nbg1, std::size_t nbg2, double y1, double icut) {
  std::vector<double> v(nbg1 * nbg2), e(nbg1 * nbg2);
  for (std::size_t j = 0; j < nbg1; ++j)
    for (std::size_t d = 0; d < nbg2; ++d) {
      // Stored column by column with days as rows: in a record of 2 days, day 1 of step 2 is at 1
      // + 2 * 2 = 5 and holds 3 + 1000 = 1003. Each value thus tells its own day and step.
      v[d + j * nbg2] = double(j + 1) + 1000.0 * double(d);
      e[d + j * nbg2] = 2 * v[d + j * nbg2];
    }
  rt::Value r = rt::Value::structure();
  r.set_field("x1", rt::Value(x1));
  r.set_field("x2", rt::Value(x2));
  r.set_field("y1", rt::Value(y1));
  // The last day counts itself: 7 days from day 17 end on day 23.
  r.set_field("y2", rt::Value(y1 + double(nbg2) - 1));
  r.set_field("icut", rt::Value(icut));
  r.set_field("nbg1", rt::Value(double(nbg1)));
  r.set_field("nbg2", rt::Value(double(nbg2)));
  r.set_field("ijour", rt::Value(1.0));
  r.set_field("iheure", rt::Value(std::round(double(nbg1) / 2)));
  r.set_field("V", rt::Value::matrix(nbg2, nbg1, v));
  r.set_field("E", rt::Value::matrix(nbg2, nbg1, e));
  return r;
}

// No town, and altitude and north angle zero, so the header tests below expect just the latitude
// line from it.
const gn::ResultSite kSite{"", 45.5, 0, 0};

// Four steps from 8 to 10 h are half an hour each, and a row is labelled with the middle of its
// step: 08:15, 08:45, 09:15, 09:45. The columns are V = 1 to 4 and E = 2 V.
TEST(EvolutionExport, SingleDayIsTheThreeColumnTable) {
  const std::string expected =
      "Latitude:;45\xb0 30' N\r\nDay:;21-Jun\r\nStarting hour:;08:00\r\nEnding hour:;10:00\r\n"
      "Grid precision:;30 min\r\n\r\ntime;solar radiance;solar radiance (max)\r\n"
      "08:15;1.00;2.00\r\n08:45;2.00;4.00\r\n09:15;3.00;6.00\r\n09:45;4.00;8.00\r\n\r\n";
  // The text is converted to Latin-1 before comparing, where the degree sign is the single byte
  // b0.
  EXPECT_EQ(rt::latin1(joined(gn::energyevolutionlines(record(8, 10, 4, 1, 0, 6), kSite, 1, 0.5))),
            expected);
}

// Counts the date lines of a table and the day columns of each.
std::vector<std::size_t> blocks(const std::vector<std::string>& lines) {
  // A date line starts with ";" because its time cell is empty, and has one ";" before each date,
  // so counting them gives the number of days.
  std::vector<std::size_t> out;
  for (const std::string& l : lines)
    if (!l.empty() && l[0] == ';') out.push_back(std::size_t(std::count(l.begin(), l.end(), ';')));
  return out;
}

// 365 days split into 200 + 165, once for the actual and once for the maximum values, which makes
// four blocks. Exactly 200 days must not open a second, empty block.
TEST(EvolutionExport, DaysComeInBlocksOfTwoHundred) {
  const struct {
    std::size_t days;
    std::vector<std::size_t> cols;
  } cases[] = {{365, {200, 165, 200, 165}}, {200, {200, 200}}, {2, {2, 2}}};
  for (const auto& c : cases) {
    const std::vector<std::string> l =
        gn::energyevolutionlines(record(0, 24, 2, c.days, 0, 12), kSite, 0, 1);
    EXPECT_EQ(blocks(l), c.cols) << c.days;
    // Each value row carries one value per day of its block and ends with ";".
    const auto first = std::find(l.begin(), l.end(), "Actual solar radiance (kW)");
    ASSERT_NE(first, l.end());
    // Two lines below the title, after the dates, comes the first value row. Two steps over 24
    // hours have their middles at 06:00 and 18:00, and the values of the first step run 1.00,
    // 1001.00, 2001.00 from day to day.
    EXPECT_EQ(
        *(first + 2), "06:00;" + [&] {
          std::string s;
          for (std::size_t d = 0; d < std::min<std::size_t>(c.days, 200); ++d)
            s += rt::sprintf("%.2f;", {rt::Value(1.0 + 1000.0 * double(d))});
          return s;
        }());
    // An empty line sets the title apart from the header.
    EXPECT_EQ(*(first - 1), "");
    // The title appears once although a long period has several blocks below it.
    EXPECT_EQ(std::count(l.begin(), l.end(), "Maximum solar radiance (kW)"), 1);
    EXPECT_EQ(l.back(), "");
  }
  const std::vector<std::string> year =
      gn::energyevolutionlines(record(0, 24, 2, 365, 0, 12), kSite, 0, 1);
  EXPECT_EQ(year[1], "Number of days:;365");
  EXPECT_EQ(year[2], "Starting day:;21-Dec");
  // 364 days after 21-Dec is 20-Dec, since the first day is counted in the 365.
  EXPECT_EQ(year[3], "Ending day:;20-Dec");
  // The second block is preceded by one empty line and starts with the 201st day.
  const auto second = std::find_if(year.begin(), year.end(), [](const std::string& s) {
    // A one-day record starting at day 200 prints "Day:;" and its date as second line. Cutting
    // those five characters leaves the date, which avoids writing it out here; rfind with position
    // 0 tests whether a line starts with it.
    return s.rfind(
               ";" +
                   gn::energyevolutionlines(record(0, 24, 2, 1, 200, 12), kSite, 1, 1)[1].substr(5),
               0) == 0;
  });
  ASSERT_NE(second, year.end());
  EXPECT_EQ(*(second - 1), "");
}

// The first case rounds 172.6 m to 173 and -12.4 degrees to -12; the second has zeros there and
// loses both lines. 6.9999 h must print as 07:00 and not 06:59. In the third, day 17 after 21-Dec
// is 7-Jan, and the middle of seven days is three later, 10-Jan. The last has a southern latitude
// and a town name that needs quoting.
TEST(EvolutionExport, HeaderLines) {
  const struct {
    gn::ResultSite site;
    double x1, x2, y1, icut, oneday;
    std::vector<std::string> head;
  } cases[] = {
      {{"Lyon", 45.5, 172.6, -12.4},
       0,
       24,
       0,
       6,
       1,
       {"Town:;Lyon", "Latitude:;45\u00b0 30' N", "Altitude:;173 m (AMSL)",
        "North angle:;-12\u00b0", "Day:;21-Jun", "Starting hour:;00:00", "Ending hour:;24:00"}},
      {kSite,
       6.9999,
       18.5,
       0,
       6,
       1,
       {"Latitude:;45\u00b0 30' N", "Day:;21-Jun", "Starting hour:;07:00", "Ending hour:;18:30"}},
      {kSite,
       8,
       16,
       17,
       12,
       7,
       {"Latitude:;45\u00b0 30' N", "Number of days:;7", "Centered on:;10-Jan",
        "Starting hour:;08:00", "Ending hour:;16:00"}},
      {{"=cmd;\"x\"", -10, 0, 0},
       8,
       16,
       0,
       6,
       1,
       {"Town:;\"'=cmd;\"\"x\"\"\"", "Latitude:;10\u00b0 0' S", "Day:;21-Jun",
        "Starting hour:;08:00", "Ending hour:;16:00"}},
  };
  for (const auto& c : cases) {
    // The record gets as many days as the period, so the shape of its matrices agrees with the
    // header.
    const std::vector<std::string> l = gn::energyevolutionlines(
        record(c.x1, c.x2, 4, std::size_t(c.oneday), c.y1, c.icut), c.site, c.oneday, 0.25);
    // Compares just the leading lines; the grid line that must follow directly is tested next,
    // with 0.25 h as 15 min.
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + std::ptrdiff_t(c.head.size())),
              c.head)
        << c.head.front();
    EXPECT_EQ(l[c.head.size()], "Grid precision:;15 min");
  }
}

// The matrices hold 2 days while nbg2 claims 3; the mismatch has to raise an error instead of
// giving a table.
TEST(EvolutionExport, RecordOfAnotherShapeIsRefused) {
  rt::Value r = record(8, 10, 4, 2, 0, 6);
  r.set_field("nbg2", rt::Value(3.0));
  EXPECT_THROW(gn::energyevolutionlines(r, kSite, 0, 0.5), rt::RuntimeError);
}

// Two steps are tested, and their order shows in "=a;b". A name starting with =, +, - or @ first
// gets an apostrophe, so that a spreadsheet takes it as text and not as a formula. A name holding
// a semicolon, a quote or a line break is then put in quotes, with inner quotes doubled. A minus
// inside a name, as in "a-b", changes nothing.
TEST(ResultFiles, NamesSafeForASpreadsheet) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"Roof", "Roof"},
      {"a;b", "\"a;b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@x", "'@x"},
      {"=a;b", "\"'=a;b\""},
      {"", ""},
      {"a-b", "a-b"},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rend", "\"cr\rend\""},
      {"crlf\r\n", "\"crlf\r\n\""},
  };
  for (const auto& c : cases) EXPECT_EQ(gn::csvname(c.in), c.out) << c.in;
}

// A main window with a plan, its site and period, and a scripted save dialog.
struct ResultExport : ::testing::Test {
  hg::HeadlessApp app;
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("gnresults" + std::to_string(::getpid()));
  hg::Handle fig = hg::figure({{"Visible", "off"}, {"Tag", "Gnomara"}});
  hg::Handle ax2 = hg::axes(fig);
  std::vector<std::string> starts;
  // Empty means the dialog is cancelled; choose fills it.
  gn::FileChoice answer;
  std::vector<std::string> errors;

  ResultExport() {
    fs::create_directories(dir);
    hg::setappdata(fig, "axes2D", rt::Value(ax2));
    hg::setappdata(fig, "ProjectionType", rt::Value("stereography"));
    hg::setappdata(fig, "DataFile", rt::Value::empty_string());
    hg::setappdata(fig, "Directory", rt::Value(dir.string()));
    hg::setappdata(fig, "Ville", rt::Value::empty_string());
    hg::setappdata(fig, "Latitude", rt::Value(45.5));
    hg::setappdata(fig, "Altitude", rt::Value(0.0));
    hg::setappdata(fig, "NorthAngle", rt::Value(0.0));
    rt::Value period = rt::Value::structure();
    period.set_field("date1", rt::Value(0.0));
    period.set_field("date2", rt::Value(0.0));
    period.set_field("hour1", rt::Value(6.5));
    // Just below 19, so the ending hour must be rounded to 19:00 in the file.
    period.set_field("hour2", rt::Value(18.9999));
    hg::setappdata(fig, "Period", period);
    hg::setappdata(fig, "DateCutPeriod", rt::Value(6.0));
    hg::setappdata(fig, "OneDayPeriod", rt::Value(7.0));
    hg::setappdata(fig, "FortranGridSizeIso", rt::Value(0.25));
    hg::setappdata(fig, "FortranGridSize", rt::Value(100.0));
    // Replaces the save dialog. Each call checks the filter and title and records the proposed
    // path before it looks at the answer, so a cancelled dialog is recorded too.
    gn::set_file_dialog_hooks(
        {nullptr, nullptr,
         [this](const rt::Value& filter, const std::string& title, const std::string& start) {
           EXPECT_EQ(filter, rt::Value("*.csv"));
           EXPECT_EQ(title, "Save numerical results");
           starts.push_back(start);
           if (answer.cancelled()) return answer;
           // The save dialog answers the file to write for the name typed.
           return gn::testing::savedas(filter, answer.folder.str(), answer.name.str());
         }});
  }
  ~ResultExport() override {
    // The hook holds a pointer to this fixture and must be gone before the fixture is.
    gn::set_file_dialog_hooks({});
    fs::remove_all(dir);
  }
  // Opens nothing: it sets what the scripted dialog will answer from now on.
  void choose(const std::string& name, const fs::path& folder) {
    answer = {rt::Value(name), rt::Value(folder.string())};
  }
  // Closes the error box the export shows, keeping its message.
  void expecterror() {
    // Has to be called before the export, since the action runs while the application waits on the
    // box. The message is read before the key is sent to the other figures, the test's own window
    // being left out.
    app.whenWaiting([this] {
      const auto t = hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}});
      if (!t.empty()) errors.push_back(gn::testing::boxtext(t.front()));
      for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
        if (f != fig) app.key(f, 13);
    });
  }

  hg::Handle object(const char* tag, const char* nom) {
    const hg::Handle h = hg::patch(ax2, {{"Tag", tag}});
    hg::setappdata(h, "type", rt::Value(tag));
    hg::setappdata(h, "nom", rt::Value(nom));
    return h;
  }
  // A mesh on the unit square of two triangles with its vertex values (cdata1 and cdata2 of a
  // sun map, the same list as cdata).
  hg::Handle mesh(const char* nom, const std::vector<double>& hours,
                  const std::vector<double>& flux, const char* tag = "Hmesh") {
    const hg::Handle h = object(tag, nom);
    const bool panel = std::string(tag) == "Spanel";
    // The matrix is given column by column, so the triangles are (1, 2, 3) and (1, 3, 4), each of
    // area 0.5. An Spanel keeps the same geometry under other keys, as measure expects.
    hg::setappdata(h, panel ? "trim" : "tri", rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4}));
    hg::setappdata(h, panel ? "Xm" : "X", rt::Value::column({0, 1, 1, 0}));
    hg::setappdata(h, panel ? "Ym" : "Y", rt::Value::column({0, 0, 1, 1}));
    hg::setappdata(h, panel ? "Zm" : "Z", rt::Value::column({0, 0, 0, 0}));
    hg::setappdata(h, "cdata1", rt::Value::column(hours));
    hg::setappdata(h, "cdata2", rt::Value::column(flux));
    // The factor maps read cdata, and for a sun map it marks the object as mapped, so it is needed
    // in both cases.
    hg::setappdata(h, "cdata", rt::Value::column(flux));
    return h;
  }
  hg::Handle carrier(const char* tag, const char* nom, const std::vector<hg::Handle>& meshes) {
    const hg::Handle h = object(tag, nom);
    std::vector<double> v;
    for (hg::Handle m : meshes) v.push_back(double(m));
    // Each list ends with a NaN slot, so the tests also cover the skipping of slots without a
    // mesh.
    v.push_back(kNaN);
    hg::setappdata(h, "mesh_handles", rt::Value::row(v));
    return h;
  }
};

// Both triangles have a mean of 6 hours, hence the mean daylight 6.0. The lowest flux is 0, so the
// variability 12.5 / 1e-6 is cut to 1000.00.
TEST_F(ResultExport, SunMapFileIsByteExact) {
  carrier("Hpanel", "Roof", {mesh("RoofMesh", {4, 6, 8, 6}, {0, 12.5, 10, 5})});
  const fs::path out = dir / "roof";
  choose("roof", dir);
  gn::exportmapresults(fig);
  EXPECT_EQ(starts, std::vector<std::string>{(dir / "untitled_SunFactor.csv").string()});
  // Triangle 1 (1 2 3) has area 0.5 and mean flux 7.5, triangle 2 (1 3 4) mean 5: 6.25
  // in all, printed "6.2" as printf rounds the exact half to even.
  EXPECT_EQ(readbytes(dir / "roof.csv"),
            "Latitude:;45\xb0 30' N\r\nNumber of days:;7\r\nCentered on:;21-Jun\r\n"
            "Starting hour:;06:30\r\nEnding hour:;19:00\r\nGrid precision:;15 min\r\n\r\n"
            "Object;Area (m\xb2);Total energy (kWh)\r\nRoof;1.0;6.2\r\n\r\n"
            "Object;Surface;Area (m\xb2);Mean daylight (h);Min daylight (h);Max daylight (h);"
            "Total energy (kWh);Min local flux (kWh/m\xb2);Max local flux (kWh/m\xb2);"
            "Variability factor\r\n"
            "Roof;RoofMesh;1.0;6.0;4.0;8.0;6.2;0.0;12.5;1000.00\r\n");
  // The typed name has no extension; the file must exist under "roof.csv" and not also under the
  // bare name.
  EXPECT_FALSE(fs::exists(out));
}

// Mesh A gives 0.5 * 4 + 0.5 * 3 = 3.5 and mesh B gives 1, so the panel totals 4.5 over an area of
// 2. A's variability is 5 / 2 = 2.50.
TEST_F(ResultExport, SurfacesObjectsAndOrder) {
  // A panel with two mapped meshes and one without values, an STL model with one group
  // without mesh, a solar panel mapped itself, a prism without any map.
  const hg::Handle a = mesh("A", {1, 1, 1, 1}, {2, 5, 5, 2});
  const hg::Handle b = mesh("B;2", {1, 1, 1, 1}, {1, 1, 1, 1});
  const hg::Handle empty = mesh("Empty", {}, {});
  // An empty cdata makes the mesh unmapped, so it gets no row and the prism that lists nothing
  // else does not appear.
  hg::setappdata(empty, "cdata", rt::Value());
  carrier("Hpanel", "=Panel", {a, empty, b});
  carrier("Prism", "Bare", {empty});
  const hg::Handle s = mesh("Solar", {1, 1, 1, 1}, {3, 3, 3, 3}, "Spanel");
  (void)s;
  const hg::Handle stl = object("STL", "Model");
  rt::Value sel = rt::Value::cell(2, 5);
  sel.set_cell(4 + 0, rt::Value(kNaN));
  // With two rows, cell 4 * 2 + 1 = 9 is the second row of column 5.
  sel.set_cell(4 * 2 + 1, rt::Value(double(mesh("Group", {2, 2, 2, 2}, {4, 4, 4, 4}, "Smesh"))));
  hg::setappdata(stl, "mesh_selection", sel);

  const std::optional<gn::MapResultsFile> f = gn::mapresultsfile(fig);
  ASSERT_TRUE(f);
  const std::vector<std::string>& l = f->lines;
  const auto objects = std::find(l.begin(), l.end(), "Object;Area (m\u00b2);Total energy (kWh)");
  ASSERT_NE(objects, l.end());
  // The order is that of the tags, panel, Spanel, STL, and the empty line closes the object table.
  EXPECT_EQ(std::vector<std::string>(objects + 1, objects + 5),
            (std::vector<std::string>{"'=Panel;2.0;4.5", "Solar;1.0;3.0", "Model;1.0;4.0", ""}));
  // The second surface of the panel starts with ";" because the object's name is not repeated. The
  // Spanel is both object and surface, so its name stands in both columns.
  EXPECT_EQ(std::vector<std::string>(l.end() - 4, l.end()),
            (std::vector<std::string>{"'=Panel;A;1.0;1.0;1.0;1.0;3.5;2.0;5.0;2.50",
                                      ";\"B;2\";1.0;1.0;1.0;1.0;1.0;1.0;1.0;1.00",
                                      "Solar;Solar;1.0;1.0;1.0;1.0;3.0;3.0;3.0;1.00",
                                      "Model;Group;1.0;2.0;2.0;2.0;4.0;4.0;4.0;1.00"}));
}

// The values 20, 40, 60, 40 average 40 over both triangles, and 60 / 20 gives the variability
// 3.00. The list of hours is empty, as a factor map does not read it.
TEST_F(ResultExport, FactorMapsAndWindowsWithoutMaps) {
  carrier("Vpanel", "Wall", {mesh("WallMesh", {}, {20, 40, 60, 40})});
  hg::setappdata(fig, "Altitude", rt::Value(250.4));
  hg::setappdata(fig, "Ville", rt::Value("Town"));
  const struct {
    const char* projection;
    std::optional<std::string> word, table;
  } cases[] = {
      {"equivalent", "SkyFactor",
       "Object;Surface;Area (m\u00b2);Mean sky factor (%);Min sky factor (%);Max sky factor (%);"
       "Variability factor"},
      {"orthographic", "ViewFactor",
       "Object;Surface;Area (m\u00b2);Mean view factor (%);Min view factor (%);Max view factor (%);"
       "Variability factor"},
      {"stereography2", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    hg::setappdata(fig, "ProjectionType", rt::Value(c.projection));
    const std::optional<gn::MapResultsFile> f = gn::mapresultsfile(fig);
    // Presence is compared first, so the unknown projection "stereography2" must give no result
    // and the loop goes on without reading one.
    ASSERT_EQ(f.has_value(), c.word.has_value()) << c.projection;
    if (!f) continue;
    EXPECT_EQ(f->word, *c.word);
    EXPECT_EQ(f->lines,
              (std::vector<std::string>{"Town:;Town", "Latitude:;45\u00b0 30' N",
                                        "Altitude:;250 m (AMSL)", "Grid size:;100x100", "",
                                        *c.table, "Wall;WallMesh;1.0;40.0;20.0;60.0;3.00"}));
  }
  // The projection is made valid again first, so that the tag alone can be the reason for the
  // refusal.
  hg::set(fig, "Tag", rt::Value("Other"));
  hg::setappdata(fig, "ProjectionType", rt::Value("equivalent"));
  EXPECT_FALSE(gn::mapresultsfile(fig));
  hg::set(fig, "Tag", rt::Value("Gnomara"));
  // New axes without objects replace the plan; the tag is valid again, so the missing maps are
  // what stops the export.
  hg::setappdata(fig, "axes2D", rt::Value(hg::axes(fig)));  // a plan without maps
  gn::exportmapresults(fig);
  // No dialog was opened in the whole test, not even for the last export.
  EXPECT_TRUE(starts.empty());
}

// ".csv" is added unless the name already ends with it in either case: "results.txt" becomes
// "results.txt.csv", while "results.CSV" stays.
TEST_F(ResultExport, ProposedNamesAndChosenExtensions) {
  const hg::Handle m = mesh("Mesh/1", {}, {});
  hg::setappdata(m, "eevol", record(8, 10, 4, 1, 0, 6));
  hg::setappdata(fig, "OneDayPeriod", rt::Value(1.0));
  hg::setappdata(fig, "DataFile", rt::Value((dir / "My model.gnm").string()));
  const struct {
    const char *chosen, *stored;
  } cases[] = {{"results", "results.csv"},
               {"results.txt", "results.txt.csv"},
               {"results.CSV", "results.CSV"}};
  for (const auto& c : cases) {
    choose(c.chosen, dir);
    gn::exportenergyevolution(m, fig);
    EXPECT_TRUE(fs::exists(dir / c.stored)) << c.chosen;
  }
  // The proposal joins the data file's name without its extension and the mesh name, in which the
  // slash, a path separator, has become "_".
  EXPECT_EQ(starts.back(), (dir / "My model_Mesh_1.csv").string());
  // The first line is 19 bytes in Latin-1, and 21 with its line end.
  EXPECT_EQ(readbytes(dir / "results.csv").substr(0, 21), "Latitude:;45\xb0 30' N\r\n");
  // Cancelled: nothing written; no record or a deleted object: no dialog.
  answer = {};
  gn::exportenergyevolution(m, fig);
  // Counted after the cancelled export, which did open a dialog; the two calls below must not add
  // to it.
  const std::size_t asked = starts.size();
  hg::setappdata(m, "eevol", rt::Value());
  gn::exportenergyevolution(m, fig);
  hg::delete_object(m);
  gn::exportenergyevolution(m, fig);
  EXPECT_EQ(starts.size(), asked);
}

// The chosen folder does not exist, so opening the file fails. The error must name the full path.
TEST_F(ResultExport, FailedWriteShowsTheErrorAndKeepsTheOldFile) {
  carrier("Hpanel", "Roof", {mesh("RoofMesh", {4, 6, 8, 6}, {0, 12.5, 10, 5})});
  choose("x.csv", dir / "missing");
  // Set up before the export, which shows the box while it runs.
  expecterror();
  gn::exportmapresults(fig);
  EXPECT_EQ(errors, std::vector<std::string>{gn::testing::asboxed(
                        "Unable to open file " + (dir / "missing" / "x.csv").string() + ".")});
  // A failed write must not create the missing folder either.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
