// Test helper for signals that come while a loop runs inside the entry: a program of the entry
// with a job file and a folder "work" in its run folder that, once the named pipe given says
// no more (its writer closes it), shows a box and waits for it, as gnomara waits for an error
// box of its start, until something ends it.
#include <fstream>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    std::ofstream(rt::sys::temp_name("job")) << "job";
    rt::sys::make_dir(rt::sys::temp_dir() / "work");
    std::ifstream gate(args.at(0));
    gate.ignore(1);  // until the end of the pipe
    const hg::Handle box = hg::figure();
    hg::waitfor(box);
  });
}
