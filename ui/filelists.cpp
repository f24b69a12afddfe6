/*
 * Lists a folder's files by extension, matches names against simple star patterns and copies a
 * file into a folder. Failures don't raise errors in the folder test, the directory walk or the
 * copy: they give an empty or shortened list, or the code 1.
 */
#include "ui/filelists.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"

namespace fs = std::filesystem;

namespace gn {

namespace {

bool is_folder(const std::string& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

// "other.MAT" matches ".mat". The length test comes first because the subtraction would wrap
// around for a name shorter than the extension.
bool ends_with_ci(const std::string& name, const std::string& ext) {
  if (ext == ".*") return true;
  return name.size() >= ext.size() &&
         rt::lower(name.substr(name.size() - ext.size())) == rt::lower(ext);
}

}  // namespace

std::vector<std::string> filelist(const std::vector<std::string>& args) {
  std::string folder = fs::current_path().string();
  std::string ext = ".*";
  if (args.size() > 2) return {};
  if (args.size() == 1) {
    if (is_folder(args[0]))
      folder = args[0];
    else
      ext = args[0];
  } else if (args.size() == 2) {
    // The first argument is tried as the folder; if it is none, the two swap roles, so {".mat",
    // folder} works too.
    if (is_folder(args[0])) {
      folder = args[0];
      ext = args[1];
    } else {
      folder = args[1];
      ext = args[0];
    }
  }
  if (!is_folder(folder)) return {};
  std::vector<std::string> names;
  std::error_code ec;
  // A read error ends the walk, and the names found so far are still returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_directory(ec2)) continue;
    const std::string name = it->path().filename().string();
    if (ends_with_ci(name, ext)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> out;
  for (const std::string& n : names) out.push_back(rt::fullfile(folder, n));
  return out;
}

std::vector<bool> filternames(const std::vector<std::string>& names, const std::string& sfilt) {
  std::vector<bool> ind(names.size(), false);
  const auto stars = std::count(sfilt.begin(), sfilt.end(), '*');
  if (stars == 0) {
    for (std::size_t i = 0; i < names.size(); ++i) ind[i] = names[i] == sfilt;
    return ind;
  }
  if (stars > 2) return ind;
  // With one star, "*_cut" leaves "_cut" and matches "my_cut", while "my*" leaves "my" and matches
  // it by its start.
  const std::string rest = rt::strrep(sfilt, "*", "");
  if (rest.empty()) return ind;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i];
    // Names shorter than the rest can't match, and skipping them keeps the subtraction below from
    // wrapping around.
    if (n.empty() || n.size() < rest.size()) continue;
    if (stars == 2)
      ind[i] = n.find(rest) != std::string::npos;
    else if (sfilt.front() == '*')
      ind[i] = n.compare(n.size() - rest.size(), rest.size(), rest) == 0;
    else
      ind[i] = n.compare(0, rest.size(), rest) == 0;
  }
  return ind;
}

int copyfile1(const std::string& file, const std::string& dest) {
  if (!is_folder(dest)) return 1;
  try {
    rt::sys::copy_file(file, fs::path(dest) / fs::path(file).filename());
    return 0;
  } catch (const std::exception&) {
    return 1;
  }
}

}  // namespace gn
