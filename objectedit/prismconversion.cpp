/*
 * Replaces a prism by a roof panel and one wall panel per side of its outline. convertprism copies
 * what it needs from the prism's patch, deletes the prism and then creates the panels from the
 * copies. A negative window handle puts a question in front, and the menu is refreshed last, when
 * the panels exist.
 */
#include "objectedit/prismconversion.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objectedit/editservices.hpp"
#include "objectedit/objectdeletion.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/horizontalpanel.hpp"
#include "scene/objectkinds.hpp"
#include "scene/verticalpanel.hpp"
#include "ui/appdata.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

bool carriesmeshes(hg::Handle ho) {
  const rt::Value m = hg::getappdata(ho, "mesh_handles");
  for (std::size_t i = 0; i < m.numel(); ++i)
    if (!std::isnan(m[i]) && hg::ishandle(m[i])) return true;
  return false;
}

bool confirmed(hg::Handle ho, const std::string& name) {
  std::vector<std::string> lines;
  if (carriesmeshes(ho))
    lines.push_back("Prism " + name +
                    " has one or more linked maps. These maps and their meshes will be deleted.");
  lines.push_back("Convert prism " + name + " to single panels?");
  const rt::Value q = lines.size() == 1 ? rt::Value(lines[0]) : rt::Value::cellstr(lines);
  return rt::lower(questiondialog(q, "Convert", {"Yes", "No"}, "Yes")) == "yes";
}

}  // namespace

void convertprism(hg::Handle ho, hg::Handle hfig) {
  if (!hg::ishandle(ho) || getappdata1(ho, "type").str() != "Prism") return;
  const std::string name = getappdata1(ho, "nom").str();
  if (hfig < 0) {
    // The sign only asks for the question; the calls below need the real handle.
    hfig = -hfig;
    if (!confirmed(ho, name)) return;
  }
  const rt::Matrix P = rt::Matrix::from_value(getappdata1(ho, "polygone"));
  const double alpha = appnumber(ho, "alpha"), al = appnumber(ho, "altitude"),
               hp = appnumber(ho, "height");
  const rt::Value colour = getappdata1(ho, "couleur");
  std::vector<double> roof(colour.numel());
  // Capped at 1, the largest colour component: 0.95 gives 1, 0.5 gives 0.6.
  for (std::size_t i = 0; i < roof.size(); ++i) roof[i] = std::min(colour[i] + 0.1, 1.0);
  deleteobject(ho, hfig);
  createhorizontalpanel(hfig, P.to_value(), alpha, al + hp, rt::Value::row(roof), "Roof" + name);
  for (std::size_t i = 0; i < P.rows; ++i) {
    // For four vertices i = 3 gives j = 0, which closes the outline.
    const std::size_t j = i + 1 < P.rows ? i + 1 : 0;
    const rt::Matrix S{{P(i, 0), P(i, 1)}, {P(j, 0), P(j, 1)}};
    createverticalpanel(
        hfig, S.to_value(), al, hp, colour,
        rt::sprintf("Wall%i%s", {rt::Value(static_cast<double>(i + 1)), rt::Value(name)}));
  }
  edit_services().updateobjectsmenu(hfig);
}

}  // namespace gn
