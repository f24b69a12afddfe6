// The toolkit services drawn from Qt: picture files through Qt's image readers, and the
// graphics adapter as an OpenGL context of Qt reports it.
#pragma once

#include "platform/graphics/toolkit.hpp"

namespace hgqt {

class QtToolkit : public hg::Toolkit {
 public:
  hg::Picture read_picture(const std::string& file) override;
  rt::Value picture_info(const std::string& file) override;
  rt::Value renderer_info() override;
};

}  // namespace hgqt
