/*
 * Turns a picture file into a three-plane uint8 matrix, bottom row first, then opens a window
 * where two clicked points and a typed length give its scale. Picture, file name and scale travel
 * in one ImageChoice, held in a Scaling that the window's callbacks share. readimage returns once
 * that window stands; the outcome comes later through end_scaling, which reports at most once. An
 * unreadable file or a cancelled file dialog reports directly, without the window.
 */
#include "objectedit/readimage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/parameters.hpp"
#include "config/texthelpers.hpp"
#include "platform/graphics/colormaps.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/graphics/toolkit.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

constexpr const char* kHelp =
    "[left-button: set reference]  [middle-button: zoom on]  [right-button: zoom off]"
    "  [<c>: clear]  [<r>: reset zoom]  [<s>: set scale]  [<esc>: cancel]";

// Compares exactly; picturematrix passes the name in lower case.
bool accepted_format(const std::string& f) {
  static const std::vector<std::string> formats = {"bmp", "gif", "hdf", "jpg", "jpeg",
                                                   "pbm", "pcx", "pgm", "png", "pnm",
                                                   "ppm", "ras", "tif", "xwd"};
  return std::find(formats.begin(), formats.end(), f) != formats.end();
}

// Rounds halves away from zero and clamps: 127.5 gives 128, 300 gives 255. NaN is caught first,
// because clamp lets it through and converting it to an integer is undefined.
std::uint8_t to_byte(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
}

// rows x cols x 3 from a value per pixel and plane, the file's rows turned upside down.
template <class F>
rt::Value bottom_first(std::size_t rows, std::size_t cols, F value) {
  rt::Value out = rt::Value::zeros({rows, cols, 3}, rt::ClassId::UInt8);
  std::uint8_t* m = out.mutable_typed_data<std::uint8_t>();
  // Storage is column-major: row r, column c, plane k lies at r + c * rows + k * rows * cols. With
  // 2 rows, output row 0 takes file row 1.
  for (std::size_t k = 0; k < 3; ++k)
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r < rows; ++r)
        m[r + c * rows + k * rows * cols] = value(rows - 1 - r, c, k);
  return out;
}

// A true-colour picture turned upside down where it is: each column of each plane reversed
// (a copy only when another value shares its storage).
rt::Value turned_upside_down(rt::Value px) {
  // Counts the columns of all planes together: 3 x 2 x 3 values give 18 / 3 = 6 columns. An empty
  // matrix would divide by zero; picturematrix refuses those before.
  const std::size_t rows = px.dims()[0], columns = px.numel() / rows;
  std::uint8_t* v = px.mutable_typed_data<std::uint8_t>();
  for (std::size_t c = 0; c < columns; ++c) std::reverse(v + c * rows, v + (c + 1) * rows);
  return px;
}

// --- the scaling window -----------------------------------------------------------------------

struct Scaling {
  hg::Handle win = 0, ax = 0;
  ImageChoice result;
  rt::Value xlim0, ylim0;                  // the "reset" limits
  std::vector<std::array<double, 2>> ref;  // at most two reference points
  bool over = false;
  ImageDone done;
};

// Closes the window if it still stands, then reports. A cancel empties the picture but keeps the
// file name, so the caller can tell it from a file never chosen or not readable.
void end_scaling(const std::shared_ptr<Scaling>& sp, bool accepted) {
  Scaling& s = *sp;
  if (s.over) return;
  // Must precede the deletion, which runs the DeleteFcn and so re-enters here with accepted false.
  // Without the flag that nested call would empty an accepted picture, and done would run twice.
  s.over = true;
  if (!accepted) s.result.picture = rt::Value();
  if (hg::ishandle(s.win)) hg::delete_object(s.win);
  hg::drawnow();
  if (s.done) s.done(s.result);
}

void delete_tagged(const Scaling& s, const char* tag) {
  for (hg::Handle h : hg::findall(s.ax, {{"Tag", rt::Value(tag)}})) hg::delete_object(h);
}

hg::Handle red_dot(const Scaling& s, const std::array<double, 2>& p, const char* tag) {
  return hg::line(s.ax, {{"XData", p[0]},
                         {"YData", p[1]},
                         {"Marker", "."},
                         {"MarkerSize", 16},
                         {"Color", rt::Value::row({1, 0, 0})},
                         {"Tag", tag}});
}

void add_reference(Scaling& s, double x, double y) {
  s.ref.push_back({x, y});
  // The first point stays and the newest becomes the second: A, B, then C leaves A, C.
  if (s.ref.size() > 2) s.ref.erase(s.ref.begin() + 1);
  if (s.ref.size() == 2) {
    // What hangs on the second point is redrawn; the first dot stays valid, since the first point
    // changes only after a clear.
    delete_tagged(s, "temp2");
    delete_tagged(s, "tempL");
    hg::line(s.ax, {{"XData", rt::Value::row({s.ref[0][0], s.ref[1][0]})},
                    {"YData", rt::Value::row({s.ref[0][1], s.ref[1][1]})},
                    {"LineWidth", 2},
                    {"Color", rt::Value::row({1, 0, 0})},
                    {"Tag", "tempL"}});
    red_dot(s, s.ref[1], "temp2");
  } else {
    red_dot(s, s.ref[0], "temp1");
  }
}

// Makes the view a square of half-width k * h centred on (x, y), so the pointed spot moves to the
// middle. With h = 1.65 and k = 0.75 the half-width is 1.2375.
void zoom(const Scaling& s, double x, double y, double h, double k) {
  hg::set(s.ax, {{"XLim", rt::Value::row({x - k * h, x + k * h})},
                 {"YLim", rt::Value::row({y - k * h, y + k * h})}});
}

// The scale needs a line of some length and a typed number other than zero; anything else
// leaves the window as it is.
void set_scale(const std::shared_ptr<Scaling>& sp) {
  Scaling& s = *sp;
  if (s.ref.size() != 2) return;
  const double L = std::hypot(s.ref[1][0] - s.ref[0][0], s.ref[1][1] - s.ref[0][1]);
  if (!(L > 0)) return;
  const rt::Value answer = inputdialog(rt::Value("Length of selected line (m):"), "Scale",
                                       rt::Value(1.0), rt::Value::cellstr({"10"}));
  if (answer.isempty() || !answer.cell_at(0).is_char()) return;
  const std::optional<double> typed = readtypednumber(answer.cell_at(0).str());
  if (!typed || *typed == 0) return;
  // Points (0, 0) and (3, 4) lie 5 pixels apart, so a typed 10 gives 2 metres per pixel. The sign
  // is dropped: -10 gives the same.
  s.result.scale = rt::Value(std::abs(*typed) / L);
  end_scaling(sp, true);
}

struct Where {
  double x, y, h;
};
// Reads the current limits at each event, so zooms compound: a view 3.3 wide becomes 2.475, then
// about 1.856.
Where pointer_in(const Scaling& s) {
  const rt::Value cp = hg::get(s.ax, "CurrentPoint");
  const rt::Value xl = hg::get(s.ax, "XLim"), yl = hg::get(s.ax, "YLim");
  return {cp.at(0, 0), cp.at(0, 1), std::max(xl[1] - xl[0], yl[1] - yl[0]) / 2};
}

void on_press(const std::shared_ptr<Scaling>& sp) {
  Scaling& s = *sp;
  if (s.over) return;
  const Where p = pointer_in(s);
  const std::string type = hg::get_string(s.win, "SelectionType");
  if (type == "normal") add_reference(s, p.x, p.y);
  // The factors 0.75 and 4/3 are inverses: one zoom in and one out restore the size, though not
  // the centre.
  if (type == "extend") zoom(s, p.x, p.y, p.h, 0.75);
  if (type == "alt") zoom(s, p.x, p.y, p.h, 4.0 / 3.0);
}

void on_key(const std::shared_ptr<Scaling>& sp) {
  Scaling& s = *sp;
  if (s.over) return;
  const std::string ch = hg::get_string(s.win, "CurrentCharacter");
  // Keys that yield no single character are ignored, so ch[0] below has something to read.
  if (ch.size() != 1) return;
  const Where p = pointer_in(s);
  switch (ch[0]) {
    case 27:
      end_scaling(sp, false);
      break;
    case '+':
      zoom(s, p.x, p.y, p.h, 0.75);
      break;
    case '-':
      zoom(s, p.x, p.y, p.h, 4.0 / 3.0);
      break;
    // Drawings and stored points go together; the next click is a first point again, and the zoom
    // stays.
    case 'c':
      for (const char* tag : {"temp1", "temp2", "tempL"}) delete_tagged(s, tag);
      s.ref.clear();
      break;
    case 'r':
      hg::set(s.ax, {{"XLim", s.xlim0}, {"YLim", s.ylim0}});
      break;
    case 's':
      set_scale(sp);
      break;
    default:
      break;
  }
}

void open_scaling_window(ImageChoice chosen, ImageDone done) {
  auto sp = std::make_shared<Scaling>();
  Scaling& s = *sp;
  s.result = std::move(chosen);
  s.done = std::move(done);
  const rt::Value& M = s.result.picture;
  const double dx = static_cast<double>(M.dims()[1]), dy = static_cast<double>(M.dims()[0]);
  const double dd = std::max(dx, dy);
  // A square 1.1 times the longer side, centred on the picture: 3 columns and 2 rows give x from
  // -0.15 to 3.15 and y from -0.65 to 2.65.
  s.xlim0 = rt::Value::row({dx / 2 - 1.1 * dd / 2, dx / 2 + 1.1 * dd / 2});
  s.ylim0 = rt::Value::row({dy / 2 - 1.1 * dd / 2, dy / 2 + 1.1 * dd / 2});

  // The window's callbacks own the state: it goes with the window.
  const auto run = [sp](void (*step)(const std::shared_ptr<Scaling>&)) {
    // Each callback copies the shared pointer. A lambda without captures converts to the step's
    // function pointer, as the DeleteFcn below needs.
    return hg::Callback([sp, step] { step(sp); }, "scaling");
  };
  s.win = hg::figure({{"Visible", "off"},
                      {"Name", "Background image scaling"},
                      {"Tag", "GnomaraS"},
                      {"NumberTitle", "off"},
                      {"IntegerHandle", "off"},
                      {"MenuBar", "none"},
                      {"ToolBar", "none"},
                      {"Units", "pixels"},
                      {"Position", rt::Value::row({1, 1, 900, 600})},
                      {"Resize", "off"},
                      {"WindowStyle", "modal"},
                      {"Color", rt::Value::row({1, 1, 1})},
                      {"Colormap", hg::gray(256).to_value()},
                      {"Renderer", "zbuffer"},
                      {"Pointer", "arrow"},
                      {"Interruptible", "off"},
                      {"BusyAction", "cancel"},
                      {"CloseRequestFcn", ""},
                      {"WindowButtonMotionFcn", ";"},
                      {"WindowButtonDownFcn", run(on_press)},
                      {"KeyPressFcn", run(on_key)},
                      {"DeleteFcn", run([](const std::shared_ptr<Scaling>& p) {
                         // Keeps end_scaling from deleting the window within its own deletion. A
                         // window deleted from elsewhere thus reports as a cancel; if end_scaling
                         // began the deletion, over is already set and nothing more happens.
                         p->win = NAN;  // going already
                         end_scaling(p, false);
                       })}});
  hg::movegui(s.win, "center");
  seticonfile(s.win, "gnomara.ico");
  const rt::Value grey = rt::Value::row({212.0 / 255, 208.0 / 255, 200.0 / 255});
  hg::uicontrol(s.win, {{"Style", "frame"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({0, 0, 3000, 25})},
                        {"BackgroundColor", grey},
                        {"ForegroundColor", grey}});
  hg::uicontrol(s.win, {{"Style", "text"},
                        {"Units", "pixels"},
                        {"Position", rt::Value::row({5, 3, 3000, 16})},
                        {"HorizontalAlignment", "left"},
                        {"BackgroundColor", grey},
                        {"String", kHelp}});
  // With y counting upwards, matrix row 1, the picture's bottom, is drawn lowest. Equal units on
  // both axes keep pixels square, so a length means the same in any direction.
  s.ax = hg::axes(s.win, {{"Units", "normalized"},
                          {"Position", rt::Value::row({0, 0, 1, 1})},
                          {"Visible", "off"},
                          {"NextPlot", "add"},
                          {"DataAspectRatio", rt::Value::row({1, 1, 1})},
                          {"YDir", "normal"},
                          {"XLim", s.xlim0},
                          {"YLim", s.ylim0}});
  hg::image(s.ax, {{"CData", M}, {"Tag", "picture"}});
  hg::set(s.win, "Visible", "on");
  hg::drawnow();
}

}  // namespace

rt::Value picturematrix(const std::string& file) {
  const std::string unreadable = rt::sprintf("Unable to read image file %s.", {rt::Value(file)});
  rt::Value info;
  try {
    info = hg::imfinfo(file);
  } catch (const rt::RuntimeError&) {
    throw rt::RuntimeError(unreadable);
  }
  if (info.numel() == 0 || !info.has_field("Format")) throw rt::RuntimeError(unreadable);
  if (!accepted_format(rt::lower(info.field("Format", 0).str())))
    throw rt::RuntimeError("Unsupported image type ...");
  const double width = info.field("Width", 0).scalar(), height = info.field("Height", 0).scalar();
  // Written as a negated test so that a NaN size is refused too.
  if (!(width >= 1 && height >= 1)) throw rt::RuntimeError(unreadable);
  // Checked on the declared size, before imread decodes any pixels; the product is taken in
  // doubles, so large sides cannot wrap around.
  if (width * height > hg::kMaxPicturePixels)
    throw rt::RuntimeError(rt::sprintf(
        "Unable to read image file %s: the picture of %d x %d pixels is too large (at most %d "
        "pixels are read).",
        {rt::Value(file), rt::Value(width), rt::Value(height), rt::Value(hg::kMaxPicturePixels)}));
  hg::Picture p;
  try {
    p = hg::imread(file);
  } catch (const rt::RuntimeError&) {
    throw rt::RuntimeError(unreadable);
  }
  rt::Value px = std::move(p.pixels);
  // Passes one plane or exactly three; a picture with a fourth plane is refused.
  if (px.isempty() || px.class_id() != rt::ClassId::UInt8 || px.ndims() > 3 ||
      (px.ndims() == 3 && px.dims()[2] != 3))
    throw rt::RuntimeError(unreadable);
  const std::size_t rows = px.dims()[0], cols = px.dims()[1];
  // The picture's own bytes: as doubles, a picture of the largest size read took 1.5 GB more;
  // a true-colour picture is turned where it was read, without a second copy.
  const std::uint8_t* v = px.typed_data<std::uint8_t>();
  if (!p.colormap.isempty()) {
    // Indices without a row in the map stay undefined, and so black.
    const std::vector<double> map = p.colormap.to_doubles();
    const std::size_t n = p.colormap.rows();
    return bottom_first(rows, cols, [&](std::size_t r, std::size_t c, std::size_t k) {
      // Indices count from 0 and the map is column-major with n rows: index 0 in plane 1 of a
      // two-row map reads map[2], and a value of 0.5 there becomes 128.
      const std::size_t i = v[r + c * rows];
      if (i >= n) return to_byte(NAN);
      return to_byte(255 * map[i + k * n]);
    });
  }
  // The move gives up this function's own hold on the pixels; a plain copy would share the storage
  // and force the duplicate. v is not used after this.
  if (px.ndims() == 3) return turned_upside_down(std::move(px));
  return bottom_first(rows, cols,
                      [&](std::size_t r, std::size_t c, std::size_t) { return v[r + c * rows]; });
}

void readimage(hg::Handle hfig, const std::string& file, ImageDone done) {
  (void)hfig;
  ImageChoice chosen;
  try {
    chosen.picture = picturematrix(file);
  } catch (const rt::RuntimeError& e) {
    errordialog(rt::Value(e.what()));
    if (done) done(chosen);
    return;
  }
  // Set only after a successful read, so a failed one reports an empty name as well as an empty
  // picture.
  chosen.file = file;
  open_scaling_window(std::move(chosen), std::move(done));
}

void readimage(hg::Handle hfig, ImageDone done) {
  const rt::Value dir = hg::getappdata(hfig, "ImageDirectory");
  std::string start = dir.is_char() ? dir.str() : std::string();
  if (start.empty()) {
    const rt::Value configured = getparameters("ImagePath");
    if (configured.is_char()) start = configured.str();
  }
  const hg::FileAnswer a = hg::uigetfile(rt::Value("*.png;*.jpg;*.jpeg;*.bmp;*.tif"),
                                         "Select image (<esc> to skip)", start);
  if (!a.name.is_char() || !a.folder.is_char()) {
    if (done) done({});
    return;
  }
  // Stored before the read, so the folder is remembered even when the file then proves unreadable.
  hg::setappdata(hg::gcf(), "ImageDirectory", a.folder);
  readimage(hfig, rt::fullfile({a.folder.str(), a.name.str()}), std::move(done));
}

}  // namespace gn
