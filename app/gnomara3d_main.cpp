// The gnomara3d program: the Qt program entry with the 3D view's entry function.
#include "app/toolkithooks.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/qt/session.hpp"
#include "view3d/view3d_placeholder.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    gn::install_toolkit_hooks();
    if (gn::checkgnomara() == 0) gn::gnomara3d(args);
  });
}
