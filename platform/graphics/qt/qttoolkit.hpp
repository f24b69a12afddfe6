// The toolkit services drawn from Qt: picture files through Qt's image readers, and the
// graphics adapter as an OpenGL context of Qt reports it.
#pragma once

#include <functional>

#include "platform/graphics/toolkit.hpp"

namespace hgqt {

class QtToolkit : public hg::Toolkit {
 public:
  hg::Picture read_picture(const std::string& file) override;
  rt::Value picture_info(const std::string& file) override;
  rt::Value renderer_info() override;
  hg::WindowFrame window_frame(hg::Handle fig) override {
    return frame_of ? frame_of(fig) : hg::WindowFrame{};
  }
  std::optional<std::array<double, 2>> pointer_location() override;
  std::optional<std::array<double, 4>> work_area() override;
  std::function<hg::WindowFrame(hg::Handle)> frame_of;  // set by the session
};

}  // namespace hgqt
