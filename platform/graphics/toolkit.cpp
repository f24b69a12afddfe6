/*
 * Routes picture and renderer requests to the one installed toolkit, looked up afresh at each
 * call, or to a fallback that throws.
 */
#include "platform/graphics/toolkit.hpp"

#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

class NoToolkit : public Toolkit {
 public:
  [[noreturn]] static void refuse() {
    throw rt::RuntimeError("No picture or graphics library is available here.");
  }
  Picture read_picture(const std::string&) override { refuse(); }
  rt::Value picture_info(const std::string&) override { refuse(); }
  rt::Value renderer_info() override { refuse(); }
};

Toolkit*& installed() {
  static Toolkit* t = nullptr;
  return t;
}

}  // namespace

Toolkit& toolkit() {
  static NoToolkit none;
  Toolkit* t = installed();
  return t ? *t : none;
}

void set_toolkit(Toolkit* t) {
  // Only the pointer is kept: the caller still owns the toolkit and must uninstall it before
  // destroying it.
  installed() = t;
}

Picture imread(const std::string& file) {
  return toolkit().read_picture(file);
}

rt::Value imfinfo(const std::string& file) {
  return toolkit().picture_info(file);
}

rt::Value opengl_data() {
  return toolkit().renderer_info();
}

}  // namespace hg
