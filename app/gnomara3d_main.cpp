// The gnomara3d program: the Qt program entry with the gnomara3d entry function.
#include "app/placeholder.hpp"
#include "platform/graphics/qt/session.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    gn::start_program("gnomara3d", args);
  });
}
