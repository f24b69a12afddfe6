#include "view3d/view3d_placeholder.hpp"

#include <cstdio>

#include "platform/graphics/graphics.hpp"

namespace gn {

void illuminationmodele3d(hg::Handle, const std::string&) {}
void illuminationmodele3d(hg::Handle, hg::Handle) {}
void axistight(hg::Handle) {}

void gnomara3d() {}

void gnomara3d(const std::vector<std::string>& args) {
  std::printf(" The 3D view window is not built yet.\n");
  // A small window says so, and the program stays up until it is closed.
  const hg::Handle fig =
      hg::figure({{"Name", "GNOMARA 3D"}, {"NumberTitle", "off"}, {"MenuBar", "none"},
                  {"ToolBar", "none"}, {"Position", rt::Value::row({200, 300, 420, 130})}});
  hg::movegui(fig, "center");
  std::string text = "The 3D view window is not built yet.";
  if (!args.empty()) text += "\nModel: " + args.front();
  hg::uicontrol(fig, {{"Style", "text"}, {"String", text}, {"FontSize", 10},
                      {"HorizontalAlignment", "left"},
                      {"Position", rt::Value::row({20, 50, 380, 60})}});
  hg::uicontrol(fig, {{"Style", "pushbutton"}, {"String", "Close"},
                      {"Position", rt::Value::row({320, 15, 80, 26})},
                      {"Callback", hg::Callback([fig] { hg::delete_object(fig); }, "close")}});
}

void applyview(const std::string&, hg::Handle) {}
void savecustomview() {}

void rotatefunck3d(const std::array<double, 2>&, hg::Handle) {}
void changemaptype(hg::Handle, double, double) {}
void applyview(const std::string&, hg::Handle, int, hg::Handle) {}
void savecustomview(hg::Handle, const std::string&, hg::Handle) {}

}  // namespace gn
