// Test helper for signals that come while the main thread saves: a program of the entry with a
// window and a job file in its run folder whose event loop saves the file given (the first
// argument) atomically, as a model is saved: it writes the first half of the new text, reads the
// named pipe given (the second argument) until its writer closes it, as a save waits for a slow
// disk, then writes the second half and puts the file in place. With a third argument "locked"
// it saves as the configuration is saved: it takes the file's save lock, reads the pipe so, as a
// locked save reads and merges the file, and then writes the new text whole.
#include <QtCore/QTimer>

#include <fstream>
#include <optional>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/sys.hpp"

namespace {

void wait_for(const std::string& gate) {
  std::ifstream in(gate);
  in.ignore(1);  // until the end of the pipe
}

}  // namespace

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    const bool locked = args.size() > 2 && args[2] == "locked";
    QTimer::singleShot(0, [file = args.at(0), gate = args.at(1), locked] {
      std::optional<rt::sys::SaveLock> lock;
      if (locked) {
        lock.emplace(file);
        wait_for(gate);
      }
      rt::sys::AtomicFile out(file);
      out.write("the first half of the new text, ");
      if (!locked) wait_for(gate);
      out.write("and its second half\n");
      out.commit();
    });
  });
}
