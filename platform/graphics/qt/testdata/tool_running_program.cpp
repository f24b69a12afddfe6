// Test helper for the end of a program on a signal: a program of the entry with a window, a job
// file in its run folder and a tool (/bin/sleep 600) run from its event loop as the map
// commands run theirs, until something ends it.
#include <QtCore/QTimer>

#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>&) {
    hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    QTimer::singleShot(0, [] { hg::run_tool("/bin/sleep", {"600"}, {}, {}); });
  });
}
