// sunmap_proj: factor maps by drawing the scene into the stereographic sky chart of every
// map point.
#include "tools/sunmap_proj/sunmap_proj.hpp"

int main(int argc, char** argv) {
  return gn::tools::sunmap_program_main(argc, argv,
                                        {"sunmap_proj name [-ste|-ort|-equ][-print][-d]",
                                         "Running sunmap_proj.exe", &gn::tools::sunmap_proj});
}
