// The actions of the "Select objects" window on its selected objects.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>

#include "colormaps/colormapchooser.hpp"
#include "colormaps/colorpicker.hpp"
#include "colormaps/colortables.hpp"
#include "config/parameters.hpp"
#include "mesh/stlwriters.hpp"
#include "objectedit/objectedit_placeholder.hpp"
#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/num.hpp"
#include "scene/objectkinds.hpp"
#include "scene/realobjectmeshes.hpp"
#include "scene/scenetriangles.hpp"
#include "selection/listselection.hpp"
#include "selection/selectionwindow.hpp"
#include "ui/appdata.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

const char* const kUpdating = "Updating model. Please wait ...";

struct Selected {
  hg::Handle fig, hfig;
  SelectionList list;
  std::vector<hg::Handle> hobj, hobj3, hobj33;
  std::vector<std::size_t> indsel;
};

Selected readselected(hg::Handle fig) {
  Selected s{fig,
             appnumber(fig, "handleGnomara"),
             readselection(fig),
             recordhandles(fig, "hobj"),
             recordhandles(fig, "hobj3"),
             recordhandles(fig, "hobj33"),
             {}};
  s.indsel = s.list.selected();
  return s;
}

double flag(hg::Handle h, const char* key) {
  const rt::Value v = hg::getappdata(h, key);
  return v.numel() == 1 ? v.scalar() : 0;
}

bool anysolid(const Selected& s) {
  return std::any_of(s.indsel.begin(), s.indsel.end(),
                     [&](std::size_t i) { return issolidkind(s.list.types[i]); });
}

// Runs `work` under the progress window, which is closed whatever happens.
template <class Work>
void withprogress(const std::string& text, Work work) {
  const hg::Handle w = waitbar2(text);
  struct Close {
    hg::Handle w;
    ~Close() {
      if (hg::ishandle(w)) hg::delete_object(w);
    }
  } close{w};
  work(w);
}

// A two-way switch: n of the nsel selected objects have the property on.
bool switchon(hg::Handle fig, const char* tag, std::size_t nsel) {
  const rt::Value n = hg::get(selectioncontrol(fig, tag), "UserData");
  const double count = n.numel() == 1 ? n.scalar() : 0;
  return count < static_cast<double>(nsel);
}

void putbacktriangles(hg::Handle hfig, hg::Handle h) {
  // An object already in the set is taken out first, so that it is never there twice.
  updatetriangles(hfig, h);
  updatetriangles(hfig, h, hg::getappdata(h, "X"), hg::getappdata(h, "Y"), hg::getappdata(h, "Z"),
                  hg::getappdata(h, "tri"), hg::getappdata(h, "tabc"), hg::getappdata(h, "vnor"));
}

void activeaction(Selected& s) {
  const bool on = switchon(s.fig, "active", s.indsel.size());
  const SelectionServices& sv = selection_services();
  withprogress(kUpdating, [&](hg::Handle) {
    for (std::size_t i : s.indsel) {
      const hg::Handle h = s.hobj[i];
      if (!hg::ishandle(h) || (flag(h, "active") != 0) == on) continue;
      hg::setappdata(h, "active", rt::Value(on ? 1.0 : 0.0));
      hg::set(h, "LineStyle", on ? "-" : "--");
      if (!isrealkind(s.list.types[i])) continue;
      if (on)
        putbacktriangles(s.hfig, h);
      else
        updatetriangles(s.hfig, h);
    }
    sv.updatemesh0(s.hfig, "force");
    sv.updatemasks(s.hfig, "force");
    sv.updateshadows(s.hfig, "force");
    hg::setappdata(s.hfig, "SaveStatus", rt::Value(0.0));
  });
  sv.updateobjectsmenu(s.hfig);
  hg::drawnow();
}

void visibleaction(Selected& s, const char* tag, const char* key, bool plan) {
  const bool on = switchon(s.fig, tag, s.indsel.size());
  for (std::size_t i : s.indsel) {
    const hg::Handle h = s.hobj[i];
    if (!hg::ishandle(h) || (flag(h, key) != 0) == on) continue;
    hg::setappdata(h, key, rt::Value(on ? 1.0 : 0.0));
    const hg::Handle shown = plan ? h : s.hobj3[i];
    if (hg::ishandle(shown)) hg::set(shown, "Visible", on ? "on" : "off");
  }
  selection_services().updateobjectsmenu(s.hfig);
  hg::drawnow();
}

void focus3daction(Selected& s) {
  std::vector<hg::Handle> patches;
  for (std::size_t i : s.indsel)
    if (hg::ishandle(s.hobj3[i])) patches.push_back(s.hobj3[i]);
  const hg::Handle ax = appnumber(s.hfig, "axes3D");
  if (!patches.empty()) hg::camlookat(ax, patches);
  hg::drawnow();
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
}

// Rows of the scene set of plan patch h get the colour.
void colourindices(rt::Value& indices, hg::Handle h, const rt::Value& colour) {
  if (!indices.is_numeric() || indices.cols() < 10) return;
  const std::size_t n = indices.rows();
  for (std::size_t r = 0; r < n; ++r)
    if (indices[r + 9 * n] == h)
      for (std::size_t c = 0; c < 3; ++c) indices.set(r + (6 + c) * n, colour[c]);
}

void recolour(Selected& s, const std::vector<std::size_t>& which,
              const std::vector<rt::Value>& colours, bool solidcopiesonly) {
  flushtriangles(s.hfig);
  rt::Value indices = hg::getappdata(s.hfig, "Indices");
  withprogress(kUpdating, [&](hg::Handle) {
    for (std::size_t k = 0; k < which.size(); ++k) {
      const std::size_t i = which[k];
      const hg::Handle h = s.hobj[i];
      if (!hg::ishandle(h)) continue;
      colourindices(indices, h, colours[k]);
      updateselectedobject(h, "color", colours[k], s.hfig);
      const bool copy = !solidcopiesonly || issolidkind(s.list.types[i]);
      if (copy && hg::ishandle(s.hobj33[i])) hg::set(s.hobj33[i], "FaceColor", colours[k]);
    }
    hg::setappdata(s.hfig, "Indices", indices);
    selection_services().updatemesh0(s.hfig, "force");
    selection_services().updatemasks(s.hfig, "force");
  });
  hg::drawnow();
}

bool colouraction(Selected& s) {
  if (!anysolid(s)) return false;
  const rt::Value colour = selectcolor();
  if (colour.numel() != 3) return false;
  hg::drawnow();
  std::vector<std::size_t> which;
  for (std::size_t i : s.indsel)
    if (!isuncolouredkind(s.list.types[i])) which.push_back(i);
  recolour(s, which, std::vector<rt::Value>(which.size(), colour), true);
  return true;
}

std::vector<std::size_t> realselected(const Selected& s) {
  std::vector<std::size_t> out;
  for (std::size_t i : s.indsel)
    if (isrealkind(s.list.types[i])) out.push_back(i);
  return out;
}

bool meshaction(Selected& s) {
  if (!anysolid(s)) return false;
  withprogress("Meshing selected objects", [&](hg::Handle w) {
    for (std::size_t i : s.indsel) {
      const hg::Handle h = s.hobj[i];
      const std::string& type = s.list.types[i];
      if (!hg::ishandle(h) || !issolidkind(type) || islinkedobject(h)) continue;
      waitbar2(rt::sprintf("Meshing object %s.", {rt::Value(s.list.names[i])}));
      if (type == "Prism") {
        createmeshonprism(s.hfig, h);
      } else if (type == "Hpanel") {
        createmeshonhpanel(s.hfig, h);
      } else if (type == "Vpanel") {
        createmeshonvpanel(s.hfig, h);
      } else {
        const rt::Value sel = hg::getappdata(h, "mesh_selection");
        if (!sel.is_cell() || sel.cols() < 5) continue;
        for (std::size_t j = 0; j < sel.rows(); ++j)
          if (!hg::ishandle(sel.cell_at(j + 4 * sel.rows())))
            createmeshonstlface(s.hfig, h, static_cast<int>(j + 1));
      }
    }
    (void)w;
    waitbar2("Updating ...");
    selection_services().updateobjectsmenu(s.hfig);
    hg::drawnow();
  });
  return true;
}

void copyaction(Selected& s) {
  std::vector<hg::Handle> patches;
  std::string linked;
  int nlinked = 0;
  for (std::size_t i : s.indsel) {
    patches.push_back(s.hobj[i]);
    if (hg::ishandle(s.hobj[i]) && islinkedobject(s.hobj[i])) {
      ++nlinked;
      linked = rt::sprintf("%s %s", {rt::Value(linked), rt::Value(s.list.names[i])});
    }
  }
  if (nlinked > 0) {
    errordialog(rt::Value(
        rt::sprintf("%i linked objects among selected ones. Unable to perform copy.\n\n%s",
                    {rt::Value(static_cast<double>(nlinked)), rt::Value(linked)})));
    return;
  }
  hg::delete_object(s.fig);
  hg::drawnow();
  selection_services().mcopy(hg::handles_value(patches), s.hfig);
}

std::string textof(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

// The STL export of the selected objects of the real kinds: vertices, faces and normals of
// all of them in one solid.
void exportaction(const Selected& s) {
  std::vector<double> V, F, N;  // rows, kept as row-major triples
  std::size_t count = 0;
  std::string name;
  for (std::size_t i : s.indsel) {
    const hg::Handle h = s.hobj[i];
    if (!isrealkind(s.list.types[i]) || !hg::ishandle(h)) continue;
    ++count;
    name = textof(hg::getappdata(h, "nom"));
    const double nv = static_cast<double>(V.size() / 3);
    const std::vector<double> X = hg::getappdata(h, "X").to_doubles(),
                              Y = hg::getappdata(h, "Y").to_doubles(),
                              Z = hg::getappdata(h, "Z").to_doubles();
    for (std::size_t k = 0; k < X.size() && k < Y.size() && k < Z.size(); ++k)
      V.insert(V.end(), {X[k], Y[k], Z[k]});
    const rt::Matrix tri = rt::Matrix::from_value(hg::getappdata(h, "tri"));
    const rt::Matrix vnor = rt::Matrix::from_value(hg::getappdata(h, "vnor"));
    for (std::size_t r = 0; r < tri.rows && tri.cols == 3; ++r) {
      F.insert(F.end(), {tri(r, 0) + nv, tri(r, 1) + nv, tri(r, 2) + nv});
      if (vnor.rows == tri.rows && vnor.cols == 3)
        N.insert(N.end(), {vnor(r, 0), vnor(r, 1), vnor(r, 2)});
    }
  }
  if (F.empty()) {
    errordialog(rt::Value("No object found to create an STL model."));
    return;
  }
  std::string folder = textof(getparameters("StlPath"));
  const std::string model = textof(hg::getappdata(s.hfig, "DataFile"));
  if (!model.empty()) folder = std::filesystem::path(model).parent_path().string();
  std::string start = folder;
  if (count == 1)
    start = (std::filesystem::path(folder) / (safefilename(name) + ".stl")).string();
  else if (!model.empty())
    start =
        (std::filesystem::path(folder) / (safefilename(rt::fileparts(model).name) + "-part.stl"))
            .string();
  const FileChoice choice = uiputfile(rt::Value("*.stl"), "Export to STL", start);
  if (choice.cancelled()) return;
  const auto matrix = [](const std::vector<double>& rows) {
    rt::Matrix m(rows.size() / 3, 3);
    for (std::size_t r = 0; r < m.rows; ++r)
      for (std::size_t c = 0; c < 3; ++c) m(r, c) = rows[3 * r + c];
    return m;
  };
  const rt::Matrix normals = N.size() == F.size() ? matrix(N) : rt::Matrix(0, 3);
  mesh_createstl(matrix(F), matrix(V), normals,
                 stlexportfile(textof(choice.folder), textof(choice.name)));
}

void deleteaction(Selected& s, bool& refresh) {
  refresh = false;
  if (questiondialog(rt::Value("Delete selected objects?"), "Delete", {"Yes", "No", "Cancel"},
                     "No") != "Yes")
    return;
  withprogress(kUpdating, [&](hg::Handle) {
    for (std::size_t i : s.indsel) {
      if (hg::ishandle(s.hobj[i])) selection_services().deleteobject(s.hobj[i], s.hfig);
      if (hg::ishandle(s.hobj33[i])) hg::delete_object(s.hobj33[i]);
    }
    hg::setappdata(s.hfig, "SaveStatus", rt::Value(0.0));
    hg::drawnow();
    selection_services().updatemesh0(s.hfig, "force");
    selection_services().updateshadows(s.hfig, "force");
    selection_services().updatemasks(s.hfig, "force");
  });
  // Leaving: the selected objects, and every object deleted with them (meshes tied to a
  // deleted object, say), so that no entry names a dead object.
  std::vector<std::size_t> gone = s.indsel;
  for (std::size_t i = 0; i < s.hobj.size(); ++i)
    if (!hg::ishandle(s.hobj[i])) gone.push_back(i);
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  for (std::size_t i : gone)
    if (hg::ishandle(s.hobj33[i])) hg::delete_object(s.hobj33[i]);
  s.list.erase(gone);
  if (s.list.names.empty()) {
    hg::delete_object(s.fig);
    return;
  }
  auto keep = [&](const std::vector<hg::Handle>& v) {
    std::vector<double> out;
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!std::binary_search(gone.begin(), gone.end(), i)) out.push_back(v[i]);
    return rt::Value::column(out);
  };
  hg::setappdata(s.fig, "hobj", keep(s.hobj));
  hg::setappdata(s.fig, "hobj3", keep(s.hobj3));
  hg::setappdata(s.fig, "hobj33", keep(s.hobj33));
  writeselection(s.fig, s.list);
  refresh = true;
}

}  // namespace

bool selectedobjectsaction(hg::Handle fig, const std::string& tag, bool& refresh) {
  Selected s = readselected(fig);
  refresh = false;
  if (tag == "active") {
    activeaction(s);
    refresh = true;
  } else if (tag == "view2D") {
    visibleaction(s, "view2D", "visible2D", true);
    refresh = true;
  } else if (tag == "view3D") {
    visibleaction(s, "view3D", "visible3D", false);
    refresh = true;
  } else if (tag == "focus2D") {
    std::vector<hg::Handle> patches;
    for (std::size_t i : s.indsel) patches.push_back(s.hobj[i]);
    selection_services().focusplan(s.hfig, patches);
    refresh = true;
  } else if (tag == "focus3D") {
    focus3daction(s);
    refresh = true;
  } else if (tag == "color") {
    refresh = colouraction(s);
  } else if (tag == "colormap") {
    if (realselected(s).size() >= 2) selectcmap(fig);
  } else if (tag == "mesh") {
    refresh = meshaction(s);
  } else if (tag == "copy") {
    copyaction(s);
  } else if (tag == "export") {
    exportaction(s);
  } else if (tag == "delete") {
    deleteaction(s, refresh);
  } else {
    return false;
  }
  return true;
}

void ColormapLSE() {
  const std::vector<hg::Handle> choosers =
      hg::findall(hg::kRoot, {{"Tag", rt::Value("SelectColorMap")}});
  if (choosers.empty()) return;
  const hg::Handle fig = appnumber(choosers.front(), "gnomara");
  if (!hg::ishandle(fig)) return;
  Selected s = readselected(fig);
  const std::vector<std::size_t> which = realselected(s);
  const std::size_t n = which.size();
  if (n < 2) return;
  hg::drawnow();
  const rt::Value cmap = getappdata1(fig, "ColorMap");
  if (cmap.isempty()) return;
  const rt::Matrix map = colormapinterpolation(rt::Matrix::from_value(cmap), n);
  if (map.rows != n || map.cols != 3) return;
  const std::vector<std::size_t> order = rt::num::randperm(n);
  std::vector<rt::Value> colours;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t r = order[k] - 1;
    colours.push_back(rt::Value::row({map(r, 0), map(r, 1), map(r, 2)}));
  }
  recolour(s, which, colours, false);
}

}  // namespace gn
