// What the benchmarks of the main window share: the window made as the program makes it
// (with a per-user configuration of its own), and a main that runs the benchmarks under a
// QApplication. Run them under a display (xvfb-run -a -s "-screen 0 1600x1200x24").
#pragma once

#include <benchmark/benchmark.h>

#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>
#include <string>

#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "config/envguard_testutil.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"

namespace gn::bench {

// The main window of a fresh model, realized by a Qt session; all gone with the object.
struct MainWindowRun {
  gn::testing::EnvGuard env;
  gn::testing::ScratchDir home;
  std::unique_ptr<hgqt::Session> session;
  hg::Handle fig = 0;

  MainWindowRun() {
    hg::reset();
    hg::set_error_sink([](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); });
    session = std::make_unique<hgqt::Session>();
    env.set("GNOMARA", GN_STAGE_DIR).set("APPDATA", home.str());
    gn::createconfiggnomara();
    gn::register_gnomara();
    gn::init();
    fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}).at(0);
  }
  ~MainWindowRun() {
    session.reset();
    hg::reset();
  }
  MainWindowRun(const MainWindowRun&) = delete;
  MainWindowRun& operator=(const MainWindowRun&) = delete;
};

// What the event loop does next, objects deleted later included.
inline void settle_all() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// The body of main().
inline int run_benchmarks(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace gn::bench
