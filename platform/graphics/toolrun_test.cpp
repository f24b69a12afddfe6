// Console tools run from a window's callback: output and status come back, the windows keep
// taking input meanwhile, and a Stop pressed in another window kills the tool at once.
#include "platform/graphics/toolrun.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/graphics/testing/headless_app.hpp"
#include "platform/runtime/errors.hpp"

namespace {

// A window whose callback runs a tool, as a map driver will; its callbacks cannot be
// interrupted and events for it are dropped while it is busy.
class ToolRuns : public ::testing::Test {
 protected:
  hg::HeadlessApp app;
  hg::Handle main = hg::figure({{"Interruptible", "off"}, {"BusyAction", "cancel"}});
  hg::Handle start = hg::uicontrol(main, {{"Style", "pushbutton"}, {"Interruptible", "off"}});
  // The progress window: a Stop button that asks the run to end.
  hg::Handle progress = hg::figure({{"Name", "Running ..."}});
  hg::Handle stop = hg::uicontrol(progress, {{"Style", "pushbutton"}, {"String", "Stop"}});
  hg::ToolRun result;
  int asked = 0;

  void run_on_click(const std::filesystem::path& exe, std::vector<std::string> args) {
    hg::set(stop, "Callback", [this] { hg::setappdata(progress, "Stop", rt::Value(1.0)); });
    hg::set(start, "Callback", [this, exe, args] {
      result = hg::run_tool(exe, args, {}, [this] {
        ++asked;
        return hg::getappdata(progress, "Stop").isempty();
      });
    });
    app.click(start);
  }
};

TEST_F(ToolRuns, ReportTheToolsStatusAndOutput) {
  run_on_click("/bin/echo", {"it's", "a b", "$HOME"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "it's a b $HOME\n");
  EXPECT_FALSE(result.stopped);
}

TEST_F(ToolRuns, StopInTheProgressWindowKillsTheTool) {
  app.post([this] { app.click(stop); });
  const auto t0 = std::chrono::steady_clock::now();
  run_on_click("/bin/sleep", {"60"});
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_TRUE(result.stopped);
  EXPECT_EQ(result.status, 128 + 9);
  EXPECT_GE(asked, 1);
  EXPECT_LT(seconds, 30);  // not waited for to its end
  EXPECT_TRUE(app.errors().empty());
}

TEST_F(ToolRuns, AToolThatCannotStartIsAnErrorOfTheCallback) {
  run_on_click("/no/such/tool", {});
  ASSERT_EQ(app.errors().size(), 1u);
  EXPECT_NE(app.errors().front().find("/no/such/tool"), std::string::npos);
  EXPECT_THROW(hg::run_tool("sleep", {"1"}, {}, {}), rt::RuntimeError);  // not an absolute path
}

}  // namespace
