#include "platform/graphics/qt/qtdialogs.hpp"

#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <cmath>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

namespace {

// A chooser starting at `start` (a folder, a file, or a bare file name), else in the folder
// the filters name.
void start_in(QFileDialog& d, const std::string& start, const QString& folder) {
  const QFileInfo fi(qstr(start));
  const bool bare = !start.empty() && !qstr(start).contains('/');
  if (start.empty() || bare) {
    if (!folder.isEmpty()) d.setDirectory(folder);
    if (bare) d.selectFile(qstr(start));
  } else if (fi.isDir()) {
    d.setDirectory(fi.absoluteFilePath());
  } else {
    d.setDirectory(fi.absolutePath());
    d.selectFile(fi.fileName());
  }
}

// The program waits in the dialog with the modal style of its own windows.
int run(QDialog& d) {
  d.setWindowModality(Qt::ApplicationModal);
  const NestedLoop nested;
  return d.exec();
}

// The save dialog: each name confirmed becomes the file to write before Qt's own acceptance
// looks at it, so that Qt's question before replacing a file, its entering of a folder typed
// or double-clicked, its ".." and its refusal of a name too long for the file system all
// act on the file that will be written.
class SaveDialog : public QFileDialog {
 public:
  SaveDialog(const QString& title, const hg::StdDialogs::SaveName& name_of)
      : QFileDialog(QApplication::activeWindow(), title), name_of_(name_of) {}

  // The file Qt accepted last; it is what the dialog answers once accepted.
  const QString& target() const { return target_; }

  void accept() override {
    if (!show_target()) return;
    QFileDialog::accept();
  }

 private:
  // Puts the file to write in the name field; false when the field cannot name it.
  bool show_target() {
    const QStringList files = selectedFiles();
    auto* edit = findChild<QLineEdit*>("fileNameEdit");
    if (files.isEmpty() || !edit || edit->text() == ".." || QFileInfo(files.front()).isDir())
      return true;  // Qt's own cases: nothing to accept, up one folder, into a folder
    const QString confirmed = files.front();
    const QString file = qstr(name_of_(utf8(confirmed), row()));
    if (file != confirmed) {
      // A file picked in the list wins over the field: the field alone names the file now.
      if (auto* list = findChild<QListView*>("listView")) list->selectionModel()->clear();
      // The rule only appends to the name: the field as typed with the same ending names the
      // file, else its full path does.
      const QString typed = edit->text();
      for (const QString& text : {typed + file.mid(confirmed.size()), file}) {
        edit->setText(text);
        if (names(file)) break;
      }
      if (!names(file)) return false;
    }
    target_ = file;
    return true;
  }

  bool names(const QString& file) const {
    const QString shown = selectedFiles().value(0);
    return shown == file || QFileInfo(shown) == QFileInfo(file);
  }

  // The filter row picked; the dialog's "All files" line, last, is no row of the caller's.
  std::size_t row() const {
    const qsizetype i = nameFilters().indexOf(selectedNameFilter());
    return i < 0 ? std::size_t(-1) : static_cast<std::size_t>(i);
  }

  hg::StdDialogs::SaveName name_of_;
  QString target_;
};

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
    plan.lines << text + " (" + p + ")";
  }
  plan.lines << "All files (*)";
  return plan;
}

std::vector<std::string> QtDialogs::open_files(const Filters& filters, const std::string& title,
                                               const std::string& start, bool many) {
  QFileDialog d(QApplication::activeWindow(), qstr(title));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  const FilterPlan plan = plan_filters(filters);
  d.setNameFilters(plan.lines);
  start_in(d, start, plan.folder);
  std::vector<std::string> out;
  if (run(d) != QDialog::Accepted) return out;
  for (const QString& f : d.selectedFiles()) out.push_back(utf8(f));
  return out;
}

std::optional<std::string> QtDialogs::save_file(const Filters& filters, const std::string& title,
                                                const std::string& start, const SaveName& name_of) {
  SaveDialog d(qstr(title), name_of);
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  const FilterPlan plan = plan_filters(filters);
  d.setNameFilters(plan.lines);
  start_in(d, start, plan.folder);
  if (run(d) != QDialog::Accepted || d.target().isEmpty()) return std::nullopt;
  return utf8(d.target());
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
  out.weight = f.weight() >= QFont::Bold ? "bold" : f.weight() >= QFont::DemiBold ? "demi"
               : f.weight() <= QFont::Light ? "light" : "normal";
  out.angle = f.italic() ? "italic" : "normal";
  return out;
}

std::optional<std::string> QtDialogs::folder(const std::string& title, const std::string& start) {
  QFileDialog d(QApplication::activeWindow(), qstr(title));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly);
  if (!start.empty()) d.setDirectory(qstr(start));
  if (run(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return utf8(d.selectedFiles().front());
}

}  // namespace hgqt
