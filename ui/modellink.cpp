// The model link dialog.
#include "ui/modellink.hpp"

#include <array>
#include <filesystem>

#include "config/paths.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/buttonframes.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/modalwindow.hpp"

namespace gn {

namespace {

// Single quotes keep every character as typed; a quote inside is closed, escaped, reopened.
std::string shellquote(const std::string& s) {
  std::string q = "'";
  // A quote inside ends the quoted part, adds an escaped quote and opens a new part, so it's turns
  // into 'it'\''s'.
  for (char c : s) q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

std::string modellinkline(const std::string& BaseDir, const std::string& file, int itype) {
  const char* launcher = itype == 1 ? "gnomara" : itype == 3 ? "gnomara3d" : nullptr;
  // Decided before any path is built; createlinkgnomara takes the empty line as the sign to open
  // no window.
  if (!launcher) return {};
  // The path join adds a separator only where BaseDir lacks one, so /opt/sun and /opt/sun/ give
  // the same launcher.
  return shellquote((std::filesystem::path(BaseDir) / launcher).string()) + " " + shellquote(file);
}

void createlinkgnomara(hg::Handle hhel, int itype) {
  // A model never saved holds [] there, a new one ''; neither has a file to name.
  const rt::Value DataFile = getappdata1(hhel, "DataFile");
  if (DataFile.isempty()) return;
  const std::string file = DataFile.str();
  const std::string st = modellinkline(getpathtext("BaseDir"), file, itype);
  if (st.empty()) return;

  const std::array<double, 3> c = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({c[0], c[1], c[2]});
  // The size given here is provisional; the window takes that of its content below.
  const hg::Handle fig =
      modalwindow("Gnomara Link (copy and paste)", "GnomaraLink", 190, 203, colour,
                  {{"Selected", "off"}, {"Renderer", "zbuffer"}, {"IntegerHandle", "off"}});
  seticonfile(fig, "info.ico");
  // Defaults act on controls made afterwards, so they are set before the field is measured and
  // built.
  hg::set(fig, dialog_control_defaults(colour, 10, "cancel"));
  hg::set(fig, "DefaultUicontrolSelectionHighlight", "off");
  const rt::Value Styles = rt::Value::cellstr({"edit"});
  const rt::Value Strings = rt::Value::cellstr({st});
  const FrameSize size = measurebuttongroup(fig, "link", Styles, Strings);
  // Measured first, since the field is sized to the line: a longer path gives a wider window.
  hg::set(fig, "Position", rt::Value::row({1, 1, size.Ltot, size.Htot}));
  const GroupHandles g = buildbuttongroup(fig, 0, size.Htot, "link", Styles, Strings, 0);
  // One style and one string make a single control, so hbut holds one handle.
  hg::set(g.hbut.scalar(),
          {{"String", st},
           {"TooltipString",
            "Copy this line. In PowerPoint, insert an image, set \"action settings\" and paste the "
            "line in the field \"Run program\"."}});
  hg::set(fig, "Visible", "on");
  hg::movegui(fig, "center");
  hg::waitfor(fig);
}

}  // namespace gn
