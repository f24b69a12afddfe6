/*
 * Measures which share of the horizon disc the masks leave free by counting pixels in two pictures
 * of one modal window. The masks are copied there in black on white and the area outside the unit
 * disc is blackened, so what is not black is free sky. The first picture has the masks, the second
 * has them hidden, and the quotient of the two counts is the factor. The window is deleted before
 * a box reports the result, and a guard object deletes it when an exception cuts the measure
 * short.
 */
#include "projections/pixelfactor.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "objectedit/objectselection.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/windowpictures.hpp"

namespace gn {
namespace {

constexpr const char* kTitle = "Pixel/Capture Factor";

// Deletes the measuring window when the measure ends, however it ends: the window cannot be
// closed by the user, so nothing else would.
class MeasuringWindow {
 public:
  explicit MeasuringWindow(hg::Handle fig) : fig_(fig) {}
  // The object owns the window, so a copy would be a second owner whose end deletes the window
  // early.
  MeasuringWindow(const MeasuringWindow&) = delete;
  MeasuringWindow& operator=(const MeasuringWindow&) = delete;
  ~MeasuringWindow() {
    try {
      close();
    } catch (...) {  // a failing delete callback must not end the program while unwinding
    }
  }
  // May be called twice, since a handle already deleted is skipped. The normal path calls it
  // directly, so an error from the deletion reaches the caller, which the destructor would
  // swallow.
  void close() {
    if (hg::ishandle(fig_)) hg::delete_object(fig_);
  }
  hg::Handle handle() const { return fig_; }

 private:
  hg::Handle fig_;
};

// A square of nine tenths of the shorter screen side, 972 on a screen of 1920 by 1080, so that the
// disc is round. The size is fixed, which keeps the two pictures comparable.
hg::Handle measuringwindow() {
  const std::vector<double> screen = hg::get(hg::kRoot, "ScreenSize").to_doubles();
  const double L = 0.9 * std::min(screen.at(2), screen.at(3));
  return hg::figure({{"Position", rt::Value::row({1, 1, L, L})},
                     {"Name", "Compute Factor with Capture Pixels Method"},
                     {"Tag", "ComputeFactorByPixels"},
                     {"WindowStyle", "modal"},
                     {"CloseRequestFcn", ""},
                     {"Visible", "on"},
                     {"MenuBar", "none"},
                     {"ToolBar", "none"},
                     {"Color", "w"},
                     {"IntegerHandle", "off"},
                     {"NumberTitle", "off"},
                     {"Renderer", "opengl"},
                     {"Resize", "off"}});
}

// Black outside the unit disc: one polygon per quadrant, the arc in steps of half a degree
// closed by three corners of the square of side 4.
void blackenoutside(hg::Handle ax) {
  // The corners run on from the end of each arc back to its start. In the first quadrant the arc
  // ends at (0, 1), then come (0, 2), (2, 2) and (2, 0), and the polygon closes at (1, 0).
  const double corners[4][3][2] = {{{0, 2}, {2, 2}, {2, 0}},
                                   {{-2, 0}, {-2, 2}, {0, 2}},
                                   {{0, -2}, {-2, -2}, {-2, 0}},
                                   {{2, 0}, {2, -2}, {0, -2}}};
  for (int q = 0; q < 4; ++q) {
    std::vector<double> x, y;
    // 181 points from 0 to 90 degrees, both ends included, so that neighbouring quadrants meet
    // without a gap. With the corners a polygon has 184 points.
    for (int k = 0; k <= 180; ++k) {
      const double t = (q * 90 + 0.5 * k) * std::numbers::pi / 180;
      x.push_back(std::cos(t));
      y.push_back(std::sin(t));
    }
    for (const auto& c : corners[q]) {
      x.push_back(c[0]);
      y.push_back(c[1]);
    }
    hg::patch(ax, {{"XData", rt::Value::column(x)},
                   {"YData", rt::Value::column(y)},
                   {"ZData", rt::Value::column(std::vector<double>(x.size(), 1.0))},
                   {"FaceColor", "k"},
                   {"EdgeColor", "k"},
                   {"Tag", "outside"}});
  }
}

std::size_t freepixelsafter(hg::Handle fig) {
  // Gives the window time to redraw. A picture taken at once could still show the state before the
  // last change.
  hg::pause(1);
  return countfreepixels(getframe(fig));
}

}  // namespace

std::size_t countfreepixels(const rt::Value& picture) {
  const rt::Dims& d = picture.dims();
  if (d.size() != 3 || d[2] != 3)
    throw rt::RuntimeError("The window's picture is not a true-colour picture.");
  // The three colours lie one after another as whole planes. In a picture of 4 by 5 a plane has 20
  // values, so the blue of pixel 1 is at 41.
  const std::size_t plane = d[0] * d[1];
  std::size_t n = 0;
  if (picture.class_id() == rt::ClassId::UInt8) {
    const std::uint8_t* p = picture.typed_data<std::uint8_t>();
    for (std::size_t i = 0; i < plane; ++i)
      n += (p[i] | p[i + plane] | p[i + 2 * plane]) != 0;
  } else {
    // The sum is formed before the comparison, which adds 1 or 0 to the count. For values from 0
    // up it is 0 only when the three colours are.
    for (std::size_t i = 0; i < plane; ++i)
      n += picture[i] + picture[i + plane] + picture[i + 2 * plane] != 0;
  }
  return n;
}

// A type other than the two named here gets the stereographic text, so variants of that projection
// need no entry of their own.
std::string pixelfactortext(const std::string& type, double va) {
  const char* format = "Projection: Stereography \nFactor: %.2f %%";
  if (type == "equivalent")
    format = "Projection: Equivalent \nSky Factor: %.2f %%";
  else if (type == "orthographic")
    format = "Projection: Orthographic \nView Factor: %.2f %%";
  return rt::sprintf(format, {rt::Value(100 * va)});
}

std::optional<double> computefactorbypixels(hg::Handle hhel) {
  // Comes before the test for faces, so the selection is dropped even when nothing is measured.
  unselectobject(hhel);
  if (getappdata1(hhel, "Faces").isempty()) return std::nullopt;
  const hg::Handle masks = getfield1(getappdata1(hhel, "handles"), "masks").scalar();
  std::size_t n = 0, ntot = 0;
  {
    MeasuringWindow window(measuringwindow());
    const hg::Handle fig = window.handle();
    seticonfile(fig, "map.ico");
    hg::movegui(fig, "center");
    // The axes fill the window from -1 to 1, so the unit disc touches its four edges and the
    // polygon corners at 2 fall outside the view.
    const hg::Handle ax = hg::axes(fig, {{"Units", "normalized"},
                                         {"Position", rt::Value::row({0, 0, 1, 1})},
                                         {"Color", "w"},
                                         {"XLim", rt::Value::row({-1, 1})},
                                         {"YLim", rt::Value::row({-1, 1})},
                                         {"XTick", rt::Value()},
                                         {"YTick", rt::Value()},
                                         {"ZTick", rt::Value()}});
    // A copy is coloured and hidden, so the masks in the main window keep their look.
    const hg::Handle copy = hg::copyobj(masks, ax);
    hg::set(copy, {{"FaceColor", "k"}, {"EdgeColor", "k"}});
    blackenoutside(ax);
    n = freepixelsafter(fig);
    hg::set(copy, "Visible", "off");
    ntot = freepixelsafter(fig);
    window.close();
  }
  // Without this test 0 / 0 would be reported as NaN.
  if (ntot == 0) {
    errordialog(rt::Value("The horizon disc shows no free pixel: no factor can be measured."),
                kTitle);
    return std::nullopt;
  }
  const double va = static_cast<double>(n) / static_cast<double>(ntot);
  // One line of the box per line of the text.
  const std::string text = pixelfactortext(getappdata1(hhel, "ProjectionType").str(), va);
  // Each format holds one line break, so it is found. Without one, nl + 1 would wrap to 0 and the
  // text would appear twice.
  const std::size_t nl = text.find('\n');
  infodialog(rt::Value::cellstr({text.substr(0, nl), text.substr(nl + 1)}), kTitle);
  return va;
}

}  // namespace gn
