// The program entry. Each case needs a process without a QApplication: under CTest every
// case runs in a process of its own; in a run of the whole test program they are skipped.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"

namespace {

TEST(QtProgram, RunsTheEntryWithItsArgumentsUntilTheLastWindowCloses) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own";
  hg::reset();
  char name[] = "gnomara", file[] = "site model.gnomara";
  char* argv[] = {name, file, nullptr};
  std::vector<std::string> args;
  bool closed_second = false;
  const int status = hgqt::run_program(2, argv, [&](const std::vector<std::string>& a) {
    args = a;
    const hg::Handle first = hg::figure();
    const hg::Handle second = hg::figure();
    // The close box of each window in turn; the program goes on while one is left.
    QTimer::singleShot(50, [=, &closed_second] {
      hgqt::current_session()->window(second)->close();
      closed_second = !hg::ishandle(second) && hg::ishandle(first);
      QTimer::singleShot(50, [=] { hgqt::current_session()->window(first)->close(); });
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(args, std::vector<std::string>{"site model.gnomara"});
  EXPECT_TRUE(closed_second);
  EXPECT_TRUE(hg::allchild(hg::kRoot).empty());
}

TEST(QtProgram, EndsAtOnceWhenTheEntryOpensNoWindow) {
  if (QCoreApplication::instance()) GTEST_SKIP() << "needs a process of its own";
  hg::reset();
  char name[] = "gnomara";
  char* argv[] = {name, nullptr};
  bool entered = false;
  EXPECT_EQ(hgqt::run_program(1, argv, [&](const std::vector<std::string>&) { entered = true; }), 0);
  EXPECT_TRUE(entered);
}

}  // namespace
