// The gnomara program: the Qt program entry with the editor's entry function.
#include "app/startup.hpp"
#include "app/toolkithooks.hpp"
#include "platform/graphics/qt/session.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    gn::install_toolkit_hooks();
    gn::gnomara_program(args);
  });
}
