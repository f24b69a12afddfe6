// The standard dialogs drawn by Qt (its own dialogs, not the desktop's, so that they behave
// the same everywhere and can be driven in tests).
#pragma once

#include "platform/graphics/stddialogs.hpp"

#include <QtCore/QStringList>

namespace hgqt {

// What a file chooser shows for a list of filters: its name filter lines ("Models
// (*.gnomara)", all files last) and the folder it opens in. A pattern with a folder
// ("/data/models/*.gnomara") filters by its file-name part and opens in its folder (the
// first such folder); `folder` is empty when no pattern names one.
struct FilterPlan {
  QStringList lines;
  QString folder;
};
FilterPlan plan_filters(const hg::StdDialogs::Filters& filters);

class QtDialogs : public hg::StdDialogs {
 public:
  std::vector<std::string> open_files(const Filters& filters, const std::string& title,
                                      const std::string& start, bool many) override;
  std::optional<hg::SaveChoice> save_file(const Filters& filters, const std::string& title,
                                          const std::string& start,
                                          const SaveName& name_of) override;
  std::optional<std::array<double, 3>> color(const std::array<double, 3>& start,
                                             const std::string& title) override;
  std::optional<hg::Font> font(const hg::Font& start, const std::string& title) override;
  std::optional<std::string> folder(const std::string& title, const std::string& start) override;
};

}  // namespace hgqt
