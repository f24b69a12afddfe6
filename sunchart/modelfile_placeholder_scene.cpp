#include "sunchart/modelfile_placeholder_scene.hpp"

namespace gn {

// Each does nothing yet: the sun chart window parts are not built.
void generatets(hg::Handle /*hfig*/) {}
void updateanglessolaires(hg::Handle /*hfig*/) {}
void updatedateheure(hg::Handle /*hfig*/) {}
void compassm(hg::Handle /*hfig*/, const std::string& /*mode*/) {}
void changeprojection(hg::Handle /*hfig*/, const rt::Value& /*type*/) {}

}  // namespace gn
