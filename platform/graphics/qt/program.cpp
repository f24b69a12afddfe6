// The program entry: the application object, the session, the entry function, the loop.
#include <QtWidgets/QApplication>

#include <exception>
#include <iostream>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtinternal.hpp"
#include "platform/graphics/qt/quitsignals.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/style.hpp"
#include "platform/runtime/sys.hpp"

namespace hgqt {

int run_program(int argc, char** argv, const Entry& entry) {
  // Started with a standard descriptor closed (`>&-`), the display's connection would take its
  // number and the first console line would go into it: the program would wait for ever.
  rt::sys::open_standard_descriptors();
  // A window program started from a shell writes console lines: a console that went away
  // (`| head`, a `tee` that ended) must not end it with unsaved work.
  const KeepOnWhenConsoleGone console_gone;
  // Killed programs could not remove their run folders: a start removes those of ended runs.
  rt::sys::remove_ended_runs();
  QApplication app(argc, argv);
  // Answered at once until the loop runs: the entry reads the model given before any window
  // shows.
  QuitOnSignals quit_on_signals;
  install_program_style();
  // Windows close through their CloseRequestFcn; the program ends when no figure is left.
  QApplication::setQuitOnLastWindowClosed(false);
  Session session;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  try {
    entry(args);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    if (hg::allchild(hg::kRoot).empty()) return 1;
  }
  if (hg::allchild(hg::kRoot).empty()) return 0;
  session.quit_when_no_figures(true);
  quit_on_signals.answer_in_loop();
  return QApplication::exec();
}

}  // namespace hgqt
