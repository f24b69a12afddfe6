#include "app/startup.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/controlsrefresh.hpp"
#include "app/dispatcher.hpp"
#include "app/mainlayout.hpp"
#include "app/mainwindow.hpp"
#include "app/modelfile.hpp"
#include "app/modelopen.hpp"
#include "app/plangrid.hpp"
#include "config/paths.hpp"
#include "config/startupcheck.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "projections/isochronalwindow.hpp"
#include "projections/perspectivewindow.hpp"
#include "scene/objectkinds.hpp"
#include "scene/mainwindowdefaults.hpp"
#include "scene/modelfile.hpp"
#include "scene/modelopen.hpp"
#include "app/newmodel.hpp"
#include "sunchart/chartdisplay.hpp"
#include "sunchart/compass.hpp"
#include "sunchart/projectionswitch.hpp"
#include "sunchart/sunchart.hpp"
#include "ui/appdata.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

// Why a command-line argument is not opened, or "" when it is a model file.
std::string refusal(const std::vector<std::string>& args) {
  if (args.size() > 1)
    return "GNOMARA opens one model file (*.gnomara) given on its command line; the "
           "arguments were not used.";
  const std::string& a = args.front();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(a, ec))
    return rt::sprintf("Model file %s not found.", {rt::Value(a)});
  if (!ismodelfile(a)) return rt::sprintf("%s is not a model file (*.gnomara).", {rt::Value(a)});
  return "";
}

// The record a model file's keys are checked against: that of a new main window.
rt::Value newwindowrecord() {
  const hg::Handle h = createmainwindow();
  const rt::Value record = hg::getappdata(h);
  hg::delete_object(h);
  return record;
}

}  // namespace

bool ismodelfile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  return rt::lower(rt::fileparts(path).ext) == ".gnomara";
}

std::string figurename(const std::string& name, hg::Handle) {
  return name + "  -  GNOMARA " + stversion(getversion().version_number);
}

void init(const std::string& infile) {
  const int status = checkgnomara();
  if (status == 999)
    std::fprintf(stderr,
                 "GNOMARA is not set: point it at the installation folder (run.sh does).\n");
  if (status != 0) return;  // the check has told the user what went wrong

  install_mainwindow_defaults();
  const hg::Handle hfig = createmainwindow();
  hg::set(hfig, "Name", figurename("untitled.gnomara", hfig));
  updatebuttons(hfig);
  updategrid(hfig);
  updatexyaxes(hfig);
  compassm(hfig, "create");
  // A model that cannot be read has been explained by the reader; the window then shows a
  // new model rather than staying hidden.
  if (!infile.empty() && gnomaraopen(hfig, infile) != 0)
    hg::set(hfig, "Name", figurename("untitled.gnomara", hfig));

  hg::set(hfig, "Visible", "on");
  updatefigure(hfig);
  hg::movegui(hfig, "northwest");
}

void install_mainwindow_defaults() {
  set_mainwindow_defaults(newwindowrecord);
}

void gnomaraclose(hg::Handle hfig) {
  if (std::isnan(hfig)) hfig = current_window();
  if (!hg::ishandle(hfig)) return;
  if (getappdata1(hfig, "SaveStatus").scalar() == 1 || listobjects2d(hfig).isempty()) {
    deleteallwindows(hfig);
    return;
  }
  // A save cancelled in its file dialog (or failing with an error) keeps the window, so
  // that the model is not lost.
  if (!savebefore(hfig, "Save model before closing?", "Quit", CloseBox::Saves)) return;
  hg::drawnow();
  deleteallwindows(hfig);
}

void updateallwindows(hg::Handle hfig, bool titleonly) {
  struct Dependent {
    const char* key;
    const char* suffix;
    void (*refresh)(hg::Handle);
  };
  for (const Dependent& d :
       {Dependent{"handleFigureIsochronal", " (Isochronal Projection)", isochrone},
        Dependent{"handleFigurePerspective", " (Perspective view)", perspective}}) {
    const rt::Value h = hg::getappdata(hfig, d.key);
    if (!hg::ishandle(h)) continue;
    if (!titleonly) {
      d.refresh(hfig);
      continue;
    }
    hg::set(h.scalar(), "Name",
            rt::strrep(hg::get_string(hfig, "Name"), "  -  ", std::string(d.suffix) + "  -  "));
  }
}

void gnomara_program(const std::vector<std::string>& args) {
  register_gnomara();
  if (args.empty()) {
    init();
    return;
  }
  const std::string why = refusal(args);
  if (why.empty()) {
    init(args.front());
    return;
  }
  init();
  errordialog(rt::Value(why));
}

}  // namespace gn
