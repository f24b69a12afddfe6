#include "tools/common/le_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/readfile.hpp"
#include "platform/runtime/savefaults_testutil.hpp"
#include "platform/runtime/swappedfolder_testutil.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"
#include "tools/common/tool_test_support.hpp"

namespace gn::tools {
namespace {

using rt::testing::names_in;

TEST(LeFile, WritesLittleEndianAndReadsItBack) {
  testing::TempDir dir;
  const auto path = dir / "x.bin";
  {
    auto w = LeWriter::create(path);
    ASSERT_TRUE(w);
    w->write_int32(-2);
    w->write_real8s(std::vector<double>{1.5, -0.25});
    EXPECT_TRUE(w->close());
  }
  const auto bytes = testing::read_bytes(path);
  ASSERT_EQ(bytes.size(), 20u);
  EXPECT_EQ(bytes[0], std::byte{0xfe});
  EXPECT_EQ(bytes[3], std::byte{0xff});
  EXPECT_EQ(bytes[11], std::byte{0x3f});  // 1.5 = 0x3FF8000000000000, high byte last

  auto r = JobReader::load(path);
  ASSERT_TRUE(r);
  std::int32_t i = 0;
  std::vector<double> d;
  EXPECT_TRUE(r->read_int32(i));
  EXPECT_EQ(i, -2);
  EXPECT_TRUE(r->read_real8s(2, d));
  EXPECT_EQ(d, (std::vector<double>{1.5, -0.25}));
  EXPECT_EQ(r->remaining(), 0u);

  // Passing over bytes, in a file and in memory alike; never beyond the end.
  auto skips = [](JobReader s) {
    EXPECT_FALSE(s.skip(21));
    EXPECT_TRUE(s.skip(12));
    double x = 0;
    EXPECT_TRUE(s.read_real8(x));
    EXPECT_EQ(x, -0.25);
    EXPECT_TRUE(s.skip(0));
    EXPECT_FALSE(s.skip(1));
  };
  skips(std::move(*JobReader::load(path)));
  skips(JobReader(testing::read_bytes(path)));
}

// A table larger than the stream buffer, written and read a row at a time by a writer and
// readers that were moved (their buffers go with them), two readers at two places of one
// file, as a result is read one block at a time.
TEST(LeFile, TablesLargerThanTheStreamBufferRowByRow) {
  testing::TempDir dir;
  const auto path = dir / "rows.bin";
  const std::size_t rows = 3 * kStreamBuffer / 24 + 7;
  {
    std::optional<LeWriter> w = LeWriter::create(path);
    ASSERT_TRUE(w);
    LeWriter moved(std::move(*w));
    for (std::size_t r = 0; r < rows; ++r)
      moved.write_real8s(std::vector<double>{double(r), 0.5, -double(r)});
    for (std::size_t r = 0; r < rows; ++r) moved.write_int32(static_cast<std::int32_t>(r));
    EXPECT_TRUE(moved.close());
  }
  std::optional<JobReader> a = JobReader::load(path), b = JobReader::load(path);
  ASSERT_TRUE(a && b);
  JobReader first(std::move(*a)), second(std::move(*b));
  ASSERT_TRUE(second.skip(24 * rows));
  std::vector<double> v;
  std::int32_t k = -1;
  for (std::size_t r = 0; r < rows; ++r) {
    ASSERT_TRUE(first.read_real8s(3, v));
    ASSERT_TRUE(second.read_int32(k));
    ASSERT_EQ(v, (std::vector<double>{double(r), 0.5, -double(r)}));
    ASSERT_EQ(k, static_cast<std::int32_t>(r));
  }
  EXPECT_EQ(second.remaining(), 0u);
  EXPECT_EQ(first.remaining(), 4 * rows);
}

// Counts known only at the end go over the ones written first, whether the buffer still holds
// them or they have reached the file; what follows is written at the end again.
TEST(LeFile, CountsWrittenOverOnceTheRestIsWritten) {
  testing::TempDir dir;
  const auto path = dir / "counts.bin";
  for (const std::size_t rows : {std::size_t{2}, 2 * kStreamBuffer / 8}) {
    {
      std::optional<LeWriter> w = LeWriter::create(path);
      ASSERT_TRUE(w);
      w->write_int32s(std::vector<std::int32_t>{-1, -1});
      for (std::size_t r = 0; r < rows; ++r) w->write_real8(double(r));
      w->overwrite_int32s(0, std::vector<std::int32_t>{static_cast<std::int32_t>(rows), 7});
      w->write_int32(9);
      EXPECT_TRUE(w->close());
    }
    std::optional<JobReader> r = JobReader::load(path);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 8 + 8 * rows + 4);
    std::vector<std::int32_t> counts;
    std::vector<double> v;
    std::int32_t last = 0;
    ASSERT_TRUE(r->read_int32s(2, counts) && r->read_real8s(rows, v) && r->read_int32(last));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{static_cast<std::int32_t>(rows), 7}));
    EXPECT_EQ(v.back(), double(rows - 1));
    EXPECT_EQ(last, 9);
  }
}

// The tables of a job are checked together: a file that holds the first but not the next is
// refused before any is read, however large the counts.
TEST(LeFile, TablesAreCheckedTogether) {
  std::vector<std::byte> bytes(100);
  JobReader r(bytes);
  EXPECT_TRUE(r.holds({{10, 4}, {7, 8}}, 4));
  EXPECT_FALSE(r.holds({{10, 4}, {7, 8}}, 5));
  EXPECT_FALSE(r.holds({{25, 4}, {1, 8}}));
  EXPECT_FALSE(r.holds({{std::uint64_t(1) << 62, 8}, {1, 4}}));
  EXPECT_FALSE(r.holds({{1, 4}, {std::uint64_t(-1), 8}}));
  EXPECT_FALSE(r.holds({}, std::uint64_t(-1)));
  EXPECT_TRUE(r.holds({{0, 8}, {std::uint64_t(-1), 0}}, 100));
  EXPECT_EQ(r.remaining(), 100u);
}

TEST(LeFile, LyingCountsFailWithoutConsumingOrAllocating) {
  std::vector<std::byte> bytes;
  append_int32(bytes, 7);
  append_real8(bytes, 2.0);
  JobReader r(bytes);
  std::vector<double> d;
  std::vector<std::int32_t> n;
  EXPECT_FALSE(r.read_real8s(2, d));
  EXPECT_FALSE(r.read_int32s(std::uint64_t(1) << 62, n));  // would overflow a byte count
  EXPECT_FALSE(r.has(std::uint64_t(-1), 8));
  EXPECT_TRUE(d.empty());
  EXPECT_EQ(r.remaining(), 12u);
  EXPECT_TRUE(r.read_int32s(3, n));
  EXPECT_FALSE(r.read_int32(n[0]));
}

TEST(LeFile, MissingFileAndUncreatableResult) {
  testing::TempDir dir;
  EXPECT_FALSE(JobReader::load(dir / "none"));
  EXPECT_FALSE(LeWriter::create(dir / "no" / "such" / "folder"));
}

// A result is whole or not there: until a close() that succeeds, the file of that name stays as
// it was, and a writer given up (a refused job) or cut short by the disk leaves nothing behind,
// not even its temporary.
TEST(LeFile, AResultIsPutInPlaceWholeOrNotAtAll) {
  testing::TempDir dir;
  const auto kept = dir / "kept.bin";
  testing::write_bytes(kept, {std::byte{'o'}, std::byte{'l'}, std::byte{'d'}});
  const auto old = testing::read_bytes(kept);
  {
    std::optional<LeWriter> w = LeWriter::create(kept);
    ASSERT_TRUE(w);
    w->write_int32(1);
  }
  EXPECT_EQ(testing::read_bytes(kept), old);
  {
    std::optional<LeWriter> w = LeWriter::create(kept);
    ASSERT_TRUE(w);
    w->write_real8s(std::vector<double>(8, 1.0));
    const rt::testing::FileSizeLimit disk(16);  // the disk takes 16 bytes
    EXPECT_FALSE(w->close());
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(testing::read_bytes(kept), old);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"kept.bin"});

  // Through a symbolic link the file it names is replaced; the link stays.
  std::filesystem::create_symlink("kept.bin", dir / "link.bin");
  {
    std::optional<LeWriter> w = LeWriter::create(dir / "link.bin");
    ASSERT_TRUE(w);
    w->write_int32(7);
    EXPECT_TRUE(w->close());
  }
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
  EXPECT_EQ(testing::read_bytes(kept), (std::vector<std::byte>{std::byte{7}, {}, {}, {}}));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.bin", "link.bin"}));

  // A run killed before its close leaves nothing, though its values reached the disk.
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::optional<LeWriter> w = LeWriter::create(dir / "killed.bin");
    if (w) w->write_real8s(std::vector<double>(kStreamBuffer / 4, 1.0));
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.bin", "link.bin"}));

  // A folder, or a file its user marked read-only, is not replaced.
  std::filesystem::permissions(kept, std::filesystem::perms::owner_read);
  errno = 0;
  EXPECT_FALSE(LeWriter::create(kept));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(LeWriter::create(dir.path()));
  EXPECT_EQ(errno, EISDIR);
  std::filesystem::permissions(kept, std::filesystem::perms::owner_all);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"kept.bin", "link.bin"}));
}

// A result replaces only a regular file, as every save of the project: a named pipe, a device
// node (one of the test's own, where it may make one) or a socket, itself or through a link, and
// a folder are refused as the writer is created, with the reason the tools give; each stays what
// it was, the pipe is never opened and no temporary is left. A link whose file does not exist
// yet is written through, the file made in its folder and the link kept; a link into a missing
// folder is refused.
TEST(LeFile, AResultReplacesOnlyARegularFile) {
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.bin");
  fs::create_symlink("pipe.bin", dir / "pipelink.bin");
  const bool device = ::mknod((dir / "device.bin").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  if (device) fs::create_symlink("device.bin", dir / "devicelink.bin");
  ASSERT_EQ(::mknod((dir / "socket.bin").c_str(), S_IFSOCK | 0666, 0), 0);
  fs::create_directory(dir / "folder.bin");
  fs::create_symlink("folder.bin", dir / "folderlink.bin");
  fs::create_symlink("missing/made.bin", dir / "lost.bin");
  const std::string not_regular = rt::sys::kNotRegularFile;
  struct Case {
    std::string name, reason;
  };
  std::vector<Case> cases = {{"pipe.bin", not_regular},
                             {"pipelink.bin", not_regular},
                             {"socket.bin", not_regular},
                             {"folder.bin", std::strerror(EISDIR)},
                             {"folderlink.bin", std::strerror(EISDIR)},
                             {"lost.bin", std::strerror(ENOENT)}};
  if (device) {
    cases.push_back({"device.bin", not_regular});
    cases.push_back({"devicelink.bin", not_regular});
  }
  const std::vector<std::string> names = names_in(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir / c.name;
    std::error_code ec;
    const fs::file_type kind = fs::symlink_status(file).type(), named = fs::status(file, ec).type();
    errno = 0;
    std::optional<LeWriter> w = LeWriter::create(file);
    EXPECT_FALSE(w);
    EXPECT_EQ(rt::sys::write_failure(file, errno),
              "cannot write " + file.string() + ": " + c.reason);
    if (w) {  // as a tool would go on
      w->write_int32(1);
      w->close();
    }
    EXPECT_EQ(fs::symlink_status(file).type(), kind);
    EXPECT_EQ(fs::status(file, ec).type(), named);
  }
  EXPECT_EQ(names_in(dir.path()), names);
  EXPECT_TRUE(names_in(dir / "folder.bin").empty());
  EXPECT_FALSE(fifo.waited_on());

  fs::create_symlink("made.bin", dir / "dangling.bin");
  {
    std::optional<LeWriter> w = LeWriter::create(dir / "dangling.bin");
    ASSERT_TRUE(w);
    w->write_int32(7);
    EXPECT_TRUE(w->close());
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling.bin"));
  EXPECT_EQ(testing::read_bytes(dir / "made.bin"),
            (std::vector<std::byte>{std::byte{7}, {}, {}, {}}));
}

// A result goes into the folder opened as its writer was created, whatever is put in that
// folder's place meanwhile: the folder swapped for a link to one that holds a node of the
// result's name, as the temporary is made or as it is renamed, leaves the node as it was, and
// the result in the folder swapped away, with no temporary in either.
TEST(LeFile, AResultStaysInTheFolderItOpenedWhenAFolderOnThePathIsSwapped) {
  namespace fs = std::filesystem;
  for (const rt::testing::SaveStep step :
       {rt::testing::SaveStep::kMakesItsTemporary, rt::testing::SaveStep::kRenames}) {
    SCOPED_TRACE(rt::testing::step_name(step));
    testing::TempDir dir;
    fs::create_directory(dir / "run");
    fs::create_directory(dir / "other");
    const fs::path node = dir / "other" / "m.tri";
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
      ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
    }
    const fs::file_type kind = fs::symlink_status(node).type();
    fs::create_symlink("other", dir / "swap");
    const rt::testing::SwappedSave run =
        rt::testing::save_with_folder_swapped(step, dir / "run", dir / "swap", [&] {
          std::optional<LeWriter> w = LeWriter::create(dir / "run" / "m.tri");
          if (w) w->write_int32(7);
          return w && w->close();
        });
    ASSERT_TRUE(run.swapped);
    EXPECT_TRUE(run.saved);
    EXPECT_EQ(testing::read_bytes(dir / "swap" / "m.tri"),
              (std::vector<std::byte>{std::byte{7}, {}, {}, {}}));
    EXPECT_EQ(fs::symlink_status(node).type(), kind);
    EXPECT_EQ(names_in(dir / "swap"), std::vector<std::string>{"m.tri"});
    EXPECT_EQ(names_in(dir / "other"), std::vector<std::string>{"m.tri"});
  }
}

// A job named on a tool's command line that is a named pipe or a device is refused at once.
TEST(LeFile, AJobThatIsNotARegularFileIsRefusedAtOnce) {
  testing::TempDir dir;
  const rt::testing::UnwrittenFifo fifo(dir / "pipe");
  EXPECT_FALSE(JobReader::load(fifo.path()));
  EXPECT_FALSE(JobReader::load("/dev/zero"));
  EXPECT_FALSE(fifo.waited_on());
}

}  // namespace
}  // namespace gn::tools
