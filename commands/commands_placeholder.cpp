#include "commands/commands_placeholder.hpp"

namespace gn {

void movesun() {}
void moveco() {}
void setnorthangle(hg::Handle) {}

}  // namespace gn
