/*
 * Asks the user for files, a folder, a colour or a font through modal Qt dialogs and returns the
 * answers as plain C++ values. The file choosers first turn the caller's filters into name-filter
 * lines and a fallback folder, then choose where to start, and block in run() until the dialog
 * closes. A dialog that is not accepted yields an empty list or nullopt, so results are read only
 * after acceptance.
 */
#include "platform/graphics/qt/qtdialogs.hpp"

#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>

#include <cmath>

#include "platform/graphics/qt/filedialog.hpp"
#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

namespace {

// A chooser starting at `start` (a folder, a file, or a bare file name), else in the folder
// the filters name.
void start_in(QFileDialog& d, const std::string& start, const QString& folder) {
  const QFileInfo fi(qstr(start));
  // A name without a slash, such as "site.mat", says nothing about a folder: the filters' folder
  // still applies and the name is only preselected.
  const bool bare = !start.empty() && !qstr(start).contains('/');
  if (start.empty() || bare) {
    if (!folder.isEmpty()) d.setDirectory(folder);
    if (bare) d.selectFile(qstr(start));
  } else if (fi.isDir()) {
    d.setDirectory(fi.absoluteFilePath());
  } else {
    // The path need not exist: "/data/new.mat" opens /data with new.mat preselected.
    d.setDirectory(fi.absolutePath());
    d.selectFile(fi.fileName());
  }
}

// The program waits in the dialog with the modal style of its own windows.
int run(QDialog& d) {
  d.setWindowModality(Qt::ApplicationModal);
  // Must stay in scope until exec() returns, so that it spans the dialog's whole event loop.
  const NestedLoop nested;
  return d.exec();
}

}  // namespace

FilterPlan plan_filters(const hg::StdDialogs::Filters& filters) {
  FilterPlan plan;
  for (const auto& [patterns, description] : filters) {
    QStringList names;
    for (const QString& one : qstr(patterns).split(';', Qt::SkipEmptyParts)) {
      const QString p = one.trimmed();
      const qsizetype slash = p.lastIndexOf('/');
      if (slash >= 0 && plan.folder.isEmpty()) plan.folder = slash == 0 ? "/" : p.left(slash);
      names << p.mid(slash + 1);
    }
    const QString p = names.join(' ');
    // A description that only repeats the patterns shows the file-name patterns.
    const QString text = description == patterns ? p : qstr(description);
    // Qt takes the patterns from the parentheses, separated by spaces, hence the join above.
    plan.lines << text + " (" + p + ")";
  }
  // Comes last, so the caller's first filter stays at the head; without filters it is the only
  // line.
  plan.lines << "All files (*)";
  return plan;
}

std::vector<std::string> QtDialogs::open_files(const Filters& filters, const std::string& title,
                                               const std::string& start, bool many) {
  FileDialog d(qstr(title), many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const FilterPlan plan = plan_filters(filters);
  d.setNameFilters(plan.lines);
  start_in(d, start, plan.folder);
  std::vector<std::string> out;
  if (run(d) != QDialog::Accepted) return out;
  for (const QString& f : d.taken()) out.push_back(utf8(f));
  return out;
}

std::optional<hg::SaveChoice> QtDialogs::save_file(const Filters& filters, const std::string& title,
                                                   const std::string& start,
                                                   const SaveName& name_of) {
  FileDialog d(qstr(title), QFileDialog::AnyFile, name_of);
  const FilterPlan plan = plan_filters(filters);
  d.setNameFilters(plan.lines);
  start_in(d, start, plan.folder);
  // The emptiness check guards front() below.
  if (run(d) != QDialog::Accepted || d.taken().isEmpty()) return std::nullopt;
  return hg::SaveChoice{utf8(d.taken().front()), d.standing()};
}

std::optional<std::array<double, 3>> QtDialogs::color(const std::array<double, 3>& start,
                                                      const std::string& title) {
  QColorDialog d(QApplication::activeWindow());
  d.setOption(QColorDialog::DontUseNativeDialog);
  d.setWindowTitle(qstr(title));
  d.setCurrentColor(qcolor(rt::Value::row({start[0], start[1], start[2]})));
  if (run(d) != QDialog::Accepted) return std::nullopt;
  const QColor c = d.selectedColor();
  return std::array<double, 3>{c.redF(), c.greenF(), c.blueF()};
}

std::optional<hg::Font> QtDialogs::font(const hg::Font& start, const std::string& title) {
  QFontDialog d(qfont_of(start), QApplication::activeWindow());
  d.setOption(QFontDialog::DontUseNativeDialog);
  d.setWindowTitle(qstr(title));
  if (run(d) != QDialog::Accepted) return std::nullopt;
  const QFont f = d.selectedFont();
  hg::Font out;
  out.name = utf8(f.family());
  out.points = f.pointSizeF();
  // Tested from the heaviest down, so the order matters: 900 gives "bold", 600 "demi", 500
  // "normal" and 300 or thinner "light".
  out.weight = f.weight() >= QFont::Bold       ? "bold"
               : f.weight() >= QFont::DemiBold ? "demi"
               : f.weight() <= QFont::Light    ? "light"
                                               : "normal";
  out.angle = f.italic() ? "italic" : "normal";
  return out;
}

std::optional<std::string> QtDialogs::folder(const std::string& title, const std::string& start) {
  FileDialog d(qstr(title), QFileDialog::Directory);
  if (!start.empty()) d.setDirectory(qstr(start));
  if (run(d) != QDialog::Accepted || d.taken().isEmpty()) return std::nullopt;
  return utf8(d.taken().front());
}

}  // namespace hgqt
