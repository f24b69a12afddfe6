// Test helper for signals that come while the event loop is busy: a program of the entry with a
// window and a job file in its run folder that writes a console line to standard output (left
// in stdio's buffer when that is no terminal) and, from its event loop, reads the named pipe
// given until its writer closes it, as a callback waits for a slow file; then it waits until
// something ends it. Its loop answers the signals that come meanwhile once it goes on: the thread
// that answers a busy loop's signals is given an hour.
#include <QtCore/QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/quitsignals.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  hgqt::set_loop_grace(std::chrono::hours(1));
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    std::printf("a console line\n");
    QTimer::singleShot(0, [gate = args.at(0)] {
      std::ifstream in(gate);
      in.ignore(1);  // until the end of the pipe
    });
  });
}
