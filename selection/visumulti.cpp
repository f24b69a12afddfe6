// The "Multiple selection" window: given objects of a main window in a 3D preview of their
// own, checked and unchecked one by one or kind by kind, acted on, or switched into the copy
// phase that moves, turns or copies the checked ones.
#include "selection/visumulti.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "colormaps/colormapchooser.hpp"
#include "colormaps/colorpicker.hpp"
#include "platform/runtime/format.hpp"
#include "scene/objectkinds.hpp"
#include "selection/copywindows.hpp"
#include "selection/listselection.hpp"
#include "selection/multicopy.hpp"
#include "selection/objectactions.hpp"
#include "selection/selectionlists.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/questiondialog.hpp"
#include "view3d/viewdragstart.hpp"

namespace gn {

namespace {

// One callback text serves the menu items and the pressable toolbar labels; SetVM tells them apart
// by tag.
constexpr const char* kSet = "visumulti('Set')";

// Tag and menu label of each kind. The tag is also the key under which the figure keeps that
// kind's on or off flag, so it must match the objects' own Tag.
const std::array<std::array<const char*, 2>, 8> kKinds = {{{"Hpanel", "Horizontal panels"},
                                                           {"Vpanel", "Vertical panels"},
                                                           {"Prism", "Prisms"},
                                                           {"STL", "STL models"},
                                                           {"Hmesh", "Horizontal meshes"},
                                                           {"Vmesh", "Vertical meshes"},
                                                           {"Smesh", "Surface meshes"},
                                                           {"Image", "Images"}}};

std::string textof(const rt::Value& v) {
  return v.is_char() ? v.str() : std::string();
}

std::vector<hg::Handle> hobjof(hg::Handle fig) {
  return hg::handles_of(hg::getappdata(fig, "hobj"));
}

// A preview copy's Visible property is the check mark itself; no separate list of checked objects
// is kept. A dead handle counts as unchecked.
bool visible(hg::Handle h) {
  return hg::ishandle(h) && rt::lower(hg::get_string(h, "Visible")) == "on";
}

// The plan patches behind the checked preview copies, in `hobj` order.
std::vector<hg::Handle> checkedobjects(hg::Handle fig) {
  std::vector<hg::Handle> out;
  for (hg::Handle c : hobjof(fig))
    if (visible(c)) {
      const rt::Value p = hg::getappdata(c, "handleParent");
      // A copy whose plan patch has gone is passed over, so the result can be shorter than the
      // number of visible copies.
      if (p.numel() == 1 && hg::ishandle(p.scalar())) out.push_back(p.scalar());
    }
  return out;
}

// The checked objects with their kinds and preview copies, in `hobj` order; with `solid`,
// those of the solid kinds only.
std::vector<ActedObject> checkedacted(hg::Handle fig, bool solid) {
  std::vector<ActedObject> out;
  for (hg::Handle c : hobjof(fig)) {
    if (!visible(c)) continue;
    const rt::Value p = hg::getappdata(c, "handleParent");
    if (p.numel() != 1 || !hg::ishandle(p.scalar())) continue;
    // The kind is read from the plan patch, not from the preview copy.
    const std::string type = hg::get_string(p.scalar(), "Tag");
    if (!solid || issolidkind(type)) out.push_back({p.scalar(), type, c});
  }
  return out;
}

void menuitem(hg::Handle menu, const char* label, const char* tag, bool separator) {
  hg::uimenu(menu, {{"Label", label},
                    {"Tag", tag},
                    {"Callback", kSet},
                    {"Separator", separator ? "on" : "off"}});
}

// Builds the toolbar of the choosing phase and hangs the properties menu on its label. The menu
// comes second because it is attached by searching the figure for the finished label.
void createTB(hg::Handle fig, hg::Handle hfig) {
  // An empty `press` is used for the two labels that only carry a context menu; the others run the
  // shared callback.
  const auto label = [](const char* tag, const char* text, const char* tip, const char* press) {
    ToolbarControl c = toolbarcontrol("text", tag, text, tip, "");
    c.press = press;
    c.centred = true;
    return c;
  };
  ToolbarControl finish = label("finish1", " finish > ", "Return to Gnomara", kSet);
  finish.black = true;
  buildtoolbar(
      fig, hfig,
      {{100, {label("objects", "objects", "List of selected objects (right-clic for menu)", "")}},
       {0,
        {label("properties", " properties ",
               "Modify selected objects properties (right-click for menu)", "")}},
       {0,
        {label("copy", " copy ", "Single or multi copy of selected objects (right-click)", kSet)}},
       {0,
        {label("stl", " export STL ", "Export selected objects to an STL model (right-click)",
               kSet)}},
       {0, {label("delete", " delete ", "Delete selected objects (right-click)", kSet)}},
       {60, {finish}}});
  const hg::Handle props = hg::uicontextmenu(fig, {{"Tag", "ListOfProperties"}});
  const std::array<std::array<const char*, 2>, 10> items = {{{"Active", "active"},
                                                             {"Inactive", "inactive"},
                                                             {"Show 2D", "show2D"},
                                                             {"Hide 2D", "hide2D"},
                                                             {"Focus 2D", "focus2D"},
                                                             {"Show 3D", "show3D"},
                                                             {"Hide 3D", "hide3D"},
                                                             {"Focus 3D", "focus3D"},
                                                             {"Color", "color"},
                                                             {"Colormap", "colormap"}}};
  // Separators go above Show 2D, Show 3D, Color and Colormap, at 2, 5, 8 and 9 counted from 0.
  for (std::size_t k = 0; k < items.size(); ++k)
    menuitem(props, items[k][0], items[k][1], k == 2 || k == 5 || k == 8 || k == 9);
  for (hg::Handle h : hg::findall(fig, {{"Tag", rt::Value("properties")}}))
    hg::set(h, "UIContextMenu", props);
}

// Opens the window in the choosing phase: toolbar, object menu, preview, then the kind flags. The
// figure is shown last, when its marks are already set.
void initVM(const rt::Value& hsel, hg::Handle hfig) {
  register_visumulti();
  const hg::Handle fig = copywindowfigure("Multiple selection", "VisuMulti", "normal", "visumulti");
  createTB(fig, hfig);
  seticonfile(fig, "selection.ico");
  const std::vector<hg::Handle> sel = hg::handles_of(hsel);
  const hg::Handle menu = hg::uicontextmenu(fig, {{"Tag", "listobjects"}});
  hg::uimenu(menu, {{"Label", "-- List of objects ---"}, {"Enable", "off"}});
  menuitem(menu, "Check all", "checkall", true);
  menuitem(menu, "Uncheck all", "uncheckall", false);
  // Positions in `kKinds` of the kinds found among the given objects, so the menu follows the
  // table's order and not that of the selection.
  std::vector<std::size_t> present;
  for (std::size_t k = 0; k < kKinds.size(); ++k)
    if (std::any_of(sel.begin(), sel.end(), [&](hg::Handle h) {
          return hg::ishandle(h) && hg::get_string(h, "Tag") == kKinds[k][0];
        }))
      present.push_back(k);
  // Entries by kind appear only when there is something to tell apart. With prisms alone the menu
  // has just the check and uncheck entries and the objects.
  if (present.size() >= 2)
    for (std::size_t j = 0; j < present.size(); ++j) {
      menuitem(menu, kKinds[present[j]][1], kKinds[present[j]][0], j == 0);
      hg::set(hg::findall(menu, {{"Tag", rt::Value(kKinds[present[j]][0])}}).at(0), "Checked",
              "on");
    }
  // Dead handles get an entry with an empty label too, so the numbers stay in step with the given
  // objects. UserData counts from 1: the first object carries 1, and SetVM takes 1 off again.
  for (std::size_t i = 0; i < sel.size(); ++i) {
    const hg::Handle item = hg::uimenu(
        menu, {{"Label", rt::Value(hg::ishandle(sel[i]) ? textof(hg::getappdata(sel[i], "nom"))
                                                        : std::string())},
               {"Tag", "menuobj"},
               {"UserData", static_cast<double>(i + 1)},
               {"Checked", "on"},
               {"Callback", kSet},
               {"Separator", i == 0 ? "on" : "off"}});
    (void)item;
  }
  for (hg::Handle h : hg::findall(fig, {{"Tag", rt::Value("objects")}}))
    hg::set(h, "UIContextMenu", menu);
  buildcopypreview(fig, hsel, hfig, 1);
  // All kinds start as checked. The flags must exist before the refresh on the next line, which
  // reads them to set the previews and marks.
  for (const auto& k : kKinds) hg::setappdata(fig, k[0], rt::Value(1.0));
  UpdateButtonsVM(fig);
  hg::set(fig, "Visible", "on");
}

// Gives NaN when the figure has no object menu; the caller tests the result with ishandle before
// using it.
hg::Handle menuof(hg::Handle fig) {
  const std::vector<hg::Handle> m = hg::findall(fig, {{"Tag", rt::Value("listobjects")}});
  return m.empty() ? hg::Handle(NAN) : m.front();
}

bool linkedamong(const std::vector<hg::Handle>& objects) {
  return std::any_of(objects.begin(), objects.end(),
                     [](hg::Handle h) { return islinkedobject(h) != 0; });
}

// Turns the same window from choosing into copying. Only the checked previews survive, and the
// toolbar is replaced by the copy settings.
void StartCopyVM(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  std::vector<hg::Handle> checked;
  for (hg::Handle c : hobjof(fig))
    if (visible(c))
      checked.push_back(c);
    else if (hg::ishandle(c))
      hg::delete_object(c);
  // With nothing checked there is nothing to copy, and the window closes.
  if (checked.empty()) {
    hg::delete_object(fig);
    return;
  }
  hg::set(hg::handles_of(hg::getappdata(fig, "hoth")), "Visible", "on");
  hg::set(fig, "Name", "Multiple copy");
  // The old controls go before the new toolbar is built; the other way round this search would
  // delete the new ones as well.
  for (hg::Handle h : hg::findall(fig, {{"Type", rt::Value("uicontrol")}})) hg::delete_object(h);
  copytoolbar(fig, hfig, kSet);
  // The table of handles is taken again here because the one made from the earlier controls would
  // name deleted ones.
  hg::setappdata(fig, "handles", hg::guihandles(fig));
  // Phase 2 has to be stored before the refresh below, which otherwise would look for the object
  // menu instead of showing the copy settings.
  hg::setappdata(fig, "phase", rt::Value(2.0));
  hg::setappdata(fig, "hobj", hg::handles_value(checked));
  UpdateButtonsVM(fig);
  redrawpreview(fig);
}

// Shows or hides the checked objects in the main window, in plan or 3D as the tag says; the
// preview here is not changed.
void visibilityaction(hg::Handle fig, const std::string& tag) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  // The tag is taken apart by its letters: "hide3D" does not start with "show", so it hides, and
  // the character before its last is '3', so it means the 3D patches.
  const bool show = tag.rfind("show", 0) == 0;
  const bool plan = tag.back() == 'D' && tag[tag.size() - 2] == '2';
  for (hg::Handle h : checkedobjects(fig)) {
    const char* key = plan ? "visible2D" : "visible3D";
    const rt::Value v = hg::getappdata(h, key);
    // Skipped only if the flag exists and already agrees. An object without the flag gets it
    // written, even when hiding.
    if (v.numel() == 1 && (v.scalar() != 0) == show) continue;
    hg::setappdata(h, key, rt::Value(show ? 1.0 : 0.0));
    hg::Handle target = h;
    if (!plan) {
      const rt::Value h3 = hg::getappdata(h, "handle3D");
      // Without a 3D patch the target is NaN: the flag is stored all the same and nothing is
      // drawn.
      target = h3.numel() == 1 ? h3.scalar() : hg::Handle(NAN);
    }
    if (hg::ishandle(target)) hg::set(target, "Visible", show ? "on" : "off");
  }
  selection_services().updateobjectsmenu(hfig);
  hg::drawnow();
}

// Aims the plan or the 3D view of the main window at the checked objects. False means there was
// nothing to look at, and the views are left as they are.
bool focusaction(hg::Handle fig, bool plan) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  std::vector<hg::Handle> patches;
  for (hg::Handle h : checkedobjects(fig)) {
    if (plan) {
      patches.push_back(h);
      continue;
    }
    const rt::Value h3 = hg::getappdata(h, "handle3D");
    if (h3.numel() == 1 && hg::ishandle(h3.scalar())) patches.push_back(h3.scalar());
  }
  if (patches.empty()) return false;
  if (plan) {
    selection_services().focusplan(hfig, patches);
    return true;
  }
  const hg::Handle ax = appnumber(hfig, "axes3D");
  hg::camlookat(ax, patches);
  hg::drawnow();
  // Keeps the axes from picking the camera by themselves again after camlookat has placed it.
  hg::set(ax, {{"CameraViewAngleMode", "manual"},
               {"CameraPositionMode", "manual"},
               {"CameraTargetMode", "manual"}});
  return true;
}

// The three answers differ: "Yes" deletes the objects and closes the window, "Cancel" closes it
// and deletes nothing, and "No" leaves it open as it was.
void deleteaction(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const std::string answer = rt::lower(questiondialog(rt::Value("Delete selected objects?"),
                                                      "Delete", {"Yes", "No", "Cancel"}, "No"));
  if (answer == "cancel") {
    hg::delete_object(fig);
    return;
  }
  if (answer != "yes") return;
  const hg::Handle wait = waitbar2("Updating model. Please wait ...");
  // Must be collected before the figure is deleted, since the check marks live in its preview
  // copies.
  const std::vector<hg::Handle> objects = checkedobjects(fig);
  hg::delete_object(fig);
  deleteselectedobjects(hfig, objects);
  // The progress window is tested first, as it may have been closed in the meantime.
  if (hg::ishandle(wait)) hg::delete_object(wait);
}

constexpr const char* kLinked = "Linked objects among selected ones... Function not available.";

// False when refused for linked objects (no refresh then).
bool activeaction(hg::Handle fig, bool on) {
  // A single linked object among the checked ones refuses the change for all of them.
  if (linkedamong(checkedobjects(fig))) {
    infodialog(rt::Value(kLinked));
    return false;
  }
  setobjectsactive(appnumber(fig, "handleGnomara"), checkedacted(fig, false), on, false);
  return true;
}

// True when a colour was picked and applied.
bool colouraction(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const rt::Value colour = selectcolor(hfig);
  // Anything but three components means that no colour was picked; the false result then also
  // spares the refresh.
  if (colour.numel() != 3) return false;
  hg::drawnow();
  // Meshes and images are taken out here, so the colour list below is as long as the objects
  // really recoloured and not as the checked ones.
  std::vector<ActedObject> objects;
  for (const ActedObject& o : checkedacted(fig, false))
    if (!isuncolouredkind(o.type)) objects.push_back(o);
  recolourobjects(hfig, objects, std::vector<rt::Value>(objects.size(), colour), true);
  return true;
}

// Exports the checked objects of the solid kinds, passing along a function that puts this window's
// style back to normal.
void stlaction(hg::Handle fig) {
  const hg::Handle hfig = appnumber(fig, "handleGnomara");
  const bool some = exportobjectsstl(hfig, checkedacted(fig, true), "No object found for STL export ...",
                                     [fig] { hg::set(fig, "WindowStyle", "normal"); });
  (void)some;  // the window closes whatever the answer
  // Tested because the figure may no longer exist when the export returns.
  if (hg::ishandle(fig)) hg::delete_object(fig);
}

// Handles each press in both phases, by the tag of the pressed control. `refresh` stays true for
// actions after which flags, previews and menu marks are to be brought in line; branches that
// close or rebuild the window clear it.
void SetVM(hg::Handle fig) {
  const hg::Handle obj = hg::gcbo();
  if (!hg::ishandle(obj) || !hg::ishandle(fig)) return;
  const std::string tag = pressedtag(obj);
  const std::vector<hg::Handle> hobj = hobjof(fig);
  bool refresh = true;
  const auto kind =
      std::find_if(kKinds.begin(), kKinds.end(), [&](const auto& k) { return tag == k[0]; });
  // Only the flag is flipped, 1 to 0 or back, by 1 - flag; the refresh at the end carries it over
  // to the previews of that kind.
  if (kind != kKinds.end()) {
    hg::setappdata(fig, tag, rt::Value(1 - appnumber(fig, tag)));
  } else if (tag == "checkall" || tag == "uncheckall") {
    const bool on = tag == "checkall";
    for (hg::Handle h : hobj)
      if (hg::ishandle(h)) hg::set(h, "Visible", on ? "on" : "off");
    // The kind flags must follow the previews, or the refresh below would put the old state of
    // each listed kind back.
    for (const auto& k : kKinds) hg::setappdata(fig, k[0], rt::Value(on ? 1.0 : 0.0));
  } else if (tag == "menuobj") {
    const std::size_t i = static_cast<std::size_t>(hg::get(obj, "UserData").scalar());
    const bool checked = rt::lower(hg::get_string(obj, "Checked")) == "on";
    hg::set(obj, "Checked", checked ? "off" : "on");
    // The range test guards the step from the menu's count from 1 to the position from 0: entry 3
    // is hobj[2].
    if (i >= 1 && i <= hobj.size() && hg::ishandle(hobj[i - 1]))
      hg::set(hobj[i - 1], "Visible", checked ? "off" : "on");
    // No refresh here: it would set the previews of a listed kind back to that kind's flag and so
    // undo this single choice.
    refresh = false;
  } else if (tag == "active" || tag == "inactive") {
    refresh = activeaction(fig, tag == "active");
  } else if (tag == "color") {
    refresh = colouraction(fig);
  } else if (tag == "colormap") {
    // Opens the chooser only; ColormapVM does the colouring and asks for two solid objects as
    // well.
    if (checkedacted(fig, true).size() >= 2) selectcmap(fig);
    refresh = false;
  } else if (tag == "stl") {
    stlaction(fig);
    refresh = false;
  } else if (tag == "show2D" || tag == "hide2D" || tag == "show3D" || tag == "hide3D") {
    visibilityaction(fig, tag);
  } else if (tag == "focus2D" || tag == "focus3D") {
    refresh = focusaction(fig, tag == "focus2D");
  } else if (tag == "copy") {
    if (linkedamong(checkedobjects(fig)))
      infodialog(rt::Value("Linked objects among selected ones... Function not available."));
    else
      StartCopyVM(fig);
    // StartCopyVM either refreshes the window itself or has closed it.
    refresh = false;
  } else if (tag == "delete") {
    deleteaction(fig);
    refresh = false;
  } else if (tag == "finish1") {
    hg::delete_object(fig);
    refresh = false;
  } else if (tag == "finish2") {
    finishcopy(fig);
    refresh = false;
  } else {
    // Tags not matched above are taken as settings of the copy phase.
    copysettingaction(fig, tag);
  }
  // An action may have deleted the figure, so it is tested before the refresh.
  if (refresh && hg::ishandle(fig)) UpdateButtonsVM(fig);
}

}  // namespace

// Brings the window in line with its record. In phase 2 that means the copy settings; before that,
// the kind flags are pushed onto the previews first and the marks of the single objects are then
// read from them.
void UpdateButtonsVM(hg::Handle fig) {
  if (appnumber(fig, "phase") == 2) {
    showcopysettings(fig);
    return;
  }
  const hg::Handle menu = menuof(fig);
  if (!hg::ishandle(menu)) return;
  const std::vector<hg::Handle> hobj = hobjof(fig);
  for (const auto& k : kKinds) {
    const std::vector<hg::Handle> item = hg::findall(menu, {{"Tag", rt::Value(k[0])}});
    // A kind without a menu entry is not touched, so its previews keep their state. This holds for
    // all kinds when only one is present.
    if (item.empty()) continue;
    const bool on = appnumber(fig, k[0]) != 0;
    for (hg::Handle c : hobj)
      if (hg::ishandle(c) && hg::get_string(c, "Tag") == k[0])
        hg::set(c, "Visible", on ? "on" : "off");
    hg::set(item.front(), "Checked", on ? "on" : "off");
  }
  const std::vector<hg::Handle> sel = hg::handles_of(hg::getappdata(fig, "hsel"));
  // `hobj` and `hsel` are paired by position, and the loop stops at the shorter one. The name
  // comes from the given object, the mark from its preview copy.
  for (std::size_t i = 0; i < hobj.size() && i < sel.size(); ++i) {
    if (!hg::ishandle(sel[i])) continue;
    const std::string name = textof(hg::getappdata(sel[i], "nom"));
    for (hg::Handle item : hg::findall(menu, {{"Label", rt::Value(name)}}))
      hg::set(item, "Checked", visible(hobj[i]) ? "on" : "off");
  }
}

void visumulti(const rt::Value& hsel, hg::Handle hfig) {
  initVM(hsel, hfig);
}

// Spreads the picked colour map over the checked solid objects of the window the chooser was
// opened for. The checked objects are read now, not when the chooser was opened.
void ColormapVM() {
  const hg::Handle fig = colormapchoosertarget();
  if (!hg::ishandle(fig)) return;
  const std::vector<ActedObject> objects = checkedacted(fig, true);
  if (objects.size() < 2) return;
  hg::drawnow();
  const std::vector<rt::Value> colours =
      shuffledcolours(getappdata1(fig, "ColorMap"), objects.size());
  // Colours and objects are matched by position, so nothing is recoloured unless there is exactly
  // one colour for each object.
  if (colours.size() == objects.size())
    recolourobjects(appnumber(fig, "handleGnomara"), objects, colours, false);
}

// Entry for the window's action texts. "cmap" goes to the colouring; anything else is passed on
// with the press handler and the refresh of this window.
void visumulti(const rt::Value& action) {
  if (action.is_char() && action.str() == "cmap") {
    ColormapVM();
    return;
  }
  copywindowaction(action, SetVM, UpdateButtonsVM);
}

void register_visumulti() {
  // The same name is passed twice on purpose: `visumulti` is overloaded, and the parameter types
  // of the called function pick which overload each one means.
  registercopywindow("visumulti", visumulti, visumulti);
}

}  // namespace gn
