// The file a save dialog writes for the name confirmed in it (no display).
#include "platform/graphics/savedfile.hpp"

#include <gtest/gtest.h>

namespace {

using Filters = hg::StdDialogs::Filters;

TEST(SavedFile, TheFiltersExtensionIsAppendedToAnyOtherName) {
  struct Case {
    const char* confirmed;
    const char* pattern;
    const char* written;
  };
  const Case cases[] = {
      {"/m/real", "*.gnomara", "/m/real.gnomara"},
      {"/m/site.v2", "/m/*.gnomara", "/m/site.v2.gnomara"},  // a dot is no extension of ours
      {"/m/l1", "*.gnomara", "/m/l1.gnomara"},
      {"/m/real.GNOMARA", "*.gnomara", "/m/real.GNOMARA"},  // letter case aside, it is ours
      {"/m/real.gnomara", "*.gnomara", "/m/real.gnomara"},
      {"/m/cut.txt", "*.mat", "/m/cut.txt.mat"},
      {"/m/a.b/out", "*.stl;*.STL", "/m/a.b/out.stl"},  // a folder's dot is not the name's
      {"/m/out.STL", "*.stl;*.STL", "/m/out.STL"},
      {"/m/pic.jpeg", "*.png;*.jpg;*.jpeg;*.bmp;*.tif", "/m/pic.jpeg"},
      {"/m/pic.gif", "*.png;*.jpg;*.jpeg;*.bmp;*.tif", "/m/pic.gif.png"},
      {"/m/real.", "*.gnomara", "/m/real..gnomara"},
      {"/m/notes", "*", "/m/notes"},  // no extension asked for: as confirmed
      {"/m/notes", "*.*", "/m/notes"},
      {"/m/notes", "*.tif*", "/m/notes"},
      {"/m/notes", "", "/m/notes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hg::file_to_write(c.confirmed, {{c.pattern, c.pattern}}), c.written)
        << c.confirmed << " " << c.pattern;
}

TEST(SavedFile, TheRowPickedGivesTheExtensionAndEveryRowsExtensionIsKept) {
  const Filters pictures = {{"*.png", "PNG"}, {"*.jpg", "JPEG"}, {"*.bmp", "BMP"}};
  struct Case {
    const char* confirmed;
    std::size_t chosen;
    const char* written;
  };
  const Case cases[] = {
      {"/p/view", 0, "/p/view.png"},     {"/p/view", 1, "/p/view.jpg"},
      {"/p/view.bmp", 1, "/p/view.bmp"}, {"/p/view.txt", 2, "/p/view.txt.bmp"},
      {"/p/view", 3, "/p/view.png"},  // "All files": the first row's
  };
  for (const Case& c : cases)
    EXPECT_EQ(hg::file_to_write(c.confirmed, pictures, c.chosen), c.written)
        << c.confirmed << " " << c.chosen;
  EXPECT_EQ(hg::file_to_write("/p/view", {{"*", "All"}, {"*.tif", "TIFF"}}, 0), "/p/view.tif");
}

TEST(SavedFile, PatternExtensionsInOrderOnceInLowerCase) {
  using List = std::vector<std::string>;
  EXPECT_EQ(hg::pattern_extensions("*.stl;*.STL"), List{".stl"});
  EXPECT_EQ(hg::pattern_extensions("/a/*.png; *.Jpg;*;*.b?p"), (List{".png", ".jpg"}));
  EXPECT_EQ(hg::pattern_extensions(""), List{});
}

}  // namespace
