// The version check of a model file and the upgrade of a file written by an older program:
// numbered conversion steps taken in ascending order, the file written back at the program's
// version before anything reads it.
#pragma once

#include <string>

#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// What the check of a model file found, and the file's variables at the program's version.
struct ModelCheck {
  enum class Outcome {
    Current,        // written by this version (or the program is a development build)
    Upgraded,       // older, converted and written back
    InMemory,       // older, converted, but the file could not be rewritten (read-only)
    Unreadable,     // missing, unreadable, no MAT-file or no valid version: `why` says which
    Newer,          // written by a newer program: refused with an error box
    UpgradeFailed,  // older but not convertible: refused with an error box
  };
  Outcome outcome = Outcome::Unreadable;
  rt::Value model;  // every variable of the file (converted when older); [] when refused
  std::string why;  // why an unreadable file is (a sentence for the reader's error box)
  // The file whose content `model` is, when readable: the file read, or the file the upgrade
  // wrote back.
  rt::sys::FileIdentity identity;
  bool readable() const {
    return outcome == Outcome::Current || outcome == Outcome::Upgraded ||
           outcome == Outcome::InMemory;
  }
};

// Checks file and upgrades it when older, printing the progress on the console. A file that
// cannot be rewritten is converted in memory only and an information box says so; so is one
// that another program saved over between the reading and the writing back, which keeps what
// that program wrote.
ModelCheck checkmodelfile(const std::string& file);

// 0 when file may be read (current, upgraded, or upgraded in memory only), 1 when not.
// A development build (version 99999) does not look at the file and gives 0.
double updategnomaramodel(const std::string& file);

// The variables S of a model file at the program's version: converted in memory when an
// older program wrote them, the file itself left as it is. rt::RuntimeError for a version
// this program cannot read (newer, or not valid) or variables that cannot be converted.
rt::Value upgradedmodel(const rt::Value& S);

// Conversion step 2503: every record of type "Image" gets transparency 1.
rt::Value ChangePropOBJ2503(const rt::Value& propOBJ);

}  // namespace gn
