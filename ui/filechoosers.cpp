// The file choosers: the platform's open and save dialogs, and the program's own save window.
#include "ui/filechoosers.hpp"

#include <filesystem>
#include <system_error>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/savedfile.hpp"
#include "platform/graphics/stddialogs.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/filelists.hpp"
#include "ui/icons.hpp"
#include "ui/modalwindow.hpp"
#include "ui/questiondialog.hpp"

namespace gn {

namespace {

// Holds the one set of hooks shared by the three dialog functions. It is built on the first call
// and starts with empty slots.
FileDialogHooks& hooks() {
  static FileDialogHooks h;
  return h;
}

// An empty hook is caught here, so callers get a RuntimeError with a readable message rather than
// the bad_function_call that std::function would throw.
FileChoice run(const FileDialogHook& hook, const rt::Value& filter, const std::string& title,
               const std::string& start) {
  if (!hook) throw rt::RuntimeError("No file dialog can be shown here.");
  return hook(filter, title, start);
}

// The error_code overload turns a path that can't be examined into false instead of an exception.
bool is_folder(const std::string& reper) {
  std::error_code ec;
  return !reper.empty() && std::filesystem::is_directory(reper, ec);
}

const rt::Value kWhite = rt::Value::row({1, 1, 1});
const rt::Value kBlack = rt::Value::row({0, 0, 0});
const rt::Value kRed = rt::Value::row({1, 0, 0});

// The save window's record, read by every action.
struct SaveRecord {
  // Handles of the list box and the text field, 0 until readRecord fills them.
  hg::Handle liste = 0, texte = 0;
  std::string reper, name0, ext;
  // The names in `exclude` carry no extension. `listF` holds the names listed when the window was
  // opened, in list box order, so a list index can be used on it directly.
  std::vector<std::string> exclude, listF;
};

// Rebuilds the record from the figure's application data at each action, so nothing is kept
// between callbacks. The keys must match those uiputfile1 stores before it waits.
SaveRecord readRecord(hg::Handle fig) {
  SaveRecord r;
  const rt::Value handles = getappdata1(fig, "handles");
  r.liste = getfield1(handles, "liste").scalar();
  r.texte = getfield1(handles, "texte").scalar();
  r.reper = getappdata1(fig, "reper").str();
  r.name0 = getappdata1(fig, "name0").str();
  r.ext = getappdata1(fig, "ext").str();
  r.exclude = getappdata1(fig, "exclude").cellstr_items();
  r.listF = getappdata1(fig, "listF").cellstr_items();
  return r;
}

// The reason for a refusal appears only as the field's tooltip. The text itself is left alone so
// that the user can correct it.
void markRed(const SaveRecord& r, const std::string& message) {
  hg::set(r.texte,
          {{"BackgroundColor", kRed}, {"ForegroundColor", kWhite}, {"TooltipString", message}});
}

void markNormal(const SaveRecord& r) {
  hg::set(r.texte, {{"BackgroundColor", kWhite},
                    {"ForegroundColor", kBlack},
                    {"TooltipString", "Type in file name"}});
}

// The order matters: deleting the figure ends the wait in uiputfile1, which then reads the answer
// from the root. An empty value stands for cancel.
void finish(hg::Handle fig, const rt::Value& answer) {
  hg::setappdata(hg::kRoot, "uiputfile1", answer);
  hg::delete_object(fig);
}

bool has_bad_character(const std::string& name) {
  const std::string bad = param_badcharacters();
  // The list mixes one-byte and two-byte UTF-8 characters: compare character by character.
  for (std::size_t i = 0; i < bad.size();) {
    // The non-ASCII characters of the list all take two bytes. Searching for single bytes would
    // refuse too much: ç is C3 A7 and à is C3 A0, so a name with à would match on the shared C3.
    const std::size_t len = (static_cast<unsigned char>(bad[i]) < 0x80) ? 1 : 2;
    if (name.find(bad.substr(i, len)) != std::string::npos) return true;
    i += len;
  }
  return false;
}

// True means refused, with the field already marked, so the caller only has to stop.
bool refusedCharacters(const SaveRecord& r, const std::string& name) {
  if (!has_bad_character(name)) return false;
  markRed(r, rt::sprintf("File name %s contains special characters (%s).",
                         {name, param_badcharacters()}));
  return true;
}

// `part` is the name without extension; names that are no plain file name are refused too.
bool refusedName(const SaveRecord& r, const std::string& name, const std::string& part) {
  // These two pass the character check because a dot is allowed, but they name folders.
  if (name == "." || name == "..") {
    markRed(r, rt::sprintf("File name %s is not allowed.", {name}));
    return true;
  }
  // The comparison is exact and respects letter case: with "old" excluded, "old.mat" is refused
  // and "Old.mat" is not.
  for (const std::string& e : r.exclude)
    if (part == e) {
      markRed(r, rt::sprintf("File name %s is not allowed.", {part}));
      return true;
    }
  return false;
}

// The checks of a name taken as it is (Return on the window, double click in the list).
bool refused(const SaveRecord& r, const std::string& name) {
  // The character check runs first and, when it refuses, the second one is skipped, so its message
  // stays in the tooltip.
  return refusedCharacters(r, name) || refusedName(r, name, rt::fileparts(name).name);
}

// Accepts a checked name, asking first when a file of that name is already there.
void acceptAsking(hg::Handle fig, const SaveRecord& r, const std::string& name) {
  std::error_code ec;
  // The disk is asked again because a file may have appeared since the window opened. A failed
  // query counts as no file, but a name shown in the list still leads to the question.
  bool exists = std::filesystem::exists(std::filesystem::path(r.reper) / name, ec);
  for (const std::string& f : r.listF) exists = exists || f == name;
  if (!exists) {
    finish(fig, rt::Value(name));
    return;
  }
  // The answer is compared in lower case. Anything other than yes or cancel, such as No, leaves
  // the save window open for another name.
  const std::string answer =
      rt::lower(questiondialog(rt::Value(rt::sprintf("File %s already exists. Replace?", {name})),
                               "--- Save file", {"Yes", "No", "Cancel"}, "Yes"));
  // The save window may have been deleted while the question was open, and then there is nothing
  // left to finish.
  if (!hg::ishandle(fig)) return;
  if (answer == "yes")
    finish(fig, rt::Value(name));
  else if (answer == "cancel")
    finish(fig, rt::Value());
}

// The changed text is written back to the field, so the user sees the name that is really used:
// "my cut" becomes "my_cut".
std::string typedName(const SaveRecord& r) {
  const std::string t = rt::strrep(hg::get_string(r.texte, "String"), " ", "_");
  hg::set(r.texte, "String", t);
  return t;
}

// Escape (27) cancels, the space bar (32) restores the proposed name and Return (13) accepts the
// field. Unlike textUIPF1, Return adds no extension: "new name" is saved as "new_name".
void keyUIPF1(hg::Handle fig, const SaveRecord& r) {
  const std::string ch = hg::get(fig, "CurrentCharacter").str();
  // A key without a character gives 0, which matches no case below. The cast keeps bytes above 127
  // from turning negative.
  const int code = ch.empty() ? 0 : static_cast<unsigned char>(ch[0]);
  if (code == 27) {
    finish(fig, rt::Value());
  } else if (code == 32) {
    hg::set(r.texte, "String", r.name0);
  } else if (code == 13) {
    if (hg::get_string(r.texte, "String").empty()) return;
    const std::string name = typedName(r);
    if (!refused(r, name)) acceptAsking(fig, r, name);
  }
}

// A single click copies the entry into the field, and a double click accepts it as it stands.
void listUIPF1(hg::Handle fig, const SaveRecord& r) {
  const std::string how = hg::get_string(fig, "SelectionType");
  const rt::Value v = hg::get(r.liste, "Value");
  if (v.isempty() || r.listF.empty()) return;
  const double i = v.scalar();
  // `Value` counts from 1, so 1 is listF[0]. Written as a negation, the test also rejects NaN
  // before the conversion to an index.
  if (!(i >= 1 && i <= static_cast<double>(r.listF.size()))) return;
  const std::string entry = r.listF[static_cast<std::size_t>(i) - 1];
  if (how == "open") {
    if (!refused(r, entry)) acceptAsking(fig, r, entry);
  } else if (how == "normal") {
    hg::set(r.texte, "String", entry);
    markNormal(r);
  }
}

// Handles an edit of the text field: an emptied field gets the proposed name back, and other text
// is checked, completed with the extension and accepted.
void textUIPF1(hg::Handle fig, const SaveRecord& r) {
  if (hg::get_string(r.texte, "String").empty()) {
    hg::set(r.texte, "String", r.name0);
    return;
  }
  std::string name = typedName(r);
  if (refusedCharacters(r, name)) return;
  // The exclusion list is checked on the name as typed, before the extension is added.
  const std::string part = rt::fileparts(name).name;
  // With "New_Cut" excluded, "New_Cut.txt" has the part "New_Cut" and is refused. Taken after the
  // extension was added, the part of "New_Cut.txt.mat" would be "New_Cut.txt" and would pass.
  const std::string typed = name;
  if (const std::string file = hg::with_extension(name, {r.ext}); file != name) {
    name = file;
    hg::set(r.texte, "String", name);
  }
  if (refusedName(r, typed, part)) return;
  // Clears the red of an earlier refusal before the question, since the window stays open if the
  // user answers No.
  markNormal(r);
  acceptAsking(fig, r, name);
}

}  // namespace

// Replaces all three hooks at once; passing {} empties them, and the dialogs then raise an error.
void set_file_dialog_hooks(FileDialogHooks h) {
  hooks() = std::move(h);
}

FileDialogHooks platform_file_dialogs() {
  using Dialog = hg::FileAnswer (*)(const rt::Value&, const std::string&, const std::string&);
  // Wraps a platform function as a hook. The pointer is captured by value, so the hook stays valid
  // after this function returns.
  const auto hook = [](Dialog dialog) -> FileDialogHook {
    return [dialog](const rt::Value& filter, const std::string& title, const std::string& start) {
      const hg::FileAnswer a = dialog(filter, title, start);
      return FileChoice{a.name, a.folder, a.standing};
    };
  };
  return {hook(&hg::uigetfile), hook(&hg::uigetfiles), hook(&hg::uiputfile)};
}

FileChoice uigetfile(const rt::Value& filter, const std::string& title, const std::string& start) {
  return run(hooks().getfile, filter, title, start);
}
FileChoice uigetfiles(const rt::Value& filter, const std::string& title, const std::string& start) {
  return run(hooks().getfiles, filter, title, start);
}
FileChoice uiputfile(const rt::Value& filter, const std::string& title, const std::string& start) {
  return run(hooks().putfile, filter, title, start);
}

// A default FileChoice holds 0 and 0, so a missing folder looks the same to the caller as a
// cancel.
FileChoice uigetfile1(const std::string& reper, const rt::Value& filtre, const std::string& titre) {
  if (!is_folder(reper)) return {};
  // The dialog starts in the folder; the process keeps its own current folder.
  return uigetfile(filtre, titre, reper);
}

FileChoice uigetfiles1(const std::string& reper, const rt::Value& filtre,
                       const std::string& titre) {
  // Here "nothing chosen" is a pair of empty values, not the 0 and 0 of uigetfile1.
  const FileChoice none{rt::Value(), rt::Value()};
  if (!is_folder(reper)) return none;
  FileChoice c = uigetfiles(filtre, titre, reper);
  if (c.name.isempty()) return c;
  // One selected file may arrive as plain text; "a.stl" becomes the cell row {"a.stl"}, so callers
  // can loop over the names in either case.
  if (!c.name.is_cell()) {
    if (!c.name.is_char()) return none;  // the cancel answer 0
    c.name = rt::Value::cell_row({c.name});
  }
  return c;
}

// In UTF-8 these 27 characters take 34 bytes, because seven of them need two. Code that walks the
// list has to step by character.
std::string param_badcharacters() {
  return "\"'|/(){};,*~?!\u00e7\u00b0\u00a8^%@$\u00a3\u00e9\u00e8\u00a7&#";
}

std::string safefilename(const std::string& name, const std::string& fallback) {
  // The backslash is not in the shared list, so it is added here to cover both path separators.
  const std::string bad = param_badcharacters() + "\\";
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The lead byte gives the length of the UTF-8 character, so a multi-byte character is replaced
    // by one "_" or copied whole.
    const std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    const std::string ch = name.substr(i, len);
    // A character cut off at the end of the name is shorter than `len` and is not looked up: a
    // lone C3 would otherwise be found inside ç. For example, "a/b?" becomes "a_b_".
    const bool badchar =
        c < 0x20 || c == 0x7F || (ch.size() == len && bad.find(ch) != std::string::npos);
    out += badchar ? std::string("_") : ch;
    i += len;
  }
  out = rt::strtrim(out);
  // The search also finds nothing in an empty string, so this one test covers both empty names and
  // names of dots only.
  if (out.find_first_not_of('.') == std::string::npos) return fallback;
  return out;
}

std::string uiputfile1(const std::string& reper, const std::string& name0, const std::string& ext,
                       const std::vector<std::string>& exclude) {
  // The controls name their callback as text, so the dispatcher has to be registered before the
  // window can react. Later calls find it already there.
  if (!hg::has_dispatcher("uiputfile1"))
    hg::register_dispatcher("uiputfile1", 4, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (!args.empty() && args[0].is_char() && args[0].str() == "set") uiputfile1_set();
      return {};
    });
  const rt::Value colour = rt::Value::row({212.0 / 255, 208.0 / 255, 200.0 / 255});
  const hg::Handle fig =
      modalwindow(rt::sprintf("Save file in %s", {reper}), "UIPutFile1", 400, 200, colour,
                  {{"IntegerHandle", "off"},
                   {"Renderer", "zbuffer"},
                   {"KeyPressFcn", "uiputfile1('set')"},
                   {"DefaultUicontrolHitTest", "on"},
                   {"DefaultUicontrolFontName", "arial"},
                   {"DefaultUicontrolFontSize", 10},
                   {"DefaultUicontrolFontAngle", "normal"},
                   {"DefaultUicontrolFontWeight", "light"},
                   {"DefaultUicontrolForegroundColor", kBlack},
                   {"DefaultUicontrolBackgroundColor", colour},
                   {"DefaultUicontrolInterruptible", "off"},
                   {"DefaultUicontrolBusyAction", "cancel"}});
  std::vector<std::string> listF;
  // Without this test filelist would take a missing `reper` for the extension and `ext` for the
  // folder. Only the last part of each path is kept, because an entry is used as a file name.
  if (is_folder(reper))
    for (const std::string& f : filelist({reper, ext}))
      listF.push_back(std::filesystem::path(f).filename().string());
  hg::uicontrol(fig, {{"Style", "listbox"},
                      {"Tag", "liste"},
                      {"Position", rt::Value::row({2, 28, 396, 170})},
                      {"String", rt::Value::cellstr(listF)},
                      {"Value", 1},
                      {"TooltipString", "Existing files"},
                      {"Interruptible", "on"},
                      {"Callback", "uiputfile1('set')"}});
  hg::uicontrol(fig, {{"Style", "edit"},
                      {"Tag", "texte"},
                      {"Position", rt::Value::row({2, 3, 396, 20})},
                      {"String", name0},
                      {"HorizontalAlignment", "left"},
                      {"BackgroundColor", kWhite},
                      {"TooltipString", "Type in file name"},
                      {"Interruptible", "on"},
                      {"Callback", "uiputfile1('set')"}});
  // Collected after both controls exist, since readRecord looks them up by their tags "liste" and
  // "texte".
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  hg::setappdata(fig, "reper", rt::Value(reper));
  hg::setappdata(fig, "name0", rt::Value(name0));
  hg::setappdata(fig, "ext", rt::Value(ext));
  hg::setappdata(fig, "exclude",
                 exclude.empty() ? rt::Value::cell(1, 0) : rt::Value::cellstr(exclude));
  hg::setappdata(fig, "listF", rt::Value::cellstr(listF));
  seticonfile(fig, "save.ico");
  // Centres the 400 by 200 window on the pointer: with the pointer at (500, 300) the lower left
  // corner goes to (300, 200). movegui then brings it back if it crosses the screen edge.
  const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
  hg::set_pixel_position(fig, {p[0] - 200, p[1] - 100, 400, 200});
  hg::movegui(fig, "onscreen");
  hg::set(fig, "Visible", "on");

  // Cleared before waiting, because closing the window without an answer stores nothing and the
  // answer of an earlier call would be returned.
  hg::setappdata(hg::kRoot, "uiputfile1", rt::Value());
  // Blocks while the callbacks run, until the figure is deleted by finish or closed by the user.
  hg::waitfor(fig);
  const rt::Value answer = hg::getappdata(hg::kRoot, "uiputfile1");
  if (!answer.is_char() || answer.isempty()) return {};
  // Only plain names are accepted, so the file stays in reper.
  const std::string name = answer.str();
  if (name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  const std::filesystem::path file = std::filesystem::path(reper) / name;
  return file.string();
}

// Entry point for each event of the window: it finds the figure whose callback is running, reads
// its record and passes the event to the handler for its source.
void uiputfile1_set() {
  const hg::Handle fig = hg::gcbf();
  if (!hg::ishandle(fig)) return;
  const SaveRecord r = readRecord(fig);
  const hg::Handle h = hg::gcbo();
  // When the callback object is the figure itself, the event is a key press; otherwise it comes
  // from one of the controls.
  if (h == fig) {
    keyUIPF1(fig, r);
    return;
  }
  for (hg::Handle c : hg::findall(fig, {{"Type", rt::Value("uicontrol")}})) {
    hg::set(c, "Visible", "off");
    hg::set(c, "Visible", "on");
  }
  const std::string tag = hg::get_string(h, "Tag");
  if (tag == "liste")
    listUIPF1(fig, r);
  else if (tag == "texte")
    textUIPF1(fig, r);
}

}  // namespace gn
