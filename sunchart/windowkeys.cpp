/*
 * Looks up objects and values in a window's application data for the sun chart's functions. Every
 * read goes through getappdata1, and tagged1 builds on tagged, so objects are found in the stored
 * handles table and not by searching the figure.
 */
#include "sunchart/windowkeys.hpp"

#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"

namespace gn::chart {

std::vector<hg::Handle> tagged(hg::Handle hfig, std::string_view tag) {
  return hg::handles_of(getfield1(getappdata1(hfig, "handles"), tag));
}

hg::Handle tagged1(hg::Handle hfig, std::string_view tag) {
  const std::vector<hg::Handle> hs = tagged(hfig, tag);
  // Without this test front() on an empty list would be undefined behaviour; the message names the
  // tag that was asked for.
  if (hs.empty())
    throw rt::RuntimeError("The window has no object tagged " + std::string(tag) + ".");
  return hs.front();
}

double keynumber(hg::Handle hfig, std::string_view key) {
  return getappdata1(hfig, key).scalar();
}

std::string keytext(hg::Handle hfig, std::string_view key) {
  return getappdata1(hfig, key).str();
}

bool keyflag(hg::Handle hfig, std::string_view key) {
  const rt::Value v = getappdata1(hfig, key);
  // An empty value counts as off, and is tested first so that scalar() is not asked for a number
  // that isn't there.
  return !v.isempty() && v.scalar() != 0;
}

void setall(const std::vector<hg::Handle>& hs, std::string_view name, const hg::Arg& value) {
  for (hg::Handle h : hs) hg::set(h, name, value);
}

}  // namespace gn::chart
