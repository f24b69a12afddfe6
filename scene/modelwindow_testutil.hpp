// The main window of model file tests: opening and saving refresh the whole window, so the
// tests use a real one, built from the installation folder of the build, with a few keys
// set to known values; its keys are installed as the default record of a new main window,
// and the file dialogs are scripted.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/mainwindow.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/scenewindow_testutil.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/filechoosers.hpp"
#include "ui/filechoosers_testutil.hpp"

namespace gn::testing {

inline rt::Value periodrecord(double d1, double d2) {
  rt::Value p = rt::Value::structure();
  p.set_field("date1", rt::Value(d1));
  p.set_field("date2", rt::Value(d2));
  return p;
}

// The window keys of a new window, in their order, for a window whose axes are given.
inline void setmodelkeys(hg::Handle fig) {
  hg::setappdata(fig, "Directory", rt::Value::empty_string());
  hg::setappdata(fig, "DataFile", rt::Value::empty_string());
  hg::setappdata(fig, "SaveStatus", rt::Value(1.0));
  hg::setappdata(fig, "NoUpdates", rt::Value(0.0));
  hg::setappdata(fig, "Fortran", rt::Value(0.0));
  hg::setappdata(fig, "Latitude", rt::Value(45.0));
  hg::setappdata(fig, "Town", rt::Value("Lyon"));
  hg::setappdata(fig, "OneDayPeriod", rt::Value(0.0));
  hg::setappdata(fig, "Period", periodrecord(0, 364));
  hg::setappdata(fig, "ViewPointPosition", rt::Value::row({0, 0, 1.7}));
  hg::setappdata(fig, "SelectedObject", rt::Value());
}

inline SceneWindow makemodelwindow() {
  rt::sys::setenv("GNOMARA", GN_STAGE_DIR);
  if (createconfiggnomara() != 0) throw std::runtime_error("no per-user configuration");
  SceneWindow w;
  w.fig = createmainwindow();
  w.ax2 = hg::getappdata(w.fig, "axes2D").scalar();
  w.ax3 = hg::getappdata(w.fig, "axes3D").scalar();
  setmodelkeys(w.fig);
  return w;
}

// Installs the keys of a fresh stand-in window as the default record while alive.
struct DefaultRecord {
  rt::Value record;
  DefaultRecord() {
    const SceneWindow w = makemodelwindow();
    record = hg::getappdata(w.fig);
    hg::delete_object(w.fig);
    set_mainwindow_defaults([r = record] { return r; });
  }
  ~DefaultRecord() { set_mainwindow_defaults({}); }
};

// A private folder removed with the object.
struct TempFolder {
  std::filesystem::path dir;
  TempFolder() {
    char tmpl[] = "/tmp/gn_model_XXXXXX";
    dir = ::mkdtemp(tmpl);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  std::string file(const std::string& name) const { return (dir / name).string(); }
};

// Closes the next message box the code shows, keeping its text in `boxes`.
inline void closemessagebox(hg::HeadlessApp& app, std::vector<std::string>& boxes) {
  app.whenWaiting([&app, &boxes] {
    const hg::Handle box = app.byTag("MessageBox");
    boxes.push_back(boxtext(box));
    app.key(hg::ancestor_figure(box), 13);
  });
}

}  // namespace gn::testing
