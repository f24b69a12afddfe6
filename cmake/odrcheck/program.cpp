/*
 * Exits with 0 when scene_size and view_size agree for n = 1.
 */
#include <cstddef>

std::size_t scene_size(std::size_t n);
std::size_t view_size(std::size_t n);

int main() {
  return scene_size(1) == view_size(1) ? 0 : 1;
}
