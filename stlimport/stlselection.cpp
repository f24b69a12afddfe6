// Selection of whole domains and clusters of the STL window by double clicks, the selection
// the edits act on, and the hiding of the domains it touches.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/format.hpp"
#include "stlimport/stlrecord.hpp"
#include "stlimport/stltools.hpp"
#include "stlimport/stlwindow.hpp"
#include "ui/colours.hpp"

namespace gn {

namespace {

using rt::Value;
using namespace stlrec;

// The keys of one selection tool.
struct Kind {
  // The first three are record keys: one flag per group, then the group number and the colour row
  // of each face. The last is the tag of the outline patch, not a record key.
  const char *flags, *index, *colours, *outline;
};
constexpr Kind kDomains{"selected_domains", "Indice_dom", "Color_dom", "patch_select_domain"};
constexpr Kind kClusters{"selected_clusters", "Indice_cluster", "Color_cluster",
                         "patch_select_cluster"};

// The numbers taken from a flag list: the marked ones (2) when there are some, else every
// selected one.
std::vector<double> taken(const std::vector<double>& flags) {
  // Both lists are built in one pass. Flags 1, 2, 0 give group 2 alone, while 1, 0, 1 give groups
  // 1 and 3.
  std::vector<double> marked, any;
  for (std::size_t k = 0; k < flags.size(); ++k) {
    if (flags[k] == 2) marked.push_back(double(k + 1));
    if (flags[k] != 0) any.push_back(double(k + 1));
  }
  return marked.empty() ? any : marked;
}

// Unlike taken, this has no fallback, so groups that are merely selected get no outline.
std::vector<double> marked(const std::vector<double>& flags) {
  std::vector<double> m;
  for (std::size_t k = 0; k < flags.size(); ++k)
    if (flags[k] == 2) m.push_back(double(k + 1));
  return m;
}

// Takes 1-based face numbers; an empty list gives infinity, and a face beyond the area list makes
// at() throw.
double smallest(const std::vector<double>& tarea, const std::vector<double>& faces) {
  double a = std::numeric_limits<double>::infinity();
  for (double f : faces) a = std::min(a, tarea.at(static_cast<std::size_t>(f) - 1));
  return a;
}

double total(const std::vector<double>& tarea, const std::vector<double>& faces) {
  double a = 0;
  for (double f : faces) a += tarea.at(static_cast<std::size_t>(f) - 1);
  return a;
}

double round2(double v) {
  return std::round(v * 100) / 100;
}

void startoutline(hg::Handle hfig, const char* tag) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN corners make a patch that exists but draws nothing until a group is marked.
  // UpdateSelectionDisplay finds it again by its tag, and HitTest off keeps it from catching the
  // clicks meant for the model.
  const hg::Handle p =
      patchopengl(Value::row({1, 2, 3}), rt::Matrix(3, 3, nan).to_value(), axes(hfig));
  hg::set(p, {{"HitTest", "off"},
              {"FaceColor", "none"},
              {"EdgeAlpha", 1.0},
              {"LineWidth", 2.0},
              {"Tag", tag}});
}

// A double click of a selection tool on the group (domain or cluster) of the face picked.
void selectgroup(const Kind& kind, const std::string& stype0) {
  const hg::Handle hfig = hg::gcf();
  const std::optional<double> f = pickface(hfig);
  if (!f) return;
  const std::vector<double> index = list(hfig, kind.index);
  std::vector<double> flags = list(hfig, kind.flags);
  const auto row = static_cast<std::size_t>(*f) - 1;
  // A model without such groups has nothing to select.
  if (row >= index.size()) return;
  const double g = index[row];
  // The group number becomes an index into the flags below, so a number outside 1..size must stop
  // here.
  if (g < 1 || g > double(flags.size())) return;
  // The kind is told by address, so callers must pass kClusters itself and not a copy.
  const bool cluster = &kind == &kClusters;
  // A reference into the list: assigning to it changes what putlist stores, and the list must not
  // be resized meanwhile.
  double& flag = flags[static_cast<std::size_t>(g) - 1];
  const double before = flag;
  const double after = selectionflag(before, stype0);
  // Happens for a right double click on an unselected group; neither redraw nor message follows.
  if (after == before) return;
  if (cluster && after == 0) InfoSTL(hfig, rt::sprintf(" Cluster %i unselected", {Value(g)}));
  flag = after;
  // The flags go into the record before the redraw because UpdateSelectionDisplay reads them from
  // there.
  putlist(hfig, kind.flags, flags);
  UpdateModel(hfig);
  // Only a group that was unselected gets the details below; a switch between 1 and 2, or a return
  // to 0, ends here.
  if (before != 0) return;
  const std::vector<double> faces = facesin(index, {g});
  const std::vector<double> tarea = list(hfig, "tarea");
  if (cluster) {
    const rt::Matrix n = matrix(hfig, "normals");
    const std::vector<double> area = list(hfig, "Area_cluster");
    InfoSTL(hfig, rt::sprintf(" Cluster %i selected; %i triangles; normal [%g %g %g]; area: %g; "
                              "smallest triangle area: %g",
                              {Value(g), Value(double(faces.size())), Value(round2(n(row, 0))),
                               Value(round2(n(row, 1))), Value(round2(n(row, 2))),
                               Value(area.at(static_cast<std::size_t>(g) - 1)),
                               Value(smallest(tarea, faces))}));
  } else {
    InfoSTL(hfig, rt::sprintf(" Domain n\u00b0%i selected; %i triangles; smallest triangle area: "
                              "%g; domain area: %g",
                              {Value(g), Value(double(faces.size())), Value(smallest(tarea, faces)),
                               Value(total(tarea, faces))}));
  }
}

}  // namespace

// Flags are 0 unselected, 1 selected and 2 marked. On a set flag a normal click clears it and
// other types swap 1 and 2 through 3 - flag; on 0 every type but "alt" selects.
double selectionflag(double flag, const std::string& stype0) {
  if (flag != 0) return stype0 == "normal" ? 0 : 3 - flag;
  return stype0 == "alt" ? 0 : 1;
}

std::vector<double> ListSelectionSTL(hg::Handle hfig) {
  const std::string t = tool(hfig);
  const std::size_t nf = matrix(hfig, "faces").rows;
  // With no tool running, the sources are tried in order: the domain under the pointer when
  // face_type is 2, else the face held by a "temp" patch, else the whole model.
  if (t.empty()) {
    if (num(hfig, "face_type") == 2) {
      const std::optional<double> f = pickface(hfig);
      const std::vector<double> dom = list(hfig, "Indice_dom");
      // The pick is 1-based, so a face equal to the list size is still valid; a model without
      // domain numbers returns nothing here.
      if (!f || *f > double(dom.size())) return {};
      return facesin(dom, {dom[static_cast<std::size_t>(*f) - 1]});
    }
    const hg::Handle ax = axes(hfig);
    for (hg::Handle h : hg::allchild(ax))
      if (hg::get_string(h, "Tag") == "temp" && hg::type_of(h) == "patch") {
        const std::vector<double> f = hg::get(h, "UserData").to_doubles();
        // Only the first number in UserData counts, and a patch with empty UserData is passed
        // over.
        if (!f.empty()) return {f.front()};
      }
    std::vector<double> all(nf);
    for (std::size_t f = 0; f < nf; ++f) all[f] = double(f + 1);
    return all;
  }
  const Kind* kind = t == "select_cluster"  ? &kClusters
                     : t == "select_domain" ? &kDomains
                                            : nullptr;
  // Any other running tool yields an empty selection, not the whole model.
  if (!kind) return {};
  const std::vector<double> groups = taken(list(hfig, kind->flags));
  if (groups.empty()) return {};
  return facesin(list(hfig, kind->index), groups);
}

// An empty list means the current selection. The call works as a toggle on whole domains, even
// when only one face of a domain is given.
void HideSelectionSTL(hg::Handle hfig, const std::vector<double>& isel) {
  const std::vector<double> sel = isel.empty() ? ListSelectionSTL(hfig) : isel;
  const std::size_t nf = matrix(hfig, "faces").rows;
  const std::vector<double> dom = list(hfig, "Indice_dom");
  // A model of one domain has no domain to hide.
  if (sel.empty() || sel.size() >= nf || dom.empty()) return;
  std::vector<double> touched;
  // Bounding the rows by the size of dom keeps dom[r] in range; faces without a domain entry are
  // dropped.
  for (std::size_t r : rows(sel, dom.size())) touched.push_back(dom[r]);
  touched = distinct(touched);
  std::vector<double> alpha = list(hfig, "Alpha_dom");
  if (touched.empty()) return;
  // The lowest touched domain decides for all of them. With Alpha0_dom at 0.2 and domains 1 and 3
  // touched, alphas 1, 1, 1 become 0.2, 1, 0.2, and the next call sees 0.2 < 1 and sets both back
  // to 1.
  const double a0 =
      alpha.at(static_cast<std::size_t>(touched.front()) - 1) < 1 ? 1.0 : num(hfig, "Alpha0_dom");
  for (double d : touched) alpha.at(static_cast<std::size_t>(d) - 1) = a0;
  putlist(hfig, "Alpha_dom", alpha);
  UpdateModel(hfig);
}

void InfoSelectionTool(hg::Handle hfig, bool domains) {
  InfoSTL(hfig, std::string(" Double-click on model to select/unselect ") +
                    (domains ? "domains" : "clusters"));
}

void StartSelectDomain(hg::Handle hfig) {
  startoutline(hfig, kDomains.outline);
  InfoSelectionTool(hfig, true);
}

void StartSelectCluster(hg::Handle hfig) {
  startoutline(hfig, kClusters.outline);
  UpdateModel(hfig);
  // Written after the redraw, so the prompt is the text that stays on the information line.
  InfoSelectionTool(hfig, false);
}

void SelectDomain(const std::string& stype0) {
  selectgroup(kDomains, stype0);
}

void SelectCluster(const std::string& stype0) {
  selectgroup(kClusters, stype0);
}

// Returns false, with nothing changed, when no selection tool is running. Otherwise it recolours
// the model and refreshes the outline from the flags in the record.
bool UpdateSelectionDisplay(hg::Handle hfig) {
  const std::string t = tool(hfig);
  const Kind* kind = t == "select_cluster"  ? &kClusters
                     : t == "select_domain" ? &kDomains
                                            : nullptr;
  if (!kind) return false;
  const std::vector<double> flags = list(hfig, kind->flags), index = list(hfig, kind->index);
  // A working copy that is not written back, so a group selected again gets its own colour from
  // the record.
  rt::Matrix colours = matrix(hfig, kind->colours);
  const std::vector<double> fc = list(hfig, "face_color");
  for (std::size_t f = 0; f < index.size() && f < colours.rows; ++f) {
    const double g = index[f];
    // Only faces of groups with flag 0 take the plain face colour; selected and marked groups, and
    // faces whose number is out of range, keep theirs.
    if (g >= 1 && g <= double(flags.size()) && flags[static_cast<std::size_t>(g) - 1] == 0)
      for (std::size_t c = 0; c < 3 && c < fc.size(); ++c) colours(f, c) = fc[c];
  }
  const hg::Handle model = handle(hfig, "model");
  hg::set(model, {{"FaceColor", "flat"},
                  {"FaceAlpha", num(hfig, "face_alpha")},
                  {"FaceVertexCData", colours.empty() ? Value() : colours.to_value()}});
  for (hg::Handle h : hg::allchild(axes(hfig))) {
    if (hg::get_string(h, "Tag") != kind->outline) continue;
    const rt::Matrix faces = matrix(hfig, "faces");
    const std::vector<double> m = facesin(index, marked(flags));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With no group marked the patch goes back to the invisible NaN triangle instead of being
    // deleted, so it is still there for the next mark. Here the patch itself is passed as the
    // target, where startoutline passes the axes.
    if (m.empty())
      patchopengl(Value::row({1, 2, 3}), rt::Matrix(3, 3, nan).to_value(), h);
    else
      patchopengl(faces.rows_of(rows(m, faces.rows)).to_value(), get(hfig, "vertices"), h);
    hg::set(h, "EdgeColor", get(hfig, "edge_color"));
  }
  return true;
}

}  // namespace gn
