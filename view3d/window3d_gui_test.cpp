// The gnomara3d program as the user sees it: a model opened from its launcher path shows every
// object in its window; pictures are kept in build/screenshots/view3d.png and, with the
// 100,000-triangle town, view3d-large.png; a prism whose shadows follow the sun,
// view3d-shadows.png.
#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app_gui_testutil.hpp"
#include "app/dispatcher.hpp"
#include "app/startup.hpp"
#include "app/toolkithooks.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "scene/prism.hpp"
#include "scene/scenetriangles.hpp"
#include "ui/appdata.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/messageboxes.hpp"
#include "ui/progresswindows.hpp"
#include "ui/windowpictures.hpp"
#include "view3d/animation3d.hpp"
#include "view3d/keys3d.hpp"
#include "view3d/savedviews.hpp"
#include "view3d/shadows3d.hpp"
#include "view3d/townmodel_testutil.hpp"
#include "view3d/view3d_testutil.hpp"
#include "view3d/window3d.hpp"

// Last: it includes the X11 headers, which define short macro names.
#include "platform/graphics/qt/hand_testutil.hpp"

namespace {

struct Window3DGui : gn::testing::MainWindowQtTest {
  gn::testing::TempFolder tmp;
  void SetUp() override {
    MainWindowQtTest::SetUp();
    gn::register_gnomara();
    gn::install_mainwindow_defaults();
  }
  // The program started on `arg`; its one 3D window, shown and drawn.
  QWidget* program(const std::string& arg, hg::Handle& fig) {
    gn::gnomara3d_program({arg});
    const std::vector<hg::Handle> w = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}});
    if (w.size() != 1) return nullptr;
    fig = w.front();
    return shown(fig);
  }
  // A 3D window of main window `main`, shown and drawn.
  QWidget* open3d(hg::Handle main, hg::Handle& fig) {
    hg::figure(main);
    gn::gnomara3d();
    fig = hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara3D")}}).front();
    return shown(fig);
  }
  // The 3D window of a lone main window holding a prism, its view point low in the south.
  QWidget* prismview(hg::Handle& fig);
  QWidget* shown(hg::Handle fig) {
    settle();
    QWidget* q = window(fig);
    if (!q || !QTest::qWaitForWindowExposed(q, 5000)) return nullptr;
    settle();
    return q;
  }
};

// Keeps a picture of the window in build/screenshots; gives it.
QImage screenshot(QWidget* w, const char* name) {
  const std::filesystem::path dir =
      std::filesystem::path(GN_STAGE_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  const QImage img = w->grab().toImage();
  EXPECT_TRUE(img.save(QString::fromStdString((dir / name).string())));
  return img;
}

// The pixels of two pictures of one size that differ clearly in some colour channel.
std::size_t changedpixels(const QImage& a, const QImage& b) {
  EXPECT_EQ(a.size(), b.size());
  if (a.size() != b.size()) return std::size_t(a.width()) * std::size_t(a.height());
  std::size_t moved = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      moved += std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                         std::abs(p.blue() - q.blue())}) > 40;
    }
  return moved;
}

// The distinct colours of a picture.
std::size_t colours(const QImage& img) {
  std::set<QRgb> c;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) c.insert(img.pixel(x, y));
  return c.size();
}

TEST_F(Window3DGui, LauncherOpensTheModelWithEveryObject) {
  gn::testing::savesite(tmp.file("site.gnomara"));
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  std::ofstream(tmp.file("site.gnomara3d")) << "";
  hg::Handle fig = NAN;
  QWidget* w = program(tmp.file("site.gnomara3d"), fig);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle().toStdString(), "site.gnomara (3D View)  -  GNOMARA 2.6-01");
  const QImage img = screenshot(w, "view3d.png");
  // Objects, map colours and the background: far more than a blank window's few colours.
  EXPECT_GT(colours(img), 20u);
}

TEST_F(Window3DGui, LargeTownOpens) {
  const gn::testing::SceneWindow m = gn::testing::makemodelwindow();
  gn::testing::savetownmodel(tmp.file("town.gnomara"), hg::getappdata(m.fig), 100000);
  hg::delete_object(m.fig);
  hg::Handle fig = NAN;
  QWidget* w = program(tmp.file("town.gnomara"), fig);
  ASSERT_NE(w, nullptr);
  const QImage img = screenshot(w, "view3d-large.png");
  EXPECT_GT(colours(img), 5u);
}

}  // namespace

namespace {

// A main window holding one prism, its ground and solid shadows on.
hg::Handle prismwindow() {
  const gn::testing::SceneWindow m = gn::testing::makemodelwindow();
  hg::setappdata(m.fig, "NoUpdates", rt::Value(1.0));
  gn::createprism(m.fig, gn::testing::points({{0, 0}, {8, 0}, {8, 6}, {0, 6}}));
  hg::setappdata(m.fig, "SolidShadows", rt::Value(1.0));
  return m.fig;
}

// The sun at an elevation and azimuth (degrees, azimuth from north towards east).
rt::Value sun(double elevation, double azimuth) {
  const double e = elevation * M_PI / 180, a = azimuth * M_PI / 180;
  return rt::Value::row({std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e)});
}

}  // namespace

QWidget* Window3DGui::prismview(hg::Handle& fig) {
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  const hg::Handle main = prismwindow();
  hg::setappdata(main, "ViewPointPosition", rt::Value::row({4, -12, 1.6}));
  return open3d(main, fig);
}

TEST_F(Window3DGui, PrismShadowsFollowTheSun) {
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  hg::Handle fig = NAN;
  QWidget* w = open3d(prismwindow(), fig);
  ASSERT_NE(w, nullptr);
  const hg::Handle hs3 = gn::handleof(fig, "shadows3D"), hs33 = gn::handleof(fig, "Solidshadows3D");
  ASSERT_FALSE(hg::get(hs33, "Faces").isempty());
  // Morning sun in the south-east, then afternoon sun in the south-west: the shadow swings
  // from the north-west to the north-east of the prism.
  hg::setappdata(fig, "directionS", sun(35, 120));
  gn::updateshadows3d(fig);
  settle();
  const rt::Matrix morning = rt::Matrix::from_value(hg::get(hs3, "Vertices"));
  const QImage before = w->grab().toImage();
  hg::setappdata(fig, "directionS", sun(35, 240));
  gn::updateshadows3d(fig);
  settle();
  const rt::Matrix afternoon = rt::Matrix::from_value(hg::get(hs3, "Vertices"));
  ASSERT_EQ(morning.rows, afternoon.rows);
  double westmost = 1e9, eastmost = -1e9;
  for (std::size_t i = 0; i < morning.rows; ++i) {
    westmost = std::min(westmost, morning(i, 0));
    eastmost = std::max(eastmost, afternoon(i, 0));
  }
  const std::vector<double> Z = hg::getappdata(fig, "Z").to_doubles();
  const double height = *std::max_element(Z.begin(), Z.end());
  const double reach = height / std::tan(35 * M_PI / 180) * std::sin(120 * M_PI / 180);
  EXPECT_NEAR(westmost, -reach, 1e-6);
  EXPECT_NEAR(eastmost, 8 + reach, 1e-6);
  const QImage after = screenshot(w, "view3d-shadows.png");
  EXPECT_NE(before, after);
  EXPECT_GT(colours(after), 5u);
}

TEST_F(Window3DGui, VisibilityMapFromTheViewPoint) {
  hg::Handle fig = NAN;
  QWidget* w = prismview(fig);
  ASSERT_NE(w, nullptr);
  const QImage sunlit = w->grab().toImage();
  gn::keyboardfunction3d("V", "", fig);
  gn::keyboardfunction3d("w", "", fig);  // the walls of the hidden volume too
  settle();
  ASSERT_EQ(hg::getappdata(fig, "ComputeVisibility"), rt::Value(1.0));
  const QImage img = screenshot(w, "view3d-visibility.png");
  EXPECT_NE(img, sunlit);
  EXPECT_GT(colours(img), 5u);
  // V again, and the walls' key back: the window as it was in the sun.
  gn::keyboardfunction3d("V", "", fig);
  gn::keyboardfunction3d("w", "", fig);
  settle();
  // The same picture, to the odd pixel of an edge the axes' refit may move.
  const QImage back = w->grab().toImage();
  const std::size_t moved = changedpixels(back, sunlit);
  EXPECT_LT(moved, std::size_t(back.width() * back.height() / 500)) << moved;
}

TEST_F(Window3DGui, ShadowsSwitchedOnAfterTheVisibilityModeShow) {
  hg::Handle fig = NAN;
  QWidget* w = prismview(fig);
  ASSERT_NE(w, nullptr);
  // A low afternoon sun in the south-west: long shadows to the north-east, in sight.
  hg::setappdata(fig, "directionS", sun(20, 240));
  gn::updateshadows3d(fig);
  settle();
  const QImage sunlit = w->grab().toImage();
  // Both shadows off: what they covered.
  gn::keyboardfunction3d("s", "", fig);
  gn::keyboardfunction3d("w", "", fig);
  settle();
  const std::size_t shadows = changedpixels(w->grab().toImage(), sunlit);
  EXPECT_GT(shadows, 300u);
  // Into the visibility mode and out of it, then both shadows on again: all of them show.
  for (const char* key : {"V", "V", "s", "w"}) gn::keyboardfunction3d(key, "", fig);
  settle();
  ASSERT_EQ(hg::getappdata(fig, "ComputeVisibility"), rt::Value(0.0));
  const QImage img = screenshot(w, "view3d-shadowsback.png");
  EXPECT_LT(changedpixels(img, sunlit), shadows / 10) << "of " << shadows;
}

TEST_F(Window3DGui, ValueLabelsOnTheMaps) {
  gn::testing::savesite(tmp.file("site.gnomara"));
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  hg::Handle fig = NAN;
  QWidget* w = program(tmp.file("site.gnomara"), fig);
  ASSERT_NE(w, nullptr);
  // The black picture of the model would hide the black label text in the picture kept.
  const hg::Handle ax3 = hg::getappdata(fig, "axes3D").scalar();
  hg::set(hg::findall(ax3, {{"Tag", rt::Value("Image")}}), "Visible", "off");
  settle();
  const QImage before = w->grab().toImage();
  gn::keyboardfunction3d("d", "", fig);
  settle();
  const hg::Handle ax = hg::getappdata(fig, "axes3D").scalar();
  const std::vector<hg::Handle> labels =
      hg::findall(ax, {{"Tag", rt::Value("DisplayValue")}, {"Type", rt::Value("text")}});
  EXPECT_FALSE(labels.empty());
  const QImage after = screenshot(w, "view3d-values.png");
  EXPECT_NE(before, after);
  // The labels read on the screen as in the view's picture.
  save_screen(w, "view3d-values-screen");
  for (const hg::Handle label : labels) {
    const double agreement = hgqt::testing::text_agreement_on_screen(label);
    EXPECT_GT(agreement, hgqt::testing::kTextReads);
  }
}

TEST_F(Window3DGui, SaveViewDialogTakesTheTypedNameOnReturn) {
  hg::delete_objects(hg::findall(hg::kRoot, {{"Tag", rt::Value("Gnomara")}}));
  const hg::Handle main = prismwindow();
  hg::setappdata(main, "SavedViews", rt::Value());
  hg::figure(main);
  settle();
  bool typed = false;
  QTimer::singleShot(300, scope(), [&] {
    const std::vector<hg::Handle> d = hg::findall(hg::kRoot, {{"Tag", rt::Value("SaveCustomView")}});
    ASSERT_EQ(d.size(), 1u);
    QWidget* w = window(d.front());
    ASSERT_TRUE(w && QTest::qWaitForWindowActive(w, 3000));
    settle();
    screenshot(w, "view3d-saveview.png");
    // The name field has the focus, the proposed name in it.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text().toStdString(), "View0001");
    field->selectAll();
    QTest::keyClicks(field, "Garden");
    QTest::keyClick(field, Qt::Key_Return);
    typed = true;
  });
  QTimer::singleShot(6000, scope(), [] {  // a failed check above must not leave the dialog waiting
    for (hg::Handle f : hg::findall(hg::kRoot, {{"Tag", rt::Value("SaveCustomView")}}))
      hg::delete_object(f);
  });
  gn::savecustomview();
  EXPECT_TRUE(typed);
  const rt::Value S = hg::getappdata(main, "SavedViews");
  ASSERT_EQ(S.rows(), 1u);
  EXPECT_EQ(S.cell_at(0).str(), "Garden");
  EXPECT_FALSE(S.cell_at(1).isempty());  // "3D only" is the kind proposed
}

// The dawn-to-dusk animation (key a) where its frames cannot go: first the user's animations
// folder read-only, then a disk with room for eight frames only. Each time an error box says
// what could not be written and why; the second also says how many frames were saved and
// where. The frames written are kept and nothing half-written is left.
TEST_F(Window3DGui, AnAnimationWhoseFramesCannotBeWrittenSaysWhyAndKeepsThoseSaved) {
  namespace fs = std::filesystem;
  gn::install_picture_hooks();
  env.set("GNOMARA_SPECIAL_KEYS", "1");
  hg::Handle fig = NAN;
  ASSERT_NE(prismview(fig), nullptr);
  const auto animate = [&](std::string& box, std::optional<rt::testing::OrdinaryUser>& user) {
    readBox(box, [&] { user.reset(); });
    QTest::keyClick(widget(fig), Qt::Key_A);
    settle();
    user.reset();
  };
  const auto frames = [&] {
    const rt::Value v = hg::getappdata(fig, "AnimationFrames");
    return v.is_cell() ? v.cellstr_items() : std::vector<std::string>{};
  };

  // Read-only for its user.
  const fs::path animations = gn::animationfolder();
  fs::create_directories(animations);
  fs::permissions(animations, fs::perms(0555));
  {
    const rt::testing::ReachableByAll reachable(animations);
    std::string box;
    std::optional<rt::testing::OrdinaryUser> user(std::in_place);
    animate(box, user);
    EXPECT_EQ(
        box,
        gn::testing::joinedlines(gn::messageboxlines(rt::Value::cellstr(
            {"Unable to create a folder for the animation frames in " + animations.string() + ".",
             "Permission denied"}))));
    EXPECT_TRUE(frames().empty());
    EXPECT_TRUE(fs::is_empty(animations));
  }
  fs::permissions(animations, fs::perms(0755));

  // A disk of eight frames and a half (the super-user only).
  const std::optional<std::string> probe =
      gn::writepicture(gn::getframe(fig), tmp.file("probe.bmp"));
  ASSERT_TRUE(probe);
  const std::size_t pages = (fs::file_size(*probe) + 4095) / 4096;
  const rt::testing::SmallDisk disk(animations, (8 * pages + pages / 2) * 4096);
  if (disk.mounted()) {
    std::string box;
    std::optional<rt::testing::OrdinaryUser> nobody;
    ::testing::internal::CaptureStdout();
    animate(box, nobody);
    const std::string said = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> kept = frames();
    ASSERT_EQ(kept.size(), 8u);
    const fs::path folder = fs::path(kept.front()).parent_path();
    const std::string ninth = (folder / "frame0009.bmp").string();
    EXPECT_EQ(box, gn::testing::joinedlines(gn::messageboxlines(rt::Value::cellstr(
                       {"Unable to save picture file " + ninth + ".",
                        "cannot write " + ninth + ": No space left on device",
                        "Animation stopped: 8 frames saved in " + folder.string()}))));
    EXPECT_NE(said.find("Animation stopped: 8 frames saved in " + folder.string() + "\n"),
              std::string::npos)
        << said;
    std::vector<std::string> there;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
      there.push_back(e.path().string());
    std::sort(there.begin(), there.end());
    EXPECT_EQ(there, kept);  // the eight frames, whole, and no temporary
    for (const std::string& f : kept) EXPECT_EQ(fs::file_size(f), fs::file_size(*probe)) << f;
  }
  gn::set_picture_hooks({});
}

// The dawn-to-dusk animation stopped as its progress window says: a click of the user's
// pointer on it (through the display, as a hand's), while the animation runs in the window's
// key callback, in a main window's 3D window (key a) and in the gnomara3d program (key A).
// The frames written are kept, and the console and an information box say so. The progress
// window is kept as build/screenshots/view3d-animation-progress.png.
TEST_F(Window3DGui, AClickOnTheProgressWindowStopsTheAnimation) {
  namespace fs = std::filesystem;
  hgqt::testing::Hand hand;
  ASSERT_TRUE(hand.ready());
  gn::install_picture_hooks();
  env.set("GNOMARA_SPECIAL_KEYS", "1");
  const auto animate = [&](hg::Handle fig, char key) {
    bool clicked = false;
    std::optional<gn::testing::SeenBox> box;
    whenShown("WaitBar", [&](hg::Handle wb) {
      QWidget* w = window(wb);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 5000));
      settle();
      save_screen(w, "view3d-animation-progress");
      hand.click(w, w->rect().center());
      // Heard at once: the click's press sets the stop request.
      clicked = QTest::qWaitFor([wb] { return gn::stopasked(wb); }, 5000);
      whenShown("", [&box](hg::Handle b) {
        const std::vector<hg::Handle> t = hg::findall(b, {{"Tag", rt::Value("MessageBox")}});
        if (!t.empty()) box = gn::testing::seenbox(t.front());
        hg::delete_object(b);
      });
    });
    ::testing::internal::CaptureStdout();
    QTest::keyClick(widget(fig), key);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(clicked);
    const rt::Value v = hg::getappdata(fig, "AnimationFrames");
    const std::vector<std::string> kept =
        v.is_cell() ? v.cellstr_items() : std::vector<std::string>{};
    EXPECT_FALSE(kept.empty());
    for (const std::string& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
    const std::string folder = kept.empty() ? "" : fs::path(kept.front()).parent_path().string();
    EXPECT_NE(said.find("Animation stopped: " + std::to_string(kept.size()) + " frames saved in " +
                        folder + "\n"),
              std::string::npos)
        << said;
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Animation stopped");
    EXPECT_EQ(box->text, gn::testing::asboxed("The animation was stopped before its last frame. " +
                                              std::to_string(kept.size()) + " frames saved in " +
                                              folder + "."));
    EXPECT_FALSE(box->error);
    EXPECT_TRUE(hg::findall(hg::kRoot, {{"Tag", rt::Value("WaitBar")}}).empty());
  };
  {
    SCOPED_TRACE("gnomara, a");
    hg::Handle fig = NAN;
    ASSERT_NE(prismview(fig), nullptr);
    animate(fig, 'a');
    hg::delete_objects(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}));
  }
  {
    SCOPED_TRACE("gnomara3d, A");
    const hg::Handle main = prismwindow();
    gn::testing::wholedays(main);  // the period a saved model holds
    ASSERT_EQ(gn::gnomarasave(main, tmp.file("prism.gnomara")), 1);
    hg::delete_object(main);
    hg::Handle fig = NAN;
    ASSERT_NE(program(tmp.file("prism.gnomara"), fig), nullptr);
    animate(fig, 'A');
  }
  gn::set_picture_hooks({});
}
