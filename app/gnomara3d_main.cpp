// The gnomara3d program: the Qt program entry with the 3D view's entry function. The view
// drags of its windows are the editor dispatcher's, registered here without a main window.
#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "app/toolkithooks.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/qt/session.hpp"
#include "view3d/window3d.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    gn::install_toolkit_hooks();
    gn::register_gnomara();
    gn::install_mainwindow_defaults();
    if (gn::checkgnomara() == 0) gn::gnomara3d_program(args);
  });
}
