// Test helper for signals that come while the main thread computes: a program of the entry with
// a window and a job file in its run folder whose event loop runs a computation in the main
// thread, as the masks of a large site are computed, that never ends; as it begins, it makes the
// file "computing" in its run folder.
#include <QtCore/QTimer>

#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>&) {
    hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    QTimer::singleShot(0, [] {
      std::ofstream(rt::sys::temp_dir() / "computing") << "computing";
      volatile double sum = 0;
      for (;;) sum = sum + 1;
    });
  });
}
