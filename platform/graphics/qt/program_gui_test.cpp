// The program entry. Each case needs a process without a QApplication: under CTest every
// case runs in a process of its own; in a run of the whole test program they are skipped.
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/qt/session.hpp"
#include "platform/runtime/heldreads_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/processes_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace {

using rt::testing::TmpDirAt;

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

// The run folder of a program in `tmp` (a "gnomara-" folder that holds a file, other than
// `other`); empty when there is none.
std::filesystem::path run_folder(const std::filesystem::path& tmp, const std::string& other) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(tmp, ec)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("gnomara-") && name != other && !fs::is_empty(e.path(), ec))
      return e.path();
  }
  return {};
}

// SIGTERM (logout, shutdown, kill), SIGHUP (its terminal closed) and SIGINT (Ctrl-C) end a
// program of the entry as a quit without questions, even while a tool runs in a wait of its
// event loop: the tool is stopped, the run folder removed, and the program ends by the signal.
// Its start removed the run folder that a killed program had left.
TEST(QtProgram, ASignalEndsTheProgramWithItsToolAndRunFolder) {
  namespace fs = std::filesystem;
  const rt::testing::Subreaper reaper;  // the orphaned tool comes to us, to be collected
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    const fs::path tmp = rt::sys::temp_name("signal");
    fs::create_directories(tmp);
    const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
    std::string left;  // the run folder of a program killed with SIGKILL while its tool ran
    {
      rt::sys::Child killed(GN_TOOL_RUNNING_PROGRAM, {});
      std::vector<int> its_tool;
      EXPECT_TRUE(rt::testing::within(20, [&] {
        its_tool = rt::testing::children_of(killed.pid(), "sleep");
        return its_tool.size() == 1 || killed.poll(0.01);
      }));
      left = run_folder(tmp, "").filename().string();
      killed.stop();
      for (const int pid : its_tool) EXPECT_TRUE(rt::testing::ended_within(pid, 10)) << sig;
    }
    ASSERT_FALSE(left.empty()) << sig;
    rt::sys::Child program(GN_TOOL_RUNNING_PROGRAM, {});

    std::vector<int> tool;
    EXPECT_TRUE(rt::testing::within(20, [&] {
      tool = rt::testing::children_of(program.pid(), "sleep");
      return (tool.size() == 1 && !run_folder(tmp, left).empty()) || program.poll(0.01);
    }));
    ASSERT_EQ(tool.size(), 1u) << sig << program.output();
    EXPECT_FALSE(fs::exists(tmp / left)) << sig;

    ::kill(program.pid(), sig);
    EXPECT_TRUE(rt::testing::within(20, [&] { return program.poll(0.01).has_value(); })) << sig;
    EXPECT_EQ(program.stop(), 128 + sig) << program.output();
    EXPECT_TRUE(rt::testing::ended_within(tool.front(), 10)) << sig << ": the tool ran on";
    EXPECT_TRUE(fs::is_empty(tmp)) << sig << ": " << run_folder(tmp, left);
    fs::remove_all(tmp);
  }
}

// A signal that comes while the entry still reads the model given, before any event loop runs,
// ends the program at once as a signal in its loop does: its tool stopped, its run folder
// removed, ended by the signal. Its reads of the model are held from the first: the signal comes
// while that read waits, the read goes on, and the next one waits for good. Before, the signal
// waited for the loop, which runs once the model is read and the window shown.
TEST(QtProgram, ASignalWhileTheEntryReadsItsModelEndsTheProgramAtOnce) {
  namespace fs = std::filesystem;
  const rt::testing::Subreaper reaper;  // the orphaned tool comes to us, to be collected
  const fs::path tmp = rt::sys::temp_name("reading"), model = rt::sys::temp_name("model", ".mat");
  fs::create_directories(tmp);
  // Larger than one read, so that it is read more than once.
  rt::matfile::save(model, {{"x", rt::Value::zeros({1, 200000})}});
  rt::testing::HeldReads reads(model);
  if (!reads.holds()) GTEST_SKIP() << "the reads of a file cannot be held here";
  const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
  rt::sys::Child program(GN_MODEL_READING_PROGRAM, {model.string()});

  ASSERT_TRUE(reads.hold_read_of(program.pid(), 60)) << program.output();
  const std::vector<int> tool = rt::testing::children_of(program.pid(), "sleep");
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_FALSE(run_folder(tmp, "").empty());
  ::kill(program.pid(), SIGTERM);
  reads.let_go();
  const bool ended = rt::testing::within(20, [&] { return program.poll(0.01).has_value(); });
  EXPECT_TRUE(ended) << "the program read on";
  if (!ended) reads.stop();
  EXPECT_EQ(program.stop(), 128 + SIGTERM) << program.output();
  EXPECT_TRUE(rt::testing::ended_within(tool.front(), 10)) << "the tool ran on";
  EXPECT_TRUE(fs::is_empty(tmp)) << run_folder(tmp, "");
  fs::remove_all(tmp);
  fs::remove(model);
}

// A logout sends SIGTERM and SIGHUP back to back, and more may follow: the program ends once,
// by the first. A program of the entry whose entry waits in a box (a loop of its own, with the
// event loop's reader of the signals beside the thread that reads them until the main loop
// runs) gets SIGTERM before its box shows, so that the thread ends it; that ending is held as
// it removes the run folder (its listing of a folder inside). Then the box shows, and SIGHUP,
// SIGINT and SIGTERM again come, read in the box's loop. The ending runs to its end: the
// program ends by SIGTERM, its run folder gone. Before, the box's loop began a second ending,
// which found the folder being removed and ended the program by SIGHUP, the folder left.
TEST(QtProgram, SignalsBackToBackEndTheProgramOnceByTheFirst) {
  namespace fs = std::filesystem;
  const fs::path tmp = rt::sys::temp_name("logout"), gate = rt::sys::temp_name("gate");
  fs::create_directories(tmp);
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
  rt::sys::Child program(GN_BOX_AT_START_PROGRAM, {gate.string()});
  const auto let_the_box_show = [&] {
    return rt::testing::within(20, [&] {
      const int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);  // the entry reads the end of the pipe
      return fd >= 0 || program.poll(0.01).has_value();
    });
  };
  fs::path work;
  ASSERT_TRUE(rt::testing::within(20, [&] {
    const fs::path run = run_folder(tmp, "");
    work = run.empty() ? fs::path() : run / "work";
    return (!work.empty() && fs::is_directory(work)) || program.poll(0.01).has_value();
  })) << program.output();
  rt::testing::HeldReads listings(work);
  if (!listings.holds()) {
    let_the_box_show();
    program.stop();
    fs::remove_all(tmp);
    fs::remove(gate);
    GTEST_SKIP() << "the listings of a folder cannot be held here";
  }

  // No loop runs: the entry waits for its pipe, and the thread answers.
  ::kill(program.pid(), SIGTERM);
  ASSERT_TRUE(listings.hold_read_of(program.pid(), 60)) << program.output();
  EXPECT_TRUE(let_the_box_show());
  ::kill(program.pid(), SIGHUP);
  EXPECT_TRUE(rt::testing::within(60, [&] {
    return program.poll(0.01) || rt::testing::a_thread_waits_in(program.pid(), SYS_rt_sigsuspend);
  })) << "the box's loop did not answer";
  for (const int sig : {SIGINT, SIGTERM}) {
    if (program.poll(0.01)) break;
    ::kill(program.pid(), sig);
    EXPECT_TRUE(rt::testing::within(60, [&] {
      return program.poll(0.01) || rt::testing::no_signal_pending(program.pid());
    })) << sig;
  }
  listings.stop();
  EXPECT_TRUE(rt::testing::within(60, [&] { return program.poll(0.01).has_value(); }));
  EXPECT_EQ(program.stop(), 128 + SIGTERM) << program.output();
  EXPECT_TRUE(fs::is_empty(tmp)) << run_folder(tmp, "");
  fs::remove_all(tmp);
  fs::remove(gate);
}

// Opens the named pipe `gate` for writing once a program of busy_loop_program reads it: its
// event loop then waits in that read until the descriptor returned is closed. -1 when `ended`
// says the program ended first.
int hold_the_loop(const std::filesystem::path& gate, const std::function<bool()>& ended) {
  int writer = -1;
  rt::testing::within(20, [&] {
    writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0 || ended();
  });
  return writer;
}

// A closed terminal sends SIGHUP twice, microseconds apart (the shell passes its own on, the
// kernel hangs the terminal up): the second comes before the program has answered the first. A
// program of the entry whose event loop waits in a read (a callback waiting for a slow file) gets
// two signals, the second once the first is taken, and then its loop goes on. A second SIGHUP
// cuts nothing short, whichever signal came first: the program answers the first and ends by it,
// its run folder gone. A second SIGTERM or SIGINT still ends at once a program that has not
// answered the first, by its default action, the run folder left (marked: the next start
// removes it). Before, a second SIGHUP ended the program at once too, its run folder left.
TEST(QtProgram, ASecondHangupDoesNotCutTheEndingShort) {
  namespace fs = std::filesystem;
  struct Case {
    int first, second;
    bool at_once;  // the second ends the program before it answers
  };
  for (const Case& c : {Case{SIGHUP, SIGHUP, false},
                        {SIGTERM, SIGHUP, false},
                        {SIGINT, SIGHUP, false},
                        {SIGHUP, SIGTERM, false},
                        {SIGTERM, SIGTERM, true},
                        {SIGINT, SIGINT, true}}) {
    const std::string which = std::to_string(c.first) + " then " + std::to_string(c.second);
    const fs::path tmp = rt::sys::temp_name("hangup"), gate = rt::sys::temp_name("gate");
    fs::create_directories(tmp);
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
    rt::sys::Child program(GN_BUSY_LOOP_PROGRAM, {gate.string()});
    const auto ended = [&] { return program.poll(0.01).has_value(); };
    const int writer = hold_the_loop(gate, ended);
    ASSERT_GE(writer, 0) << which << program.output();

    for (const int sig : {c.first, c.second}) {
      ::kill(program.pid(), sig);
      // Taken (its handler entered, or its default action begun) before the next one comes.
      EXPECT_TRUE(rt::testing::within(20, [&] {
        return ended() || rt::testing::no_signal_pending(program.pid());
      })) << which;
    }
    if (c.at_once) {
      EXPECT_TRUE(rt::testing::within(20, ended)) << which << ": it waited";
    }
    ::close(writer);  // the loop goes on
    EXPECT_TRUE(rt::testing::within(20, ended)) << which << ": it runs on";
    EXPECT_EQ(program.stop(), 128 + (c.at_once ? c.second : c.first)) << which << program.output();
    EXPECT_EQ(fs::is_empty(tmp), !c.at_once) << which << ": " << run_folder(tmp, "");
    fs::remove_all(tmp);
    fs::remove(gate);
  }
}

// A program whose main thread computes (the masks of a large site, a sky chart in relief, a pixel
// count) comes back to its event loop only once the computation ends, minutes later; a quitting
// signal still ends it within a second or so, by the signal, its run folder gone, and so do a
// logout's SIGTERM then SIGHUP and a closed terminal's two hangups, by the first. A SIGHUP
// ignored as it started (nohup) stays ignored: a SIGTERM after it ends the program by SIGTERM.
// Before, the program computed on until its computation ended: here, until the test killed it.
TEST(QtProgram, ASignalEndsAProgramBusyComputingInItsMainThread) {
  namespace fs = std::filesystem;
  struct Case {
    std::vector<int> sent;
    bool hangup_ignored;  // as nohup starts it
  };
  for (const Case& c : {Case{{SIGTERM}, false},
                        {{SIGHUP}, false},
                        {{SIGINT}, false},
                        {{SIGTERM, SIGHUP}, false},
                        {{SIGHUP, SIGHUP}, false},
                        {{SIGHUP, SIGTERM}, true}}) {
    std::string which = c.hangup_ignored ? "hangups ignored:" : "";
    for (const int sig : c.sent) which += " " + std::to_string(sig);
    const int by = c.hangup_ignored ? SIGTERM : c.sent.front();
    const fs::path tmp = rt::sys::temp_name("computing");
    fs::create_directories(tmp);
    const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
    struct sigaction ignore {
    }, was{};
    ignore.sa_handler = SIG_IGN;
    if (c.hangup_ignored) ::sigaction(SIGHUP, &ignore, &was);  // an ignored signal stays so
    rt::sys::Child program(GN_COMPUTING_PROGRAM, {});
    if (c.hangup_ignored) ::sigaction(SIGHUP, &was, nullptr);
    const auto ended = [&] { return program.poll(0.01).has_value(); };
    ASSERT_TRUE(rt::testing::within(20, [&] {
      const fs::path run = run_folder(tmp, "");
      return (!run.empty() && fs::exists(run / "computing")) || ended();
    })) << which;
    ASSERT_FALSE(ended()) << which << program.output();

    for (const int sig : c.sent) {
      ::kill(program.pid(), sig);
      EXPECT_TRUE(rt::testing::within(20, [&] {
        return ended() || rt::testing::no_signal_pending(program.pid());
      })) << which;
    }
    EXPECT_TRUE(rt::testing::within(20, ended)) << which << ": it computes on";
    EXPECT_EQ(program.stop(), 128 + by) << which << program.output();
    EXPECT_TRUE(fs::is_empty(tmp)) << which << ": " << run_folder(tmp, "");
    fs::remove_all(tmp);
  }
}

// The text of `file`; empty when it cannot be read.
std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A signal that comes while the main thread saves a file (written whole into a temporary, then
// put in its place) and the loop so cannot answer it lets the save run to its end, however long
// it takes (here, until its pipe closes): the program then ends by the signal, the new file
// whole in place, nothing left beside it, its run folder gone; a second hangup changes nothing
// of that, and a locked save, whose file is written once the signal has come, is one save from
// its lock on. A second SIGTERM, a user asking again, ends it at once by its default action, and
// the file keeps its old text. The thread that answers a busy loop's signals is seen waiting for
// the save (in a futex).
TEST(QtProgram, AnEndingOnASignalLetsASaveUnderWayFinish) {
  namespace fs = std::filesystem;
  struct Case {
    int first, second;  // 0: none
    bool at_once;       // the second ends the program before the save ends
    bool locked = false;
  };
  const std::string old_text = "the old text\n",
                    new_text = "the first half of the new text, and its second half\n";
  for (const Case& c : {Case{SIGTERM, 0, false},
                        {SIGHUP, SIGHUP, false},
                        {SIGTERM, SIGTERM, true},
                        {SIGTERM, 0, false, true}}) {
    const std::string which = std::to_string(c.first) + " then " + std::to_string(c.second) +
                              (c.locked ? ", locked" : "");
    const fs::path tmp = rt::sys::temp_name("saving"), gate = rt::sys::temp_name("gate"),
                   folder = rt::sys::temp_name("models"), file = folder / "site.gnomara";
    fs::create_directories(tmp);
    fs::create_directories(folder);
    std::ofstream(file) << old_text;
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
    rt::sys::Child program(GN_SAVE_HOLDING_PROGRAM,
                           {file.string(), gate.string(), c.locked ? "locked" : "plain"});
    const auto ended = [&] { return program.poll(0.01).has_value(); };
    const int writer = hold_the_loop(gate, ended);  // the save waits in its read
    ASSERT_GE(writer, 0) << which << program.output();

    ::kill(program.pid(), c.first);
    EXPECT_TRUE(rt::testing::within(20,
                                    [&] {
                                      return ended() ||
                                             rt::testing::a_thread_waits_in(
                                                 program.pid(), SYS_futex, "quit signals");
                                    }))
        << which << ": no ending waits for the save";
    if (c.second != 0) {
      ::kill(program.pid(), c.second);
      EXPECT_TRUE(rt::testing::within(20, [&] {
        return ended() || rt::testing::no_signal_pending(program.pid());
      })) << which;
    }
    if (c.at_once) {
      EXPECT_TRUE(rt::testing::within(20, ended)) << which << ": it waited";
    }
    EXPECT_FALSE(!c.at_once && ended()) << which << ": the save was cut";
    ::close(writer);  // the save goes on
    EXPECT_TRUE(rt::testing::within(20, ended)) << which << ": it runs on";
    EXPECT_EQ(program.stop(), 128 + (c.at_once ? c.second : c.first)) << which << program.output();
    EXPECT_EQ(text_of(file), c.at_once ? old_text : new_text) << which;
    if (!c.at_once) {
      std::vector<std::string> names;
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
      std::sort(names.begin(), names.end());
      std::vector<std::string> kept{"site.gnomara"};
      if (c.locked) kept.insert(kept.begin(), ".site.gnomara.gnomara-lock");  // kept for good
      EXPECT_EQ(names, kept) << which;
    }
    EXPECT_EQ(fs::is_empty(tmp), !c.at_once) << which << ": " << run_folder(tmp, "");
    fs::remove_all(tmp);
    fs::remove_all(folder);
    fs::remove(gate);
  }
}

// Once the program answers a signal, a console that takes nothing (standard output a full pipe
// nobody reads, a terminal stopped by Ctrl-S) does not keep it from its end. A program of the
// entry with a console line in stdio's buffer and its standard output a full pipe gets SIGTERM:
// it ends by SIGTERM, its run folder gone, the line left. Before, it waited in the flush of its
// console for ever, deaf to every signal but SIGKILL.
TEST(QtProgram, AConsoleThatTakesNothingDoesNotHoldTheEnding) {
  namespace fs = std::filesystem;
  const fs::path tmp = rt::sys::temp_name("full"), gate = rt::sys::temp_name("gate");
  fs::create_directories(tmp);
  ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  int console[2];
  ASSERT_EQ(::pipe2(console, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string line(4096, 'x');
  while (::write(console[1], line.data(), line.size()) > 0) {
  }
  while (::write(console[1], line.data(), 1) > 0) {
  }
  ASSERT_EQ(errno, EAGAIN);
  ASSERT_EQ(::fcntl(console[1], F_SETFL, 0), 0);  // the program's writes wait, as a console's do
  const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
  std::string exe = GN_BUSY_LOOP_PROGRAM, name = gate.string();
  char* const argv[] = {exe.data(), name.data(), nullptr};
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::dup2(console[1], STDOUT_FILENO) >= 0) ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(console[1]);
  int status = 0;
  const auto ended = [&] { return ::waitpid(pid, &status, WNOHANG) == pid; };
  const int writer = hold_the_loop(gate, ended);
  EXPECT_GE(writer, 0) << "the program did not come up";

  ::kill(pid, SIGTERM);
  if (writer >= 0) ::close(writer);  // the loop goes on and answers
  const bool done = rt::testing::within(20, ended);
  EXPECT_TRUE(done) << "the program waits for its console";
  if (!done) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
      << (WIFEXITED(status) ? "exited with " + std::to_string(WEXITSTATUS(status)) : "");
  EXPECT_TRUE(fs::is_empty(tmp)) << run_folder(tmp, "");
  ::close(console[0]);
  fs::remove_all(tmp);
  fs::remove(gate);
}

// A console that can no longer be written (standard output and error a pipe whose reader has
// gone: `gnomara | head`, a `tee` that ended) ends no program of the entry: its lines are lost
// and the program goes on, runs its tool (which gets SIGPIPE's default action, as a program
// started from a shell), writes its file, and ends normally when its window closes, its run
// folder removed.
TEST(QtProgram, AConsoleThatWentAwayDoesNotEndTheProgram) {
  namespace fs = std::filesystem;
  const fs::path tmp = rt::sys::temp_name("console"), answer = rt::sys::temp_name("answer");
  fs::create_directories(tmp);
  const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
  const std::string exe = GN_CONSOLE_WRITING_PROGRAM, file = answer.string();
  char* const argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(file.c_str()), nullptr};
  int console[2];
  ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {  // as a shell starts it: SIGPIPE at its default action
    ::signal(SIGPIPE, SIG_DFL);
    if (::dup2(console[1], STDOUT_FILENO) >= 0 && ::dup2(console[1], STDERR_FILENO) >= 0)
      ::execv(argv[0], argv);
    ::_exit(127);
  }
  ::close(console[0]);  // the console's reader is gone before the first line
  ::close(console[1]);
  int status = 0;
  const bool ended =
      rt::testing::within(60, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  EXPECT_TRUE(ended) << "the program runs on";
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
  std::ifstream in(answer);
  int tool_status = -1;
  std::string field, ignored;
  in >> tool_status >> field >> ignored;
  EXPECT_EQ(tool_status, 0);
  EXPECT_EQ(field, "SigIgn:");
  ASSERT_FALSE(ignored.empty());
  EXPECT_EQ(std::stoull(ignored, nullptr, 16) & (1ull << (SIGPIPE - 1)), 0u) << ignored;
  EXPECT_TRUE(fs::is_empty(tmp)) << run_folder(tmp, "");
  fs::remove_all(tmp);
}

// Starts the program of `argv` as a shell starts it with the standard descriptors of `closed`
// closed (`<&-`, `>&-`, `2>&-`), SIGPIPE at its default action; the others are /dev/null.
// Returns its pid.
pid_t start_without(const std::vector<int>& closed, char* const argv[]) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) ::dup2(null, fd);
    ::close(null);
    for (const int fd : closed) ::close(fd);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  return pid;
}

// A program of the entry started with standard descriptors closed comes up as usual: before,
// the display's connection took a closed one's number, the first console line went into it and
// the program waited for ever, deaf to SIGTERM. Now the closed ones are /dev/null: its console
// lines go nowhere, it runs its tool and ends normally, or on SIGTERM with its tool and run
// folder gone.
TEST(QtProgram, AProgramStartedWithStandardDescriptorsClosedRunsAndEndsAsUsual) {
  namespace fs = std::filesystem;
  const rt::testing::Subreaper reaper;  // the orphaned tool comes to us, to be collected
  for (const std::vector<int>& closed : {std::vector<int>{STDOUT_FILENO},
                                         {STDERR_FILENO},
                                         {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}}) {
    const std::string which =
        "closed " + std::to_string(closed.size()) + " from " + std::to_string(closed.front());
    const fs::path tmp = rt::sys::temp_name("closed"), answer = rt::sys::temp_name("answer");
    fs::create_directories(tmp);
    const TmpDirAt tmpdir(tmp);  // the program makes its run folder there
    std::string writer = GN_CONSOLE_WRITING_PROGRAM, runner = GN_TOOL_RUNNING_PROGRAM,
                file = answer.string();
    char* const writing[] = {writer.data(), file.data(), nullptr};
    char* const running[] = {runner.data(), nullptr};
    const pid_t pid = start_without(closed, writing);
    const pid_t program = start_without(closed, running);
    ASSERT_GE(pid, 0);
    ASSERT_GE(program, 0);

    // The console-writing program writes its lines, runs its tool and ends normally.
    int status = 0;
    const bool ended =
        rt::testing::within(60, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    EXPECT_TRUE(ended) << which << ": the program hangs";
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << which;
    std::ifstream in(answer);
    int tool_status = -1;
    in >> tool_status;
    EXPECT_EQ(tool_status, 0) << which;

    // The tool-running program comes up with /dev/null in their place and ends on SIGTERM.
    std::vector<int> tool;
    bool gone = false;
    rt::testing::within(20, [&] {
      tool = rt::testing::children_of(program, "sleep");
      gone = ::waitpid(program, &status, WNOHANG) == program;
      return tool.size() == 1 || gone;
    });
    EXPECT_EQ(tool.size(), 1u) << which << ": the program did not come up";
    for (const int fd : closed) {
      std::error_code ec;
      const fs::path held = "/proc/" + std::to_string(program) + "/fd/" + std::to_string(fd);
      EXPECT_EQ(fs::read_symlink(held, ec), "/dev/null") << which << ": descriptor " << fd;
    }
    if (!gone) ::kill(program, SIGTERM);
    const bool stopped = gone || rt::testing::within(20, [&] {
                           return ::waitpid(program, &status, WNOHANG) == program;
                         });
    EXPECT_TRUE(stopped) << which << ": SIGTERM did not end it";
    if (!stopped) {
      ::kill(program, SIGKILL);
      ::waitpid(program, &status, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << which;
    for (const int t : tool) EXPECT_TRUE(rt::testing::ended_within(t, 10)) << which;
    EXPECT_TRUE(fs::is_empty(tmp)) << which << ": " << run_folder(tmp, "");
    fs::remove_all(tmp);
    fs::remove(answer);
  }
}

}  // namespace
