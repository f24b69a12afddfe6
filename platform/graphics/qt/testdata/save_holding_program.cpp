// Test helper for signals that come while the main thread saves: a program of the entry with a
// window and a job file in its run folder whose event loop saves the file given (the first
// argument) atomically, as a model is saved: it writes the first half of the new text, reads the
// named pipe given (the second argument) until its writer closes it, as a save waits for a slow
// disk, then writes the second half and puts the file in place.
#include <QtCore/QTimer>

#include <fstream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  return hgqt::run_program(argc, argv, [](const std::vector<std::string>& args) {
    hg::figure();
    std::ofstream(rt::sys::temp_name("job")) << "job";
    QTimer::singleShot(0, [file = args.at(0), gate = args.at(1)] {
      rt::sys::AtomicFile out(file);
      out.write("the first half of the new text, ");
      std::ifstream in(gate);
      in.ignore(1);  // until the end of the pipe
      out.write("and its second half\n");
      out.commit();
    });
  });
}
