// A modal question with one to three answer buttons; returns the text of the button chosen.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn {

// `Question` is a text, a character matrix or a cell list of lines. Return or Space give
// `Default` when it equals a button text exactly; the close box gives "". A default that
// matches no button prints "Default string does not match any button string name.".
// `Interpreter` draws the question ("none": as typed). A question whose first line is
// "#FigKeyPressFcn" runs the key action of the current dialog instead and returns "".
std::string questiondialog(const rt::Value& Question, const std::string& Title = " ",
                           const std::vector<std::string>& Buttons = {"Yes", "No", "Cancel"},
                           const std::string& Default = "Yes",
                           const std::string& Interpreter = "none");

}  // namespace gn
