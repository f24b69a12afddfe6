/*
 * Checks the icon art at each stage, from the drawing text to the installed files. The names of
 * both art lists are compared with two fixed lists, and each drawing is rasterised. Small
 * hand-made pictures then pin down exact pixels, the errors for bad commands and the byte layout
 * of an icon file. The last test writes a whole folder and reads it back, using the same fixed
 * lists, so a new picture has to be entered in one of them as well.
 */
#include "resources/iconart.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "platform/runtime/matfile.hpp"
#include "ui/icons.hpp"

namespace {

namespace icons = gn::icons;

// The picture names the windows ask the icon library for.
const char* const kLibraryNames[] = {"icon16_1flechebas",
                                     "icon16_1flechehaut",
                                     "icon16_2flechesbas",
                                     "icon16_2flecheshaut",
                                     "icon16_STLmodel",
                                     "icon16_all",
                                     "icon16_appareil_photo",
                                     "icon16_background",
                                     "icon16_centrerx",
                                     "icon16_centrerxy",
                                     "icon16_centrery",
                                     "icon16_chart",
                                     "icon16_cmap",
                                     "icon16_colorbar",
                                     "icon16_compute_normals",
                                     "icon16_creation_triangle",
                                     "icon16_curve_blue",
                                     "icon16_delete",
                                     "icon16_dplay",
                                     "icon16_dplayr",
                                     "icon16_earth2",
                                     "icon16_edition",
                                     "icon16_excel",
                                     "icon16_extend_arrow_left",
                                     "icon16_extend_arrow_right",
                                     "icon16_eye",
                                     "icon16_flip_normal",
                                     "icon16_gnomara",
                                     "icon16_hand",
                                     "icon16_help",
                                     "icon16_hmesh",
                                     "icon16_horizontal_panel",
                                     "icon16_key",
                                     "icon16_leftarrowblack",
                                     "icon16_light",
                                     "icon16_lightning",
                                     "icon16_loupe",
                                     "icon16_new",
                                     "icon16_none",
                                     "icon16_open",
                                     "icon16_open2",
                                     "icon16_plane_cut",
                                     "icon16_play",
                                     "icon16_playr",
                                     "icon16_print",
                                     "icon16_prism",
                                     "icon16_properties",
                                     "icon16_redo",
                                     "icon16_refresh",
                                     "icon16_refreshblue",
                                     "icon16_refreshgray",
                                     "icon16_return",
                                     "icon16_rightarrowblack",
                                     "icon16_rotate",
                                     "icon16_save",
                                     "icon16_save2",
                                     "icon16_save4",
                                     "icon16_screen",
                                     "icon16_select_domains",
                                     "icon16_select_planes",
                                     "icon16_selectcolor",
                                     "icon16_selection",
                                     "icon16_selectionliste",
                                     "icon16_sens_triangle",
                                     "icon16_solar_panel",
                                     "icon16_stl",
                                     "icon16_ud",
                                     "icon16_undo",
                                     "icon16_union",
                                     "icon16_vertical_panel",
                                     "icon16_vmesh",
                                     "icon16_windowcolor",
                                     "icon16_zoomall"};

// The window icon files the windows and the file association name.
const char* const kWindowNames[] = {
    "calendar",       "colorbar",  "config",  "copy",         "curve_blue",  "earth2",
    "edit",           "error",     "eye",     "gnomara",      "gnomara3d",   "help",
    "info",           "lightning", "map",     "mountains2",   "question",    "rgb",
    "sablier1",       "sablier2",  "save",    "screen",       "selectcolor", "selection",
    "selectionliste", "stl",       "windows", "gnomaradata32",
    "stock_application", "stock_hand", "stock_question", "stock_exclamation", "stock_asterisk",
    "stock_logo"};

// Collects the names for a comparison that ignores order. The set would swallow a repeated name
// and the comparison would still pass, so the result of each insert is checked and a duplicate is
// reported by name. EXPECT lets the loop go on, so one run shows all duplicates.
std::set<std::string> names_of(const std::vector<icons::Art>& art) {
  std::set<std::string> s;
  for (const icons::Art& a : art) EXPECT_TRUE(s.insert(a.name).second) << "twice: " << a.name;
  return s;
}

TEST(IconArt, EveryNameTheProgramAsksForIsDrawn) {
  // Equality works in both directions: a name without a drawing fails, and so does a drawing whose
  // name is not in the fixed list.
  EXPECT_EQ(names_of(icons::library_art()),
            std::set<std::string>(std::begin(kLibraryNames), std::end(kLibraryNames)));
  EXPECT_EQ(names_of(icons::window_art()),
            std::set<std::string>(std::begin(kWindowNames), std::end(kWindowNames)));
  // Every drawing reads, shows something and keeps a transparent background.
  for (const auto* list : {&icons::library_art(), &icons::window_art()})
    for (const icons::Art& a : *list) {
      const icons::Picture p = icons::rasterise(a.drawing);
      // Counts the pixels with any opacity out of 16 * 16 = 256. More than 8 means that the
      // drawing left a visible mark, and fewer than 256 means that at least one pixel stayed
      // transparent. A bad command throws in rasterise() before the count starts.
      std::size_t opaque = 0;
      for (const icons::Rgba& c : p) opaque += c.a != 0;
      EXPECT_GT(opaque, 8u) << a.name;
      EXPECT_LT(opaque, 256u) << a.name;
    }
}

TEST(IconArt, Rasterising) {
  // The fill colours pixels 0 and 1 of the top row and must stop before pixel 2. The line runs
  // from the bottom left to the top right corner, where the last command erases its end again. A
  // pixel's index is y * 16 + x, so the line starts at 15 * 16 = 240.
  const icons::Picture p = icons::rasterise("r F 0 0 2 1; b L 0 15 15 0; . F 15 0 1 1");
  EXPECT_EQ(p[0].r, 215);
  EXPECT_EQ(p[1].a, 255);
  EXPECT_EQ(p[2].a, 0);
  EXPECT_EQ(p[15 * 16].b, 215);  // the line's first end, bottom left
  EXPECT_EQ(p[15].a, 0);         // erased
  // Three separate checks raise the same exception type: an unknown command letter, a line with
  // three numbers instead of four, and a character that the small font does not have.
  EXPECT_THROW(icons::rasterise("Z 1 2"), std::invalid_argument);
  EXPECT_THROW(icons::rasterise("L 1 2 3"), std::invalid_argument);
  EXPECT_THROW(icons::rasterise("G 0 0 #"), std::invalid_argument);
}

TEST(IconArt, IcoFileHoldsTheImageAndItsMask) {
  icons::Picture p(256);
  p[15 * 16] = {10, 20, 30, 255};  // bottom-left pixel opaque, the rest transparent
  const std::vector<std::uint8_t> f = icons::ico_file(p);
  // The parts are the 6-byte directory, its 16-byte entry, a 40-byte image header, 16 * 16 * 4 =
  // 1024 bytes of pixels and 16 mask rows of 4 bytes. ASSERT ends the test here on a wrong size,
  // because the lines below index into the bytes.
  ASSERT_EQ(f.size(), 6u + 16 + 40 + 1024 + 64);
  EXPECT_EQ(f[2], 1);    // an icon
  EXPECT_EQ(f[4], 1);    // one image
  EXPECT_EQ(f[6], 16);   // 16 x 16
  EXPECT_EQ(f[12], 32);  // bits per pixel
  // Numbers are stored with the low byte first, so one byte is enough to check these small values.
  // The image follows the directory and its entry, at 6 + 16 = 22.
  EXPECT_EQ(f[18], 22);  // image offset
  const std::size_t pixels = 22 + 40;
  EXPECT_EQ(f[pixels + 0], 30);  // first stored row is the bottom one, BGRA
  EXPECT_EQ(f[pixels + 2], 10);
  EXPECT_EQ(f[pixels + 3], 255);
  const std::size_t mask = pixels + 1024;
  // The highest bit belongs to the leftmost pixel and a set bit means transparent. With only x = 0
  // opaque the row is 0x7FFF, stored as 7F and then FF.
  EXPECT_EQ(f[mask], 0x7F);  // bottom row: only the first pixel is not transparent
  EXPECT_EQ(f[mask + 1], 0xFF);
}

TEST(IconArt, InstalledFiles) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gn_icons_" + std::to_string(::getpid()));
  icons::write_icon_folder(dir);
  const rt::Value lib = rt::matfile::load(dir / "IconLibrary.mat");
  const rt::Value& S = lib.field("S");
  EXPECT_EQ(S.field_names().size(), std::size(kLibraryNames));
  const rt::Value& save = S.field("icon16_save");
  EXPECT_EQ(save.dims(), (rt::Dims{16, 16, 3}));
  EXPECT_TRUE(std::isnan(save[0]));                 // corner: transparent
  // The index is y + 16 * x + 256 * channel, here row 1, column 1 and blue. Blue is the channel
  // that tells the outline from the fill below it: the disk's dark blue has 0 in red and green as
  // well, but 128 in blue.
  EXPECT_DOUBLE_EQ(save[1 + 16 * 1 + 256 * 2], 0);  // the disk's outline: black
  for (const char* n : kWindowNames)
    EXPECT_TRUE(std::filesystem::exists(dir / (std::string(n) + ".ico"))) << n;
  // The six stock icons are pictures of the folder; other numbers name none.
  for (int code = 1; code <= 6; ++code)
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / gn::stock_icon_file(code))) << code;
  EXPECT_EQ(gn::stock_icon_file(0), "");
  EXPECT_EQ(gn::stock_icon_file(7), "");
  const rt::Value q = rt::matfile::load(dir / "dialogicons.mat");
  const rt::Value& data = q.field("questIconData");
  EXPECT_EQ(data.dims(), (rt::Dims{32, 32}));
  // The disc of the question picture does not reach the corner, so the first pixel has the index
  // kept for the background.
  EXPECT_EQ(data[0], 256);  // background takes the window colour
  EXPECT_EQ(q.field("questIconMap").dims(), (rt::Dims{256, 3}));
  // A failed EXPECT does not leave the test, so the folder is removed after such failures too.
  std::filesystem::remove_all(dir);
}

}  // namespace
