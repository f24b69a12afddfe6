// The drawings of the program's pictures. Simple line art in a small palette: black
// outlines, blue for the program's own actions, green for go, red for stop and delete.
#include "resources/iconart.hpp"

#include <string_view>
#include <utility>

namespace gn::icons {

namespace {

// The disk shared by the three save pictures of the library. Each command paints over those before
// it, so the order matters: the black outline follows the white and grey blocks, which reach its
// rows 1 and 14, and the small dark blue slot comes last because it lies on the white block. The
// text ends without ';', so commands added to it must start with one. Otherwise the last fill
// would stop reading at its four numbers and the first added command would not be drawn.
#define SAVE_DISK "d F 1 1 14 14; w F 4 1 8 5; s F 4 9 8 6; k R 1 1 14 14; d F 9 2 2 3"
// A yellow disc, an orange ring and eight rays. The ring must follow the disc, which takes pixels
// up to distance 4.3 from the centre and would cover part of it. The rays name no colour and stay
// orange, because a colour holds until the next palette letter, also across the joined literals. A
// picture that adds to this one sets its own colour first, as icon16_gnomara does with 'k'.
#define SUN                                                                  \
  "y D 7 7 4; o C 7 7 4; o L 7 0 7 1; L 7 13 7 15; L 0 7 1 7; L 13 7 15 7; " \
  "L 2 2 3 3; L 12 12 13 13; L 12 2 11 3; L 2 12 3 11"

}  // namespace

// The list is built on the first call and lives until the program ends, so references to it stay
// valid; window_art() copies drawing pointers out of it. Each name becomes a field of S in
// library_struct() and has to be unique. A picture added or renamed here needs the same change in
// kLibraryNames of the test, which compares the two sets exactly.
const std::vector<Art>& library_art() {
  // Widths and heights count pixels: 'F 6 2 4 7' covers x 6 to 9 and y 2 to 8, and the triangle
  // after it starts at row 8 to join the shaft. 'R 1 1 14 14' ends at 14 and leaves a free border
  // of one pixel. In the refresh pictures '.' cuts a gap of x 7 to 10 and y 0 to 4 into the rings;
  // the colour is then named again, or the arrow head would erase too. 'G 1 5 STL' puts its
  // letters at x 1, 5 and 9.
  static const std::vector<Art> art = {
      {"icon16_1flechebas", "b F 6 2 4 7; T 2 8 13 8 7 14"},
      {"icon16_1flechehaut", "b F 6 7 4 7; T 2 7 13 7 7 1"},
      {"icon16_2flechesbas", "b T 2 2 13 2 7 7; T 2 8 13 8 7 13"},
      {"icon16_2flecheshaut", "b T 2 7 13 7 7 2; T 2 13 13 13 7 8"},
      {"icon16_STLmodel",
       "s T 1 14 14 14 7 2; k L 1 14 14 14; L 14 14 7 2; L 7 2 1 14; L 4 8 10 8; L 4 8 7 14; "
       "L 10 8 7 14"},
      {"icon16_all", "k R 1 1 14 14; b F 3 3 4 4; F 9 3 4 4; F 3 9 4 4; F 9 9 4 4"},
      {"icon16_appareil_photo",
       "s F 1 4 14 10; k R 1 4 14 10; F 5 2 5 2; w D 8 9 3; k C 8 9 3; b D 8 9 1"},
      {"icon16_background", "c F 1 1 14 9; g F 1 10 14 5; k R 1 1 14 14; y D 11 4 2"},
      {"icon16_centrerx",
       "k L 7 0 7 15; b L 1 7 5 7; L 10 7 14 7; T 4 4 4 10 6 7; T 11 4 11 10 9 7"},
      {"icon16_centrerxy", "k L 7 0 7 15; L 0 7 15 7; b C 7 7 4"},
      {"icon16_centrery",
       "k L 0 7 15 7; b L 7 1 7 5; L 7 10 7 14; T 4 4 10 4 7 6; T 4 11 10 11 7 9"},
      {"icon16_chart",
       "k L 1 1 1 14; L 1 14 14 14; b F 3 9 2 5; g F 6 5 2 9; r F 9 7 2 7; o F 12 3 2 11"},
      {"icon16_cmap",
       "r F 2 1 12 3; o F 2 4 12 3; y F 2 7 12 3; g F 2 10 12 2; b F 2 12 12 3; k R 1 0 14 16"},
      {"icon16_colorbar",
       "b F 4 11 5 4; c F 4 8 5 3; y F 4 5 5 3; r F 4 1 5 4; k R 4 1 5 14; L 10 2 12 2; "
       "L 10 7 12 7; L 10 12 12 12"},
      {"icon16_compute_normals", "s F 1 11 14 4; k R 1 11 14 4; r F 7 4 2 7; T 4 5 11 5 7 1"},
      {"icon16_creation_triangle",
       "k L 2 13 13 13; L 13 13 7 3; L 7 3 2 13; y D 13 3 2; o C 13 3 2"},
      {"icon16_curve_blue",
       "b L 1 12 4 6; L 4 6 7 9; L 7 9 10 3; L 10 3 14 8; L 1 13 4 7; L 4 7 7 10; "
       "L 7 10 10 4; L 10 4 14 9"},
      {"icon16_delete",
       "r L 2 2 13 13; L 3 2 13 12; L 2 3 12 13; L 13 2 2 13; L 12 2 2 12; L 13 3 3 13"},
      {"icon16_dplay", "g T 1 2 1 13 7 7; T 8 2 8 13 14 7"},
      {"icon16_dplayr", "g T 14 2 14 13 8 7; T 7 2 7 13 1 7"},
      {"icon16_earth2", "b D 7 7 7; g D 5 5 2; D 10 10 2; F 9 3 3 2; F 3 10 2 2; k C 7 7 7"},
      {"icon16_edition", "o L 3 11 11 3; L 4 12 12 4; L 3 12 12 3; n L 11 2 13 4; k F 2 12 2 2"},
      {"icon16_excel", "e F 2 1 12 14; w L 3 5 12 5; L 3 9 12 9; L 7 2 7 13; k R 2 1 12 14"},
      {"icon16_extend_arrow_left", "k L 1 7 14 7; L 14 3 14 11; T 5 2 5 12 0 7"},
      {"icon16_extend_arrow_right", "k L 1 7 14 7; L 1 3 1 11; T 10 2 10 12 15 7"},
      {"icon16_eye",
       "k L 1 7 4 4; L 4 4 11 4; L 11 4 14 7; L 14 7 11 10; L 11 10 4 10; L 4 10 1 7; "
       "b D 7 7 2; k D 7 7 1"},
      {"icon16_flip_normal",
       "s F 1 7 14 2; r F 4 2 1 5; T 2 3 6 3 4 0; b F 11 9 1 5; T 9 12 13 12 11 15"},
      {"icon16_gnomara", SUN "; k L 7 7 12 12; L 8 7 12 11"},
      {"icon16_hand",
       "p F 4 7 8 7; F 4 3 2 5; F 6 1 2 7; F 8 2 2 6; F 10 3 2 5; F 1 8 3 3; "
       "k L 4 14 11 14; L 12 6 12 13"},
      {"icon16_help", "b D 7 7 7; w G 6 5 ?"},
      {"icon16_hmesh",
       "b L 4 4 15 4; L 0 12 11 12; L 4 4 0 12; L 15 4 11 12; L 2 8 13 8; L 8 4 4 12; "
       "L 12 4 8 12"},
      {"icon16_horizontal_panel",
       "s Q 4 5 15 5 11 11 0 11; k L 4 5 15 5; L 0 11 11 11; L 4 5 0 11; "
       "L 15 5 11 11"},
      {"icon16_key", "o C 4 7 3; F 7 7 8 2; F 12 9 1 3; F 14 9 1 2"},
      {"icon16_leftarrowblack", "k T 10 2 10 13 4 7"},
      {"icon16_light", "y D 7 6 4; k C 7 6 4; s F 6 11 4 3; k L 6 14 9 14"},
      {"icon16_lightning", "y T 10 0 3 8 8 8; T 7 7 12 7 5 15"},
      {"icon16_loupe", "c D 6 6 3; k C 6 6 4; n L 9 9 14 14; L 10 9 14 13; L 9 10 13 14"},
      {"icon16_new", "w F 3 1 10 14; k R 3 1 10 14; L 10 1 12 3"},
      {"icon16_none", "k R 2 2 12 12; r L 2 13 13 2"},
      {"icon16_open", "y F 1 5 14 9; o F 1 3 5 2; k R 1 5 14 9"},
      {"icon16_open2", "y F 1 6 12 8; o F 1 4 5 2; k R 1 6 12 8; g F 9 3 4 2; T 12 0 12 6 15 3"},
      {"icon16_plane_cut",
       "k R 2 5 9 9; L 2 5 6 1; L 10 5 14 1; L 6 1 14 1; L 14 1 14 10; "
       "L 10 13 14 10; r L 0 9 15 9; L 0 10 15 10"},
      {"icon16_play", "g T 3 1 3 14 13 7"},
      {"icon16_playr", "g T 12 1 12 14 2 7"},
      {"icon16_print",
       "s F 1 6 14 6; k R 1 6 14 6; w F 4 1 8 5; k R 4 1 8 5; w F 4 10 8 5; k R 4 10 8 5"},
      {"icon16_prism",
       "s F 2 6 8 8; l Q 2 6 6 2 14 2 10 6; k R 2 6 9 9; L 2 6 6 2; L 6 2 14 2; "
       "L 14 2 14 10; L 14 10 10 14; L 10 6 14 2"},
      {"icon16_properties",
       "k L 5 3 14 3; L 5 7 14 7; L 5 11 14 11; b F 1 2 3 3; F 1 6 3 3; F 1 10 3 3"},
      {"icon16_redo", "b L 2 11 2 7; L 2 7 5 4; L 5 4 11 4; L 3 11 3 7; T 11 1 11 7 14 4"},
      {"icon16_refresh", "g C 7 7 5; C 7 7 4; . F 7 0 4 5; g T 8 0 8 6 12 3"},
      {"icon16_refreshblue", "b C 7 7 5; C 7 7 4; . F 7 0 4 5; b T 8 0 8 6 12 3"},
      {"icon16_refreshgray", "s C 7 7 5; C 7 7 4; . F 7 0 4 5; s T 8 0 8 6 12 3"},
      {"icon16_return", "k L 13 2 13 9; L 12 2 12 9; L 13 9 3 9; L 13 10 3 10; T 5 6 5 13 1 9"},
      {"icon16_rightarrowblack", "k T 5 2 5 13 11 7"},
      {"icon16_rotate", "b C 7 7 5; C 7 7 4; . F 0 5 5 5; b T 0 6 6 6 3 10"},
      {"icon16_save", SAVE_DISK},
      {"icon16_save2", SAVE_DISK "; o L 9 14 15 8; L 10 14 15 9"},
      {"icon16_save4", SAVE_DISK "; y D 12 12 3; k C 12 12 3"},
      {"icon16_screen", "k R 1 1 14 10; c F 2 2 12 8; k F 6 11 4 2; F 4 13 8 1"},
      {"icon16_select_domains",
       "g F 2 2 6 6; b F 8 2 6 6; y F 2 8 6 6; r F 8 8 6 6; k R 1 1 14 14"},
      {"icon16_select_planes",
       "s Q 4 2 15 2 11 6 0 6; b Q 4 9 15 9 11 13 0 13; k L 4 9 15 9; "
       "L 0 13 11 13; L 4 2 15 2; L 0 6 11 6"},
      {"icon16_selectcolor",
       "l D 7 7 6; k C 7 7 6; r D 4 5 1; g D 8 3 1; b D 11 6 1; y D 5 10 1; "
       "m D 9 10 1"},
      {"icon16_selection", "k T 3 1 3 13 11 9; L 7 10 10 14; L 8 10 11 14"},
      {"icon16_selectionliste", "k L 1 3 9 3; L 1 7 9 7; L 1 11 9 11; T 9 5 9 15 15 11"},
      {"icon16_sens_triangle", "k L 1 14 14 14; L 14 14 7 2; L 7 2 1 14; r C 7 10 3"},
      {"icon16_solar_panel",
       "d Q 3 3 15 3 12 11 0 11; c L 2 7 14 7; L 7 3 5 11; L 11 3 9 11; "
       "k L 6 11 6 15; L 4 15 8 15"},
      {"icon16_stl", "k G 1 5 STL"},
      {"icon16_ud", "k T 4 6 12 6 8 1; T 4 9 12 9 8 14; F 7 6 2 4"},
      {"icon16_undo", "b L 13 11 13 7; L 13 7 10 4; L 10 4 4 4; L 12 11 12 7; T 4 1 4 7 1 4"},
      {"icon16_union", "b C 5 7 4; r C 10 7 4"},
      {"icon16_vertical_panel",
       "s Q 3 1 12 3 12 15 3 13; k L 3 1 12 3; L 12 3 12 15; L 12 15 3 13; "
       "L 3 13 3 1"},
      {"icon16_vmesh", "b R 3 1 10 14; L 3 5 12 5; L 3 9 12 9; L 6 1 6 14; L 9 1 9 14"},
      {"icon16_windowcolor", "y F 1 3 14 12; d F 1 1 14 2; k R 1 1 14 14"},
      {"icon16_zoomall",
       "w D 6 6 3; k C 6 6 4; n L 9 9 14 14; L 10 9 14 13; b L 4 6 8 6; L 6 4 6 8"},
  };
  return art;
}

// The drawings made for windows come first, then those borrowed from library_art(). Calling that
// function inside the initialiser ensures that its list exists by then, whichever of the two is
// asked for first. Each name becomes '<name>.ico' in write_icon_folder(), so of two equal names
// the later drawing would overwrite the earlier one.
const std::vector<Art>& window_art() {
  static const std::vector<Art> art = [] {
    // write_dialog_icons() looks up 'question' by name and throws if it is gone, so that entry
    // can't be renamed alone. A letter is 3 wide and 5 high, so 'G 6 5' covers x 6 to 8 and y 5 to
    // 9, centred on a disc at 7 7. The white parts of config and mountains2 come last because they
    // lie on shapes drawn before them.
    std::vector<Art> a = {
        {"calendar",
         "w F 1 2 14 13; r F 1 2 14 3; k R 1 2 14 13; F 3 7 2 2; F 7 7 2 2; F 11 7 2 2; "
         "F 3 11 2 2; F 7 11 2 2"},
        {"config", "s D 7 7 5; F 6 0 3 3; F 6 12 3 3; F 0 6 3 3; F 12 6 3 3; w D 7 7 2"},
        {"copy", "w F 1 1 9 11; k R 1 1 9 11; w F 5 4 10 11; k R 5 4 10 11"},
        {"error", "r D 7 7 7; w L 4 4 10 10; L 5 4 11 10; L 10 4 4 10; L 11 4 5 10"},
        {"gnomara3d",
         "y D 11 4 3; o C 11 4 3; s F 1 8 7 7; l Q 1 8 4 5 11 5 8 8; k R 1 8 8 8; "
         "L 1 8 4 5; L 4 5 11 5; L 11 5 11 12; L 11 12 8 15; L 8 8 11 5"},
        {"info", "b D 7 7 7; w G 6 5 i"},
        {"map", "p F 1 2 14 12; g F 2 6 5 4; b L 8 3 13 12; k R 1 2 14 12"},
        {"mountains2", "s T 0 14 6 4 12 14; l T 5 14 10 7 15 14; w T 5 6 6 4 7 6"},
        {"question", "b D 7 7 7; w G 6 5 ?"},
        {"rgb", "r D 5 5 4; g D 10 5 4; b D 7 10 4"},
        {"sablier1",
         "y T 3 2 12 2 7 7; k L 3 1 12 1; L 3 14 12 14; L 3 2 12 13; L 12 2 3 13; "
         "y F 7 8 1 5"},
        {"sablier2", "y T 4 13 11 13 7 9; k L 3 1 12 1; L 3 14 12 14; L 3 2 12 13; L 12 2 3 13"},
        {"windows", "b F 1 1 14 3; w F 1 4 14 11; k R 1 1 14 14; L 7 4 7 14"},
        {"gnomaradata32", "w F 3 1 10 14; k R 3 1 10 14; y D 8 8 3; o C 8 8 3"},
        // The six stock icons a window may ask for by name or number.
        {"stock_application", "b F 1 1 14 3; w F 1 4 14 11; k R 1 1 14 14"},
        {"stock_hand", "r D 7 7 7; w F 3 6 10 3"},
        {"stock_question", "b D 7 7 7; w G 6 5 ?"},
        {"stock_exclamation", "y T 7 0 0 14 15 14; k L 7 0 0 14; L 7 0 15 14; L 0 14 15 14; G 6 6 !"},
        {"stock_asterisk", "b D 7 7 7; w G 6 5 i"},
    };
    // Window icons that show a button picture of the library use its drawing.
    const std::pair<const char*, const char*> same[] = {{"colorbar", "icon16_colorbar"},
                                                        {"curve_blue", "icon16_curve_blue"},
                                                        {"earth2", "icon16_earth2"},
                                                        {"eye", "icon16_eye"},
                                                        {"gnomara", "icon16_gnomara"},
                                                        {"help", "icon16_help"},
                                                        {"lightning", "icon16_lightning"},
                                                        {"save", "icon16_save"},
                                                        {"screen", "icon16_screen"},
                                                        {"selectcolor", "icon16_selectcolor"},
                                                        {"selection", "icon16_selection"},
                                                        {"selectionliste", "icon16_selectionliste"},
                                                        {"stl", "icon16_stl"},
                                                        {"edit", "icon16_edition"},
                                                        {"stock_logo", "icon16_gnomara"}};
    // Each match is added under the window's name, for example stock_logo with the drawing of
    // icon16_gnomara. The string_view makes the comparison look at the characters, where two plain
    // pointers would be compared as addresses. A picture name without a match adds nothing and
    // raises no error here, so a rename in the library has to be carried into this table; the test
    // notices the absent window name.
    for (const auto& [file, picture] : same)
      for (const Art& l : library_art())
        if (std::string_view(l.name) == picture) a.push_back({file, l.drawing});
    // By now there are 34 entries, 19 drawn above and 15 borrowed; stock_logo, the sixth stock
    // icon, is a borrowed one.
    return a;
  }();
  return art;
}

}  // namespace gn::icons
