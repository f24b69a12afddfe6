// The factor map driver: the stereographic, sky or view factor (percent of the sky grid seen)
// at map points, computed by the sunmap tools.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "maps/tooljob.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct FactorMap {
  std::vector<double> V;              // one value per point, in the caller's order
  std::optional<ToolFailure> failure;  // set when V is empty
};

// Factors at the points (X, Y, Z) of the main window hhel for the projection projec
// ("stereography2", "equivalent" or "orthographic"). With a non-empty indifa, an object
// map: the faces it names are left out and the points lie on a surface of outer normal norma;
// otherwise free points, written by ascending height.
FactorMap sunmap(hg::Handle hhel, const std::string& projec, const std::vector<double>& X,
                 const std::vector<double>& Y, const std::vector<double>& Z,
                 const rt::Value& indifa = rt::Value(), const std::vector<double>& norma = {});

// The first nbp values of a sunmap result file (the sky grid after them is not read);
// nullopt when the file is missing, shorter or holds a value that is not finite.
std::optional<std::vector<double>> readfactors(const std::string& path, std::size_t nbp);

}  // namespace gn
