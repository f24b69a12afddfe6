/*
 * Checks the sentence built from sample consoles, and which exit statuses count as unreadable
 * input.
 */
#include "tools/common/tool_failure.hpp"

#include <gtest/gtest.h>

#include "tools/common/tool_frame.hpp"

namespace gn::tools {
namespace {

// The reason is the line a failing run writes before its closing line, as the tools write it.
TEST(ToolFailure, TheReasonIsTheLineBeforeTheReturnCode) {
  struct Case {
    const char* console;
    int status;
    const char* text;
  };
  // In the status 5 case two lines precede the closing one and the nearer is reported. The status
  // 2 console lacks its last newline, yet its closing line still counts. With no closing line, or
  // nothing before it, the sentence stops after the status.
  const Case cases[] = {
      {" Running maskcalc.exe\n read errors ...\n Return code 99\n", 99,
       "the tool t ended with status 99: read errors."},
      {" Running sunmap.exe\n write errors ...\n cannot write /r/job.maps: No space left on "
       "device\n Return code 5\n",
       5, "the tool t ended with status 5: cannot write /r/job.maps: No space left on device."},
      {" Input file not found ...\n Return code 2", 2,
       "the tool t ended with status 2: Input file not found."},
      {" Running maskcalc.exe\n", 137, "the tool t ended with status 137."},  // killed
      {"", 134, "the tool t ended with status 134."},
      {" Return code 1\n", 1, "the tool t ended with status 1."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure_text("t", c.status, c.console), c.text) << c.console;
}

TEST(ToolFailure, OnlyTheReadStatusesBlameTheInput) {
  for (int status : {kExitHeader, kExitBody}) EXPECT_TRUE(input_unreadable(status)) << status;
  // kExitNotFound belongs here too: a missing file is told apart from one that exists but cannot
  // be read.
  for (int status : {kExitOk, kExitUsage, kExitNotFound, kExitWrite, kExitNotStl, 134, 137})
    EXPECT_FALSE(input_unreadable(status)) << status;
}

}  // namespace
}  // namespace gn::tools
