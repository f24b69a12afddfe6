// What the file choosers show for the program's filters (no display).
#include <gtest/gtest.h>

#include "platform/graphics/qt/qtdialogs.hpp"

namespace {

// Runs each filter list through plan_filters and compares the resulting lines and folder, without
// opening a dialog.
TEST(FileChooserFilters, APatternWithAFolderOpensThereWithItsFileNamePart) {
  struct Case {
    hg::StdDialogs::Filters filters;
    QStringList lines;
    QString folder;
  };
  const Case cases[] = {
      {{{"/data/models/*.gnomara", "/data/models/*.gnomara"}},
       {"*.gnomara (*.gnomara)", "All files (*)"},
       "/data/models"},
      {{{"*.stl;*.STL", "Models (*.stl)"}}, {"Models (*.stl) (*.stl *.STL)", "All files (*)"}, ""},
      {{{"/a/*.png;/b/*.jpg", "Pictures"}, {"/c/*.tif", "TIFF"}},
       {"Pictures (*.png *.jpg)", "TIFF (*.tif)", "All files (*)"},
       "/a"},
      {{{"/*.txt", "/*.txt"}}, {"*.txt (*.txt)", "All files (*)"}, "/"},
      {{}, {"All files (*)"}, ""},
  };
  for (const Case& c : cases) {
    const hg::StdDialogs::Filters& f = c.filters;
    const hgqt::FilterPlan plan = hgqt::plan_filters(f);
    // The first pattern labels a failure; the last case has no filters, so front() must not be
    // called on it.
    EXPECT_EQ(plan.lines, c.lines) << (f.empty() ? "" : f.front().first);
    EXPECT_EQ(plan.folder, c.folder) << (f.empty() ? "" : f.front().first);
  }
}

}  // namespace
