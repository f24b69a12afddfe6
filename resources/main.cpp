// Builds the installed pictures from our icon art: the icon library "IconLibrary.mat", the
// window icons (<name>.ico) and the question dialog's picture "dialogicons.mat".
// Usage: gn_iconbuild <icons folder>
#include <cstdio>
#include <exception>

#include "resources/iconart.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gn_iconbuild <icons folder>\n");
    return 2;
  }
  try {
    gn::icons::write_icon_folder(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gn_iconbuild: %s\n", e.what());
    return 1;
  }
  return 0;
}
