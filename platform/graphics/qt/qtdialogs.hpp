// The standard dialogs drawn by Qt (its own dialogs, not the desktop's, so that they behave
// the same everywhere and can be driven in tests).
#pragma once

#include "platform/graphics/stddialogs.hpp"

namespace hgqt {

class QtDialogs : public hg::StdDialogs {
 public:
  std::vector<std::string> open_files(const Filters& filters, const std::string& title,
                                      const std::string& start, bool many) override;
  std::optional<std::string> save_file(const Filters& filters, const std::string& title,
                                       const std::string& start) override;
  std::optional<std::array<double, 3>> color(const std::array<double, 3>& start,
                                             const std::string& title) override;
  std::optional<hg::Font> font(const hg::Font& start, const std::string& title) override;
  std::optional<std::string> folder(const std::string& title, const std::string& start) override;
};

}  // namespace hgqt
