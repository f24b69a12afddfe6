// The STL window's model edits, each on the current selection: deletion with every table
// that depends on the faces rebuilt, normals reversed or recomputed, vertex order reversed,
// domains united, and the selected triangles written as a binary STL file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "mesh/meshmodules.hpp"
#include "mesh/stlwriters.hpp"
#include "mesh/trianglegeometry.hpp"
#include "mesh/triangletables.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/runtime/format.hpp"
#include "stlimport/stlmodel.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/colours.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

namespace fs = std::filesystem;
using rt::Value;
using namespace stlrec;

// The progress window of the recomputations, closed however they end.
struct Progress {
  // Changes the text of the one shared progress window, so consecutive steps reuse it and the last
  // text stands until the destructor runs.
  void step(const std::string& text) { waitbar2(text); }
  // The window is found by its tag under the root and not by a kept handle, so it also goes when
  // an exception leaves the block halfway through a recomputation.
  ~Progress() { hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", Value("WaitBar2")}})); }
};

// An empty `isel` stands for the current selection of the window, so passing an empty list does
// not mean editing nothing.
std::vector<double> selection(hg::Handle hfig, const std::vector<double>& isel) {
  return isel.empty() ? ListSelectionSTL(hfig) : isel;
}

// `v` without the entries at the 0-based positions `drop` (sorted).
std::vector<double> without(const std::vector<double>& v, const std::vector<bool>& drop) {
  // `drop` is a mask with one flag per position, not a list of positions, and entries beyond its
  // end are kept: {5, 6, 7} with {false, true} gives {5, 7}.
  std::vector<double> out;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (i >= drop.size() || !drop[i]) out.push_back(v[i]);
  return out;
}

// Follows the same mask rule as `without` and keeps the row order, so matrices and lists filtered
// with one mask stay aligned face by face.
rt::Matrix rowswithout(const rt::Matrix& m, const std::vector<bool>& drop) {
  std::vector<std::size_t> keep;
  for (std::size_t r = 0; r < m.rows; ++r)
    if (r >= drop.size() || !drop[r]) keep.push_back(r);
  return m.rows_of(keep);
}

// The surface is drawn with every face reversed while the record keeps the stored order. An edit
// of "faces" or "vertices" must be stored first, since both are read back from the record here.
void setmodelgeometry(hg::Handle hfig) {
  const hg::Handle model = handle(hfig, "model");
  if (hg::ishandle(model))
    patchopengl(reversedfaces(matrix(hfig, "faces")).to_value(), get(hfig, "vertices"), model);
}

// Reads "faces" and "normals" from the record, so a caller must store its changes to them before
// the call or the vertex normals follow the old model.
void vertexnormals(hg::Handle hfig) {
  putmatrix(hfig, "vnormals",
            mesh_vertexnormals(matrix(hfig, "faces"), matrix(hfig, "normals")).vnormals);
}

// The per-cluster normals brought in line with the face normals of the clusters touched.
void clusternormals(hg::Handle hfig, const std::vector<std::size_t>& faces) {
  // The averages are worked out for all clusters, but only the rows of clusters owning one of
  // `faces` are copied; the other rows keep their stored values. The new face normals must already
  // be in the record.
  const std::vector<double> clu = list(hfig, "Indice_cluster");
  const double nbclu = num(hfig, "nbclu");
  if (clu.empty() || nbclu < 1) return;
  rt::Matrix N = matrix(hfig, "Normal_cluster");
  const GroupAreaNormals g =
      mex_stl_area_normals(nbclu, clu, list(hfig, "tarea"), matrix(hfig, "normals"));
  for (std::size_t f : faces) {
    if (f >= clu.size()) continue;
    // Cluster numbers start at 1, so cluster 3 is row 2. A number 0 would wrap to the largest
    // index and be rejected by the row test that follows.
    const auto c = static_cast<std::size_t>(clu[f]) - 1;
    if (c < N.rows && c < g.Normal.rows)
      for (std::size_t k = 0; k < 3; ++k) N(c, k) = g.Normal(c, k);
  }
  putmatrix(hfig, "Normal_cluster", N);
}

// The shared path of both deletions. One mask filters faces, normals and the per-face lists, then
// the dependent tables are rebuilt in the order in which they feed each other, and at last the
// surface and the text line are refreshed.
void deletefaces(hg::Handle hfig, const std::vector<double>& sel, bool ask) {
  const rt::Matrix faces0 = matrix(hfig, "faces");
  if (sel.empty()) return;
  // At least one face has to remain. This test comes before any change, so a refusal leaves the
  // record as it was.
  if (sel.size() >= faces0.rows) {
    errordialog(Value("Delete all triangles is not allowed."));
    return;
  }
  const std::vector<std::size_t> del = rows(sel, faces0.rows);
  if (ask) {
    // The selected faces are drawn a second time in red over the model while the question is open;
    // with HitTest off the copy takes no mouse clicks.
    const hg::Handle preview =
        patchopengl(faces0.rows_of(del).to_value(), get(hfig, "vertices"), axes(hfig));
    hg::set(preview, {{"FaceColor", Value::row({1, 0, 0})},
                      {"EdgeColor", Value::row({0, 0, 0})},
                      {"FaceLighting", "none"},
                      {"HitTest", "off"}});
    const std::string answer =
        questiondialog(Value(rt::sprintf("%i triangle(s) selected. Delete selection?",
                                         {Value(double(sel.size()))})),
                       "Delete selection", {"Yes", "No"}, "Yes");
    // The preview goes before the answer is judged, so neither answer leaves it behind. The handle
    // is checked because it may have gone while the question was open.
    if (hg::ishandle(preview)) hg::delete_object(preview);
    if (rt::lower(answer) != "yes") return;
    // Without a tool the selection comes from "temp" markers that carry face numbers. Those
    // numbers shift once rows are removed, so the markers cannot outlive the deletion.
    if (tool(hfig).empty()) deletetagged(hfig, "temp");
  }
  // Indexed by 0-based face row. Dropping row 1 of four makes the old row 2 the new row 1 in each
  // table filtered with it.
  std::vector<bool> drop(faces0.rows, false);
  for (std::size_t r : del) drop[r] = true;
  const rt::Matrix normals = rowswithout(matrix(hfig, "normals"), drop);
  putmatrix(hfig, "normals", normals);
  // Vertices that no remaining face uses are dropped and the faces renumbered to match, so `faces`
  // and `vertices` from here must be stored as a pair.
  const FacesVertices fv =
      removeunusedvertices(rowswithout(faces0, drop), matrix(hfig, "vertices"));
  putmatrix(hfig, "faces", fv.faces);
  putmatrix(hfig, "vertices", fv.vertices);
  putdimensions(hfig, fv.faces, fv.vertices);
  // The distance colouring holds one value per vertex: the vertices have changed.
  UpdateDistanceColoring(hfig);
  {
    Progress p;
    p.step("Computing vertex normals.");
    vertexnormals(hfig);
    p.step("Computing edge table.");
    // The edge table comes first: adjacency is derived from it, domains and clusters from the
    // adjacency, and the sharp edges from the edge table again.
    const rt::Matrix tabc = mesh_edgetabletri(fv.faces);
    putmatrix(hfig, "tabc", tabc);
    p.step("Computing adjacency table.");
    const rt::Matrix adja = mesh_adjacenttabletri(tabc);
    putmatrix(hfig, "adja", adja);
    // Deleting neighbours does not alter the shape of a remaining triangle, so these per-face
    // values are filtered and not computed anew.
    for (const char* k : {"tarea", "aratio", "lmin", "lmax"})
      putlist(hfig, k, without(list(hfig, k), drop));
    const std::vector<double> tarea = list(hfig, "tarea");
    p.step("Computing non-connected domains.");
    const StlDomainTables d = stldomains(adja, tarea, normals, matrix(hfig, "Colormap_dom"));
    // A single domain leaves nothing to colour by domain, so face colouring 2 falls back to 1.
    if (d.nbdom == 1 && num(hfig, "face_type") == 2) put(hfig, "face_type", Value(1.0));
    put(hfig, "nbdom", Value(d.nbdom));
    putlist(hfig, "Indice_dom", d.Indice_dom);
    putmatrix(hfig, "Color_dom", d.Color_dom);
    putlist(hfig, "Area_dom", d.Area_dom);
    putlist(hfig, "Alpha_dom", d.Alpha_dom);
    p.step("Searching clusters.");
    // Method and angle are read from the record, so the new clusters follow the settings in force
    // in the window.
    const StlClusterTables c =
        stlclusters(num(hfig, "select_cluster_method"), num(hfig, "select_cluster_angle"), normals,
                    adja, tarea, matrix(hfig, "Colormap_cluster"));
    put(hfig, "nbclu", Value(c.nbclu));
    putlist(hfig, "Indice_cluster", c.Indice_cluster);
    putmatrix(hfig, "Color_cluster", c.Color_cluster);
    put(hfig, "Area_cluster", rt::Matrix::column(c.Area_cluster).to_value());
    // An empty result is stored as 0 by 3, which keeps the three columns that a normal needs.
    put(hfig, "Normal_cluster",
        c.Normal_cluster.empty() ? rt::Matrix(0, 3).to_value() : c.Normal_cluster.to_value());
    p.step("Computing sharp edges.");
    const StlSharpEdges e = stlsharpedges(tabc, normals, fv.vertices, num(hfig, "alphav"));
    putlist(hfig, "indav", e.indav);
    putlist(hfig, "Xav", e.Xav);
    putlist(hfig, "Yav", e.Yav);
    putlist(hfig, "Zav", e.Zav);
    const hg::Handle sharp = handle(hfig, "sharp_edges");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A line without points gets one NaN per coordinate, which draws nothing but keeps the object
    // alive for later edits.
    if (hg::ishandle(sharp))
      hg::set(sharp, {{"XData", e.Xav.empty() ? Value(nan) : Value::column(e.Xav)},
                      {"YData", e.Yav.empty() ? Value(nan) : Value::column(e.Yav)},
                      {"ZData", e.Zav.empty() ? Value(nan) : Value::column(e.Zav)}});
    // Old flags refer to old numbers, so both lists restart at zero with one entry per new cluster
    // or domain.
    put(hfig, "selected_clusters", Value::column(std::vector<double>(std::size_t(c.nbclu), 0.0)));
    put(hfig, "selected_domains", Value::column(std::vector<double>(std::size_t(d.nbdom), 0.0)));
  }
  hg::drawnow();
  setmodelgeometry(hfig);
  UpdateModel(hfig);
  std::vector<Value> args{Value(double(fv.faces.rows)), Value(double(fv.vertices.rows))};
  // Adds the extent along x, y and z as largest minus smallest coordinate, in the order the format
  // expects: x from 0 to 3 gives 3.0.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::vector<double> c = fv.vertices.col(k);
    args.emplace_back(c.empty() ? 0.0
                                : *std::max_element(c.begin(), c.end()) -
                                      *std::min_element(c.begin(), c.end()));
  }
  InfoSTL(
      hfig,
      rt::sprintf(" %i triangles. %i unique vertices. Size: %.1f (dx) %.1f (dy) %.1f (dz)", args));
  const std::string t = tool(hfig);
  if (t.empty()) deletetagged(hfig, "temp");
  // With one cluster or domain left there is nothing to choose between, so the matching selection
  // tool is ended. The counts read here are the ones just stored.
  if ((t == "select_cluster" && num(hfig, "nbclu") == 1) ||
      (t == "select_domain" && num(hfig, "nbdom") == 1))
    StopFunction(hfig);
}

}  // namespace

void DeleteSelectionSTL(hg::Handle hfig) {
  deletefaces(hfig, ListSelectionSTL(hfig), true);
}

// The form without a question; an empty list still falls back to the current selection.
void DeleteSelectionSTL(hg::Handle hfig, const std::vector<double>& isel) {
  deletefaces(hfig, selection(hfig, isel), false);
}

// Negates the stored face normals without looking at the vertex order, then brings vertex and
// cluster normals along. Calling it twice with the same faces restores the values.
void FlipNormalsSTL(hg::Handle hfig, const std::vector<double>& isel) {
  rt::Matrix n = matrix(hfig, "normals");
  const std::vector<std::size_t> r = rows(selection(hfig, isel), n.rows);
  for (std::size_t f : r)
    for (std::size_t k = 0; k < n.cols; ++k) n(f, k) = -n(f, k);
  putmatrix(hfig, "normals", n);
  {
    Progress p;
    p.step("Computing vertex normals.");
    vertexnormals(hfig);
  }
  const std::vector<double> clu = list(hfig, "Indice_cluster");
  if (!clu.empty()) {
    rt::Matrix N = matrix(hfig, "Normal_cluster");
    std::vector<double> touched;
    for (std::size_t f : r)
      if (f < clu.size()) touched.push_back(clu[f]);
    // Each cluster is turned once however many of its faces were flipped; with two flipped faces a
    // second negation would cancel the first.
    for (double c : distinct(touched)) {
      const auto row = static_cast<std::size_t>(c) - 1;
      if (row < N.rows)
        for (std::size_t k = 0; k < N.cols; ++k) N(row, k) = -N(row, k);
    }
    putmatrix(hfig, "Normal_cluster", N);
  }
  // The markers and the normals display were drawn with the old directions, so both are removed.
  deletetagged(hfig, "temp");
  deletetagged(hfig, "Normals");
}

// Derives the normals of the selected faces from their corner positions and order; unselected
// faces keep what is stored.
void ComputeNormalsSTL(hg::Handle hfig, const std::vector<double>& isel) {
  rt::Matrix n = matrix(hfig, "normals");
  const rt::Matrix faces = matrix(hfig, "faces");
  const std::vector<std::size_t> r = rows(selection(hfig, isel), faces.rows);
  {
    Progress p;
    p.step("Computing triangle normals.");
    const rt::Matrix computed = mesh_normaltri3d(faces.rows_of(r), matrix(hfig, "vertices")).NOR;
    // Row i of the result belongs to the i-th selected face, so it has to be written back to row
    // r[i].
    for (std::size_t i = 0; i < r.size(); ++i)
      for (std::size_t k = 0; k < 3; ++k) n(r[i], k) = computed(i, k);
    putmatrix(hfig, "normals", n);
    p.step("Computing vertex normals.");
    vertexnormals(hfig);
  }
  // Has to follow the storing of the new normals, because the cluster averages are taken from the
  // record.
  clusternormals(hfig, r);
  deletetagged(hfig, "temp");
  deletetagged(hfig, "Normals");
}

// Swapping the first and third corner reverses the turning direction: (7, 8, 9) becomes (9, 8, 7).
// The stored normals are left alone, and a second call restores the order.
void FlipTriangleDefinition(hg::Handle hfig, const std::vector<double>& isel) {
  rt::Matrix faces = matrix(hfig, "faces");
  for (std::size_t f : rows(selection(hfig, isel), faces.rows)) std::swap(faces(f, 0), faces(f, 2));
  putmatrix(hfig, "faces", faces);
  {
    Progress p;
    p.step("Computing edge table.");
    putmatrix(hfig, "tabc", mesh_edgetabletri(faces));
  }
  setmodelgeometry(hfig);
  UpdateModel(hfig);
}

// Merges the selected domains into the first of them, `d1`, and closes the gaps in the numbering.
// Lists with one entry per domain are shortened, while the colours have one row per face and are
// overwritten.
void UnionDomains(hg::Handle hfig, const std::vector<double>& isel) {
  if (tool(hfig) != "select_domain") return;
  const std::vector<double> sel = selection(hfig, isel);
  std::vector<double> dom = list(hfig, "Indice_dom");
  const double nbdom = num(hfig, "nbdom");
  const std::vector<std::size_t> r = rows(sel, dom.size());
  // No domain selected: nothing to unite into.
  if (r.empty()) return;
  std::vector<double> D;
  for (std::size_t f : r) D.push_back(dom[f]);
  D = distinct(D);
  // With all domains selected the call changes nothing.
  if (double(D.size()) >= nbdom) return;
  const double d1 = D.front();
  std::vector<double> area = list(hfig, "Area_dom"), alpha = list(hfig, "Alpha_dom"),
                      flags = list(hfig, "selected_domains");
  double sum = 0;
  // The sum includes d1 itself and must be taken before the absorbed entries are removed, while
  // positions still equal old domain numbers.
  for (double d : D) sum += area.at(static_cast<std::size_t>(d) - 1);
  area.at(static_cast<std::size_t>(d1) - 1) = sum;
  std::vector<bool> absorbed(static_cast<std::size_t>(nbdom), false);
  // Starts at 1 to spare d1, which therefore keeps its own transparency and flag. Uniting 2 and 5
  // of six removes only entry 5.
  for (std::size_t i = 1; i < D.size(); ++i) absorbed.at(static_cast<std::size_t>(D[i]) - 1) = true;
  area = without(area, absorbed);
  alpha = without(alpha, absorbed);
  flags = without(flags, absorbed);
  rt::Matrix colours = matrix(hfig, "Color_dom");
  // Looks for a selected face that already belongs to d1, whose colour the whole union then takes.
  std::size_t first = r.front();
  for (std::size_t f : r)
    if (dom[f] == d1) {
      first = f;
      break;
    }
  const std::vector<double> c = colours.row_values(first);
  for (std::size_t f : r) {
    dom[f] = d1;
    for (std::size_t k = 0; k < colours.cols; ++k) colours(f, k) = c[k];
  }
  const std::vector<double> used = distinct(dom);
  std::map<double, double> renumber;
  // Closes the gaps: with 1, 2, 3, 4 and 6 in use, 6 becomes 5, which is also its position in the
  // shortened lists.
  for (std::size_t i = 0; i < used.size(); ++i) renumber[used[i]] = double(i + 1);
  for (double& d : dom) d = renumber[d];
  put(hfig, "nbdom", Value(double(used.size())));
  putlist(hfig, "Indice_dom", dom);
  putlist(hfig, "Area_dom", area);
  putlist(hfig, "Alpha_dom", alpha);
  putmatrix(hfig, "Color_dom", colours);
  putlist(hfig, "selected_domains", flags);
  UpdateModel(hfig);
}

void ExportSTL(hg::Handle hfig, const std::vector<double>& isel) {
  const rt::Matrix faces = matrix(hfig, "faces");
  std::vector<double> sel = selection(hfig, isel);
  // An empty selection exports the whole model; face numbers start at 1, as `rows` expects.
  if (sel.empty())
    for (std::size_t f = 0; f < faces.rows; ++f) sel.push_back(double(f + 1));
  const std::vector<std::size_t> r = rows(sel, faces.rows);
  // The dialog starts in the model's folder; the program's working folder is left alone.
  std::error_code ec;
  std::string folder = text(hfig, "reper");
  if (folder.empty() || !fs::is_directory(folder, ec)) folder = fs::current_path(ec).string();
  hg::pause(0.1);
  // The writer asks for its file through this function; no value means the user cancelled, and the
  // fallback folder serves when the chooser gives none.
  const SaveFileDialog dialog = [&](std::string_view pattern,
                                    std::string_view title) -> std::optional<fs::path> {
    const FileChoice c = uiputfile(Value(std::string(pattern)), std::string(title), folder);
    if (c.cancelled() || !c.name.is_char()) return std::nullopt;
    return fs::path(c.folder.is_char() ? c.folder.str() : folder) / c.name.str();
  };
  // Faces and normals are picked with the same rows, so each facet is written with its own normal.
  mesh_createbinarystl(faces.rows_of(r), matrix(hfig, "vertices"),
                       matrix(hfig, "normals").rows_of(r), rt::Matrix(), dialog);
}

}  // namespace gn
