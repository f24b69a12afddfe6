// How many damaged picture files the picture reader takes: every whole picture of a folder (by
// default the writers' corpus of the tests) is cut, zeroed over ranges and has ranges removed at
// places spread over the whole file, and each damaged file is read as "Add an image object"
// reads it. A damaged file is refused, taken with other pixels than the whole file's (a miss: the
// user gets a wrong picture without a word), or taken with the whole file's pixels (the damage
// fell where nothing of the picture is kept, or where bytes were already what it wrote).
// Prints a Markdown table, one row per format and writer.
//
//   picture_damage_survey [--places=N] [--only=TEXT] [--taken] [FOLDER]
//     N places for each kind of damage (40); only the files whose name holds TEXT; --taken
//     names each damaged file taken (its file, damage and place) on stderr.
#include <QtGui/QGuiApplication>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/qt/picturecolours_testutil.hpp"
#include "platform/graphics/qt/qttoolkit.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTwin = ".pixels.png";

// A kind of damage: what is done to the bytes from a place on.
struct Damage {
  std::string name;
  enum { kCut, kZeroed, kRemoved } how;
  std::size_t length;  // of the range; none for a cut
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> all = {{"cut", Damage::kCut, 0},
                                          {"zeroed 16", Damage::kZeroed, 16},
                                          {"zeroed 64", Damage::kZeroed, 64},
                                          {"zeroed 256", Damage::kZeroed, 256},
                                          {"zeroed 1024", Damage::kZeroed, 1024},
                                          {"removed 16", Damage::kRemoved, 16},
                                          {"removed 64", Damage::kRemoved, 64},
                                          {"removed 256", Damage::kRemoved, 256},
                                          {"removed 1024", Damage::kRemoved, 1024}};
  return all;
}

// The file damaged at byte `at`, or nothing when the damage would leave it as it is or would
// take half of it or more (what is left is no longer a file of that picture damaged).
std::optional<std::string> damaged(const std::string& whole, const Damage& d, std::size_t at) {
  const std::size_t n = whole.size();
  if (d.how == Damage::kCut)
    return at > 0 && at < n ? std::optional(whole.substr(0, at)) : std::nullopt;
  if (2 * d.length >= n || at + d.length > n) return std::nullopt;
  std::string file = whole;
  if (d.how == Damage::kRemoved) return file.erase(at, d.length);
  if (whole.find_first_not_of('\0', at) >= at + d.length) return std::nullopt;
  return file.replace(at, d.length, d.length, '\0');
}

// The places of a damage: `places` bytes spread evenly from the first byte to the last place
// the damage fits.
std::vector<std::size_t> places_of(std::size_t size, const Damage& d, int places) {
  std::vector<std::size_t> at;
  const std::size_t last = d.how == Damage::kCut ? size - 1 : size - std::min(size, d.length);
  for (int k = 0; k < places; ++k)
    at.push_back(d.how == Damage::kCut ? 1 + last * std::size_t(k) / std::size_t(places)
                                       : last * std::size_t(k) / std::size_t(places - 1));
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

struct Count {
  int files = 0, refused = 0, changed = 0, same = 0;
};

// One format and writer's row: the files and, for each damage, what became of the damaged files.
struct Row {
  int files = 0;
  std::map<std::string, Count> by_damage;
};

std::string format_of(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!ext.empty()) ext.erase(0, 1);
  return ext == "jpeg" ? "jpg" : ext == "tiff" ? "tif" : ext;
}

std::string writer_of(const fs::path& file) {
  const std::string name = file.filename().string();
  return name.substr(0, name.find('-'));
}

std::optional<hg::Picture> read(const std::string& file, std::string* why = nullptr) {
  try {
    return hgqt::QtToolkit().read_picture(file);
  } catch (const rt::RuntimeError& e) {
    if (why) *why = e.what();
    return std::nullopt;
  }
}

// The cell of a damage: damaged files taken with other pixels, (+ taken with the whole pixels),
// over the damaged files.
std::string cell(const Count& c) {
  std::string s = std::to_string(c.changed);
  if (c.same > 0) s += " (+" + std::to_string(c.same) + ")";
  return s + " / " + std::to_string(c.files);
}

void print(const std::map<std::pair<std::string, std::string>, Row>& rows) {
  std::printf("| format | writer | files |");
  for (const Damage& d : damages()) std::printf(" %s |", d.name.c_str());
  std::printf("\n|---|---|---|");
  for (std::size_t k = 0; k < damages().size(); ++k) std::printf("---|");
  std::printf("\n");
  for (const auto& [key, row] : rows) {
    std::printf("| %s | %s | %d |", key.first.c_str(), key.second.c_str(), row.files);
    for (const Damage& d : damages()) {
      const auto c = row.by_damage.find(d.name);
      std::printf(" %s |", c == row.by_damage.end() ? "-" : cell(c->second).c_str());
    }
    std::printf("\n");
  }
  std::printf(
      "\nEach cell: damaged files taken with pixels unlike the whole file's (+ taken with the "
      "whole file's pixels) / damaged files; the rest were refused.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int places = 40;
  std::string only;
  bool taken = false;
  fs::path folder = fs::path(GN_FIXTURES_DIR) / "pictures" / "writers";
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a.rfind("--places=", 0) == 0)
      places = std::max(2, std::atoi(a.c_str() + 9));
    else if (a.rfind("--only=", 0) == 0)
      only = a.substr(7);
    else if (a == "--taken")
      taken = true;
    else
      folder = a;
  }
  std::vector<fs::path> files;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    const bool twin = name.size() > std::strlen(kTwin) &&
                      name.compare(name.size() - std::strlen(kTwin), std::string::npos, kTwin) == 0;
    if (e.is_regular_file() && !twin && name.find(only) != std::string::npos)
      files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  const fs::path temp = rt::sys::temp_name("gn_damage_survey_");
  fs::create_directories(temp);
  std::map<std::pair<std::string, std::string>, Row> rows;
  int unread = 0;
  for (const fs::path& f : files) {
    std::string why;
    const std::optional<hg::Picture> whole = read(f.string(), &why);
    if (!whole) {
      std::fprintf(stderr, "whole file refused: %s\n", why.c_str());
      ++unread;
      continue;
    }
    std::ifstream in(f, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Row& row = rows[{format_of(f), writer_of(f)}];
    ++row.files;
    const std::string copy = (temp / ("damaged" + f.extension().string())).string();
    for (const Damage& d : damages())
      for (const std::size_t at : places_of(bytes.size(), d, places)) {
        const std::optional<std::string> file = damaged(bytes, d, at);
        if (!file) continue;
        std::ofstream(copy, std::ios::binary | std::ios::trunc) << *file;
        Count& c = row.by_damage[d.name];
        ++c.files;
        const std::optional<hg::Picture> got = read(copy);
        if (!got) {
          ++c.refused;
          continue;
        }
        const std::size_t unlike = hgqt::testing::pixels_unlike(*got, *whole);
        ++(unlike > 0 ? c.changed : c.same);
        if (taken)
          std::fprintf(stderr, "taken: %s, %s at byte %zu of %zu: %zu pixels unlike\n",
                       f.filename().string().c_str(), d.name.c_str(), at, bytes.size(), unlike);
      }
    std::fprintf(stderr, "%s\n", f.filename().string().c_str());
  }
  fs::remove_all(temp);
  print(rows);
  return unread == 0 ? 0 : 1;
}
