// sunmap: factor maps by casting one ray per sky-grid cell from every map point.
#include "tools/sunmap/sunmap.hpp"

int main(int argc, char** argv) {
  return gn::tools::sunmap_program_main(
      argc, argv,
      {"sunmap name [-ste|-ort|-equ][-print][-d]", "Running sunmap.exe", &gn::tools::sunmap});
}
