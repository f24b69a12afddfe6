// A main window whose install folder holds the recording stand-in of the map tools: each run
// leaves its job and its arguments in record(), and answers with the result put there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "maps/maps_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace gn::testing {

// Little-endian bytes written and read value by value, as the tools' files hold them.
struct Bytes {
  std::vector<char> b;
  Bytes& i32(std::int32_t v) { return put(&v, 4); }
  Bytes& r8(double v) { return put(&v, 8); }
  Bytes& r8s(const std::vector<double>& v) {
    for (double x : v) r8(x);
    return *this;
  }
  Bytes& put(const void* p, std::size_t n) {
    const char* c = static_cast<const char*>(p);
    b.insert(b.end(), c, c + n);
    return *this;
  }
  void save(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary).write(b.data(), std::streamsize(b.size()));
  }
};

struct JobBytes {
  std::vector<char> b;
  std::size_t at = 0;
  explicit JobBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::int32_t i32() { return take<std::int32_t>(); }
  double r8() { return take<double>(); }
  template <class T>
  T take() {
    T v{};
    if (at + sizeof v > b.size()) throw std::runtime_error("job too short");
    std::memcpy(&v, b.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
};

struct MapToolWindowTest : MapsWindowTest {
  std::filesystem::path install;

  void SetUp() override {
    MapsWindowTest::SetUp();
    install = app.home() / "install-maps";
    std::filesystem::create_directories(install / "exec");
    std::filesystem::create_directories(record());
    for (const char* tool : {"sunmap", "sunmap_proj", "energymap"})
      rt::sys::copy_file(GN_FAKE_MAPTOOL, install / "exec" / tool);
    // New objects refresh the sky mask through the real mask tool.
    rt::sys::copy_file(std::filesystem::path(GN_STAGE_DIR) / "exec" / "maskcalc",
                       install / "exec" / "maskcalc");
    env.set("GNOMARA", install.string());
    env.set("GN_FAKE_MAPTOOL_DIR", record().string());
  }
  std::filesystem::path record() const { return app.home() / "maptool"; }
  JobBytes job() const { return JobBytes(record() / "job"); }
  std::vector<std::string> args() const {
    std::ifstream in(record() / "args");
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  void answer(const Bytes& result, int status = 0) const {
    result.save(record() / "result");
    std::ofstream(record() / "status") << status;
  }
  // Closes the error box that the run shows and returns its text, wrapped lines joined.
  void readerror(std::string& said) {
    app.whenWaiting([this, &said] {
      for (hg::Handle t : hg::findall(hg::kRoot, {{"Tag", rt::Value("MessageBox")}}))
        for (const std::string& line : hg::get(t, "String").cellstr_items()) said += line + " ";
      for (hg::Handle ok : hg::findall(hg::kRoot, {{"Tag", rt::Value("OKButton")}})) app.click(ok);
    });
  }
  void noanswer() const { std::filesystem::remove(record() / "result"); }
  static std::size_t temporaryfiles() {
    const std::filesystem::directory_iterator it(rt::sys::temp_dir());
    return static_cast<std::size_t>(
        std::distance(std::filesystem::begin(it), std::filesystem::end(it)));
  }
  void period(double h1, double h2, double d1, double d2, double oneday) const {
    rt::Value p = rt::Value::structure();
    p.set_field("hour1", rt::Value(h1));
    p.set_field("hour2", rt::Value(h2));
    p.set_field("date1", rt::Value(d1));
    p.set_field("date2", rt::Value(d2));
    hg::setappdata(hfig, "Period", p);
    hg::setappdata(hfig, "OneDayPeriod", rt::Value(oneday));
  }
};

}  // namespace gn::testing
