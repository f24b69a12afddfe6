#include "app/modelfile.hpp"

#include <exception>
#include <optional>

#include "app/controlsrefresh.hpp"
#include "app/datafileidentity.hpp"
#include "app/mainlayout.hpp"
#include "app/objectsmenu.hpp"
#include "app/plangrid.hpp"
#include "app/startup.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/matfile.hpp"
#include "scene/modelfile.hpp"
#include "sunchart/slidersrefresh.hpp"
#include "ui/filechoosers.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace gn {
namespace {

const char* const kExtension = ".gnomara";

bool replacechanged(const std::string& file) {
  return rt::lower(questiondialog(
             rt::Value::cellstr({"File " + file +
                                     " was changed by another program since it was opened or "
                                     "last saved here.",
                                 "Replace it with this model? No writes nothing; Save as can "
                                 "keep this model under another name."}),
             "Save model", {"Yes", "No"}, "No")) == "yes";
}

// Writes model over file, which the window last read or wrote as `known` (nullopt: a file the
// save dialog asked about, or none): a file another program put there since is replaced only
// when the user says so, and asked about again when yet another takes its place while this one
// is written. A file that is gone is written. nullopt when the user said no: nothing was written.
std::optional<rt::sys::FileIdentity> writeover(const std::string& file, const rt::Value& model,
                                               const std::optional<rt::sys::FileIdentity>& known) {
  for (bool replacedmeanwhile = false;; replacedmeanwhile = true) {
    const std::optional<rt::sys::FileIdentity> standing = rt::sys::file_identity(file);
    const bool changed = replacedmeanwhile || (known && standing && *standing != *known);
    if (changed && !replacechanged(file)) return std::nullopt;
    try {
      return writemodel(file, model, standing);
    } catch (const rt::matfile::Error& e) {
      if (e.kind() != rt::matfile::Error::Kind::Replaced) throw;
    }
  }
}

// After a save that wrote nothing: where the window's file is no longer the one it last read or
// wrote (another program's stands there, or none), the window's model is kept nowhere else, and
// closing, a new model or another opened must ask about it.
void keepunsavedifreplaced(hg::Handle hfig, const std::string& file,
                           const std::optional<rt::sys::FileIdentity>& known) {
  if (known && rt::sys::file_identity(file) != *known)
    hg::setappdata(hfig, "SaveStatus", rt::Value(0.0));
}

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
  rt::Value model = modelcontent(hfig, file);
  model.field_ref("propF").remove_field(kDataFileIdentity);
  // Every save over a file this window read or wrote looks whether another program saved there
  // since; a name of the save dialog that is another file was asked about by the dialog.
  const std::optional<rt::sys::FileIdentity> known = remembereddatafile(hfig, file);
  std::optional<rt::sys::FileIdentity> written;
  try {
    written = writeover(file, model, known);
  } catch (const std::exception& e) {
    keepunsavedifreplaced(hfig, file, known);
    errordialog(rt::Value::cellstr({"Unable to save model file " + file + ".", e.what()}));
    return 0;
  }
  if (!written) {
    keepunsavedifreplaced(hfig, file, known);
    return 0;
  }
  rememberdatafile(hfig, file, *written);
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
