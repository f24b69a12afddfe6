/*
 * Gathers a main window's keys, the records of its objects and the properties of its three axes
 * into one structure, then writes the fields named by kModelVariables. modelcontent only builds
 * the record and the writemodel overloads only save one, so the record can be taken first and
 * written later.
 */
#include "scene/modelfile.hpp"

#include "config/paths.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"

namespace gn {
namespace {

hg::Handle axeskey(hg::Handle hfig, const char* key) {
  return hg::getappdata(hfig, key).scalar();
}

rt::Value objectrecords(hg::Handle hfig) {
  const std::vector<double> hobj = listobjects2d(hfig).to_doubles();
  if (hobj.empty()) return rt::Value();  // [] and not an empty list: older readers expect it
  rt::Value list = rt::Value::cell(1, hobj.size());
  for (std::size_t i = 0; i < hobj.size(); ++i) list.set_cell(i, hg::getappdata(hobj[i]));
  return list;
}

rt::matfile::Variables modelvariables(const rt::Value& model) {
  rt::matfile::Variables vars;
  // The order comes from kModelVariables, not from the fields of model; a further field in model
  // is not written.
  for (const char* name : kModelVariables) vars.emplace_back(name, model.field(name));
  return vars;
}

}  // namespace

std::string keytext(hg::Handle h, const char* key) {
  const rt::Value v = hg::getappdata(h, key);
  // The class is checked before the text is read, so a number or [] gives the empty text.
  return v.is_char() ? v.str() : std::string();
}

rt::Value modelcontent(hg::Handle hfig, const std::string& file) {
  rt::Value propF = hg::getappdata(hfig);
  // The path goes into the record alone; no key of the window is set here.
  propF.set_field("DataFile", rt::Value(file));
  rt::Value m = rt::Value::structure();
  m.set_field("propF", propF);
  m.set_field("propOBJ", objectrecords(hfig));
  m.set_field("prop2D", hg::get(axeskey(hfig, "axes2D")));
  m.set_field("prop3D", hg::get(axeskey(hfig, "axes3D")));
  m.set_field("propS", hg::get(axeskey(hfig, "axesS")));
  m.set_field("Version", rt::Value(getversion().version_number));
  return m;
}

rt::sys::FileIdentity writemodel(const std::string& file, const rt::Value& model) {
  return rt::matfile::save(file, modelvariables(model));
}

rt::sys::FileIdentity writemodel(const std::string& file, const rt::Value& model,
                                 const std::optional<rt::sys::FileIdentity>& standing) {
  return rt::matfile::save(file, modelvariables(model), standing);
}

}  // namespace gn
