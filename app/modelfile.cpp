#include "app/modelfile.hpp"

#include <exception>

#include "app/controlsrefresh.hpp"
#include "app/mainlayout.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "scene/modelfile.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace gn {
namespace {

const char* const kExtension = ".gnomara";

}  // namespace

double gnomarasave(hg::Handle hfig, const std::string& given) {
  std::string file = given;
  std::string folder;
  const bool fromdialog = file.empty();
  if (fromdialog) {
    const std::string dir = keytext(hfig, "Directory");
    const std::string pattern = dir.empty() ? "*.gnomara" : rt::fullfile(dir, "*.gnomara");
    const FileChoice c = uiputfile(rt::Value(pattern), "Save model");
    if (c.cancelled()) return 0;
    folder = c.folder.str();
    file = rt::fullfile(folder, c.name.str());
  }
  // The snapshot is taken after the modal dialog: nothing can change the scene meanwhile.
  const rt::Value model = modelcontent(hfig, file);
  try {
    writemodel(file, model);
  } catch (const std::exception& e) {
    errordialog(rt::Value::cellstr({"Unable to save model file " + file + ".", e.what()}));
    return 0;
  }
  if (fromdialog) {
    hg::setappdata(hfig, "Directory", rt::Value(folder));
    hg::setappdata(hfig, "DataFile", rt::Value(file));
  }
  hg::set(hfig, "Name", figurename(rt::fileparts(file).name + kExtension, hfig));
  hg::setappdata(hfig, "SaveStatus", rt::Value(1.0));
  if (fromdialog) updateallwindows(hfig, true);
  return 1;
}

bool savebefore(hg::Handle hfig, const std::string& question, const std::string& title,
                CloseBox closebox) {
  const std::string answer =
      rt::lower(questiondialog(rt::Value(question), title, {"Yes", "No", "Cancel"}, "Yes"));
  if (answer == "no") return true;
  if (answer == "cancel" || (answer.empty() && closebox == CloseBox::Cancels)) return false;
  return gnomarasave(hfig, keytext(hfig, "DataFile")) != 0;
}

}  // namespace gn
