#include "platform/graphics/graphics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/graphics/heldappdata.hpp"
#include "platform/graphics/observer.hpp"
#include "platform/graphics/properties.hpp"
#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

using hg::Handle;

std::string rt_error(const std::function<void()>& f) {
  try {
    f();
  } catch (const rt::RuntimeError& e) {
    return e.what();
  }
  return "";
}

TEST(Properties, NamesMatchInAnyCaseAndValuesAreChecked) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle b = hg::uicontrol(fig, {{"style", "EDIT"}, {"BACKGROUNDCOLOR", "w"}});
  EXPECT_EQ(hg::get_string(b, "Style"), "edit");
  EXPECT_EQ(hg::get(b, "backgroundcolor"), rt::Value::row({1, 1, 1}));
  hg::set(b, "ForegroundColor", "Red");
  EXPECT_EQ(hg::get(b, "ForegroundColor"), rt::Value::row({1, 0, 0}));
  EXPECT_NE(rt_error([&] { hg::set(b, "Style", "button"); }).find("Style"), std::string::npos);
  EXPECT_NE(rt_error([&] { hg::set(b, "BackgroundColor", rt::Value::row({0, 2, 0})); }), "");
  EXPECT_NE(rt_error([&] { hg::set(b, "Colour", "w"); }).find("Colour"), std::string::npos);
  EXPECT_NE(rt_error([&] { hg::set(b, "Type", "axes"); }), "");
  EXPECT_NE(rt_error([&] { hg::set(b, "Tag", 3.0); }), "");
  // A failed set changes nothing.
  EXPECT_EQ(hg::get_string(b, "Style"), "edit");
  // Colour properties that also take words.
  const Handle ax = hg::axes(fig);
  const Handle p = hg::patch(ax, {{"FaceColor", "none"}, {"EdgeColor", "flat"}});
  EXPECT_EQ(hg::get_string(p, "FaceColor"), "none");
  EXPECT_EQ(hg::get_string(p, "EdgeColor"), "flat");
  // Words may be shortened while they stay unambiguous.
  const Handle s = hg::surface(ax, {{"facecolor", "texture"}, {"EdgeColor", "no"}});
  EXPECT_EQ(hg::get_string(s, "FaceColor"), "texturemap");
  EXPECT_EQ(hg::get_string(s, "EdgeColor"), "none");
  EXPECT_NE(rt_error([&] { hg::set(s, "Visible", "o"); }), "");  // on or off?
  EXPECT_NE(rt_error([&] { hg::set(s, "Visible", ""); }), "");
}

// Every row of every type is found under its name in any letter case, and nothing else is:
// a name with a character more, with a byte of a UTF-8 character, or empty.
TEST(Properties, EveryNameOfEveryTypeAndNoOther) {
  for (int t = 0; t < hg::kTypeCount; ++t) {
    const hg::TypeInfo& info = hg::type_info(static_cast<hg::Type>(t));
    SCOPED_TRACE(info.name());
    for (std::size_t i = 0; i < info.props().size(); ++i) {
      const std::string& name = info.props()[i].name;
      std::string upper = name, mixed = name;
      for (std::size_t k = 0; k < name.size(); ++k) {
        upper[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[k])));
        if (k % 2) mixed[k] = upper[k];
      }
      for (const std::string& n : {name, hg::lower(name), upper, mixed})
        EXPECT_EQ(info.find(n), static_cast<int>(i)) << n;
      for (const std::string& n : {name + "\x01", "_" + name, name + "\xc3\xa9",
                                   "\xc3" + name.substr(1)})
        EXPECT_EQ(info.find(n), -1) << n;
    }
    EXPECT_EQ(info.find(""), -1);
  }
}

// The automatic limits of each axis are its own, and a limit set by hand is kept.
TEST(Properties, EachAxisLimitFollowsItsOwnMode) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  hg::line(ax, {{"XData", rt::Value::row({0, 1})},
                {"YData", rt::Value::row({0, 20})},
                {"ZData", rt::Value::row({0, 300})}});
  const std::vector<std::pair<std::string, double>> cases = {
      {"XLim", 1}, {"YLim", 20}, {"ZLim", 300}};
  for (const auto& [lim, top] : cases) EXPECT_EQ(hg::get(ax, lim), rt::Value::row({0, top})) << lim;
  hg::set(ax, "ylim", rt::Value::row({-7, 7}));
  EXPECT_EQ(hg::get(ax, "XLim"), rt::Value::row({0, 1}));
  EXPECT_EQ(hg::get(ax, "YLIM"), rt::Value::row({-7, 7}));
  EXPECT_EQ(hg::get(ax, "ZLim"), rt::Value::row({0, 300}));
  EXPECT_EQ(hg::get_string(ax, "Type"), "axes");
}

TEST(Properties, PlatformDefaults) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig);
  const Handle c = hg::uicontrol(fig);
  struct Case {
    Handle h;
    const char* prop;
    rt::Value value;
  };
  const Case cases[] = {
      {fig, "Units", "pixels"},
      {fig, "SelectionType", "normal"},
      {fig, "Pointer", "arrow"},
      {fig, "IntegerHandle", "on"},
      {fig, "HandleVisibility", "on"},
      {fig, "Interruptible", "on"},
      {fig, "BusyAction", "queue"},
      {fig, "WindowStyle", "normal"},
      {ax, "Units", "normalized"},
      {ax, "Position", rt::Value::row({0.13, 0.11, 0.775, 0.815})},
      {ax, "XLim", rt::Value::row({0, 1})},
      {ax, "NextPlot", "replace"},
      {c, "Style", "pushbutton"},
      {c, "Units", "pixels"},
      {c, "Position", rt::Value::row({20, 20, 60, 20})},
      {c, "Value", 0.0},
      {c, "Enable", "on"},
      {c, "HorizontalAlignment", "center"},
      {hg::kRoot, "ShowHiddenHandles", "off"},
      {hg::kRoot, "Units", "pixels"},
  };
  for (const Case& k : cases) EXPECT_EQ(hg::get(k.h, k.prop), k.value) << k.prop;
  EXPECT_EQ(hg::get(fig, "Colormap").dims(), (rt::Dims{64, 3}));
  // jet(64): first row [0 0 0.5625], last [0.5 0 0].
  const rt::Value jet = hg::get(fig, "Colormap");
  EXPECT_DOUBLE_EQ(jet.at(0, 2), 0.5625);
  EXPECT_DOUBLE_EQ(jet.at(63, 0), 0.5);
  EXPECT_DOUBLE_EQ(jet.at(63, 2), 0.0);
}

TEST(Properties, DefaultsOfRootAndFigureSeedNewChildren) {
  hg::HeadlessApp app;
  hg::set(hg::kRoot, "DefaultUIControlFontSize", 10.0);
  hg::set(hg::kRoot, "DefaultUIControlFontName", "courier");
  const Handle fig = hg::figure({{"DefaultUIControlFontSize", 8.0},
                                 {"DefaultUIControlBackGroundColor", "k"},
                                 {"DefaultUIControlInterruptible", "off"}});
  const Handle c = hg::uicontrol(fig, {{"Style", "text"}});
  EXPECT_EQ(hg::get_double(c, "FontSize"), 8.0);  // the figure's, nearer than the root's
  EXPECT_EQ(hg::get_string(c, "FontName"), "courier");
  EXPECT_EQ(hg::get(c, "BackgroundColor"), rt::Value::row({0, 0, 0}));
  EXPECT_EQ(hg::get_string(c, "Interruptible"), "off");
  // A property given at creation wins over the defaults.
  EXPECT_EQ(hg::get_double(hg::uicontrol(fig, {{"FontSize", 12.0}}), "FontSize"), 12.0);
  EXPECT_EQ(hg::get_double(fig, "DefaultUIControlFontSize"), 8.0);
  EXPECT_EQ(hg::get_double(hg::figure(), "DefaultUIControlFontSize"), 10.0);  // from the root
  EXPECT_EQ(hg::get_double(hg::kRoot, "FactoryUIControlFontSize"), 8.0);
  EXPECT_EQ(hg::get_string(hg::kRoot, "FactoryUIControlFontName"), "arial");
  EXPECT_NE(rt_error([&] { hg::set(fig, "DefaultUIControlStyle", "bad"); }), "");
  EXPECT_NE(rt_error([&] { hg::set(fig, "DefaultNothingAtAll", 1.0); }), "");
}

TEST(Properties, GetAllAsAStructAndModes) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  hg::set(ax, "XLim", rt::Value::row({2, 5}));
  EXPECT_EQ(hg::get_string(ax, "XLimMode"), "manual");
  const rt::Value s = hg::get(ax);
  ASSERT_TRUE(s.is_struct());
  EXPECT_EQ(s.field("XLim"), rt::Value::row({2, 5}));
  EXPECT_EQ(s.field("Type").str(), "axes");
  EXPECT_TRUE(s.has_field("CameraPosition"));
  EXPECT_FALSE(s.has_field("ApplicationData"));
  EXPECT_EQ(s.field_names().front(), "Type");
  // The title is a text object of the axes.
  const Handle title = hg::get_double(ax, "Title");
  EXPECT_EQ(hg::type_of(title), "text");
  EXPECT_EQ(hg::get_double(title, "Parent"), ax);
}

TEST(Handles, NeverReusedAndDeadAfterDelete) {
  hg::HeadlessApp app;
  const Handle f1 = hg::figure();
  const Handle f2 = hg::figure();
  EXPECT_EQ(f2, f1 + 1);
  EXPECT_EQ(f1, std::floor(f1));
  const Handle l = hg::line(hg::axes(f1));
  EXPECT_NE(l, std::floor(l));  // fractional
  const rt::Value saved(l);     // as a number written to a file
  hg::delete_object(f1);
  EXPECT_FALSE(hg::ishandle(saved));
  EXPECT_FALSE(hg::ishandle(f1));
  const Handle f3 = hg::figure();
  EXPECT_GT(f3, f2);
  for (int i = 0; i < 10; ++i) EXPECT_NE(hg::line(hg::axes(f3)), l);
  EXPECT_FALSE(hg::ishandle(saved));
  EXPECT_FALSE(hg::ishandle(rt::Value("x")));
  EXPECT_NE(rt_error([&] { hg::get(l, "Type"); }), "");
  const Handle g = hg::figure({{"IntegerHandle", "off"}});
  EXPECT_NE(g, std::floor(g));
}

// A handle names an object only by its exact value: the whole number of a live object with
// another fraction (as saved by another run), a figure's number with a fraction, and numbers
// that are no handle at all name nothing and raise the platform's error.
TEST(Handles, OnlyTheExactValueNamesAnObject) {
  hg::HeadlessApp app;
  const Handle f = hg::figure();
  const Handle l = hg::line(hg::axes(f));
  const Handle g = hg::figure({{"IntegerHandle", "off"}});
  const double frac = l - std::floor(l);
  const double inf = std::numeric_limits<double>::infinity();
  for (const Handle h : {std::floor(l), std::floor(l) + std::fmod(frac + 0.5, 1.0),
                         l + 1.0 / 8192, l - 1.0 / 8192, f + frac, std::floor(g), -l, 0.5,
                         0x1p52 + 1, 1e300, inf, -inf, std::nan("")}) {
    SCOPED_TRACE(h);
    EXPECT_FALSE(hg::ishandle(h));
    EXPECT_EQ(rt_error([&] { hg::get(h, "Type"); }), "Invalid handle");
  }
  for (const Handle h : {f, l, g, hg::kRoot, -0.0}) EXPECT_TRUE(hg::ishandle(h)) << h;
  EXPECT_EQ(hg::get_string(g, "Type"), "figure");
}

// Objects by the thousand, deleted in any order and all at once, and the model reset: the
// live ones are found, the dead ones never again, and new numbers go on from the last.
TEST(Handles, ManyObjectsDeletedAndResetKeepTheirNames) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  std::vector<Handle> hs;
  for (int i = 0; i < 3000; ++i) hs.push_back(hg::line(ax, {{"UserData", double(i)}}));
  std::vector<Handle> dead, live;
  for (std::size_t i = 0; i < hs.size(); ++i) (i % 3 == 1 ? dead : live).push_back(hs[i]);
  hg::delete_objects(dead);
  for (const Handle h : dead) EXPECT_FALSE(hg::ishandle(h)) << h;
  for (std::size_t i = 0; i < hs.size(); i += 3)
    EXPECT_EQ(hg::get_double(hs[i], "UserData"), double(i)) << i;
  for (std::size_t i = 2; i < hs.size(); i += 3)
    EXPECT_EQ(hg::get_double(hs[i], "UserData"), double(i)) << i;
  hg::delete_objects(live);
  for (const Handle h : hs) EXPECT_FALSE(hg::ishandle(h)) << h;
  const Handle later = hg::line(ax);
  EXPECT_GT(later, hs.back());
  EXPECT_TRUE(hg::ishandle(later));

  const Handle fig = hg::ancestor_figure(ax);
  hg::reset();
  for (const Handle h : {fig, ax, later}) EXPECT_FALSE(hg::ishandle(h)) << h;
  const Handle fig2 = hg::figure(), l2 = hg::line(hg::axes(fig2));
  EXPECT_GT(fig2, fig);
  EXPECT_GT(l2, later);
  EXPECT_TRUE(hg::ishandle(fig2) && hg::ishandle(l2));
}

TEST(AppData, OrderedStoreOnEveryObjectAndTheRoot) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  hg::setappdata(fig, "Zeta", 1.0);
  hg::setappdata(fig, "Alpha", "a");
  hg::setappdata(fig, "Zeta", 2.0);  // replaces in place
  const rt::Value all = hg::getappdata(fig);
  EXPECT_EQ(all.field_names(), (std::vector<std::string>{"Zeta", "Alpha"}));
  EXPECT_EQ(all.field("Zeta"), rt::Value(2.0));
  EXPECT_TRUE(hg::getappdata(fig, "Missing").isempty());
  EXPECT_FALSE(hg::isappdata(fig, "Missing"));
  hg::setappdata(hg::kRoot, "PendingWindow", rt::Value());
  EXPECT_TRUE(hg::isappdata(hg::kRoot, "PendingWindow"));
  hg::rmappdata(fig, "Zeta");
  EXPECT_EQ(hg::getappdata(fig).field_names(), (std::vector<std::string>{"Alpha"}));
  EXPECT_EQ(hg::get(fig, "ApplicationData").field("Alpha").str(), "a");
  EXPECT_TRUE(hg::getappdata(hg::figure()).field_names().empty());
}

// A value's stamp tells whether it was touched since, whatever it holds: every way of setting
// or changing it gives a number no value had, another key's change leaves it.
TEST(AppData, EachSettingOrChangeGivesTheValueANewStamp) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  EXPECT_EQ(hg::appdatastamp(fig, "X"), 0u);
  hg::setappdata(fig, "X", rt::Value::row({1, 2, 3}));
  hg::setappdata(fig, "Other", 1.0);
  std::set<std::uint64_t> seen{hg::appdatastamp(fig, "X"), hg::appdatastamp(fig, "Other")};
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen.contains(0));
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"set again to the same", [&] { hg::setappdata(fig, "X", rt::Value::row({1, 2, 3})); }},
      {"changed where it is kept",
       [&] { hg::changeappdata(fig, "X", [](rt::Value& v) { v.mutable_data()[0] = 5; }); }},
      {"the whole store set",
       [&] { hg::set(fig, "ApplicationData", hg::getappdata(fig)); }},
      {"removed and set again", [&] {
         hg::rmappdata(fig, "X");
         EXPECT_EQ(hg::appdatastamp(fig, "X"), 0u);
         hg::setappdata(fig, "X", 1.0);
       }},
  };
  for (const Case& c : cases) {
    const std::uint64_t other = hg::appdatastamp(fig, "Other");
    c.change();
    EXPECT_TRUE(seen.insert(hg::appdatastamp(fig, "X")).second) << c.what;
    if (std::string_view(c.what) != "the whole store set") {
      EXPECT_EQ(hg::appdatastamp(fig, "Other"), other) << c.what;
    }
  }
}

// Keys whose values their owner keeps elsewhere for a while: every road by which the values
// are used puts them in place first, once; a road to other keys leaves them waiting.
TEST(AppData, HeldKeysArePutInPlaceBeforeAnyUse) {
  hg::HeadlessApp app;
  struct Case {
    const char* what;
    std::function<rt::Value(Handle fig)> use;  // what the use sees of "X"
    bool stores;
  };
  const Case cases[] = {
      {"the key read", [](Handle f) { return hg::getappdata(f, "X"); }, true},
      {"the whole store read", [](Handle f) { return hg::getappdata(f).field("X"); }, true},
      {"the ApplicationData property",
       [](Handle f) { return hg::get(f, "ApplicationData").field("X"); }, true},
      {"its stamp",
       [](Handle f) {
         hg::appdatastamp(f, "X");
         return hg::getappdata(f, "X");
       },
       true},
      {"changed where it is kept",
       [](Handle f) {
         hg::changeappdata(f, "X", [](rt::Value& v) { v = rt::Value(v.scalar() + 1); });
         return rt::Value(hg::getappdata(f, "X").scalar() - 1);
       },
       true},
      {"the object copied", [](Handle f) { return hg::getappdata(hg::copyobj(f, hg::kRoot), "X"); },
       true},
      {"another key written",
       [](Handle f) {
         hg::setappdata(f, "Other", 3.0);
         return rt::Value(hg::getappdata(f, "Other").scalar() == 3 ? 1.0 : 0.0);
       },
       false},
  };
  for (const Case& c : cases) {
    const Handle fig = hg::figure();
    hg::setappdata(fig, "X", 1.0);
    hg::setappdata(fig, "Other", 1.0);
    int stores = 0;
    hg::holdappdata(fig, {"X", "Y"}, [&] {
      ++stores;
      hg::setappdata(fig, "X", 2.0);
      hg::setappdata(fig, "Y", 2.0);
    });
    const rt::Value seen = c.use(fig);
    EXPECT_EQ(stores, c.stores ? 1 : 0) << c.what;
    if (c.stores) {
      EXPECT_EQ(seen, rt::Value(2.0)) << c.what;
      EXPECT_EQ(hg::getappdata(fig, "Y"), rt::Value(2.0)) << c.what;
      EXPECT_EQ(stores, 1) << c.what << ": stored once";
    }
  }
  // A key written from outside is written over what was held; releasing drops what waits.
  const Handle fig = hg::figure();
  int stores = 0;
  hg::holdappdata(fig, {"X"}, [&] { ++stores, hg::setappdata(fig, "X", 2.0); });
  hg::setappdata(fig, "X", 5.0);
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(hg::getappdata(fig, "X"), rt::Value(5.0));
  hg::holdappdata(fig, {"X"}, [&] { ++stores; });
  hg::releaseappdata(fig);
  EXPECT_EQ(hg::getappdata(fig, "X"), rt::Value(5.0));
  EXPECT_EQ(stores, 1);
}

TEST(Tree, ChildrenAndFindobjNewestFirst) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig, {{"Tag", "plan"}});
  const Handle a = hg::line(ax, {{"Tag", "obj"}});
  const Handle b = hg::patch(ax, {{"Tag", "obj"}});
  const Handle c = hg::line(ax, {{"Tag", "obj"}});
  EXPECT_EQ(hg::children(ax), (std::vector<Handle>{c, b, a}));
  EXPECT_EQ(hg::findobj(fig, {{"Tag", "obj"}}), (std::vector<Handle>{c, b, a}));
  EXPECT_EQ(hg::findobj(fig, {{"Tag", "obj"}, {"Type", "line"}}), (std::vector<Handle>{c, a}));
  EXPECT_EQ(hg::findobj(hg::kRoot, {{"Parent", ax}, {"type", "patch"}}), (std::vector<Handle>{b}));
  EXPECT_EQ(hg::findobj(fig, {{"Tag", "plan"}}), (std::vector<Handle>{ax}));
  hg::uistack(a, "top");
  EXPECT_EQ(hg::children(ax), (std::vector<Handle>{a, c, b}));
  hg::uistack(a, "down");
  EXPECT_EQ(hg::children(ax), (std::vector<Handle>{c, a, b}));
  hg::uistack(c, "bottom");
  EXPECT_EQ(hg::children(ax), (std::vector<Handle>{a, b, c}));
  hg::set(ax, "Children", hg::handles_value({c, b, a}));
  EXPECT_EQ(hg::children(ax), (std::vector<Handle>{c, b, a}));
  EXPECT_NE(rt_error([&] { hg::set(ax, "Children", hg::handles_value({c, b})); }), "");
}

// A search for figures, which walks none of the objects they hold, finds what a full walk
// finds: hidden figures for findall, the starting figure itself, never an object inside one.
TEST(Tree, FiguresAreFoundWithoutWalkingWhatTheyHold) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure({{"Tag", "w"}});
  const Handle hidden = hg::figure({{"Tag", "w"}, {"HandleVisibility", "off"}});
  const Handle ax = hg::axes(fig, {{"Tag", "w"}});
  hg::line(ax, {{"Tag", "w"}});
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Type", "figure"}, {"Tag", "w"}}),
            (std::vector<Handle>{hidden, fig}));
  EXPECT_EQ(hg::findobj(hg::kRoot, {{"Tag", "w"}, {"type", "Figure"}}), (std::vector<Handle>{fig}));
  EXPECT_EQ(hg::findobj(fig, {{"Type", "figure"}}), (std::vector<Handle>{fig}));
  EXPECT_EQ(hg::findobj(hg::kRoot, {{"Tag", "w"}}).size(), 3u);
}

TEST(Tree, HiddenHandles) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle shown = hg::uicontrol(fig, {{"Style", "text"}});
  const Handle hidden = hg::uicontrol(fig, {{"Style", "text"}, {"HandleVisibility", "off"}});
  const Handle incb = hg::uicontrol(fig, {{"Style", "text"}, {"HandleVisibility", "callback"}});
  const hg::Criteria texts{{"Style", "text"}};
  EXPECT_EQ(hg::findobj(fig, texts), (std::vector<Handle>{shown}));
  EXPECT_EQ(hg::findall(fig, texts), (std::vector<Handle>{incb, hidden, shown}));
  EXPECT_EQ(hg::allchild(fig), (std::vector<Handle>{incb, hidden, shown}));
  EXPECT_EQ(hg::newest_child(fig), incb);
  EXPECT_TRUE(std::isnan(hg::newest_child(shown)));
  EXPECT_EQ(hg::children(fig), (std::vector<Handle>{shown}));
  std::vector<Handle> seen;
  const Handle button = hg::uicontrol(fig, {{"Callback", [&] { seen = hg::findobj(fig, texts); }}});
  app.click(button);
  EXPECT_EQ(seen, (std::vector<Handle>{incb, shown}));
  hg::set(hg::kRoot, "ShowHiddenHandles", "on");
  EXPECT_EQ(hg::findobj(fig, texts).size(), 3u);
}

TEST(Tree, GuihandlesGivesAVectorForASharedTag) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure({{"Tag", "Towns"}});
  const Handle list = hg::uicontrol(fig, {{"Style", "listbox"}, {"Tag", "liste"}});
  const Handle r1 = hg::uicontrol(fig, {{"Style", "radiobutton"}, {"Tag", "unit"}});
  const Handle r2 = hg::uicontrol(fig, {{"Style", "radiobutton"}, {"Tag", "unit"}});
  hg::uicontrol(fig, {{"Tag", ""}});
  hg::uicontrol(fig, {{"Tag", "not a name"}});
  const rt::Value h = hg::guihandles(list);
  EXPECT_EQ(h.field("Towns"), rt::Value(fig));
  EXPECT_EQ(h.field("liste"), rt::Value(list));
  EXPECT_EQ(h.field("unit"), rt::Value::column({r2, r1}));
  EXPECT_EQ(h.field_names().size(), 3u);
}

TEST(Tree, CopyobjIsDeep) {
  hg::HeadlessApp app;
  const Handle fig = hg::figure();
  const Handle ax = hg::axes(fig, {{"Tag", "plan"}});
  const Handle p1 = hg::patch(ax, {{"Tag", "first"}, {"ButtonDownFcn", "gnomara('DoubleClic')"}});
  const Handle p2 = hg::patch(ax, {{"Tag", "second"}});
  hg::setappdata(p1, "nom", "Panel 1");
  hg::setappdata(p2, "nom", "Panel 2");
  hg::setappdata(ax, "level", 3.0);
  int ran = 0;
  hg::set(p2, "DeleteFcn", [&] { ++ran; });
  hg::set(hg::get_double(ax, "Title"), "String", "Plan");

  const Handle other = hg::figure();
  const Handle copy = hg::copyobj(ax, other);
  EXPECT_EQ(hg::get_double(copy, "Parent"), other);
  EXPECT_EQ(hg::getappdata(copy, "level"), rt::Value(3.0));
  const std::vector<Handle> kids = hg::children(copy);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(hg::get_string(kids[0], "Tag"), "second");  // order kept
  EXPECT_EQ(hg::getappdata(kids[0], "nom").str(), "Panel 2");
  EXPECT_EQ(hg::getappdata(kids[1], "nom").str(), "Panel 1");
  EXPECT_EQ(hg::get_string(kids[1], "ButtonDownFcn"), "gnomara('DoubleClic')");
  EXPECT_NE(kids[0], p2);
  // The copy's title is its own text, with the text of the original.
  const Handle title = hg::get_double(copy, "Title");
  EXPECT_EQ(hg::get_double(title, "Parent"), copy);
  EXPECT_EQ(hg::get_string(title, "String"), "Plan");
  // Changing the copy leaves the original alone; the copied closure still runs.
  hg::setappdata(kids[0], "nom", "changed");
  EXPECT_EQ(hg::getappdata(p2, "nom").str(), "Panel 2");
  hg::delete_object(copy);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(hg::ishandle(p2));
  EXPECT_NE(rt_error([&] { hg::copyobj(p1, fig); }), "");  // a patch needs an axes
}

TEST(Tree, DeleteRunsEachDeleteFcnOnceChildrenFirst) {
  hg::HeadlessApp app;
  std::vector<std::string> order;
  auto logger = [&](const std::string& name) {
    return [&order, name] {
      order.push_back(name + (hg::ishandle(hg::gcbf()) ? "" : " (no figure)"));
    };
  };
  const Handle fig = hg::figure({{"DeleteFcn", logger("fig")}});
  const Handle ax = hg::axes(fig, {{"DeleteFcn", logger("axes")}});
  hg::line(ax, {{"DeleteFcn", logger("line1")}});
  const Handle l2 = hg::line(ax);
  // A DeleteFcn that deletes its own figure and a sibling again.
  hg::set(l2, "DeleteFcn", [&, ax] {
    order.push_back("line2");
    hg::delete_object(hg::gcbf());
    hg::delete_object(ax);
  });
  hg::uicontrol(fig, {{"DeleteFcn", logger("button")}});
  hg::delete_object(fig);
  EXPECT_EQ(order, (std::vector<std::string>{"button", "line2", "line1", "axes", "fig"}));
  EXPECT_FALSE(hg::ishandle(fig));
  EXPECT_TRUE(app.errors().empty());
  EXPECT_TRUE(hg::get(hg::kRoot, "CurrentFigure").isempty());
}

TEST(Tree, CurrentObjectsFollowCreationAndDeletion) {
  hg::HeadlessApp app;
  const Handle f1 = hg::figure();
  const Handle a1 = hg::axes(f1);
  const Handle a2 = hg::axes(f1);
  const Handle f2 = hg::figure();
  EXPECT_EQ(hg::gcf(), f2);
  EXPECT_EQ(hg::get_double(f1, "CurrentAxes"), a2);
  hg::delete_object(a2);
  EXPECT_EQ(hg::get_double(f1, "CurrentAxes"), a1);
  hg::delete_object(f2);
  EXPECT_EQ(hg::gcf(), f1);
  EXPECT_EQ(hg::gca(), a1);
}

class Recorder : public hg::Observer {
 public:
  void created(Handle h) override { log.push_back("created " + hg::type_of(h)); }
  void deleted(Handle h) override { log.push_back("deleted " + hg::type_of(h)); }
  void changed(Handle h, std::string_view p) override {
    log.push_back("changed " + std::string(p));
  }
  std::vector<std::string> log;
};

TEST(Observers, SeeCreationChangesAndDeletion) {
  hg::HeadlessApp app;
  Recorder r;
  hg::add_observer(&r);
  const Handle fig = hg::figure({{"Name", "x"}});
  hg::set(fig, "color", "w");
  hg::uicontrol(fig);
  hg::delete_object(fig);
  hg::remove_observer(&r);
  EXPECT_EQ(r.log, (std::vector<std::string>{"created figure", "changed Color", "created uicontrol",
                                             "deleted uicontrol", "deleted figure"}));
}

// A change of units restates the position: whoever hears of either change finds the object
// where it was, for figures, axes and controls and every unit.
TEST(Observers, SeeTheSamePlaceWhileUnitsChange) {
  hg::HeadlessApp app;
  struct Watcher : hg::Observer {
    std::vector<std::pair<Handle, hg::Rect>> seen;
    void changed(Handle h, std::string_view p) override {
      if (p == "Units" || p == "Position") seen.emplace_back(h, hg::pixel_position(h));
    }
  } w;
  const Handle fig = hg::figure({{"Position", rt::Value::row({100, 200, 400, 300})}});
  const Handle ax = hg::axes(fig);
  const Handle c = hg::uicontrol(fig, {{"Position", rt::Value::row({10, 20, 60, 20})}});
  hg::add_observer(&w);
  for (Handle h : {fig, ax, c}) {
    const hg::Rect before = hg::pixel_position(h);
    for (const char* units : {"normalized", "points", "characters", "pixels"}) {
      w.seen.clear();
      hg::set(h, "Units", units);
      ASSERT_EQ(w.seen.size(), 2u) << units;
      for (const auto& [who, r] : w.seen)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(r[k], before[k], 1e-6) << units << " " << k;
    }
  }
  hg::remove_observer(&w);
}

}  // namespace

namespace {

TEST(Patches, FacesVerticesAndColumnDataStayInStep) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  // Two faces: a triangle and a square sharing an edge; the triangle's fourth corner is NaN.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Handle p = hg::patch(
      ax, {{"Vertices", rt::Value::matrix(5, 3, {0, 1, 1, 0, 2, 0, 0, 1, 1, 0, 7, 7, 7, 7, 7})},
           {"Faces", rt::Value::matrix(2, 4, {1, 2, 2, 5, 4, 3, nan, 4})}});
  EXPECT_EQ(hg::get(p, "XData"), rt::Value::matrix(4, 2, {0, 1, 0, nan, 1, 2, 1, 0}));
  EXPECT_EQ(hg::get(p, "YData"), rt::Value::matrix(4, 2, {0, 0, 1, nan, 0, 0, 1, 1}));
  EXPECT_EQ(hg::get(p, "ZData"), rt::Value::matrix(4, 2, {7, 7, 7, nan, 7, 7, 7, 7}));
  // Raising every z through ZData moves the vertices too.
  hg::set(p, "ZData", rt::Value::matrix(4, 2, {350, 350, 350, 350, 350, 350, 350, 350}));
  const rt::Value v = hg::get(p, "Vertices");
  ASSERT_EQ(v.dims(), (rt::Dims{8, 3}));
  for (std::size_t r = 0; r < 8; ++r) EXPECT_EQ(v.at(r, 2), 350.0);
  EXPECT_EQ(hg::get(p, "Faces"), rt::Value::matrix(2, 4, {1, 5, 2, 6, 3, 7, 4, 8}));
  // Data given column-wise, x and y one after the other.
  const Handle q = hg::patch(
      ax, {{"XData", rt::Value::column({0, 1, 1})}, {"YData", rt::Value::column({0, 0, 1})}});
  EXPECT_EQ(hg::get(q, "Vertices"), rt::Value::matrix(3, 2, {0, 1, 1, 0, 0, 1}));
  EXPECT_EQ(hg::get(q, "Faces"), rt::Value::matrix(1, 3, {1, 2, 3}));
}

TEST(Patches, CornerColoursAndFaceVertexColoursStayInStep) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  // Two triangles with their own corners, coloured per corner (3 x nf).
  const Handle p = hg::patch(ax, {{"XData", rt::Value::matrix(3, 2, {0, 1, 0, 1, 1, 0})},
                                  {"YData", rt::Value::matrix(3, 2, {0, 0, 1, 0, 1, 1})},
                                  {"CData", rt::Value::matrix(3, 2, {10, 11, 12, 20, 21, 22})},
                                  {"FaceColor", "interp"}});
  EXPECT_EQ(hg::get(p, "FaceVertexCData"), rt::Value::column({10, 11, 12, 20, 21, 22}));
  // One colour per face.
  hg::set(p, "CData", rt::Value::row({5, 6}));
  EXPECT_EQ(hg::get(p, "FaceVertexCData"), rt::Value::column({5, 6}));
  // True colours per vertex given as FaceVertexCData come back as m x n x 3.
  std::vector<double> rgb(18);
  for (std::size_t i = 0; i < 18; ++i) rgb[i] = static_cast<double>(i) / 20;
  hg::set(p, "FaceVertexCData", rt::Value::matrix(6, 3, rgb));
  const rt::Value c = hg::get(p, "CData");
  ASSERT_EQ(c.dims(), (rt::Dims{3, 2, 3}));
  EXPECT_DOUBLE_EQ(c[4], rgb[4]);
  EXPECT_DOUBLE_EQ(c[6 + 5], rgb[6 + 5]);
  hg::set(p, "CData", rt::Value());
  EXPECT_TRUE(hg::get(p, "FaceVertexCData").isempty());
}

// The second view is filled in when first read, from the values as they were when the first
// was set: the order of sets decides, not the order of reads.
TEST(Patches, DerivedViewsFollowTheOrderOfSets) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const Handle p = hg::patch(ax, {{"Vertices", rt::Value::matrix(4, 2, {0, 1, 1, 0, 0, 0, 1, 1})},
                                  {"Faces", rt::Value::matrix(2, 3, {1, 1, 2, 3, 3, 4})},
                                  {"CData", rt::Value::matrix(3, 2, {1, 2, 3, 1, 3, 4})}});
  // Colours per corner were turned into colours per vertex through the faces then in force.
  hg::set(p, "Faces", rt::Value::matrix(2, 3, {4, 4, 3, 2, 2, 1}));
  EXPECT_EQ(hg::get(p, "FaceVertexCData"), rt::Value::column({1, 2, 3, 4}));
  // Replacing one column keeps the others as derived from the faces.
  hg::set(p, "XData", rt::Value::matrix(3, 2, {5, 5, 5, 6, 6, 6}));
  EXPECT_EQ(hg::get(p, "YData"), rt::Value::matrix(3, 2, {1, 1, 0, 1, 0, 0}));
  EXPECT_EQ(hg::get(p, "Vertices"),
            rt::Value::matrix(6, 2, {5, 5, 5, 6, 6, 6, 1, 1, 0, 1, 0, 0}));
  // A copy made before anything read the derived view has it too.
  hg::set(p, "Vertices", rt::Value::matrix(6, 2, {0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0}));
  const Handle q = hg::copyobj(p, ax);
  EXPECT_EQ(hg::get(q, "XData"), hg::get(p, "XData"));
  EXPECT_EQ(hg::get(q, "XData"), rt::Value::matrix(3, 2, {0, 1, 2, 3, 4, 5}));
  // A column set that fits no faces leaves the vertices as they were.
  hg::set(p, "Faces", rt::Value::matrix(1, 3, {1, 2, 3}));
  hg::set(p, "XData", rt::Value::column({9, 9}));
  EXPECT_EQ(hg::get(p, "Vertices"), rt::Value::matrix(6, 2, {0, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0}));
}

}  // namespace

namespace {

TEST(HeadlessAppFixture, PrivateHomeAndAFreshModel) {
  const char* before = std::getenv("HOME");
  const std::string saved = before ? before : "";
  std::filesystem::path home;
  {
    hg::HeadlessApp app;
    home = app.home();
    EXPECT_EQ(std::string(std::getenv("HOME")), home.string());
    EXPECT_TRUE(std::filesystem::is_directory(home));
    EXPECT_TRUE(hg::allchild(hg::kRoot).empty());
    hg::figure({{"Tag", "left over"}});
  }
  EXPECT_FALSE(std::filesystem::exists(home));
  EXPECT_EQ(std::string(std::getenv("HOME") ? std::getenv("HOME") : ""), saved);
  hg::HeadlessApp next;
  EXPECT_TRUE(hg::allchild(hg::kRoot).empty());
  EXPECT_THROW(next.byTag("left over"), std::invalid_argument);
}

}  // namespace

namespace {

// Emptying either view of a patch empties the other: nothing of the old geometry is left to
// draw or to read back.
TEST(Patches, EmptiedDataLeaveNothingInEitherView) {
  hg::HeadlessApp app;
  const Handle ax = hg::axes(hg::figure());
  const auto columns = [&] {
    return hg::patch(ax, {{"XData", rt::Value::column({0, 1, 1})},
                          {"YData", rt::Value::column({0, 0, 1})},
                          {"ZData", rt::Value::column({2, 2, 2})}});
  };
  const Handle p = columns();
  ASSERT_FALSE(hg::get(p, "Faces").isempty());
  hg::set(p, {{"XData", rt::Value()}, {"YData", rt::Value()}, {"ZData", rt::Value()}});
  EXPECT_TRUE(hg::get(p, "Faces").isempty());
  EXPECT_TRUE(hg::get(p, "Vertices").isempty());
  // x and y emptied with z still holding its column: no corner either.
  const Handle q = columns();
  hg::set(q, {{"XData", rt::Value()}, {"YData", rt::Value()}});
  EXPECT_TRUE(hg::get(q, "Vertices").isempty());
  // Faces or vertices emptied: no columns.
  for (const char* emptied : {"Faces", "Vertices"}) {
    const Handle r = columns();
    hg::set(r, emptied, rt::Value());
    for (const char* name : {"XData", "YData", "ZData"})
      EXPECT_TRUE(hg::get(r, name).isempty()) << emptied << " emptied, " << name;
  }
  // Filled again, drawn again.
  hg::set(p, {{"XData", rt::Value::column({0, 1})}, {"YData", rt::Value::column({5, 5})}});
  EXPECT_EQ(hg::get(p, "Vertices"), rt::Value::matrix(2, 2, {0, 1, 5, 5}));
}

}  // namespace
