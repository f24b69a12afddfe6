#include "commands/commands_placeholder.hpp"

namespace gn {

void keyboardfunction() {}
void keyboardfunction(const std::string&, const rt::Value&, hg::Handle) {}
void showversioninfo(hg::Handle) {}

void movesun() {}
void moveco() {}
void setnorthangle(hg::Handle) {}

}  // namespace gn
