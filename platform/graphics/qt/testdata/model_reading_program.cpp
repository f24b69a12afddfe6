// Test helper for the end of a program on a signal before its event loop runs: a program of the
// entry that, as gnomara reads the model given on its command line, reads the MAT-file given
// before its window shows, with a job file in its run folder and a tool (/bin/sleep 600)
// started first.
#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    std::ofstream(rt::sys::temp_name("job")) << "job";
    static rt::sys::Child tool("/bin/sleep", {"600"});
    rt::matfile::load(args.at(0));
    hg::figure();
  });
}
