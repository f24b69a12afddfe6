/*
 * Applies one action to a whole list of plan objects. The state of an object lives in data
 * attached to its plan patch, while the scene set, the save status and the model's file name are
 * attached to the main window. Activation and recolouring loop over the objects first, skip
 * handles that are no longer valid, and refresh the scene once after the loop. The export only
 * reads those records, gathering them into one mesh before it asks for a file name.
 */
#include "selection/objectactions.hpp"

#include <filesystem>

#include "colormaps/colortables.hpp"
#include "config/parameters.hpp"
#include "mesh/stlwriters.hpp"
#include "objectedit/editoperations.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/scenetriangles.hpp"
#include "selection/listselection.hpp"
#include "selection/selectionlists.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

namespace {

const char* const kUpdating = "Updating model. Please wait ...";

// A record that is not text gives an empty string, so callers need only test for emptiness.
std::string textof(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

void putbacktriangles(hg::Handle hfig, hg::Handle h) {
  // An object already in the set is taken out first, so that it is never there twice.
  updatetriangles(hfig, h);
  // The geometry comes from the records on h itself, so an object switched back on returns with
  // the shape those records hold now.
  updatetriangles(hfig, h, hg::getappdata(h, "X"), hg::getappdata(h, "Y"), hg::getappdata(h, "Z"),
                  hg::getappdata(h, "tri"), hg::getappdata(h, "tabc"), hg::getappdata(h, "vnor"));
}

// Rows of the scene set of plan patch h get the colour.
void colourindices(rt::Value& indices, hg::Handle h, const rt::Value& colour) {
  // Values are stored column after column: column 10 holds the handle of the patch and columns 7
  // to 9 its colour. With n = 4 rows, row r = 1 has its handle at index 37 and its colour at 25,
  // 29 and 33.
  if (!indices.is_numeric() || indices.cols() < 10) return;
  const std::size_t n = indices.rows();
  for (std::size_t r = 0; r < n; ++r)
    if (indices[r + 9 * n] == h)
      for (std::size_t c = 0; c < 3; ++c) indices.set(r + (6 + c) * n, colour[c]);
}

rt::Matrix rowsmatrix(const std::vector<double>& rows) {
  rt::Matrix m(rows.size() / 3, 3);
  for (std::size_t r = 0; r < m.rows; ++r)
    for (std::size_t c = 0; c < 3; ++c) m(r, c) = rows[3 * r + c];
  return m;
}

}  // namespace

void withprogress(const std::string& text, const std::function<void()>& work) {
  const ScopedWaitWindow wait(text);
  work();
}

void deleteselectedobjects(hg::Handle hfig, const std::vector<hg::Handle>& objects) {
  const SelectionServices& S = selection_services();
  S.deleteobjects(objects, hfig);
  // 0 is the value this code stores to mark the model as changed.
  hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
  hg::drawnow();
  if (!updatesoff(hfig)) return;
  S.updatescene(hfig);
}

hg::Handle colormapchoosertarget() {
  const std::vector<hg::Handle> choosers =
      hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColorMap")}});
  if (choosers.empty()) return NAN;
  // With several choosers open the first one found counts, and a record that is not a single
  // number gives NaN, as if none were open.
  const rt::Value target = hg::getappdata(choosers.front(), "gnomara");
  return target.numel() == 1 ? target.scalar() : hg::Handle(NAN);
}

std::size_t setobjectsactive(hg::Handle hfig, const std::vector<ActedObject>& objects, bool on,
                             bool recomputeanyway) {
  std::size_t count = 0;
  const SelectionServices& sv = selection_services();
  withprogress(kUpdating, [&] {
    for (const ActedObject& o : objects) {
      if (!hg::ishandle(o.h)) continue;
      const rt::Value a = hg::getappdata(o.h, "active");
      // A missing record counts as inactive. Objects already in the wanted state are skipped,
      // which also keeps an object listed twice from being counted twice.
      if (((a.numel() == 1 ? a.scalar() : 0) != 0) == on) continue;
      ++count;
      hg::setappdata(o.h, "active", rt::Value(on ? 1.0 : 0.0));
      hg::set(o.h, "LineStyle", on ? "-" : "--");
      if (!isrealkind(o.type)) continue;
      if (on)
        putbacktriangles(hfig, o.h);
      else
        updatetriangles(hfig, o.h);
    }
    // This leaves only the lambda: the objects menu is still rebuilt and the window redrawn below.
    if (count == 0 && !recomputeanyway) return;
    sv.updatescene(hfig);
    hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
  });
  sv.updateobjectsmenu(hfig);
  hg::drawnow();
  return count;
}

void recolourobjects(hg::Handle hfig, const std::vector<ActedObject>& objects,
                     const std::vector<rt::Value>& colours, bool solidcopiesonly) {
  rt::Value indices = hg::getappdata(hfig, "Indices");
  withprogress(kUpdating, [&] {
    // The shorter list sets the end, so objects without a colour of their own keep the one they
    // have, and an empty colour list recolours nothing.
    for (std::size_t k = 0; k < objects.size() && k < colours.size(); ++k) {
      const ActedObject& o = objects[k];
      if (!hg::ishandle(o.h)) continue;
      colourindices(indices, o.h, colours[k]);
      updateselectedobject(o.h, "color", colours[k], hfig);
      const bool copy = !solidcopiesonly || issolidkind(o.type);
      if (copy && hg::ishandle(o.copy)) hg::set(o.copy, "FaceColor", colours[k]);
    }
    // The local set gathers the new colours of all objects and is stored before the two forced
    // updates, so that they start with the new colours in place.
    hg::setappdata(hfig, "Indices", indices);
    selection_services().updatemesh0(hfig, "force");
    selection_services().updatemasks(hfig, "force");
  });
  hg::drawnow();
}

std::vector<rt::Value> shuffledcolours(const rt::Value& cmap, std::size_t n) {
  std::vector<rt::Value> colours;
  if (cmap.isempty() || n == 0) return colours;
  // The map is brought to exactly n rows, one for each object; any other shape gives an empty
  // list.
  const rt::Matrix map = colormapinterpolation(rt::Matrix::from_value(cmap), n);
  if (map.rows != n || map.cols != 3) return colours;
  // The permutation runs from 1 to n while matrix rows start at 0, hence r - 1. Each row is used
  // once, so no colour of the interpolated map is dropped or repeated.
  for (std::size_t r : rt::num::randperm(n))
    colours.push_back(rt::Value::row({map(r - 1, 0), map(r - 1, 1), map(r - 1, 2)}));
  return colours;
}

bool exportobjectsstl(hg::Handle hfig, const std::vector<ActedObject>& objects,
                      const std::string& emptymessage, const std::function<void()>& beforedialog) {
  std::vector<double> V, F, N;  // rows, kept as row-major triples
  std::size_t count = 0;
  std::string name;
  for (const ActedObject& o : objects) {
    if (!hg::ishandle(o.h)) continue;
    ++count;
    name = textof(hg::getappdata(o.h, "nom"));
    // The number of vertices gathered so far must be taken before this object's own are added,
    // because it shifts the object's vertex numbers. After a first object with 4 vertices, a
    // triangle 1 2 3 of the second becomes 5 6 7.
    const double nv = static_cast<double>(V.size() / 3);
    const std::vector<double> X = hg::getappdata(o.h, "X").to_doubles(),
                              Y = hg::getappdata(o.h, "Y").to_doubles(),
                              Z = hg::getappdata(o.h, "Z").to_doubles();
    for (std::size_t k = 0; k < X.size() && k < Y.size() && k < Z.size(); ++k)
      V.insert(V.end(), {X[k], Y[k], Z[k]});
    const rt::Matrix tri = rt::Matrix::from_value(hg::getappdata(o.h, "tri"));
    const rt::Matrix vnor = rt::Matrix::from_value(hg::getappdata(o.h, "vnor"));
    // A face list without exactly three columns adds no triangles, though the object still counts
    // in the choice of file name.
    for (std::size_t r = 0; r < tri.rows && tri.cols == 3; ++r) {
      F.insert(F.end(), {tri(r, 0) + nv, tri(r, 1) + nv, tri(r, 2) + nv});
      if (vnor.rows == tri.rows && vnor.cols == 3)
        N.insert(N.end(), {vnor(r, 0), vnor(r, 1), vnor(r, 2)});
    }
  }
  if (F.empty()) {
    errordialog(rt::Value(emptymessage));
    return false;
  }
  std::string folder = textof(getparameters("StlPath"));
  const std::string model = textof(hg::getappdata(hfig, "DataFile"));
  // The folder of the model file takes precedence over the configured one, which serves only while
  // the model has no file name.
  if (!model.empty()) folder = std::filesystem::path(model).parent_path().string();
  std::string start = folder;
  // `name` holds the name of the last valid object, so it is used only when there is just one.
  // Several objects in a model without a file name leave the bare folder as the proposal.
  if (count == 1)
    start = (std::filesystem::path(folder) / (safefilename(name) + ".stl")).string();
  else if (!model.empty())
    start =
        (std::filesystem::path(folder) / (safefilename(rt::fileparts(model).name) + "-part.stl"))
            .string();
  if (beforedialog) beforedialog();
  const FileChoice choice = uiputfile(rt::Value("*.stl"), "Export to STL", start);
  // Cancelling also returns true, since false is kept for the case without triangles.
  if (choice.cancelled()) return true;
  // Normals are passed for all faces or for none: one object whose normals do not match its
  // triangles leaves N shorter than F, and an empty matrix goes out instead.
  const rt::Matrix normals = N.size() == F.size() ? rowsmatrix(N) : rt::Matrix(0, 3);
  mesh_createstl(rowsmatrix(F), rowsmatrix(V), normals,
                 rt::fullfile(textof(choice.folder), textof(choice.name)));
  return true;
}

}  // namespace gn
