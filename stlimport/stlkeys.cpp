// The keys of the STL window: view steps, display switches, the lighting and plane-cut steps,
// the model statistics and the exports the keys make (one STL file per domain, a Samcef bank).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>

#include "colormaps/colormapchooser.hpp"
#include "config/startupcheck.hpp"
#include "config/texthelpers.hpp"
#include "mesh/facecolours.hpp"
#include "mesh/meshmodules.hpp"
#include "mesh/samcefwriter.hpp"
#include "mesh/stlwriters.hpp"
#include "mesh/triangletables.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/num.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "stlimport/stlwindowtools.hpp"
#include "ui/filechoosers.hpp"
#include "ui/inputdialog.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;
using namespace stlrec;
using rt::Value;

// The code of a typed character: its Unicode code point (one UTF-8 sequence), -1 for none.
int charcode(const std::string& cc) {
  // -1 matches no case in Keyboard, so such input is ignored.
  if (cc.empty()) return -1;
  // Plain char may be signed, and bytes from 0x80 up would then be negative in the tests below.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(cc[i]); };
  if (b(0) < 0x80) return b(0);
  // Joins the five payload bits of the first byte and the six of the second. The micro sign, bytes
  // C2 B5, gives (2 << 6) | 0x35 = 181, the code Keyboard uses for the cluster search. Longer or
  // cut-off sequences give -1.
  if ((b(0) & 0xE0) == 0xC0 && cc.size() >= 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return -1;
}

void deletetagged(hg::Handle ax, std::initializer_list<const char*> tags) {
  for (const char* t : tags) hg::delete_objects(tagged(ax, t));
}

// Moves the light by a step in degrees, dtheta in azimuth and dphi in elevation, then redraws what
// depends on it.
void lightingstep(hg::Handle hfig, double dtheta, double dphi) {
  std::vector<double> p = list(hfig, "PositionML");
  // A missing angle counts as 0, so both entries can be used below.
  p.resize(2, 0.0);
  p[0] += dtheta;
  // The azimuth wraps and the elevation stops at the poles: 2 - 4 gives 358, 358 + 4 gives 2, and
  // 89 + 2 gives 90. A single correction is enough because a step is far smaller than a full turn.
  if (p[0] < 0) p[0] += 360;
  if (p[0] > 360) p[0] -= 360;
  p[1] = std::clamp(p[1] + dphi, -90.0, 90.0);
  // Stored before the updates, which read the position back from the window. The parallel and
  // meridian take their angles as arguments instead, and in radians.
  put(hfig, "PositionML", Value::row(p));
  UpdateSphereML(hfig);
  UpdateParallelMeridianML(hfig, p[0] * std::numbers::pi / 180, p[1] * std::numbers::pi / 180);
  UpdateML(hfig);
  UpdateInfoML(hfig);
}

// Expects a code from 28 to 31, which indexes the tables below without a check; Keyboard calls it
// for these four codes alone.
void arrow(hg::Handle hfig, int code) {
  const double sens = num(hfig, "Sensitivity");
  if (rt::lower(text(hfig, "current_function")) == "model_lighting") {
    // Degrees of azimuth and elevation for codes 28 to 31: the first two turn the light by 4, the
    // last two raise or lower it by 2.
    static const double steps[4][2] = {{-4, 0}, {4, 0}, {0, 2}, {0, -2}};
    lightingstep(hfig, steps[code - 28][0], steps[code - 28][1]);
    return;
  }
  // Outside the lighting tool the same codes rotate the view, by the window's sensitivity instead
  // of a fixed step.
  const std::array<double, 2> d[4] = {{sens, 0}, {-sens, 0}, {0, -sens}, {0, sens}};
  RotateFuncK(d[code - 28], hfig);
}

void escape(hg::Handle hfig) {
  deletetagged(axes(hfig), {"temp", "FrontierEdges", "Normals"});
  StopFunction(hfig);
  // Clearing the motion and release callbacks ends a drag in progress; otherwise the mouse would
  // go on driving the function just stopped.
  hg::set(hfig, {{"WindowButtonMotionFcn", ""}, {"WindowButtonUpFcn", ""}, {"Pointer", "arrow"}});
  InfoSTL(hfig, " ... ");
}

// Switches between the two renderers; one that is not OpenGL is replaced by OpenGL. The choice is
// also kept in the window's data, and the console names the new renderer.
void renderer(hg::Handle hfig) {
  const bool gl = rt::lower(hg::get_string(hfig, "Renderer")) == "opengl";
  const char* r = gl ? "zbuffer" : "opengl";
  hg::set(hfig, "Renderer", r);
  put(hfig, "Renderer", Value(r));
  std::cout << (gl ? "Renderer: Z-Buffer" : "Renderer: OpenGL") << std::endl;
}

void frontier(hg::Handle hfig) {
  const hg::Handle ax = axes(hfig);
  // The drawn edges are themselves the on/off state: if they are there, the key removes them. No
  // separate flag could then disagree with the screen once escape has deleted them.
  const std::vector<hg::Handle> old = tagged(ax, "FrontierEdges");
  if (!old.empty()) {
    hg::delete_objects(old);
    return;
  }
  const FrontierLines f = mesh_frontier3d(matrix(hfig, "tabc"), matrix(hfig, "vertices"));
  if (f.ind.empty()) return;
  // Drawn as one unfilled patch that ignores clicks, so that the mouse still reaches the model
  // beneath.
  hg::patch(ax, {{"XData", Value::column(f.Xfr)},
                 {"YData", Value::column(f.Yfr)},
                 {"ZData", Value::column(f.Zfr)},
                 {"FaceColor", "none"},
                 {"EdgeColor", "r"},
                 {"LineWidth", 2.0},
                 {"Tag", "FrontierEdges"},
                 {"HitTest", "off"}});
  InfoSTL(hfig, rt::sprintf("%i frontier edges", {Value(double(f.ind.size()))}));
}

void statistics(hg::Handle hfig) {
  const rt::Matrix tabc = matrix(hfig, "tabc");
  double free = 0;
  // `tabc` has one row per edge, and a 0 in its fourth column marks a frontier edge. The
  // comparison adds 1 or 0; a table with fewer than four columns adds nothing.
  for (std::size_t r = 0; r < tabc.rows; ++r) free += tabc.cols >= 4 && tabc(r, 3) == 0;
  // The degrees of freedom are three per node. Second-degree elements add a node in the middle of
  // each edge, so three per edge come on top: a tetrahedron with 4 nodes and 6 edges has 12 and
  // 30.
  const double nbn = static_cast<double>(matrix(hfig, "vertices").rows);
  const double nbc = static_cast<double>(tabc.rows);
  const std::string st = rt::sprintf(
      "Model %s\n\n%i faces\n%i nodes\n%i edges (%i frontier edges)\n\n%i surfacic dof (1st "
      "degree)",
      {Value(fs::path(text(hfig, "file")).stem().string()),
       Value(double(matrix(hfig, "faces").rows)), Value(nbn), Value(nbc), Value(free),
       Value(3 * nbn)});
  // The first part goes in as an argument, not as part of the format, so a percent sign in the
  // model's name is printed as it is.
  infodialog(Value(rt::sprintf("%s\n%i surfacic dof (2nd degree)\n\n%i domains\n%i clusters",
                               {Value(st), Value(3 * nbn + 3 * nbc), Value(num(hfig, "nbdom")),
                                Value(num(hfig, "nbclu"))})));
}

// The bank beside the model file under its base name; a file already there is replaced only
// when the user agrees. Without a model file the user chooses the file, starting in the
// window's folder.
void samcef(hg::Handle hfig) {
  const rt::Matrix faces = matrix(hfig, "faces"), vertices = matrix(hfig, "vertices");
  const std::string file = text(hfig, "file");
  fs::path target;
  if (!file.empty()) {
    // "dir/part.stl" gives "dir/part.dat".
    target = fs::path(file).parent_path() / (fs::path(file).stem().string() + ".dat");
    // With an error code the existence test does not throw; a path that cannot be examined counts
    // as absent, and the write that follows reports its own status.
    std::error_code ec;
    if (fs::exists(target, ec) &&
        rt::lower(questiondialog(
            Value(rt::sprintf("File %s already exists. Replace it?", {Value(target.string())})),
            "Samcef bank", {"Yes", "No"}, "No")) != "yes")
      return;
  } else {
    const FileChoice c = uiputfile(Value("*.dat"), "Select Samcef bank file", text(hfig, "reper"));
    if (c.cancelled() || !c.name.is_char()) return;
    target = fs::path(c.folder.is_char() ? c.folder.str() : std::string()) / c.name.str();
  }
  const MeshFileStatus s = mesh_writesamcefbanquetri3d(faces, vertices, target);
  if (s.status != 0 && !s.message.empty()) errordialog(Value(s.message));
}

void clustersearch(hg::Handle hfig) {
  const Value hcall = get(hfig, "hcall");
  // Does nothing while the window belongs to a live main window: the search runs only when there
  // is no such caller.
  if (hg::ishandle(hcall) && hg::get_string(hcall.scalar(), "Tag") == "Gnomara") return;
  const double angle0 = num(hfig, "select_cluster_angle"),
               method0 = num(hfig, "select_cluster_method");
  const Value a =
      inputdialog(Value::cellstr({"Limite angle (°):", "Method (1/2):"}), "Cluster selection",
                  Value(1.0), Value::cellstr({rt::num2str(angle0), rt::num2str(method0)}));
  if (!a.is_cell() || a.numel() < 2) return;
  // Reads one answer: rounded, then held within its range, while text that is not a number keeps
  // the old value. For the angle, 95.4 becomes 90 and "abc" changes nothing.
  const auto read = [&](std::size_t i, double lo, double hi, double keep) {
    const Value c = a.cell_at(i);
    const std::optional<double> x = c.is_char() ? readtypednumber(c.str()) : std::nullopt;
    return x ? std::clamp(std::round(*x), lo, hi) : keep;
  };
  const double angle = read(0, 1, 90, angle0), method = read(1, 1, 2, method0);
  // The same settings would find the same clusters, so the search is skipped and the present
  // selection survives.
  if (angle == angle0 && method == method0) return;
  put(hfig, "select_cluster_angle", Value(angle));
  put(hfig, "select_cluster_method", Value(method));
  const hg::Handle wait = waitbar2("Searching clusters.");
  const rt::Matrix normals = matrix(hfig, "normals");
  std::vector<double> clu =
      mex_mesh_adjacent_face_select(method, 0, angle, normals, matrix(hfig, "adja"));
  // The search returns one cluster number per face, followed by the number of clusters. {1, 1, 2,
  // 2} means three faces in two clusters; the last entry has to come off so that the list matches
  // the faces again.
  const double nbclu = clu.empty() ? 0 : clu.back();
  if (!clu.empty()) clu.pop_back();
  // These shapes stand when no cluster is found: the area and normal tables keep their column
  // counts with no rows, and the colours and face numbers stay empty.
  Value area = Value::zeros({0, 1}), normal = Value::zeros({0, 3}), colour, indice;
  if (nbclu > 0) {
    const GroupAreaNormals g = mex_stl_area_normals(nbclu, clu, list(hfig, "tarea"), normals);
    area = Value::column(g.Area);
    normal = g.Normal.to_value();
    colour = onecolorperface(matrix(hfig, "Colormap_cluster"), nbclu, clu).to_value();
    indice = Value::column(clu);
  }
  // The old flags refer to clusters that no longer exist, so the new list starts with nothing
  // selected, and the drawn selection is removed with it.
  put(hfig, "selected_clusters", Value::column(std::vector<double>(std::size_t(nbclu), 0.0)));
  hg::delete_objects(tagged(axes(hfig), "selected_plane"));
  put(hfig, "nbclu", Value(nbclu));
  put(hfig, "Indice_cluster", indice);
  put(hfig, "Color_cluster", colour);
  put(hfig, "Area_cluster", area);
  put(hfig, "Normal_cluster", normal);
  if (hg::ishandle(wait)) hg::delete_object(wait);
  InfoSTL(hfig, rt::sprintf(" %i clusters found.", {Value(nbclu)}));
  // Comes last, so that the redraw finds the complete new set of cluster data.
  UpdateModel(hfig);
}

// The list is fixed text, not derived from the switch in Keyboard: a key changed there has to be
// changed here by hand.
void help() {
  const std::string sep = std::string(57, '-') + " ";
  helpdialog(Value::cellstr({sep,
                             "<F1> - Load saved views",
                             "<F2> - Save current view",
                             "<F5> - Select colormap",
                             sep,
                             "<esc> - Escape from active function or redraw model",
                             "<delete> - Delete selection",
                             sep,
                             "<space> - Move cutting plane forward",
                             "<backspace> - Move cutting plane backward",
                             sep,
                             "<5> - View whole model",
                             "<q> - Zoom on",
                             "<s> - Zoom off",
                             sep,
                             "<x> - Main rotation axis is X",
                             "<y> - Main rotation axis is Y",
                             "<z> - Main rotation axis is Z (default)",
                             "<0> - Free rotation",
                             sep,
                             "<a> - Change model appearance (single color, domains, ...)",
                             "<f> - Hide/show frontier edges",
                             "<n> - Hide/show normals",
                             "<p> - Export domains in separate STL models",
                             sep,
                             "<C> - Permute colors for domains or clusters",
                             "<L> - Load a colormap for domains or clusters",
                             "<R> - Random colors for domains or clusters",
                             sep}),
             "Available keys");
}

// One step of the plane (d = 1 or -1) lands on the hundredths of its range: counted in
// hundredths, however many steps were taken (fifty additions of 0.01 to 0.5 make
// 1.0000000000000004, twenty 0.7000000000000002); a place off that grid (dragged, typed)
// comes to the grid in the direction of the step.
void planestep(hg::Handle hfig, double d) {
  // Space and backspace reach this function whatever tool is active; they act in the plane-cut
  // tool alone.
  if (!tool_is(hfig, "plane_cut")) return;
  const double t = num(hfig, "plane_parameter");
  // At an end of the range a further step outwards returns early and saves recomputing the same
  // cut.
  if ((d > 0 && t >= 1) || (d < 0 && t <= 0)) return;
  // From 0.507 a step forward gives round(51.7) = 52, hence 0.52, and a step back gives
  // round(49.7) = 50, hence 0.5.
  put(hfig, "plane_parameter", Value(std::clamp(rt::round(100 * t + d) / 100, 0.0, 1.0)));
  UpdatePlaneCut(hfig, true);
}

// Steps through modes 1 to 9 and round the ends: 9 + 1 gives 1, and 1 - 1 gives 9. It also
// switches the faces on, since a new mode would not show on hidden faces.
void facemode(hg::Handle hfig, double d) {
  double m = num(hfig, "face_type") + d;
  if (m > 9) m = 1;
  if (m < 1) m = 9;
  put(hfig, "face_type", Value(m));
  put(hfig, "face_show", Value(1.0));
  UpdateModel(hfig);
}

// The exact name of the file of domain d, and whether `leaf` is such a name.
std::string domainfile(const std::string& name, double d) {
  // Domain 7 of "part" gives "part_domain0007.stl". Four digits are the minimum width, so domain
  // 12345 keeps its five.
  return rt::sprintf("%s_domain%04i.stl", {Value(name), Value(d)});
}
bool isdomainfile(const std::string& name, const std::string& leaf) {
  const std::string head = name + "_domain";
  // Eight characters are the least that can follow the head: four digits and ".stl". Testing the
  // length first keeps the two comparisons within the text.
  if (leaf.size() < head.size() + 8 || leaf.compare(0, head.size(), head) != 0 ||
      leaf.compare(leaf.size() - 4, 4, ".stl") != 0)
    return false;
  const std::string digits = leaf.substr(head.size(), leaf.size() - head.size() - 4);
  // Nine digits at most keep the number exact as a double and within the int that the name's
  // format prints.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const double d = std::stod(digits);
  // Writing the name again from the number rejects other spellings: "part_domain00007.stl" reads
  // as 7 but would be written with four digits, so it is not taken for an exported file.
  return d >= 1 && domainfile(name, d) == leaf;
}

}  // namespace

// Writes each domain to its own file in a folder named after the model, inside the window's
// folder. The questions and checks come first, then the old files are removed, then the new ones
// are written, so that a refusal leaves the earlier export in place.
void ExportDomainsSTL(hg::Handle hfig) {
  const double nbdom = num(hfig, "nbdom");
  if (nbdom <= 1) {
    infodialog(Value("Model is made of a unique domain."));
    return;
  }
  const std::string file = text(hfig, "file");
  // The model's file name supplies the names of both the folder and the exported files, so a model
  // without a file cannot be exported.
  if (file.empty()) {
    errordialog(Value("Save model before."));
    return;
  }
  if (rt::lower(questiondialog(
          Value(rt::sprintf("Export all %i domains in separate STL models?", {Value(nbdom)})),
          "Export domains", {"Yes", "No"}, "Yes")) != "yes")
    return;
  const std::string name = fs::path(file).stem().string(), reper = text(hfig, "reper");
  const fs::path folder = fs::path(reper) / name;
  // An empty name is refused before the folder is made: the path would otherwise be the window's
  // own folder, and the removal below would work there.
  if (name.empty() || makedir(reper, name) != 0) {
    errordialog(Value(rt::sprintf("Unable to create folder %s.", {Value(folder.string())})));
    return;
  }
  // Files of an earlier export, by their exact names: no other file of the folder goes.
  std::error_code ec;
  // The names are collected first and removed afterwards, because whether a directory iterator
  // notices removals made during the walk is unspecified.
  std::vector<fs::path> old;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && isdomainfile(name, e.path().filename().string()))
      old.push_back(e.path());
  // Without this, an earlier export of five domains would leave files 4 and 5 behind a new export
  // of three. A failed removal is passed over.
  for (const fs::path& p : old) fs::remove(p, ec);
  const hg::Handle wait = waitbar1(rt::sprintf("Exporting domains of model %s", {Value(name)}), 0);
  const rt::Matrix faces = matrix(hfig, "faces"), vertices = matrix(hfig, "vertices"),
                   normals = matrix(hfig, "normals");
  const std::vector<double> dom = list(hfig, "Indice_dom");
  // The progress window has to go on both ways out: after the loop, and when a writer or a table
  // lookup throws, in which case the exception is passed on.
  try {
    // The first failed file ends the export; files already written stay in the folder.
    for (double d = 1; d <= nbdom; ++d) {
      // The bar counts the domain being written as done: the first of four shows 25.
      waitbar1(rt::sprintf("Exporting domain %i of model %s", {Value(d), Value(name)}),
               d / nbdom * 100);
      std::vector<std::size_t> rows;
      for (std::size_t f = 0; f < dom.size(); ++f)
        if (dom[f] == d) rows.push_back(f);
      // The full vertex table goes into each call, because the chosen faces keep their original
      // vertex numbers. Faces and normals take the same rows, so they stay paired.
      const MeshFileStatus s = mesh_createstl(faces.rows_of(rows), vertices, normals.rows_of(rows),
                                              folder / domainfile(name, d), nowb);
      if (s.status != 0) {
        errordialog(Value(s.message.empty() ? "Export stopped." : s.message));
        break;
      }
    }
  } catch (...) {
    if (hg::ishandle(wait)) hg::delete_object(wait);
    throw;
  }
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

// Dispatches a key press: `cc` is the typed character and `ck` the key's name. The character
// decides whenever there is one; the name serves keys that type nothing, such as the function
// keys.
void Keyboard(hg::Handle hfig, const std::string& cc, const std::string& ck) {
  if (cc.empty() && ck.empty()) return;
  if (cc.empty()) {
    KeyFunction(hfig, ck);
    return;
  }
  switch (charcode(cc)) {
    // These four control codes stand for the arrow keys.
    case 28:
    case 29:
    case 30:
    case 31:
      arrow(hfig, charcode(cc));
      break;
    case 'q':
      ZoomFuncK(-num(hfig, "Sensitivity"), hfig);
      break;
    case 's':
      ZoomFuncK(num(hfig, "Sensitivity"), hfig);
      break;
    case '5':
      ResetAxes(hfig);
      break;
    case 'x':
      put(hfig, "RotationAxis", Value("x"));
      break;
    case 'y':
      put(hfig, "RotationAxis", Value("y"));
      break;
    case 'z':
      put(hfig, "RotationAxis", Value("z"));
      break;
    case '0':
      // "n" is stored in place of an axis name and means free rotation.
      put(hfig, "RotationAxis", Value("n"));
      break;
    case 27:
      escape(hfig);
      break;
    case 'r':
      renderer(hfig);
      break;
    case '@':
      samcef(hfig);
      break;
    // The key deletes the selection as the tool bar does: after the user agrees.
    case 127:
      DeleteSelectionSTL(hfig);
      break;
    case '!':
      // Refused while a tool is active: the triangles are flipped only when no tool is working on
      // the model.
      if (tool(hfig).empty()) FlipTriangleDefinition(hfig);
      break;
    case 'h':
      HideSelectionSTL(hfig);
      break;
    case 'n':
      DisplayNormals(hfig);
      break;
    case 'H':
      // Sets each domain's alpha back to 1. A model with a single domain is left alone.
      if (num(hfig, "nbdom") > 1) {
        put(hfig, "Alpha_dom",
            Value::column(std::vector<double>(static_cast<std::size_t>(num(hfig, "nbdom")), 1.0)));
        UpdateModel(hfig);
      }
      break;
    case ' ':
      planestep(hfig, 1);
      break;
    case 8:
      planestep(hfig, -1);
      break;
    case 'a':
      facemode(hfig, 1);
      break;
    case 'A':
      facemode(hfig, -1);
      break;
    case 'f':
      frontier(hfig);
      break;
    case 'i':
      statistics(hfig);
      break;
    case 'p':
      ExportDomainsSTL(hfig);
      break;
    // The micro sign, as charcode decodes it.
    case 181:
      clustersearch(hfig);
      break;
    case 'C':
      ScrambleColormap(hfig);
      break;
    case 'L':
      LoadColormap(hfig);
      break;
    case 'R':
      RandomColormap(hfig);
      break;
    case '?':
      help();
      break;
    default:
      break;
  }
}

void KeyFunction(hg::Handle hfig, const std::string& ck) {
  if (ck == "f1") {
    // The views are the rows of a cell; anything else stored there counts as no saved view.
    const Value views = get(hfig, "SavedViews");
    const std::size_t n = views.is_cell() ? views.rows() : 0;
    if (n == 0) return;
    // Goes on to the next saved view, counted from 1, and starts again after the last: with three
    // views, 3 + 1 gives 1. This also brings an index left over from a longer list back into
    // range.
    double i = num(hfig, "IndiceView") + 1;
    if (i > static_cast<double>(n) || i < 1) i = 1;
    const Value name = views.cell_at(static_cast<std::size_t>(i) - 1);
    if (name.is_char()) LoadViewSTL(hfig, name.str());
    // The index moves on even when the entry held no name, so the next press does not stick on it.
    put(hfig, "IndiceView", Value(i));
  } else if (ck == "f2") {
    SaveViewSTL(hfig);
  } else if (ck == "f5") {
    selectcmap(hfig);
  }
}

}  // namespace gn
