// The STL window's own model file (the whole record saved as `propF` in a ".tri" MAT-file and
// read back) and the export of the last plane cut.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "config/load1.hpp"
#include "mesh/facecolours.hpp"
#include "mesh/trianglegeometry.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "stlimport/stlmodelcheck.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/colours.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;
using rt::Value;
using namespace stlrec;

// The keys the window reads as facts of the model, derived from the restored tables so that
// none is left from the model shown before.
void derive(hg::Handle hfig, const Value& p) {
  // Must run after the file's keys are in the record, because the tables are read back from there;
  // `p` serves only for values that a file may lack.
  const rt::Matrix faces = matrix(hfig, "faces"), vertices = matrix(hfig, "vertices");
  const std::vector<double> dom = list(hfig, "Indice_dom"), clu = list(hfig, "Indice_cluster");
  // Numbers start at 1 without gaps, so the highest is the count. A missing domain table means one
  // domain, a missing cluster table none.
  const double nbdom = dom.empty() ? 1 : *std::max_element(dom.begin(), dom.end());
  const double nbclu = clu.empty() ? 0 : *std::max_element(clu.begin(), clu.end());
  put(hfig, "nbdom", Value(nbdom));
  put(hfig, "nbclu", Value(nbclu));
  // Gives the field only when it exists with exactly `n` values, otherwise an empty value, so a
  // list of the wrong length counts as absent.
  const auto saved = [&](const char* k, std::size_t n) {
    return p.has_field(k) && p.field(k).numel() == n ? p.field(k) : Value();
  };
  // No domain table gives an empty list, a fitting saved list is used as it is, and otherwise each
  // domain becomes opaque: three domains with two saved values give {1, 1, 1}.
  const Value alpha = saved("Alpha_dom", dom.empty() ? 0 : std::size_t(nbdom));
  putlist(hfig, "Alpha_dom",
          dom.empty()       ? std::vector<double>{}
          : alpha.isempty() ? std::vector<double>(std::size_t(nbdom), 1.0)
                            : alpha.to_doubles());
  // A missing or misshapen value leaves the window's present one in place. The same goes for the
  // colour map below, which must be settled before cluster colours are made from it.
  if (p.has_field("Alpha0_dom") && p.field("Alpha0_dom").numel() == 1)
    put(hfig, "Alpha0_dom", p.field("Alpha0_dom"));
  if (p.has_field("Colormap_cluster") && p.field("Colormap_cluster").cols() == 3)
    put(hfig, "Colormap_cluster", p.field("Colormap_cluster"));
  // One colour takes three values, so 12 faces need 36. If the saved table does not fit, the
  // colours are made again from the colour map and the cluster numbers.
  const Value cc = saved("Color_cluster", clu.size() * 3);
  putmatrix(hfig, "Color_cluster",
            clu.empty()     ? rt::Matrix()
            : !cc.isempty() ? rt::Matrix::from_value(cc)
                            : onecolorperface(matrix(hfig, "Colormap_cluster"), nbclu, clu));
  putdimensions(hfig, faces, vertices);
  // Vertex normals are not among the keys read from the file, so they are computed from the
  // restored faces and normals.
  putmatrix(hfig, "vnormals", mesh_vertexnormals(faces, matrix(hfig, "normals")).vnormals);
  // This table holds one value per vertex; a different length means it does not belong to the
  // restored vertices.
  if (get(hfig, "DistanceDC").numel() != vertices.rows) UpdateDistanceColoring(hfig);
}

}  // namespace

// The keys OpenSTL copies from the file unchanged. It reads them without asking whether the field
// exists, so a key added here has to be present in each accepted file; values that may be missing,
// such as Alpha_dom, belong in `derive`.
const std::vector<std::string>& stlmodelfilekeys() {
  static const std::vector<std::string> keys = {"Area_dom",
                                                "Sensitivity",
                                                "faces",
                                                "vertices",
                                                "normals",
                                                "tabc",
                                                "adja",
                                                "lmin",
                                                "lmax",
                                                "tarea",
                                                "aratio",
                                                "alphav",
                                                "indav",
                                                "Xav",
                                                "Yav",
                                                "Zav",
                                                "Indice_dom",
                                                "Color_dom",
                                                "Colormap_dom",
                                                "Indice_cluster",
                                                "Area_cluster",
                                                "Normal_cluster",
                                                "edge_show",
                                                "edge_type",
                                                "face_show",
                                                "face_type",
                                                "edge_color",
                                                "face_color",
                                                "edge_alpha",
                                                "face_alpha",
                                                "back_face_lighting",
                                                "window_color",
                                                "unit",
                                                "speed3D",
                                                "ViewTransitions",
                                                "RotationAxis",
                                                "SavedViews",
                                                "IndiceView",
                                                "PositionML",
                                                "DistanceML",
                                                "UpdateML",
                                                "ShowSphereML",
                                                "PointsDC",
                                                "DistanceDC",
                                                "selection_min_area",
                                                "selection_max_area",
                                                "selection_elevation",
                                                "plane_normal",
                                                "plane_parameter",
                                                "plane_cut_side",
                                                "plane_cut_color",
                                                "plane_cut_width",
                                                "select_cluster_angle",
                                                "select_cluster_method",
                                                "selected_clusters",
                                                "selected_domains",
                                                "ColorMap"};
  return keys;
}

// Stores everything the window holds, which is more than OpenSTL copies back by key; `derive`
// draws on some of the rest, such as Alpha_dom and Color_cluster.
void SaveSTL(hg::Handle hfig) {
  const Value propF = hg::getappdata(hfig);
  // The name comes from the current model file with its extension replaced, so part.stl in the
  // model's folder is saved there as part.tri.
  const fs::path file =
      fs::path(text(hfig, "reper")) / (fs::path(text(hfig, "file")).stem().string() + ".tri");
  std::error_code ec;
  // The question appears only when the file exists. Any answer but Yes, closing included, leaves
  // it untouched, and a failed look-up counts as no file.
  if (fs::exists(file, ec) &&
      rt::lower(questiondialog(
          Value(rt::sprintf("%s already exists. Replace it?", {Value(file.filename().string())})),
          "Save model", {"Yes", "No"}, "No")) != "yes")
    return;
  // A failed write ends in a message to the user and returns, so the line reporting success is
  // reached only after a complete save.
  try {
    rt::matfile::save(file, {{"propF", propF}});
  } catch (const rt::RuntimeError&) {
    errordialog(Value(rt::sprintf("Unable to save model in %s.", {Value(file.string())})));
    return;
  }
  std::fputs(rt::sprintf("Model saved in %s.\n", {Value(file.string())}).c_str(), stdout);
  std::fflush(stdout);
}

// Choosing, loading and checking all come before the first change to the window, so a cancelled or
// refused file leaves the shown model as it is. After that the order is tables, derived values,
// then surface and lines.
void OpenSTL(hg::Handle hfig, const std::string& given) {
  fs::path file;
  if (given.empty()) {
    // The six strings fill a 3 by 2 table column by column: patterns in the first column, their
    // descriptions in the second.
    const FileChoice c =
        uigetfile1(text(hfig, "reper"),
                   Value::cellstr({"*.tri", "*.stl", "*.tri;*.stl", "Triangle mesh models (*.tri)",
                                   "STL models (*.stl)", "All files"})
                       .reshaped({3, 2}),
                   "Open model");
    if (c.cancelled() || !c.name.is_char() || !c.folder.is_char()) return;
    file = fs::path(c.folder.str()) / c.name.str();
  } else {
    file = given;
  }
  // The comparison ignores case, so PART.TRI is accepted; another extension ends the call without
  // a message.
  if (rt::lower(file.extension().string()) != ".tri") return;
  const std::string name = file.stem().string();
  const Value content = load1(file.string());
  const Value propF =
      content.is_struct() && content.has_field("propF") ? content.field("propF") : Value();
  // The empty test comes first, so the model check is only given a record that was really found. A
  // non-empty answer from it means the model is refused.
  if (propF.isempty() || !stlmodelunfit(propF).empty()) {
    errordialog(Value(rt::sprintf("Unable to open Triangle mesh model %s.", {Value(name)})));
    return;
  }
  // A running tool ends with its own stop steps before its model is replaced.
  if (!tool(hfig).empty()) StopFunction(hfig);
  // From here on the window belongs to the new file; SaveSTL builds its target from these two
  // entries.
  put(hfig, "reper", Value(file.parent_path().string()));
  put(hfig, "file", Value(file.string()));
  put(hfig, "files", Value::cellstr({file.string()}));
  hg::set(hfig, "Name", stlwindowname(name));
  InfoSTL(hfig, rt::sprintf(" Loading model %s ...", {Value(name)}));
  // All keys are stored before `derive` runs, since it reads faces, normals and both number lists
  // from the record.
  for (const std::string& k : stlmodelfilekeys()) put(hfig, k.c_str(), propF.field(k));
  derive(hfig, propF);
  hg::set(hfig, "Colormap", propF.field("ColorMap"));
  // Clears the tool and click state left from the model shown before, which is not among the
  // restored keys.
  put(hfig, "current_function", Value::empty_string());
  put(hfig, "OldSelectionType", Value::empty_string());
  const hg::Handle model = handle(hfig, "model");
  if (hg::ishandle(model)) {
    // The surface takes the faces in reversed order, while the record keeps the order of the file.
    patchopengl(reversedfaces(matrix(hfig, "faces")).to_value(), get(hfig, "vertices"), model);
    // Colours left from the former model are counted for its faces, so they are emptied before
    // UpdateModel runs on the new ones.
    hg::set(model, {{"CData", Value()}, {"FaceVertexCData", Value()}});
  }
  const hg::Handle sharp = handle(hfig, "sharp_edges");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (hg::ishandle(sharp)) {
    // A model without sharp edges gives a single NaN, which empties the line without deleting the
    // object.
    const auto line = [&](const char* k) {
      const Value v = propF.field(k);
      return v.isempty() ? Value(nan) : Value::column(v.to_doubles());
    };
    hg::set(sharp, {{"XData", line("Xav")}, {"YData", line("Yav")}, {"ZData", line("Zav")}});
  }
  // Comes after the geometry, the colours and the lines are in place, because it works on the
  // model as it then stands.
  UpdateModel(hfig);
  Keyboard(hfig, "5", "");
}

// Writes the last cut as separate variables to a MAT-file the user names; the record is only read.
void ExportCutSTL(hg::Handle hfig) {
  const Value cut = get(hfig, "CutCut");
  // Without a stored cut, or with fewer than the three parts needed below, the call ends before a
  // dialog opens.
  if (cut.isempty() || !cut.is_cell() || cut.numel() < 3) return;
  const std::string file = uiputfile1(text(hfig, "reper"), "New_Cut.mat", ".mat");
  // An empty name means the dialog was cancelled.
  if (file.empty()) return;
  rt::matfile::Variables vars = {
      {"indcot", cut.cell_at(0)}, {"X", cut.cell_at(1)}, {"Y", cut.cell_at(2)}};
  // A section at x or y constant lies in a vertical plane: its z is written too.
  if (cut.numel() >= 4) vars.emplace_back("Z", cut.cell_at(3));
  // As in SaveSTL, a failed write is reported in a dialog and the success line is skipped.
  try {
    rt::matfile::save(file, vars);
  } catch (const rt::RuntimeError&) {
    errordialog(Value(rt::sprintf("Unable to save data in %s.", {Value(file)})));
    return;
  }
  std::fputs(rt::sprintf("Data saved in %s.\n", {Value(file)}).c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace gn
