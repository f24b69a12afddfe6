// The dialogs in real windows with the installed icons: the error box shows our error icon
// in its title bar and its red cross, and closes on a key; the question box shows its
// question-mark picture, and the whole question when it has none.
#include <QtCore/QTimer>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "config/envguard_testutil.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/qtfixture.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/graphics/qt/windowpictures.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "ui/dialogs_testutil.hpp"
#include "ui/icons.hpp"
#include "ui/messageboxes.hpp"
#include "ui/questiondialog.hpp"

namespace {

// The share of the pixels of a picture that `is` takes.
template <typename Pred>
double share(const QImage& picture, Pred is) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) n += is(picture.pixelColor(x, y));
  return picture.isNull() ? 0 : double(n) / (picture.width() * picture.height());
}

bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
         std::abs(a.blue() - b.blue()) <= 24;
}

class DialogWindows : public hgqt::testing::QtTest {
 protected:
  void SetUp() override {
    QtTest::SetUp();
    env.set("GNOMARA", GN_STAGE_DIR);
    gn::set_icon_module([](int code, const std::string& caption, const std::string& file) {
      if (code == 101) hgqt::set_window_icon(gn::figure_by_caption(caption), file);
    });
  }
  void TearDown() override {
    gn::set_icon_module({});
    QtTest::TearDown();
  }
  // Asks `question` in a box titled "Save", runs `look` on the box once it is on the screen,
  // and answers with Return once the box waits for its answer (a resume before the wait ends
  // nothing).
  void askSave(const char* question, const std::function<void(hg::Handle)>& look) {
    bool seen = false;
    std::function<void(hg::Handle)> answer = [&](hg::Handle fig) {
      if (hg::ishandle(fig) && hg::get_string(fig, "WaitStatus") == "waiting")
        hg::key(fig, hg::key_of_character(13));
      else if (hg::ishandle(fig))
        QTimer::singleShot(50, scope(), [&answer, fig] { answer(fig); });
    };
    whenShown("Save", [&](hg::Handle fig) {
      settle();
      look(fig);
      seen = true;
      answer(fig);
    });
    QTimer::singleShot(5000, scope(), [] {  // a failed check must not leave the box waiting
      for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
        hg::delete_object(f);
    });
    EXPECT_EQ(gn::questiondialog(rt::Value(question), "Save"), "Yes");
    EXPECT_TRUE(seen);
  }
  static QColor colour_of(hg::Handle fig) {
    const rt::Value c = hg::get(fig, "Color");
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]));
  }
  gn::testing::EnvGuard env;
};

TEST_F(DialogWindows, ErrorBoxShowsOurIconAndClosesOnAKey) {
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(GN_STAGE_DIR) / "icons" / "error.ico"));
  bool seen = false;
  QTimer::singleShot(200, scope(), [&] {
    const std::vector<hg::Handle> figs = hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}});
    ASSERT_EQ(figs.size(), 1u);
    QWidget* w = window(figs.front());
    ASSERT_TRUE(w);
    settle();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Error");
    const QImage icon = w->windowIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_GT(icon.pixelColor(2, 7).red(), 180);  // the red disc of our error art
    EXPECT_LT(icon.pixelColor(2, 7).green(), 80);
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);  // transparent corner
    // The red cross left of the message, over the axes of the message that fills the box.
    const std::vector<hg::Handle> symbol =
        hg::findall(figs.front(), {{"Type", rt::Value("patch")}});
    ASSERT_EQ(symbol.size(), 1u);
    const QWidget* disc = widget(hg::get(symbol.front(), "Parent").scalar());
    ASSERT_TRUE(disc);
    const auto red = [&] {
      return share(hgqt::testing::on_screen(disc, disc->rect()),
                   [](const QColor& c) { return near(c, QColor(204, 25, 25)); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return red() > 0.3; }, 2000)) << red();
    hgqt::imwrite(hgqt::getframe(figs.front()),
                  rt::sys::temp_name("gn_errordialog_", ".png").string(), "png");
    seen = true;
    hg::key(figs.front(), hg::key_of_character(13));
  });
  QTimer::singleShot(5000, scope(), [] {  // a failed check above must not leave the box waiting
    for (hg::Handle f : hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}))
      hg::delete_object(f);
  });
  gn::errordialog(rt::Value("The model file could not be read."));
  EXPECT_TRUE(seen);
  EXPECT_TRUE(hg::findall(hg::kRoot, {{"Type", rt::Value("figure")}}).empty());
}

// The question box shows its question-mark picture left of the question, over the axes of
// the question that fills the box: the screen shows the picture's own colours there.
TEST_F(DialogWindows, TheQuestionBoxShowsItsPicture) {
  const rt::Value icons =
      rt::matfile::load(std::filesystem::path(GN_STAGE_DIR) / "icons" / "dialogicons.mat");
  const rt::Value& data = icons.field("questIconData");
  const rt::Value& map = icons.field("questIconMap");
  // The colours the picture draws (index 256 takes the window's colour), and their share.
  std::vector<QColor> colours;
  double drawn = 0;
  for (std::size_t i = 0; i < data.numel(); ++i) {
    const auto k = static_cast<std::size_t>(data[i]);
    if (k == 256) continue;
    ++drawn;
    const QColor c = QColor::fromRgbF(float(map[k - 1]), float(map[k - 1 + map.rows()]),
                                      float(map[k - 1 + 2 * map.rows()]));
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  drawn /= static_cast<double>(data.numel());
  ASSERT_GT(drawn, 0.2);
  askSave("Save model before closing?", [&](hg::Handle fig) {
    const std::vector<hg::Handle> axes = hg::findall(fig, {{"Tag", rt::Value("IconAxes")}});
    ASSERT_EQ(axes.size(), 1u);
    const QWidget* picture = widget(axes.front());
    ASSERT_TRUE(picture);
    const QColor window = colour_of(fig);
    const auto shown = [&] {
      return share(hgqt::testing::on_screen(picture, picture->rect()), [&](const QColor& c) {
        return !near(c, window) && std::any_of(colours.begin(), colours.end(),
                                               [&](const QColor& p) { return near(c, p); });
      });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() > 0.5 * drawn; }, 2000))
        << shown() << " of the picture's place in its colours, " << drawn << " drawn";
  });
}

// Without a picture it can read, the question box shows the whole question, as it stands
// beside the picture, and nothing in the picture's place: the screen left of the question
// shows the window's colour only, and the question reads as the box draws it.
TEST_F(DialogWindows, TheQuestionBoxWithoutItsPictureShowsTheWholeQuestion) {
  gn::testing::Installation install;
  std::filesystem::copy_file(std::filesystem::path(GN_STAGE_DIR) / "icons" / "question.ico",
                             install.icons() / "question.ico");
  std::ofstream(install.icons() / "dialogicons.mat", std::ios::binary) << "not a MAT-file";
  askSave("Save model before initializing?", [&](hg::Handle fig) {
    const hg::Handle question = hg::findall(fig, {{"Tag", rt::Value("Question")}}).at(0);
    const QWidget* area = widget(fig);
    ASSERT_TRUE(area);
    // The question's box in the window's pixels, from the top left.
    hg::set(question, "Units", "pixels");
    const rt::Value e = hg::get(question, "Extent");
    const int left = static_cast<int>(e[0]), top = area->height() - static_cast<int>(e[1] + e[3]);
    const QRect beside(0, top, left - 1, static_cast<int>(e[3]));
    const QColor window = colour_of(fig);
    const auto bare = [&] {
      return share(hgqt::testing::on_screen(area, beside),
                   [&](const QColor& c) { return near(c, window); });
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return bare() == 1.0; }, 2000))
        << bare() << " of the place left of the question in the window's colour";
    EXPECT_GE(hgqt::testing::text_agreement_on_screen(question), hgqt::testing::kTextReads);
  });
}

TEST_F(DialogWindows, AReusedHelpWindowComesToTheFront) {
  gn::helpdialog(rt::Value::cellstr({"a: all"}), "Available keys");
  const hg::Handle help = hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).front();
  const hg::Handle other = hg::figure({{"Name", "Main"}});
  settle();
  ASSERT_TRUE(activate(other));
  gn::helpdialog(rt::Value::cellstr({"a: all"}), "Available keys");
  EXPECT_TRUE(QTest::qWaitForWindowActive(window(help), 2000));
  EXPECT_EQ(QApplication::activeWindow(), window(help));
  EXPECT_EQ(hg::findall(hg::kRoot, {{"Tag", rt::Value("HelpDialog")}}).size(), 1u);
}

}  // namespace
