/*
 * Compares the version stored in a model with the program's own and brings older models up to
 * date. checkmodelfile loads a file, sorts it by version, runs the conversion chain in upgraded
 * and then tries to write the result back, while upgradedmodel applies the same chain to variables
 * already in memory and raises errors where the file check opens boxes. updategnomaramodel reduces
 * the file check to 0 or 1. Conversion is complete before writing starts, so a model that cannot
 * be converted never reaches its file.
 */
#include "scene/modelupgrade.hpp"

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

#include "config/paths.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "config/load1.hpp"
#include "scene/modelfile.hpp"
#include "ui/messageboxes.hpp"

namespace gn {
namespace {

constexpr double kDevelopmentVersion = 99999;

// A step applies to models whose version is below number, and leaves them at that version.
struct Step {
  double number;
  std::function<rt::Value(const rt::Value&)> convertobjects;  // propOBJ in, propOBJ out
};
// Keep the list ascending: upgraded raises the version to each step's number as it goes, so a
// lower step placed after a higher one would be skipped.
const std::vector<Step>& steps() {
  static const std::vector<Step> s{{2503, ChangePropOBJ2503}};
  return s;
}

void print(std::string_view fmt, const std::vector<rt::Value>& args) {
  rt::fprintf(stdout, fmt, args);
}

rt::Value vtext(double n) {
  return rt::Value(stversion(n));
}

// The chain of steps on the variables of S; raises when a variable is missing.
rt::Value upgraded(rt::Value S, double version, double iver) {
  // Checked before any step runs, so S.field("propOBJ") below finds its variable. Version is
  // exempt because the callers count a model without it as version 0.
  for (const char* name : kModelVariables)
    if (std::string_view(name) != "Version" && !S.has_field(name))
      throw rt::RuntimeError(std::string("no variable ") + name);
  for (const Step& step : steps()) {
    // A model at 2500 takes step 2503; one already at 2503 does not.
    if (version >= step.number) continue;
    S.set_field("propOBJ", step.convertobjects(S.field("propOBJ")));
    version = step.number;
    print("Updated to version %s ...\n", {vtext(version)});
  }
  // The program's version is stored, not the last step's, so the next check finds the model
  // current even when no step applied.
  S.set_field("Version", rt::Value(iver));
  return S;
}

}  // namespace

// An existing transparency is overwritten, not kept. A propOBJ that is no cell, and entries that
// are not single structs with a text type, pass through unchanged.
rt::Value ChangePropOBJ2503(const rt::Value& propOBJ) {
  if (!propOBJ.is_cell()) return propOBJ;
  rt::Value out = propOBJ;
  for (std::size_t i = 0; i < out.numel(); ++i) {
    const rt::Value& rec = out.cell_at(i);
    if (rec.is_struct() && rec.numel() == 1 && rec.has_field("type") &&
        rec.field("type").is_char() && rec.field("type").str() == "Image")
      out.cell_ref(i).set_field("transparency", rt::Value(1.0));
  }
  return out;
}

ModelCheck checkmodelfile(const std::string& file) {
  ModelCheck r;
  const double iver = getversion().version_number;
  std::string why;
  const rt::Value S = load1(file, why, r.identity);
  if (!S.is_struct() || S.numel() != 1) {
    r.why = why.empty() ? "it is damaged or no MAT-file (no variables)." : why;
    return r;
  }
  if (iver == kDevelopmentVersion) {
    r.outcome = ModelCheck::Outcome::Current;
    r.model = S;
    return r;
  }
  // A missing, non-numeric or non-scalar Version counts as 0, so every step applies.
  const rt::Value v = S.field_or("Version", rt::Value(0.0));
  const double version = (v.is_numeric() && v.numel() == 1) ? v.scalar() : 0;
  // Version numbers are whole numbers a.b-cc up to the development build's.
  if (!(version >= 0 && version <= kDevelopmentVersion)) {
    // NaN ends here too: both comparisons are false for it, and the negated test catches that.
    r.why = rt::sprintf("its version number (%g) is not valid.", {rt::Value(version)});
    return r;
  }
  if (version == iver) {
    print("\nFile %s is up-to-date ...\n", {rt::Value(file)});
    r.outcome = ModelCheck::Outcome::Current;
    r.model = S;
    return r;
  }
  if (version > iver) {
    errordialog(rt::Value(
        rt::sprintf("GNOMARA version (%s) is older than the last version installed (%s). Please "
                    "re-install at least version %s.",
                    {vtext(iver), vtext(version), vtext(version)})));
    r.outcome = ModelCheck::Outcome::Newer;
    return r;
  }
  print("\nChecking file %s ...\n", {rt::Value(file)});
  print("Version is %s ... Updating.\n", {vtext(version)});
  try {
    r.model = upgraded(S, version, iver);
  } catch (const std::exception&) {
    errordialog(rt::Value(rt::sprintf("Unable to update file %s to version %s ... Aborting.",
                                      {rt::Value(file), vtext(iver)})));
    r.outcome = ModelCheck::Outcome::UpgradeFailed;
    return r;
  }
  try {
    // If this throws, r.identity still names the file as read and r.model already holds the
    // converted variables, which is what InMemory hands out.
    r.identity = writemodel(file, r.model, r.identity);
    // Said once the file holds the new version, never of a write that failed.
    print("File %s updated correctly to version %s.\n", {rt::Value(file), vtext(iver)});
    r.outcome = ModelCheck::Outcome::Upgraded;
  } catch (const std::exception& e) {
    // A read-only file is still read: the conversion lives in memory and the file keeps its
    // old version (the atomic write left it untouched).
    infodialog(rt::Value::cellstr(
        {rt::sprintf("File %s could not be rewritten in version %s:",
                     {rt::Value(file), vtext(iver)}),
         e.what(), "The model is read from memory; the file itself is not updated."}));
    r.outcome = ModelCheck::Outcome::InMemory;
  }
  return r;
}

rt::Value upgradedmodel(const rt::Value& S) {
  const double iver = getversion().version_number;
  if (iver == kDevelopmentVersion) return S;
  const rt::Value v = S.field_or("Version", rt::Value(0.0));
  const double version = (v.is_numeric() && v.numel() == 1) ? v.scalar() : 0;
  // The upper bound is the program's own version, so a newer model raises here instead of opening
  // a box.
  if (!(version >= 0 && version <= iver))
    throw rt::RuntimeError(
        rt::sprintf("A model of version %g cannot be read.", {rt::Value(version)}));
  return version == iver ? S : upgraded(S, version, iver);
}

double updategnomaramodel(const std::string& file) {
  // Returns before the file is opened, so even a missing file gives 0 in a development build.
  if (getversion().version_number == kDevelopmentVersion) return 0;
  return checkmodelfile(file).readable() ? 0 : 1;
}

}  // namespace gn
