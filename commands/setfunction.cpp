/*
 * Runs the command that belongs to the object whose callback is active. Its tag is looked up first
 * in the command table and then among the keyboard items; an unknown tag just prints a message.
 * The buttons are updated afterwards when the command asks for it or the tag was unknown, but not
 * after a keyboard item.
 */
#include "commands/setfunction.hpp"

#include <cstdio>
#include <string>

#include "app/controlsrefresh.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "commands/commandcontext.hpp"
#include "commands/filecommands.hpp"
#include "commands/keyboarditems.hpp"
#include "commands/objectcommands.hpp"
#include "commands/sitecommands.hpp"
#include "commands/viewcommands.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"

namespace gn {
namespace {

// Built on the first call and shared by later ones.
const CommandTable& commands() {
  static const CommandTable table = [] {
    CommandTable t;
    addfilecommands(t);
    addsitecommands(t);
    addobjectcommands(t);
    addviewcommands(t);
    return t;
  }();
  return table;
}

// NaN stands for "no object", for instance when nothing is selected.
hg::Handle handle_or_nan(const rt::Value& v) {
  return (v.is_numeric() && v.is_scalar()) ? v.scalar() : NAN;
}

CommandContext context(hg::Handle hfig) {
  CommandContext c;
  c.hfig = hfig;
  c.handles = getappdata1(hfig, "handles");
  c.hs = handle_or_nan(getappdata1(hfig, "SelectedObject"));
  getappdata1(hfig, "axes2D");
  c.h3D = handle_or_nan(getappdata1(hfig, "axes3D"));
  c.hb = hg::gcbo();
  if (hg::ishandle(c.hb)) c.ta = hg::get_string(c.hb, "Tag");
  // Menu entries and other objects skip this block, so their context keeps its initial value.
  if (hg::ishandle(c.hb) && rt::lower(hg::type_of(c.hb)) == "uicontrol") {
    c.va = hg::get(c.hb, "Value");
    // Hiding and showing a pressed button again gives the keyboard focus back to the window.
    if (rt::lower(hg::get_string(c.hb, "Style")) != "slider") {
      hg::set(c.hb, "Visible", "off");
      hg::set(c.hb, "Visible", "on");
    }
  }
  return c;
}

}  // namespace

void setfunction() {
  setfunction(hg::gcf());
}

void setfunction(hg::Handle hfig) {
  if (carryoutcommand(hfig)) updatebuttons(hfig);
}

// Returns whether the buttons need updating; the caller does that.
bool carryoutcommand(hg::Handle hfig) {
  const CommandContext c = context(hfig);
  const auto it = commands().find(c.ta);
  if (it != commands().end()) return it->second(c) == After::Refresh;
  if (iskeyboarditem(c.ta)) {
    runkeyboarditem(c);
    return false;
  }
  std::printf(" fonction inconnue %s\n", c.ta.c_str());
  return true;
}

}  // namespace gn
