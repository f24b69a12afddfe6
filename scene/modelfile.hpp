// Model files (".gnomara"): one main window's keys, the records of its objects and the state of
// its three axes, as six MAT-file variables in a fixed order. This file holds the writer and
// what the writer, the upgrade and the reader share; the saving of a window is app/modelfile.hpp.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/fileidentity.hpp"
#include "platform/runtime/matfile.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// The six variables, in the order they are written.
inline constexpr const char* kModelVariables[] = {"propF",  "propOBJ", "prop2D",
                                                  "prop3D", "propS",   "Version"};

// The text held by key `key` of h; empty when it holds no text.
std::string keytext(hg::Handle h, const char* key);

// The six variables of the model of main window hfig as they are now, as one record, with
// `DataFile` of propF set to `file`: propOBJ is the records of the objects in the order of
// listobjects2d, or [] without objects.
rt::Value modelcontent(hg::Handle hfig, const std::string& file);

// Writes the six variables of `model` (a record holding at least them) to file, atomically,
// and returns the identity of the file written. A file marked read-only raises
// rt::matfile::Error ("the file <file> is read-only", as every atomic save refuses it) and stays
// as it was.
rt::sys::FileIdentity writemodel(const std::string& file, const rt::Value& model);
// The same, replacing only the file `standing` names (nullopt: writing only where no file
// stands): another program's file put there meanwhile stays, and rt::matfile::Error of kind
// Replaced says so.
rt::sys::FileIdentity writemodel(const std::string& file, const rt::Value& model,
                                 const std::optional<rt::sys::FileIdentity>& standing);

}  // namespace gn
