// dir2: the file finder. Walks folders breadth-first down to a depth, or filters a given
// list of files, keeping the files that pass the extension, name, date and size criteria.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "platform/runtime/value.hpp"

namespace gn {

struct Dir2Options {
  static constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<std::string> folders;  // folders to walk; the current one when none (and no files)
  std::vector<std::string> files;    // when not empty: filter these instead of walking
  std::vector<std::string> ext;      // extensions with their leading period; empty: any
  std::vector<std::string> names;    // name fragments, "*" at the start and/or end
  double ndate[2] = {-kInf, kInf};   // modification day-number bounds, both included
  double nsize[2] = {-kInf, kInf};   // size bounds in bytes, both included
  bool isrec = true;                 // walk subfolders
  double rdepth = kInf;              // deepest level walked (the given folders are level 0)
  bool issilent = false;             // no console report
  bool ignorecase = false;           // names compared in lower case (fragments unchanged)
  bool remove_folder = false;        // paths relative to the single searched folder
  bool filename_only = false;        // file names with extension only
};

struct Dir2Result {
  std::vector<std::string> listF;  // the files kept
  std::vector<std::string> listR;  // the folders searched, in the order walked
  std::vector<double> listD;       // modification day numbers (when dates were asked for)
};

// Reads the text-argument form: folders, ".ext", name fragments, "<…"/">…" bounds (dates
// or sizes with "kb"/"mb"), a number as the depth, a cell list of files, and the options
// "/s" "/i" "/n" "/t" "/y" "/w" "/rf" "/fn" in any case. Throws rt::RuntimeError with
// "argument should be a string" or "unable to understand arg \"…\"".
Dir2Options dir2_options(const std::vector<rt::Value>& args);

// Runs the search. `nargout` is the number of results the caller takes: 0 prints the files
// (one per line) instead, 3 gathers the modification dates.
Dir2Result dir2(const Dir2Options& options, int nargout = 1);
Dir2Result dir2(const std::vector<rt::Value>& args, int nargout = 1);

}  // namespace gn
