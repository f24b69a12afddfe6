#include "app/modelfile.hpp"

#include <exception>
#include <optional>
#include <string>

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

// What a save may replace at its name without asking: the file the window last read or wrote
// there, and, for a name chosen in the save dialog, what the dialog found there when the user
// agreed to write there (no file, or the one its question was about).
struct Agreed {
  std::optional<rt::sys::FileIdentity> known;  // none: the window never read or wrote this file
  bool fromdialog = false;
  std::optional<rt::sys::FileIdentity> found;  // by the dialog; none: no file stood there

  // Whether the file standing at the name now was put there by another program since.
  bool changedby(const std::optional<rt::sys::FileIdentity>& standing) const {
    if (!standing) return false;  // a file that is gone is written
    return (known && *standing != *known) || (fromdialog && standing != found);
  }
  // Since when the file at the name was changed by another program, for the question.
  std::string since(const std::optional<rt::sys::FileIdentity>& standing) const {
    return fromdialog && standing != found ? "since it was chosen in the save dialog"
                                           : "since it was opened or last saved here";
  }
};

bool replacechanged(const std::string& file, const std::string& since) {
  return rt::lower(questiondialog(
             rt::Value::cellstr({"File " + file + " was changed by another program " + since + ".",
                                 "Replace it with this model? No writes nothing; Save as can "
                                 "keep this model under another name."}),
             "Save model", {"Yes", "No"}, "No")) == "yes";
}

// Writes model over file: a file another program put there since the window read or wrote it,
// or since the save dialog found it (`agreed`), is replaced only when the user says so, and asked
// about again when yet another takes its place while this one is written. A file that is gone is
// written. nullopt when the user said no: nothing was written.
std::optional<rt::sys::FileIdentity> writeover(const std::string& file, const rt::Value& model,
                                               const Agreed& agreed) {
  for (bool replacedmeanwhile = false;; replacedmeanwhile = true) {
    const std::optional<rt::sys::FileIdentity> standing = rt::sys::file_identity(file);
    const bool changed = replacedmeanwhile || agreed.changedby(standing);
    if (changed && !replacechanged(file, agreed.since(standing))) return std::nullopt;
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
  Agreed agreed;
  const bool fromdialog = agreed.fromdialog = file.empty();
  if (fromdialog) {
    const std::string dir = keytext(hfig, "Directory");
    const std::string pattern = dir.empty() ? "*.gnomara" : rt::fullfile(dir, "*.gnomara");
    const FileChoice c = uiputfile(rt::Value(pattern), "Save model");
    if (c.cancelled()) return 0;
    folder = c.folder.str();
    file = rt::fullfile(folder, c.name.str());
    agreed.found = c.standing;
  }
  // The snapshot is taken after the modal dialog: nothing can change the scene meanwhile.
  rt::Value model = modelcontent(hfig, file);
  model.field_ref("propF").remove_field(kDataFileIdentity);
  // Every save over a file this window read or wrote looks whether another program saved there
  // since, and a save to a name of the save dialog whether another program saved there since the
  // dialog found what stood there.
  agreed.known = remembereddatafile(hfig, file);
  const std::optional<rt::sys::FileIdentity>& known = agreed.known;
  std::optional<rt::sys::FileIdentity> written;
  try {
    written = writeover(file, model, agreed);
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
