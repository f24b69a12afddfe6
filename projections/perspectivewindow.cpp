/*
 * Shows the main window's scene in perspective: the camera and the triangles go to an external
 * tool through a job file, and the projected triangles that come back are shaded and drawn over a
 * ground and a sky. Keys and mouse drags change the camera in the main window's
 * PerspectiveProperties, then UpdatePER computes a new picture from them. The geometry is a copy
 * held by the perspective window, so GetDataPER has to run before the first UpdatePER. A map
 * shared by UpdatePER and ClosePER keeps these pictures to one run at a time per window.
 */
#include "projections/perspectivewindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "maps/tooljob.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "projections/projectionwindow.hpp"
#include "tools/common/le_file.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/stopnotice.hpp"
#include "ui/windowpictures.hpp"
#include "views/viewwindow.hpp"

namespace gn {

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::string& kSeparator = keyseparator();

// Element i of a numeric property, counted from 0; the default reads scalars such as ViewAngle.
double field(const rt::Value& prop, const char* name, std::size_t i = 0) {
  return getfield1(prop, name)[i];
}

// Replaces the whole vector, so callers pass the unchanged elements too. The main window gets the
// result when the caller stores prop.
void setrow(rt::Value& prop, const char* name, std::vector<double> v) {
  prop.set_field(name, rt::Value::row(v));
}

// Position(1:2) moved by `step` along the plan direction (dx, dy).
void walk(rt::Value& prop, double step, double dx, double dy) {
  // The step is a true length only when (dx, dy) has length 1, as the cosine and sine pairs of the
  // callers have. A negative step walks backward, and the height stays as it is.
  setrow(prop, "Position",
         {field(prop, "Position", 0) + step * dx, field(prop, "Position", 1) + step * dy,
          field(prop, "Position", 2)});
}

// The plan direction of the view: walking forward follows the azimuth at any elevation.
std::array<double, 2> forward(const rt::Value& prop) {
  // The azimuth is in degrees from +x towards +y: 0 gives (1, 0), and 90, the azimuth of key n,
  // gives (0, 1).
  const double az = field(prop, "View", 0) * kPi / 180;
  return {std::cos(az), std::sin(az)};
}

// The elevation stops at straight up and straight down: 88 plus a step of 3 gives 90. The azimuth
// is not limited here, which does no harm to its sine and cosine.
void setview(rt::Value& prop, double az, double el) {
  setrow(prop, "View", {az, std::clamp(el, -90.0, 90.0)});
}

// The windows whose computation runs, and whether another one was asked meanwhile.
std::map<hg::Handle, bool>& running() {
  // An entry means that a run is in progress for this window; its value tells whether one more is
  // wanted. UpdatePER adds and removes entries, and ClosePER removes them too.
  static std::map<hg::Handle, bool> r;
  return r;
}

// One run of the tool on the window's scene; failures and a stop are told to the user.
// The navigation steps run without a wait window (`waiting` empty); the plain-figure runs
// show one.
std::optional<PerspectiveResult> runtool(hg::Handle hfig, const rt::Matrix& faces, bool with3d,
                                         const std::string& waiting) {
  // Read anew for each run, so that a repeated run takes the settings stored while the last one
  // was working.
  const rt::Value prop = getappdata1(projectionmain(hfig), "PerspectiveProperties");
  ToolJob run("persp", ".pcent");
  std::printf("Fortran perspective (perspectivecalc.exe)\n");
  const rt::Matrix vertices = rt::Matrix::from_value(getappdata1(hfig, "Vertices"));
  // Shows the reason and gives the empty result, so that one return statement both reports the
  // failure and ends the run.
  auto fail = [](const std::string& why) {
    errordialog(rt::Value("The perspective cannot be computed: " + why));
    return std::nullopt;
  };
  const auto write = [&](const std::filesystem::path& job) {
    std::printf("Writing file %s ...\n", job.string().c_str());
    return writeperspectivejob(job, prop, vertices, faces);
  };
  const std::vector<std::string> options =
      with3d ? std::vector<std::string>{"-3d"} : std::vector<std::string>{};
  // A stop by the user is told by a notice, a real failure by the error dialog. Both end with an
  // empty result, on which the callers draw nothing and leave the old picture standing.
  if (const std::optional<ToolFailure> f = run.run("perspectivecalc", options, waiting, write)) {
    if (f->stopped) {
      saystopped({"Perspective stopped",
                  "The perspective was stopped before it was computed.",
                  {"The perspective window shows what it showed before."}});
      return std::nullopt;
    }
    return fail(f->why);
  }
  // The number of faces sent goes along so that the source numbers can be checked against it;
  // modelpatch uses them as row numbers of the colour table.
  std::variant<PerspectiveResult, std::string> read =
      readperspectiveresult(run.result(), faces.rows);
  if (const std::string* why = std::get_if<std::string>(&read)) return fail(*why);
  return std::move(std::get<PerspectiveResult>(read));
}

// The patch data of a result: the vertices (depths scaled to -1..0 when asked, and one
// unused vertex more when there are as many as faces, so that the colours count per face)
// and each face's colour taken from its source face.
struct ModelPatch {
  rt::Matrix vertices, colours;
};
// Source numbers count from 1, so source face 7 takes its colour from row 6. A source face named
// by several result faces gives its colour to all of them, and colours needs a row for each face
// sent to the tool.
ModelPatch modelpatch(const PerspectiveResult& r, const rt::Matrix& colours, bool scaled) {
  ModelPatch m{r.vertices, {}};
  if (scaled) normalisedepths(m.vertices);
  if (m.vertices.rows == r.faces.rows) m.vertices.append_row({0, 0, 0});
  for (const std::size_t s : r.source) m.colours.append_row(colours.row_values(s - 1));
  return m;
}

// Fits the axes to the view, splits the background at the horizon and sets the model patch,
// reusing the objects that InitPER made. The background quads lie at depth -3, behind the model,
// whose depths normalisedepths keeps within 1 of zero.
void drawpicture(hg::Handle hfig, const PerspectiveResult& r, const rt::Matrix& colours,
                 const rt::Value& prop) {
  const rt::Value handles = getappdata1(hfig, "handles");
  const rt::Value pos = hg::get(hfig, "Position");
  const ViewExtent e = viewextent(field(prop, "ViewAngle"), pos[2], pos[3]);
  const hg::Handle ax = getappdata1(hfig, "axes").scalar();
  hg::set(ax, {{"XLim", rt::Value::row({-e.dx, e.dx})}, {"YLim", rt::Value::row({-e.dy, e.dy})}});
  // When the camera looks far up or down the horizon leaves the picture and is held at its edge:
  // with e.dy 0.75, a horizon of -2 becomes -0.75, the ground shrinks to nothing and the sky fills
  // the axes.
  const double hlc = std::clamp(r.horizon, -e.dy, e.dy);
  const rt::Value ground = getfield1(prop, "GroundColor"), sky = getfield1(prop, "SkyColor");
  auto half = [](const rt::Value& c) { return std::vector<double>{c[0] / 2, c[1] / 2, c[2] / 2}; };
  auto full = [](const rt::Value& c) { return std::vector<double>{c[0], c[1], c[2]}; };
  // The two corners at y0 come first and the two at y1 after them; shades gives its colours in the
  // same order, so the two must be changed together.
  auto corners = [](double y0, double y1, double dx) {
    return rt::Matrix({{-dx, y0, -3}, {dx, y0, -3}, {dx, y1, -3}, {-dx, y1, -3}}).to_value();
  };
  auto shades = [](const std::vector<double>& a, const std::vector<double>& b) {
    rt::Matrix m;
    m.append_row(a);
    m.append_row(a);
    m.append_row(b);
    m.append_row(b);
    return m.to_value();
  };
  const rt::Value quad = rt::Value::row({1, 2, 3, 4});
  // The ground goes from half its colour at the lower edge to the full colour at the horizon; the
  // sky does the reverse, full at the horizon and half at the top.
  hg::set(getfield1(handles, "ground").scalar(),
          {{"Vertices", corners(-e.dy, hlc, e.dx)},
           {"Faces", quad},
           {"FaceVertexCData", shades(half(ground), full(ground))},
           {"FaceColor", "interp"}});
  // At depth -100 the line lies behind both quads, so it can show where the sky or the ground is
  // switched off.
  hg::set(getfield1(handles, "horizon").scalar(),
          {{"XData", rt::Value::row({-e.dx, e.dx})},
           {"YData", rt::Value::row({hlc, hlc})},
           {"ZData", rt::Value::row({-100, -100})}});
  hg::set(getfield1(handles, "sky").scalar(),
          {{"Vertices", corners(hlc, e.dy, e.dx)},
           {"Faces", quad},
           {"FaceVertexCData", shades(full(sky), half(sky))},
           {"FaceColor", "interp"}});
  // One flush at the end: the background and the model show together.
  const hg::Handle model = getfield1(handles, "model").scalar();
  // Nothing of the scene is in view. The patch is emptied, because the model of the previous
  // picture would otherwise stay in front of the new background.
  if (r.faces.empty()) {
    std::printf("No faces ...\n");
    hg::set(model, {{"Vertices", rt::Value()},
                    {"Faces", rt::Value()},
                    {"FaceVertexCData", rt::Value()},
                    {"FaceColor", "none"}});
    hg::drawnow();
    return;
  }
  const ModelPatch m = modelpatch(r, colours, true);
  hg::set(model, {{"Vertices", m.vertices.to_value()},
                  {"Faces", r.faces.to_value()},
                  {"FaceVertexCData", m.colours.to_value()},
                  {"FaceColor", "flat"},
                  {"EdgeColor", "none"}});
  hg::drawnow();
}

// Makes one picture: shades the colours, runs the tool without a wait window and draws the result.
// UpdatePER calls it and makes sure that no second one starts for the same window.
void computeonce(hg::Handle hfig) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  // Read before the run; drawpicture takes the view angle and the background colours from this
  // reading and not from a new one after the tool has finished.
  const rt::Value prop = getappdata1(hhel, "PerspectiveProperties");
  const rt::Value s = getappdata1(hfig, "directionS");
  const rt::Matrix colours = shadedcolours(rt::Matrix::from_value(getappdata1(hfig, "FaceColors")),
                                           rt::Matrix::from_value(getappdata1(hfig, "Fnormals")),
                                           {s[0], s[1], s[2]});
  const std::optional<PerspectiveResult> out =
      runtool(hfig, rt::Matrix::from_value(getappdata1(hfig, "Faces")), false, "");
  // The window can be closed while the tool works, so the handle is tested again before anything
  // is drawn in it.
  if (!out || !hg::ishandle(hfig)) return;
  drawpicture(hfig, *out, colours, prop);
}

// The properties are stored first, because the run reads them from the main window. If a run is
// already in progress, UpdatePER only notes the request and the follow-up run picks up what was
// stored here. Callers have made sure that the main window exists.
void storeandupdate(hg::Handle hfig, const rt::Value& prop) {
  hg::setappdata(projectionmain(hfig), "PerspectiveProperties", prop);
  UpdatePER(hfig);
}

// Takes off the motion and release callbacks that preparedrag set. Releasing the button and the
// Escape key both come here.
void enddrag(hg::Handle hfig) {
  hg::set(hfig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
}

// Notes the starting point and sets the drag mode by button: left changes the height, middle
// walks, right turns. Any other selection type, such as a double click, starts no drag.
void preparedrag(hg::Handle hfig) {
  const rt::Value cp = hg::get(hfig, "CurrentPoint");
  hg::setappdata(hfig, "lastcp", rt::Value::row({cp[0], cp[1]}));
  const std::string type = hg::get_string(hfig, "SelectionType");
  const char* mode = type == "normal"   ? "perspective('mouseheight')"
                     : type == "extend" ? "perspective('mousemove')"
                     : type == "alt"    ? "perspective('mouseturn')"
                                        : nullptr;
  if (!mode) return;
  hg::set(hfig, {{"WindowButtonMotionFcn", mode},
                 {"WindowButtonUpFcn", "perspective('endmove')"},
                 {"Pointer", "fleur"}});
}

void dragPER(hg::Handle hfig, const std::string& mode) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  const rt::Value cp = hg::get(hfig, "CurrentPoint");
  const rt::Value cp0 = getappdata1(hfig, "lastcp");
  const rt::Value pos = hg::get(hfig, "Position");
  // The new point replaces the old one after cp0 has been read and before the picture is computed,
  // so each motion counts from the previous one and not from the start of the drag.
  hg::setappdata(hfig, "lastcp", rt::Value::row({cp[0], cp[1]}));
  const rt::Value prop =
      dragstep(getappdata1(hhel, "PerspectiveProperties"), mode, {cp0[0], cp0[1]},
               {cp[0], cp[1]}, {pos[2], pos[3]}, appnumber(hfig, "Dref"));
  hg::drawnow();
  storeandupdate(hfig, prop);
}

// The state lives in the object's Visible property alone. drawpicture does not touch it, so a
// hidden sky or ground stays hidden in later pictures of this window.
void togglepatch(hg::Handle h) {
  hg::set(h, "Visible", hg::get_string(h, "Visible") == "on" ? "off" : "on");
}

}  // namespace

// Turns azimuth and elevation in degrees into a vector of length 1 with z upward: azimuth 90 and
// elevation 0 give (0, 1, 0).
std::array<double, 3> viewvector(const rt::Value& view) {
  const double az = view[0] * kPi / 180, el = view[1] * kPi / 180;
  return {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
}

// Repeats the colour in columns 6 to 8 for each face of a row's range, whose first and last
// numbers, both included, stand in columns 2 and 3: 5 and 8 give four equal rows. The results line
// up with the faces only if the ranges follow one another in face order without gaps.
rt::Matrix facecolours(const rt::Matrix& indices) {
  rt::Matrix c;
  for (std::size_t i = 0; i < indices.rows; ++i) {
    const double n = indices(i, 3) - indices(i, 2) + 1;
    for (double k = 0; k < n; ++k)
      c.append_row({indices(i, 6), indices(i, 7), indices(i, 8)});
  }
  return c;
}

// One fiftieth of the diagonal of the box around the vertices: a scene of 30 by 40 by 0 has a
// diagonal of 50 and a step of 1. An empty scene gives 0, so the walking keys then do not move the
// camera.
double displacementstep(const rt::Matrix& vertices) {
  if (vertices.rows == 0) return 0;
  double d2 = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::vector<double> col = vertices.col(c);
    const auto [lo, hi] = std::minmax_element(col.begin(), col.end());
    d2 += (*hi - *lo) * (*hi - *lo);
  }
  return std::sqrt(d2) / 50;
}

// A face square to the sun direction keeps its full colour, and one edge-on to it keeps 0.3 of it.
// The absolute value makes the sign of the normal irrelevant; both vectors need length 1 for the
// factor to stay within 1. Colour rows without a normal pass unshaded.
rt::Matrix shadedcolours(const rt::Matrix& colours, const rt::Matrix& normals,
                         const std::array<double, 3>& sun) {
  rt::Matrix out = colours;
  for (std::size_t i = 0; i < colours.rows && i < normals.rows; ++i) {
    const double k = 0.3 + 0.7 * std::abs(normals(i, 0) * sun[0] + normals(i, 1) * sun[1] +
                                          normals(i, 2) * sun[2]);
    for (std::size_t c = 0; c < 3; ++c) out(i, c) = colours(i, c) * k;
  }
  return out;
}

// The order of the fields is the contract with the tool: vertex and face counts, position, view
// vector, view angle in radians, faces, vertices. False means that the job could not be created or
// closed properly.
bool writeperspectivejob(const std::filesystem::path& job, const rt::Value& prop,
                         const rt::Matrix& vertices, const rt::Matrix& faces) {
  std::optional<tools::LeWriter> out = tools::LeWriter::create(job);
  if (!out) return false;
  const std::array<double, 3> v = viewvector(getfield1(prop, "View"));
  out->write_int32(static_cast<std::int32_t>(vertices.rows));
  out->write_int32(static_cast<std::int32_t>(faces.rows));
  for (std::size_t i = 0; i < 3; ++i) out->write_real8(field(prop, "Position", i));
  for (const double x : v) out->write_real8(x);
  out->write_real8(field(prop, "ViewAngle") * kPi / 180);
  // Row by row, three numbers to a face, written as they are stored without shifting the count.
  std::vector<std::int32_t> f(3 * faces.rows);
  for (std::size_t i = 0; i < faces.rows; ++i)
    for (std::size_t c = 0; c < 3; ++c) f[3 * i + c] = static_cast<std::int32_t>(faces(i, c));
  out->write_int32s(f);
  std::vector<double> xyz(3 * vertices.rows);
  for (std::size_t i = 0; i < vertices.rows; ++i)
    for (std::size_t c = 0; c < 3; ++c) xyz[3 * i + c] = vertices(i, c);
  out->write_real8s(xyz);
  return out->close();
}

// Gives either the result or a text for the user. The file holds the vertex and face counts, the
// horizon, three reals per vertex and four integers per face: three vertex numbers and the number
// of the source face. All of it is checked before it serves as a size or an index.
std::variant<PerspectiveResult, std::string> readperspectiveresult(
    const std::filesystem::path& result, std::size_t nf) {
  const std::string bad = "the tool perspectivecalc gave a result that cannot be read.";
  if (!std::filesystem::exists(result)) return std::string("the tool perspectivecalc wrote no result.");
  std::optional<tools::JobReader> in = tools::JobReader::load(result);
  if (!in) return bad;
  std::int32_t nvo = 0, nfo = 0;
  PerspectiveResult r;
  // Negative counts must be turned away here, before they are cast to unsigned sizes, where -1
  // would become a huge number.
  if (!in->read_int32(nvo) || !in->read_int32(nfo) || nvo < 0 || nfo < 0 ||
      !in->read_real8(r.horizon) || !std::isfinite(r.horizon))
    return bad;
  // No faces is a valid result, with nothing of the scene in view. The horizon is kept, so the
  // background can still be drawn.
  if (nfo == 0) return r;
  // The rest of the file must be exactly this long: 4 vertices and 2 faces need 96 + 32 = 128
  // bytes. The sum is made in 64 bits, so large counts cannot overflow it, and it is compared
  // before the arrays are read.
  const std::uint64_t expect = 3 * 8 * std::uint64_t(nvo) + 4 * 4 * std::uint64_t(nfo);
  std::vector<double> xyz;
  std::vector<std::int32_t> tri;
  if (in->remaining() != expect || !in->read_real8s(3 * std::uint64_t(nvo), xyz) ||
      !in->read_int32s(4 * std::uint64_t(nfo), tri))
    return bad;
  // One infinite or not-a-number coordinate refuses the whole result; normalisedepths would
  // otherwise divide the depths by infinity.
  for (const double x : xyz)
    if (!std::isfinite(x)) return bad;
  r.vertices = rt::Matrix(static_cast<std::size_t>(nvo), 3);
  for (std::size_t i = 0; i < r.vertices.rows; ++i)
    for (std::size_t c = 0; c < 3; ++c) r.vertices(i, c) = xyz[3 * i + c];
  r.faces = rt::Matrix(static_cast<std::size_t>(nfo), 3);
  for (std::size_t i = 0; i < r.faces.rows; ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Vertex numbers run from 1 to nvo and are kept that way, since the Faces property of a
      // patch counts from 1 as well.
      const std::int32_t k = tri[4 * i + c];
      if (k < 1 || k > nvo) return bad;
      r.faces(i, c) = k;
    }
    // The test for less than 1 comes before the cast, as a negative number would turn into a large
    // unsigned one.
    const std::int32_t s = tri[4 * i + 3];
    if (s < 1 || std::size_t(s) > nf) return bad;
    r.source.push_back(static_cast<std::size_t>(s));
  }
  return r;
}

// Half the width and height of the picture at distance 1. The angle spans the width, and the
// height follows the window's shape: 90 degrees in 640 by 480 gives 1 and 0.75. A window of no
// width takes dx for both and avoids the division.
ViewExtent viewextent(double angle, double w, double h) {
  const double dx = std::tan(angle * kPi / 180 / 2);
  return {dx, w > 0 ? dx * h / w : dx};
}

// Divides by the largest absolute depth, so signs and order stay: -2 and -8 become -0.25 and -1.
// When all depths are 0 they are left alone, since 0 / 0 would give not-a-number.
void normalisedepths(rt::Matrix& vertices) {
  double zmax = 0;
  for (std::size_t i = 0; i < vertices.rows; ++i) zmax = std::max(zmax, std::abs(vertices(i, 2)));
  if (zmax == 0) return;
  for (std::size_t i = 0; i < vertices.rows; ++i) vertices(i, 2) /= zmax;
}

// Works out what a typed character does to the camera without storing or drawing anything: the
// caller gets the new properties, whether a new picture is needed, whether the key is known and a
// text for the console. dref is a length and aref an angle in degrees, both scaled by the user's
// sensitivities.
Navigation navigatecharacter(const rt::Value& prop0, int character, double dref, double aref) {
  Navigation n{prop0, true, true, ""};
  rt::Value& p = n.prop;
  const double sensd = field(p, "SensitivityD") * dref, sensa = field(p, "SensitivityA") * aref;
  const double az = field(p, "View", 0), el = field(p, "View", 1);
  const std::array<double, 2> v = forward(p);
  char line[128];
  switch (character) {
    case 'w':
    case 'x': {
      // The angle stays within 20 to 120 degrees: at 21, a narrowing step of 3 gives 20.
      const double a = character == 'w' ? std::max(field(p, "ViewAngle") - sensa, 20.0)
                                        : std::min(field(p, "ViewAngle") + sensa, 120.0);
      p.set_field("ViewAngle", a);
      std::snprintf(line, sizeof line, "View angle: %i° \n", static_cast<int>(std::lround(a)));
      n.console = line;
      break;
    }
    // 28 to 31 are the characters of the left, right, up and down arrows. Turning left adds to the
    // azimuth, which grows anticlockwise.
    case 28: setview(p, az + sensa, el); break;
    case 29: setview(p, az - sensa, el); break;
    case 30: walk(p, sensd, v[0], v[1]); break;
    case 31: walk(p, -sensd, v[0], v[1]); break;
    // The remainder brings the azimuth back into 0 to 360: 270 turns to 90.
    case 'r': setview(p, rt::num::mod(az + 180, 360), el); break;
    case 'h': setview(p, az, 0); break;
    case 'd': setview(p, az, -90); break;
    case 'u': setview(p, az, 90); break;
    case 'a':
    case 'z': {
      // Sideways is a quarter turn from the azimuth: facing 90, key a walks towards 180 (-x) and
      // key z towards 0 (+x). The view itself does not turn.
      const double b = (az + (character == 'a' ? 90 : -90)) * kPi / 180;
      walk(p, sensd, std::cos(b), std::sin(b));
      break;
    }
    case '-':
    case '+': {
      // Counted in tenths, so that the steps land on 0.1 ... 0.9, 1, 2 ... 10 however many
      // were taken (added in floating point, nine tenths make 0.9999999999999999, and "+"
      // then went on in tenths); a value saved off that grid comes back to it.
      double tenths = rt::num::round(10 * field(p, "SensitivityD"));
      // From 1 (10 tenths) the value goes down to 0.9 or up to 2, and from 0.9 up to 1. The limits
      // are 0.1 and 10. Up to 19 tenths a downward step is one tenth; from 20 on it is a whole
      // unit.
      if (character == '-')
        tenths = std::max(tenths <= 19 ? tenths - 1 : tenths - 10, 1.0);
      else
        tenths = std::min(tenths < 10 ? tenths + 1 : tenths + 10, 100.0);
      const double s = tenths / 10;
      p.set_field("SensitivityD", s);
      std::snprintf(line, sizeof line, "Displacement sensitivity: %.1f\n", s);
      n.console = line;
      std::snprintf(line, sizeof line, "Displacement step: %.2f [m] \n", s * dref);
      n.console += line;
      // The sensitivity changes the size of later steps but not the camera, so it is stored
      // without a tool run.
      n.recompute = false;
      break;
    }
    case 'n': setview(p, 90, 0); break;
    default:
      // Tells KeyboardPER to try its own keys; the properties go back unchanged.
      n.recompute = n.handled = false;
      break;
  }
  return n;
}

// The same for keys that come with a name and no character. An unknown name leaves both flags
// false, and the caller then does nothing.
Navigation navigatekeyname(const rt::Value& prop0, const std::string& ck, double dref,
                           double aref) {
  Navigation n{prop0, true, true, ""};
  rt::Value& p = n.prop;
  const double sensd = field(p, "SensitivityD") * dref, sensa = field(p, "SensitivityA") * aref;
  const double x = field(p, "Position", 0), y = field(p, "Position", 1),
               z = field(p, "Position", 2);
  // Moving down stops at height 0: from 0.3, a step of 0.5 gives 0. Moving up has no limit, and
  // the elevation of home and end is limited by setview.
  if (ck == "pageup")
    setrow(p, "Position", {x, y, z + sensd});
  else if (ck == "pagedown")
    setrow(p, "Position", {x, y, std::max(z - sensd, 0.0)});
  else if (ck == "home")
    setview(p, field(p, "View", 0), field(p, "View", 1) + sensa);
  else if (ck == "end")
    setview(p, field(p, "View", 0), field(p, "View", 1) - sensa);
  else
    n.recompute = n.handled = false;
  return n;
}

// Turns one pointer motion from cp0 to cp into a camera change; size is the window's width and
// height in pixels. An unknown mode gives the properties back unchanged.
rt::Value dragstep(const rt::Value& prop0, const std::string& mode, std::array<double, 2> cp0,
                   std::array<double, 2> cp, std::array<double, 2> size, double dref) {
  rt::Value p = prop0;
  const double sd = field(p, "SensitivityD"), sa = field(p, "SensitivityA");
  if (mode == "mouseheight") {
    const double dy = cp[1] - cp0[1];
    // Only the direction of the motion counts here: each event moves the camera by a third of a
    // step, however far the pointer went.
    const double sign = dy > 0 ? 1 : dy < 0 ? -1 : 0;
    setrow(p, "Position", {field(p, "Position", 0), field(p, "Position", 1),
                           std::max(field(p, "Position", 2) + sign * sd * dref / 3, 0.0)});
  } else if (mode == "mousemove") {
    const std::array<double, 2> v = forward(p);
    // Dragging over the full window height walks 20 steps, so 48 pixels of 480 make 2. Upward is
    // forward.
    walk(p, (cp[1] - cp0[1]) / size[1] * 20 * dref * sd, v[0], v[1]);
  } else if (mode == "mouseturn") {
    // The full width turns by 100 degrees at sensitivity 1, so 64 pixels of 640 make 10. Dragging
    // to the right lowers the azimuth and turns the view right; dragging up raises the elevation.
    setview(p, field(p, "View", 0) + 100 * sa * (cp0[0] - cp[0]) / size[0],
            field(p, "View", 1) + 100 * sa * (cp[1] - cp0[1]) / size[1]);
  }
  return p;
}

// Written by hand beside the key functions, so a key changed there must be changed here too.
// Escape, k, K and ? work but have no line.
std::vector<std::string> perspectivehelp() {
  const std::string& D = kSeparator;
  return {D,
          "<space> - Update perspective",
          D,
          "Left button - Move up/down",
          "Middle button - Move forward/backward",
          "Right button - Look left/right/up/down",
          D,
          "Up arrow - Move forward",
          "Down arrow - Move backward",
          "Left arrow - Turn left",
          "Right arrow - Turn right",
          D,
          "<r> - Turn at 180°",
          "<h> - Look at horizontal",
          "<d> - Look down",
          "<u> - Look up",
          "<a> - Move to the left",
          "<z> - Move to the right",
          "<w> - Decrease view angle",
          "<x> - Increase view angle",
          "<v> - Same view point location than in main window",
          "<n> - Look towards North",
          "<t> - Middle of the scene",
          D,
          "<home> - Look up",
          "<end> - Look down",
          D,
          "<pageup> - Move up",
          "<pagedown> - Move down",
          D,
          "<+> - Increase sensitivity",
          "<-> - Decrease sensitivity",
          D,
          "<s> - Sky color",
          "<S> - Hide/show sky",
          "<g> - Ground color",
          "<G> - Hide/show ground",
          D,
          "<p> - Print",
          D};
}

// Opens the perspective window of a main window, or raises the one it has and refreshes its
// geometry and picture. A scene without faces opens nothing.
void InitPER(hg::Handle hhel) {
  if (getappdata1(hhel, "Faces").isempty()) return;
  const rt::Value open = hg::getappdata(hhel, "handleFigurePerspective");
  // The stored handle may be out of date, so it must be live and belong to a figure before it is
  // used again.
  if (islive(open) && hg::type_of(open.scalar()) == "figure") {
    hg::figure(open.scalar());
    GetDataPER(open.scalar());
    UpdatePER(open.scalar());
    return;
  }
  hg::setappdata(hhel, "handleFigurePerspective", rt::Value());
  // Busy "queue" keeps only the latest pointer motion while a picture is computed: one tool
  // run at a time, and the drag ends where the pointer is.
  const hg::Handle hfig = hg::figure({{"Visible", "on"},
                                      {"IntegerHandle", "off"},
                                      {"MenuBar", "none"},
                                      {"ToolBar", "none"},
                                      {"Units", "pixels"},
                                      {"KeyPressFcn", "perspective('keyboard')"},
                                      {"Color", getappdata1(hhel, "BackGroundColor")},
                                      {"Name", "  Perspective"},
                                      {"NumberTitle", "off"},
                                      {"Selected", "off"},
                                      {"BusyAction", "queue"},
                                      {"Interruptible", "off"},
                                      {"Renderer", "opengl"},
                                      {"Tag", "Perspective"},
                                      {"Pointer", "arrow"},
                                      {"Position", rt::Value::row({1, 1, 640, 480})},
                                      {"ButtonDownFcn", "perspective('prepare')"},
                                      {"CloseRequestFcn", "perspective('close')"}});
  seticonfile(hfig, "gnomara.ico");
  hg::movegui(hfig, "center");
  const hg::Handle ax = projectionaxes(hfig, "axesP");
  // Looking straight along z makes x and y the picture plane; z then decides only what covers
  // what.
  hg::set(ax, "View", rt::Value::row({0, 90}));
  // This shape is a placeholder until drawpicture sets the real one. HitTest is off here and on
  // the background, so that a click reaches the figure's ButtonDownFcn and can start a drag.
  hg::patch(ax, {{"XData", rt::Value::column({0, 1, 1, 0})},
                 {"YData", rt::Value::column({0, 0, 1, 1})},
                 {"ZData", rt::Value::column({0, 0, 0, 0})},
                 {"FaceColor", "b"},
                 {"EdgeColor", "none"},
                 {"Tag", "model"},
                 {"HitTest", "off"}});
  hg::line(ax, {{"XData", rt::Value::row({1, 1})},
                {"YData", rt::Value::row({0, 0})},
                {"ZData", rt::Value::row({-100, -100})},
                {"Color", "k"},
                {"Tag", "horizon"},
                {"HitTest", "off"}});
  for (const auto& [tag, colour] :
       {std::pair{"sky", rt::Value::row({0.5529, 0.8275, 0.9608})},
        std::pair{"ground", rt::Value::row({0.5, 0.5, 0.5})}})
    hg::patch(ax, {{"XData", rt::Value::column({1, 1, 1, 1})},
                   {"YData", rt::Value::column({1, 1, 1, 1})},
                   {"ZData", rt::Value::column({-100, -100, -100, -100})},
                   {"FaceColor", colour},
                   {"EdgeColor", "none"},
                   {"Tag", tag},
                   {"HitTest", "off"}});
  // Collects the objects under their tags, so it must come after the patches and the line exist;
  // drawpicture looks up model, horizon, sky and ground in it.
  hg::setappdata(hfig, "handles", hg::guihandles(hfig));
  // The link to the main window, the axes and the turning step must be in place before GetDataPER
  // and UpdatePER are called below.
  hg::setappdata(hfig, "handleGnomara", rt::Value(hhel));
  hg::setappdata(hfig, "axes", rt::Value(ax));
  // Degrees turned by one key press at sensitivity 1.
  hg::setappdata(hfig, "Aref", rt::Value(3.0));
  hg::setappdata(hhel, "handleFigurePerspective", rt::Value(hfig));
  hg::setappdata(hfig, "AntiAliasing", getappdata1(hhel, "AntiAliasing"));
  GetDataPER(hfig);
  UpdatePER(hfig);
  // Set last, so that no resize during the set-up can ask for a picture before the data are there.
  hg::set(hfig, "ResizeFcn", "perspective('update')");
}

// Copies the geometry, the normals, the face colours and the sun direction into the perspective
// window. UpdatePER alone draws the data as last copied; the space key and a repeated InitPER come
// through here first.
void GetDataPER(hg::Handle hfig) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  hg::set(hfig, "Name", projectionname(hhel, "Perspective view"));
  const std::vector<double> X = getappdata1(hhel, "X").to_doubles(),
                            Y = getappdata1(hhel, "Y").to_doubles(),
                            Z = getappdata1(hhel, "Z").to_doubles();
  // Sized by X, with Y and Z read at the same indices, so the three lists must be equally long.
  rt::Matrix V(X.size(), 3);
  for (std::size_t i = 0; i < X.size(); ++i) {
    V(i, 0) = X[i];
    V(i, 1) = Y[i];
    V(i, 2) = Z[i];
  }
  hg::setappdata(hfig, "Dref", rt::Value(displacementstep(V)));
  hg::setappdata(hfig, "Vertices", V.to_value());
  hg::setappdata(hfig, "Faces", getappdata1(hhel, "Faces"));
  hg::setappdata(hfig, "Fnormals", getappdata1(hhel, "Fnormals"));
  hg::setappdata(hfig, "FaceColors",
                 facecolours(rt::Matrix::from_value(getappdata1(hhel, "Indices"))).to_value());
  hg::setappdata(hfig, "directionS", getappdata1(hhel, "directionS"));
  hg::setappdata(hfig, "Directory", getappdata1(hhel, "Directory"));
}

// A call that arrives while a run is in progress sets a flag and returns at once. Ten such calls
// still lead to a single extra run, which uses the settings stored last.
void UpdatePER(hg::Handle hfig) {
  auto& r = running();
  if (const auto it = r.find(hfig); it != r.end()) {
    it->second = true;  // the run in flight is followed by one more, with the latest settings
    return;
  }
  r[hfig] = false;
  try {
    do {
      // Cleared before the run and not after it, or a request made during the run would be lost.
      r[hfig] = false;
      // If the window was closed meanwhile, ClosePER has erased the entry. The loop therefore
      // tests the handle first, and does not create the entry again by reading it.
      computeonce(hfig);
    } while (hg::ishandle(hfig) && r[hfig]);
  } catch (...) {
    // Without this the window would count as running for good after an exception, and later
    // updates would only set the flag.
    r.erase(hfig);
    throw;
  }
  r.erase(hfig);
}

// Keys without a character may give a value that is not text; it becomes an empty string, which
// sends the key on by its name.
void KeyboardPER(hg::Handle hfig) {
  const rt::Value c = hg::get(hfig, "CurrentCharacter");
  KeyboardPER(hfig, c.is_char() ? c.str() : std::string(), hg::get_string(hfig, "CurrentKey"));
}

// Named keys go to KeyFunctionPER, camera keys to navigatecharacter, and the rest are handled
// here. In the switch, break leads to storing and a new picture, while return leaves without them.
void KeyboardPER(hg::Handle hfig, const std::string& cc, const std::string& ck) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  if (cc.empty()) {
    if (!ck.empty()) KeyFunctionPER(hfig, ck);
    return;
  }
  const rt::Value handles = getappdata1(hfig, "handles");
  rt::Value prop = getappdata1(hhel, "PerspectiveProperties");
  // The cast keeps codes above 127 positive. Only the first byte of the text is looked at.
  const int code = static_cast<unsigned char>(cc[0]);
  const Navigation n = navigatecharacter(prop, code, appnumber(hfig, "Dref"), appnumber(hfig, "Aref"));
  if (n.handled) {
    std::fputs(n.console.c_str(), stdout);
    if (n.recompute)
      storeandupdate(hfig, n.prop);
    else
      hg::setappdata(hhel, "PerspectiveProperties", n.prop);
    return;
  }
  // Puts the chosen colour into prop and returns true. Choosing the present colour again counts as
  // a cancel, so no tool run is spent on it.
  auto chosen = [&](const char* key, const char* title) {
    const rt::Value c = hg::uisetcolor(getfield1(prop, key), title);
    if (c.numel() < 3 || c == getfield1(prop, key)) return false;  // cancelled
    prop.set_field(key, rt::Value::row({c[0], c[1], c[2]}));
    return true;
  };
  switch (code) {
    case 27:
      enddrag(hfig);
      hg::drawnow();
      return;
    case 'k':
    case 'K':
      FortranPER(hfig, code == 'K');
      return;
    case 'p':
      gnomaraprint(hfig, "");
      return;
    case 'v': {
      const rt::Value vp = getappdata1(hhel, "ViewPointPosition");
      // Takes over x and y of the view point; the camera keeps its own height.
      setrow(prop, "Position", {vp[0], vp[1], field(prop, "Position", 2)});
      break;
    }
    case 'S': togglepatch(getfield1(handles, "sky").scalar()); break;
    case 'G': togglepatch(getfield1(handles, "ground").scalar()); break;
    case 's':
      if (!chosen("SkyColor", "Sky color")) return;
      break;
    case 'g':
      if (!chosen("GroundColor", "Ground color")) return;
      break;
    case 't': {
      const rt::Matrix V = rt::Matrix::from_value(getappdata1(hfig, "Vertices"));
      // An empty scene has no middle, and the smallest and largest elements read below would not
      // exist.
      if (V.rows == 0) return;
      std::vector<double> mid(2);
      for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<double> col = V.col(c);
        const auto [lo, hi] = std::minmax_element(col.begin(), col.end());
        // The middle of the box around the scene, not the mean of the vertices: x from 0 to 30
        // gives 15, however many vertices crowd at one end.
        mid[c] = (*lo + *hi) / 2;
      }
      setrow(prop, "Position", {mid[0], mid[1], field(prop, "Position", 2)});
      break;
    }
    // Fetches the scene again; the camera is then stored unchanged and the picture computed from
    // the new copy.
    case ' ': GetDataPER(hfig); break;
    case '?':
      helpdialog(rt::Value::cellstr(perspectivehelp()), "Available keys for perspective view");
      return;
    default: return;
  }
  storeandupdate(hfig, prop);
}

void KeyFunctionPER(hg::Handle hfig, const std::string& ck) {
  const hg::Handle hhel = projectionmain(hfig);
  if (std::isnan(hhel)) return;
  const Navigation n = navigatekeyname(getappdata1(hhel, "PerspectiveProperties"), ck,
                                       appnumber(hfig, "Dref"), appnumber(hfig, "Aref"));
  if (n.recompute) storeandupdate(hfig, n.prop);
}

// Works without a main window too: only the clearing of its handle is skipped. An update in
// progress finds the handle dead when its tool returns, and stops.
void ClosePER(hg::Handle hfig) {
  const hg::Handle hhel = projectionmain(hfig);
  if (!std::isnan(hhel)) hg::setappdata(hhel, "handleFigurePerspective", rt::Value());
  running().erase(hfig);
  hg::delete_object(hfig);
}

// Computes the same camera view into a new plain figure, with a wait window and outside the
// bookkeeping of UpdatePER. With with3d the tool gets the option -3d and the depths stay as it
// gave them; otherwise they are scaled as in the perspective window.
void FortranPER(hg::Handle hfig, bool with3d) {
  if (std::isnan(projectionmain(hfig))) return;
  const std::optional<PerspectiveResult> out =
      runtool(hfig, rt::Matrix::from_value(getappdata1(hfig, "Faces")), with3d,
              "Computing the perspective. Please wait ...");
  if (!out) return;
  const PerspectiveResult& r = *out;
  if (r.faces.empty()) {
    std::printf("No faces ...\n");
    return;
  }
  std::printf("perspective: %i nodes and %i faces \n", static_cast<int>(r.vertices.rows),
              static_cast<int>(r.faces.rows));
  // The face colours are used as stored, without the sun shading that computeonce applies.
  const ModelPatch m =
      modelpatch(r, rt::Matrix::from_value(getappdata1(hfig, "FaceColors")), !with3d);
  const hg::Handle f = hg::figure();
  const hg::Handle ax = hg::axes(f);
  hg::patch(ax, {{"Vertices", m.vertices.to_value()},
                 {"Faces", r.faces.to_value()},
                 {"FaceVertexCData", m.colours.to_value()},
                 {"FaceColor", "flat"}});
  hg::set(ax, {{"DataAspectRatio", rt::Value::row({1, 1, 1})},
               {"View", rt::Value::row({0, 90})}});
}

void perspective(hg::Handle hhel) {
  InitPER(hhel);
}

// Runs the action for the window that callbackwindow gives. The texts must match the callbacks set
// by InitPER and preparedrag; any other text prints a message and does nothing else.
void perspective(const std::string& action) {
  const hg::Handle hfig = callbackwindow();
  if (action == "update")
    UpdatePER(hfig);
  else if (action == "keyboard")
    KeyboardPER(hfig);
  else if (action == "prepare")
    preparedrag(hfig);
  else if (action == "mouseheight" || action == "mousemove" || action == "mouseturn")
    dragPER(hfig, action);
  else if (action == "endmove")
    enddrag(hfig);
  else if (action == "close")
    ClosePER(hfig);
  else
    std::printf("Unknow argument %s for perspective function ...\n", action.c_str());
}

void register_perspective() {
  registerprojection("perspective", InitPER, perspective);
}

}  // namespace gn
