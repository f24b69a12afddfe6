// The perspective window of a main window: the scene as an observer standing in it sees it,
// over a ground and under a sky. The projection is computed by the console tool
// perspectivecalc; the observer's settings live in the main window's PerspectiveProperties
// and the window holds a copy of the scene taken at opening or refresh.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Opens, or brings forward, refreshes and recomputes, the perspective window of main window
// hhel (a main window without faces opens nothing).
void perspective(hg::Handle hhel);
// The window's callbacks: "update", "keyboard", "prepare", "mouseheight", "mousemove",
// "mouseturn", "endmove", "close"; another text is reported on the console.
void perspective(const std::string& action);
void register_perspective();

void InitPER(hg::Handle hhel);
void GetDataPER(hg::Handle hfig);
// Computes and draws the picture. A call while a computation of the same window is running
// is folded into one more computation after it, from the settings then current.
void UpdatePER(hg::Handle hfig);
void KeyboardPER(hg::Handle hfig);
void KeyboardPER(hg::Handle hfig, const std::string& cc, const std::string& ck);
void KeyFunctionPER(hg::Handle hfig, const std::string& ck);
void ClosePER(hg::Handle hfig);
// The tool's raw result in a plain figure; with3d asks for eye-frame coordinates.
void FortranPER(hg::Handle hfig, bool with3d = false);

std::vector<std::string> perspectivehelp();

// Unit view vector of View [azimuth elevation] in degrees.
std::array<double, 3> viewvector(const rt::Value& view);

// One row of colour per face: the colour of the object each face belongs to.
rt::Matrix facecolours(const rt::Matrix& indices);
// One fiftieth of the diagonal of the vertices' bounding box.
double displacementstep(const rt::Matrix& vertices);
// The colours lit by the sun: each row times 0.3 + 0.7 |n . s|.
rt::Matrix shadedcolours(const rt::Matrix& colours, const rt::Matrix& normals,
                         const std::array<double, 3>& sun);

// Writes the job file of the tool: false when it cannot be written whole.
bool writeperspectivejob(const std::filesystem::path& job, const rt::Value& prop,
                         const rt::Matrix& vertices, const rt::Matrix& faces);

struct PerspectiveResult {
  double horizon = 0;
  rt::Matrix vertices;  // nv' x 3
  rt::Matrix faces;     // nf' x 3, 1-based
  std::vector<std::size_t> source;  // nf' 1-based job faces
};
// Reads a result of the tool for a job of nf faces, checking that its counts match the file
// exactly, its values are finite, its vertex numbers lie within the vertices read and its
// source faces within 1..nf. The reason when it is not such a file.
std::variant<PerspectiveResult, std::string> readperspectiveresult(
    const std::filesystem::path& result, std::size_t nf);

// Half extents of the picture for a horizontal opening (degrees) in a w x h window.
struct ViewExtent {
  double dx = 0, dy = 0;
};
ViewExtent viewextent(double angle, double w, double h);
// Depths divided by the largest absolute depth.
void normalisedepths(rt::Matrix& vertices);

// A navigation step of the observer: the record after it, whether the picture is computed
// again, and the console lines it prints.
struct Navigation {
  rt::Value prop;
  bool recompute = false;
  bool handled = false;
  std::string console;
};
// A key with a character (arrows 28..31) for displacement step dref and angle step aref.
Navigation navigatecharacter(const rt::Value& prop, int character, double dref, double aref);
// A key without a character: "pageup", "pagedown", "home", "end".
Navigation navigatekeyname(const rt::Value& prop, const std::string& ck, double dref, double aref);
// A drag step from pixel cp0 to cp in a window of size [w h]: mode "mouseheight",
// "mousemove" or "mouseturn". The elevation stays within -90..90.
rt::Value dragstep(const rt::Value& prop, const std::string& mode, std::array<double, 2> cp0,
                   std::array<double, 2> cp, std::array<double, 2> size, double dref);

}  // namespace gn
