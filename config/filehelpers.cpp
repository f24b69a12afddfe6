/*
 * File operations that report failure as a status or swallow it, so callers need no exception
 * handling for them. Deleting and copying return 0 for success and 1 for failure or refused input,
 * and a name containing "*" is expanded within a single folder before the matches are deleted. The
 * folder chooser differs: it throws when its starting folder does not exist, and otherwise passes
 * the request to the installed hook.
 */
#include "config/filehelpers.hpp"

#include <filesystem>
#include <system_error>
#include <vector>

#include "config/dialoghooks.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "platform/runtime/sys.hpp"

namespace fs = std::filesystem;

namespace gn {

namespace {

// "*" matches any run of characters; everything else matches itself.
bool wildcard_match(const std::string& pattern, const std::string& name) {
  // star is the position of the last "*" seen and mark the place in the name where the text after
  // it is being tried.
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      // The star first matches nothing; it grows only when a later character fails to match.
      star = p++;
      mark = n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      // Go back to just after the star and let it take one more character. With "*.tmp" and
      // "a.x.tmp", the try at the first dot fails on "x", and a later try at the second dot
      // succeeds.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match nothing, so "a*" accepts "a"; other leftover pattern characters mean no
  // match.
  return p == pattern.size();
}

bool is_file(const fs::path& p) {
  // With an error code the query does not throw for a path it cannot examine; the answer is then
  // false.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

int delete_files(const std::vector<fs::path>& files) {
  int status = 0;
  for (const fs::path& f : files) {
    try {
      rt::sys::delete_file(f);
    } catch (const std::exception&) {
      // One failure does not stop the loop: the remaining files are still tried and the result is
      // 1.
      status = 1;
    }
  }
  return status;
}

}  // namespace

int delete1(const std::string& file) {
  if (file.empty()) return 1;
  // Without a star the name is taken literally, and a folder or a missing file gives 1.
  if (file.find('*') == std::string::npos) return is_file(file) ? delete_files({file}) : 1;
  const fs::path path(file);
  const std::string pattern = path.filename().string();
  // A bare pattern such as "*.tmp" has no parent path and is searched in the current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  // A pattern made of wildcards alone ("*", "*.*") would empty the folder; "*.tmp" would not.
  if (folder.string().find('*') != std::string::npos ||
      pattern.find_first_not_of("*.") == std::string::npos)
    return 1;
  // Matches are gathered first, so the folder does not change while it is being listed.
  std::vector<fs::path> matches;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (wildcard_match(pattern, it->path().filename().string()) && is_file(it->path()))
      matches.push_back(it->path());
  // No match counts as failure, as a missing single file does.
  return matches.empty() ? 1 : delete_files(matches);
}

int copyfile2(const std::string& file1, const std::string& file2) {
  std::string why;
  return copyfile2(file1, file2, why);
}

int copyfile2(const std::string& file1, const std::string& file2, std::string& why) {
  // The reason stays empty when the input is refused below; it is filled only when the copy itself
  // fails.
  why.clear();
  if (file1.empty() || file2.empty() || !is_file(file1)) return 1;
  try {
    rt::sys::copy_file(file1, file2);
    return 0;
  } catch (const rt::sys::CopyError& e) {
    why = e.reason();  // the caller names the files already
    return 1;
  } catch (const std::exception& e) {
    why = e.what();
    return 1;
  }
}

void openfile(const std::string& file) {
  if (file.empty()) return;
  try {
    rt::sys::open_with_desktop(file);
  } catch (const std::exception&) {
  }
}

std::string uigetfolder(const std::string& title, const std::string& initial_path) {
  const std::string start = initial_path.empty() ? fs::current_path().string() : initial_path;
  std::error_code ec;
  // Checked before the chooser is called, so a hook receives an existing folder. An empty path has
  // already become the current folder.
  if (!fs::is_directory(start, ec))
    throw rt::RuntimeError("The initial path: " + start + " does not exist!");
  return run_uigetfolder(title.empty() ? "Select a folder" : title, start);
}

void cbeep() {
  rt::sys::bell();
}

}  // namespace gn
