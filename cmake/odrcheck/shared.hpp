// One type both libraries take from one header: the same definition everywhere.
#pragma once
#include <vector>
namespace gn {
struct Shared {
  std::vector<double> X;
};
}  // namespace gn
