// Test helper for a console that goes away: a program of the entry with a window that, from
// its event loop, writes console lines every way the program does (iostreams, stdio, Qt's
// messages), runs a tool (grep of its own signal state) as the map commands run theirs, writes
// the tool's answer into the file named by its argument, writes more console lines and closes
// its window, which ends it normally.
#include <QtCore/QDebug>
#include <QtCore/QTimer>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/toolrun.hpp"
#include "platform/runtime/sys.hpp"

namespace {

void console_lines(const char* when) {
  std::cout << "cout " << when << std::endl;
  std::cerr << "cerr " << when << std::endl;
  std::printf("stdout %s\n", when);
  std::fflush(stdout);
  std::fprintf(stderr, "stderr %s\n", when);
  qWarning("qWarning %s", when);
}

}  // namespace

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    const hg::Handle fig = hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    QTimer::singleShot(0, [fig, file = args.at(0)] {
      console_lines("before");
      const hg::ToolRun run = hg::run_tool("/bin/grep", {"^SigIgn", "/proc/self/status"}, {}, {});
      std::ofstream(file) << run.status << '\n' << run.output;
      console_lines("after");
      hg::delete_object(fig);
    });
  });
}
