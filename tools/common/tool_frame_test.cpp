/*
 * Checks option matching, the argument limit, the result name and the timing line on plain values,
 * without opening a job.
 */
#include "tools/common/tool_frame.hpp"

#include <gtest/gtest.h>

namespace gn::tools {
namespace {

TEST(ToolFrame, OptionsMatchByPrefixFromTheSecondArgumentAndTheLastWins) {
  const std::vector<std::string_view> options{"-ste", "-equ", "-ort", "-print", "-d"};
  struct Case {
    std::vector<std::string> args;
    std::vector<std::size_t> matches;
  };
  // "-debug" begins with "-d", index 4, and comes before "-printout", index 3, hence {4, 3}. "ste"
  // and "-" begin with no option's full text.
  for (const Case& c :
       {Case{{"-ste", "-x"}, {}}, Case{{"job", "-stereo"}, {0}},
        Case{{"job", "-equ", "-ste"}, {1, 0}}, Case{{"job", "-debug", "-printout"}, {4, 3}},
        Case{{"job", "ste", "-"}, {}}}) {
    std::vector<std::size_t> got;
    match_options(c.args, options, [&](std::size_t i) { got.push_back(i); });
    // The message reads args[1], so each case needs at least two arguments.
    EXPECT_EQ(got, c.matches) << c.args[1];
  }
}

TEST(ToolFrame, ArgumentCountAndResultNameIsNeverCut) {
  EXPECT_FALSE(argument_count_ok(std::vector<std::string>{}));
  EXPECT_TRUE(argument_count_ok(std::vector<std::string>(10, "a")));
  EXPECT_FALSE(argument_count_ok(std::vector<std::string>(11, "a")));
  const std::string job(78, 'j');
  EXPECT_EQ(result_path(job, ".maps").string(), job + ".maps");
}

TEST(ToolFrame, TimingLineTruncatesToWholeSecondsInFiveColumns) {
  EXPECT_EQ(timing_line("Time: ", 3.9, " sec"), "Time:     3 sec");
  // Five columns are a minimum: six digits widen the line.
  EXPECT_EQ(timing_line("Time: ", 123456.2, " s"), "Time: 123456 s");
}

}  // namespace
}  // namespace gn::tools
