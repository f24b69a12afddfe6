// A program with one fault of each kind the sanitizers report, chosen by its argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const char* fault = argc > 1 ? argv[1] : "none";
  volatile int big = 2147483647;
  if (std::strcmp(fault, "overflow") == 0) return big + argc;  // undefined behaviour: signed overflow
  if (std::strcmp(fault, "freed") == 0) {
    int* p = new int[4];
    delete[] p;
    return p[argc];  // address: use after free
  }
  return 0;
}
