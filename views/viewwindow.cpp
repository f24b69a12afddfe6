/*
 * Holds the steps the separate view windows share from creation to closing. A window is created,
 * then gets its toolbar, whose buttons call back through the dispatcher's name. The toolbar
 * command tells the buttons apart by their `Tag`, so the tags set at creation and those tested
 * there must agree. Closing undoes the link with the main window kept under `handleGnomara`.
 */
#include "views/viewwindow.hpp"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "config/parameters.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/icons.hpp"
#include "ui/viewfigure.hpp"
#include "ui/windowpictures.hpp"

namespace gn {

hg::Handle callbackwindow() {
  const hg::Handle f = hg::gcbf();
  return hg::ishandle(f) ? f : hg::gcf();
}

ModelPlace modelplace(const rt::Value& file) {
  // A value that is not text counts as no file.
  const std::string f = file.is_char() ? file.str() : std::string();
  if (f.empty()) {
    const rt::Value app = getparameters("ApplicationPath");
    return {"untitled.gnomara", app.is_char() ? app.str() : std::string()};
  }
  const std::filesystem::path p(f);
  // Only the last extension is replaced: "/a/b.c.gnomara" gives "b.c.gnomara" in "/a".
  return {p.stem().string() + ".gnomara", p.parent_path().string()};
}

hg::Handle createseparatefigure(const std::string& tag, const std::string& name,
                                const rt::Value& colour) {
  const hg::Handle hfig = createviewfigure(tag, name, colour, rt::Value::row({1, 1, 500, 500}));
  seticonfile(hfig, "gnomara.ico");
  return hfig;
}

void createviewtoolbar(hg::Handle hfig, const std::string& dispatcher, const std::string& help) {
  const rt::Value library = loadiconlibrary();
  // An icon missing from the library gives an empty picture, so the button is still created.
  auto picture = [&](const char* name) {
    return library.is_struct() && library.has_field(name) ? library.field(name) : rt::Value();
  };
  const hg::Handle bar = hg::uitoolbar(hfig, {{"Tag", "MainToolBar"}});
  hg::setappdata(hfig, "handleMainToolBar", rt::Value(bar));
  hg::uipushtool(bar, {{"Tag", "print"},
                       {"TooltipString", "Print"},
                       {"CData", picture("icon16_print")},
                       {"ClickedCallback", dispatcher + "('Set')"}});
  hg::uipushtool(bar, {{"Tag", "help"},
                       {"TooltipString", help},
                       {"CData", picture("icon16_help")},
                       {"ClickedCallback", dispatcher + "('Help')"},
                       {"Separator", "on"}});
}

void setviewfunction(hg::Handle hfig) {
  const hg::Handle h = hg::gcbo();
  if (!hg::ishandle(h)) return;
  // Switching a control off and on again takes the keyboard focus from it, so later keys reach the
  // window; sliders are left alone.
  if (hg::type_of(h) == "uicontrol" && hg::get_string(h, "Style") != "slider") {
    hg::set(h, "Enable", "off");
    hg::set(h, "Enable", "on");
  }
  const std::string tag = hg::get_string(h, "Tag");
  if (tag == "print") {
    gnomaraprint(hfig);
    return;
  }
  std::printf(" fonction inconnue %s\n", tag.c_str());
  std::fflush(stdout);
}

void closeviewwindow(hg::Handle hfig, const std::string& listkey, const std::string& helptitle) {
  const rt::Value hhel = getappdata1(hfig, "handleGnomara");
  if (!hhel.isempty() && hg::ishandle(hhel.scalar())) {
    // The list is rebuilt without this window: {5, 7, 9} becomes {5, 9} when 7 closes, and an
    // empty value is stored when none remain.
    std::vector<double> kept;
    const rt::Value list = hg::getappdata(hhel.scalar(), listkey);
    for (std::size_t i = 0; i < list.numel(); ++i)
      if (list[i] != hfig) kept.push_back(list[i]);
    hg::setappdata(hhel.scalar(), listkey, kept.empty() ? rt::Value() : rt::Value::row(kept));
  } else if (hhel.isempty()) {
    for (const hg::Handle f : hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}))
      if (hg::get_string(f, "Name") == helptitle) hg::delete_object(f);
  }
  // The window goes last because its data is read above. If its main window's handle is no longer
  // valid, this is the only step done.
  hg::delete_object(hfig);
}

}  // namespace gn
