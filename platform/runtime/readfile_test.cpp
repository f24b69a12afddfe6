#include "platform/runtime/readfile.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include "platform/runtime/errors.hpp"
#include "platform/runtime/fifo_testutil.hpp"
#include "platform/runtime/hugefile_testutil.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/sys.hpp"
#include "platform/runtime/sys_testutil.hpp"

namespace {

namespace fs = std::filesystem;

// A fresh folder inside this run's temporary folder.
fs::path fresh_dir() {
  const fs::path d = rt::sys::temp_name("read");
  rt::sys::make_dir(d);
  return d;
}

// A socket's name in the file system, left by a server that has gone.
void make_socket(const fs::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(p.string().size(), sizeof addr.sun_path) << p;
  std::strcpy(addr.sun_path, p.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << p;
  ::close(fd);
}

// Every kind of file a name can stand for: only a regular file (or a link to one) is read; the
// others are refused at once, the MAT reader and the copy saying why, and a named pipe that no
// program writes into is never opened.
TEST(RegularFile, OnlyARegularFileIsReadAnyOtherKindIsRefusedAtOnce) {
  const fs::path dir = fresh_dir();
  rt::matfile::save(dir / "sound.mat", {{"a", rt::Value(7.0)}});
  std::string bytes;
  {
    std::ifstream in(dir / "sound.mat", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const rt::testing::UnwrittenFifo fifo(dir / "pipe.mat");
  fs::create_symlink(dir / "sound.mat", dir / "link.mat");
  fs::create_symlink(fifo.path(), dir / "pipelink.mat");
  fs::create_directory(dir / "folder.mat");
  make_socket(dir / "socket.mat");
  struct Case {
    fs::path file;
    std::string why;  // empty: read
  };
  for (const Case& c : {Case{dir / "sound.mat", ""},
                        {dir / "link.mat", ""},
                        {fifo.path(), rt::sys::kNotRegularFile},
                        {dir / "pipelink.mat", rt::sys::kNotRegularFile},
                        {dir / "folder.mat", rt::sys::kNotRegularFile},
                        {"/dev/null", rt::sys::kNotRegularFile},
                        {dir / "socket.mat", rt::sys::kNotRegularFile},
                        {dir / "missing.mat", std::strerror(ENOENT)}}) {
    const rt::sys::RegularFile file(c.file, rt::sys::kAnySize);
    EXPECT_EQ(file.is_open(), c.why.empty()) << c.file;
    EXPECT_EQ(file.why(), c.why) << c.file;
    rt::sys::FileInput in(c.file, rt::sys::kAnySize);
    std::string read;
    read.assign(std::istreambuf_iterator<char>(in), {});
    if (c.why.empty()) {
      EXPECT_EQ(file.size(), bytes.size()) << c.file;
      EXPECT_EQ(read, bytes) << c.file;
      EXPECT_EQ(rt::matfile::load(c.file).field("a"), rt::Value(7.0)) << c.file;
      rt::sys::copy_file(c.file, dir / "copy.mat");
      EXPECT_EQ(rt::matfile::load(dir / "copy.mat").field("a"), rt::Value(7.0)) << c.file;
      continue;
    }
    EXPECT_TRUE(in.fail()) << c.file;
    EXPECT_EQ(read, "") << c.file;
    try {
      rt::matfile::load(c.file);
      ADD_FAILURE() << c.file << " was read";
    } catch (const rt::matfile::Error& e) {
      EXPECT_EQ(std::string(e.what()),
                "MAT-file " + c.file.string() + ": cannot be read: " + c.why);
    }
    try {
      rt::sys::copy_file(c.file, dir / "copy.mat");
      ADD_FAILURE() << c.file << " was copied";
    } catch (const rt::RuntimeError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot copy " + c.file.string() + " to " +
                                           (dir / "copy.mat").string() + ": " + c.why);
    }
  }
  EXPECT_FALSE(fifo.waited_on());
  fs::remove_all(dir);
}

// The stream reads through its buffer and past it, and seeks as a file stream does.
TEST(RegularFile, TheStreamReadsAndSeeksAnywhereInTheFile) {
  const fs::path dir = fresh_dir();
  std::string bytes(300000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  std::ofstream(dir / "big", std::ios::binary) << bytes;
  rt::sys::FileInput in(dir / "big", bytes.size());
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(in.size(), bytes.size());
  std::string got(10, '\0');
  ASSERT_TRUE(in.read(got.data(), 10));
  EXPECT_EQ(got, bytes.substr(0, 10));
  EXPECT_EQ(in.tellg(), 10);
  in.seekg(2);  // back, within what was read
  got.assign(3, '\0');
  ASSERT_TRUE(in.read(got.data(), 3));
  EXPECT_EQ(got, bytes.substr(2, 3));
  EXPECT_EQ(in.tellg(), 5);
  got.assign(200000, '\0');  // more than the buffer holds, from within it
  ASSERT_TRUE(in.read(got.data(), 200000));
  EXPECT_EQ(got, bytes.substr(5, 200000));
  EXPECT_EQ(in.tellg(), 200005);
  in.seekg(100, std::ios::cur);
  got.assign(5, '\0');
  ASSERT_TRUE(in.read(got.data(), 5));
  EXPECT_EQ(got, bytes.substr(200105, 5));
  in.seekg(123456);
  got.assign(5, '\0');
  ASSERT_TRUE(in.read(got.data(), 5));
  EXPECT_EQ(got, bytes.substr(123456, 5));
  in.seekg(-3, std::ios::end);
  got.assign(4, '\0');
  EXPECT_FALSE(in.read(got.data(), 4));  // only 3 bytes are left
  EXPECT_EQ(in.gcount(), 3);
  EXPECT_EQ(got.substr(0, 3), bytes.substr(bytes.size() - 3));
  in.clear();
  in.seekg(0);
  got.assign(bytes.size(), '\0');
  ASSERT_TRUE(in.read(got.data(), static_cast<std::streamsize>(bytes.size())));
  EXPECT_EQ(got, bytes);
  fs::remove_all(dir);
}

// A file larger than its reader takes is refused from its size alone, before it is opened,
// whatever it holds; one of exactly that size is read. The MAT reader takes what fits in the
// memory still free, and names it.
TEST(RegularFile, AFileLargerThanItsReaderTakesIsRefusedBeforeItIsOpened) {
  const fs::path dir = fresh_dir();
  rt::matfile::save(dir / "sound.mat", {{"a", rt::Value(7.0)}});
  const std::uint64_t sound = fs::file_size(dir / "sound.mat");
  std::string header(128, '\0');
  std::ifstream(dir / "sound.mat", std::ios::binary).read(header.data(), 128);
  // A sound header, then nothing but zeros: tag after empty tag.
  const std::uint64_t size = rt::testing::HugeFile::beyond_memory();
  const rt::testing::HugeFile huge(dir / "huge.mat", size, header);
  struct Case {
    fs::path file;
    std::uint64_t largest, size;
    bool read;
  };
  for (const Case& c : {Case{dir / "sound.mat", sound, sound, true},
                        {dir / "sound.mat", sound - 1, sound, false},
                        {huge.path(), 1 << 20, size, false},
                        {huge.path(), size - 1, size, false}}) {
    const std::string why = "it is too large (" + std::to_string(c.size) + " bytes; at most " +
                            std::to_string(c.largest) + " are read)";
    const rt::sys::RegularFile file(c.file, c.largest);
    EXPECT_EQ(file.is_open(), c.read) << c.file << ' ' << c.largest;
    EXPECT_EQ(file.too_large(), !c.read) << c.file << ' ' << c.largest;
    EXPECT_EQ(file.why(), c.read ? "" : why) << c.file << ' ' << c.largest;
    const rt::sys::FileInput in(c.file, c.largest);
    EXPECT_EQ(in.fail(), !c.read) << c.file << ' ' << c.largest;
    EXPECT_EQ(in.why(), c.read ? "" : why) << c.file << ' ' << c.largest;
  }
  try {
    rt::matfile::load(huge.path());
    ADD_FAILURE() << "a file beyond the memory was read";
  } catch (const rt::matfile::Error& e) {
    EXPECT_EQ(e.kind(), rt::matfile::Error::Kind::TooLarge);
    EXPECT_TRUE(rt::testing::free_mb_named(
        e.what(), "MAT-file " + huge.str() + ": it holds more data than can be read in ", ""))
        << e.what();
  }
  EXPECT_FALSE(huge.opened());
  fs::remove_all(dir);
}

// A stream reads the file as it was when it was opened: bytes written to it since are not
// read, nor counted from its end.
TEST(RegularFile, TheStreamEndsWhereTheFileEndedWhenItWasOpened) {
  const fs::path dir = fresh_dir();
  std::ofstream(dir / "growing", std::ios::binary) << "0123456789";
  rt::sys::FileInput in(dir / "growing", 10);
  ASSERT_TRUE(in.is_open());
  std::ofstream(dir / "growing", std::ios::binary | std::ios::app) << std::string(100000, 'x');
  std::string read;
  read.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(read, "0123456789");
  in.clear();
  in.seekg(-3, std::ios::end);
  std::string last(10, '\0');
  in.read(last.data(), 10);
  EXPECT_EQ(in.gcount(), 3);
  EXPECT_EQ(last.substr(0, 3), "789");
  in.clear();
  in.seekg(4);
  std::string many(100000, '\0');  // a read larger than the buffer, straight into memory
  in.read(many.data(), static_cast<std::streamsize>(many.size()));
  EXPECT_EQ(in.gcount(), 6);
  EXPECT_EQ(many.substr(0, 6), "456789");
  fs::remove_all(dir);
}

}  // namespace
