#include "platform/graphics/qt/qtdialogs.hpp"

#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFontDialog>

#include <cmath>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

namespace {

// "Models (*.gnomara)" lines from (patterns, description) pairs, all files last.
QStringList name_filters(const hg::StdDialogs::Filters& filters) {
  QStringList out;
  for (const auto& [patterns, description] : filters) {
    QString p = qstr(patterns);
    p.replace(';', ' ');
    out << (description == patterns ? p + " (" + p + ")" : qstr(description) + " (" + p + ")");
  }
  out << "All files (*)";
  return out;
}

// The program waits in the dialog with the modal style of its own windows.
int run(QDialog& d) {
  d.setWindowModality(Qt::ApplicationModal);
  return d.exec();
}

}  // namespace

std::vector<std::string> QtDialogs::open_files(const Filters& filters, const std::string& title,
                                               const std::string& start, bool many) {
  QFileDialog d(QApplication::activeWindow(), qstr(title));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  d.setNameFilters(name_filters(filters));
  if (!start.empty()) {
    const QFileInfo fi(qstr(start));
    if (fi.isDir()) d.setDirectory(fi.absoluteFilePath());
    else {
      d.setDirectory(fi.absolutePath());
      d.selectFile(fi.fileName());
    }
  }
  std::vector<std::string> out;
  if (run(d) != QDialog::Accepted) return out;
  for (const QString& f : d.selectedFiles()) out.push_back(utf8(f));
  return out;
}

std::optional<std::string> QtDialogs::save_file(const Filters& filters, const std::string& title,
                                                const std::string& start) {
  QFileDialog d(QApplication::activeWindow(), qstr(title));
  d.setOption(QFileDialog::DontUseNativeDialog);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setNameFilters(name_filters(filters));
  if (!start.empty()) {
    const QFileInfo fi(qstr(start));
    if (fi.isDir()) d.setDirectory(fi.absoluteFilePath());
    else {
      d.setDirectory(fi.absolutePath());
      d.selectFile(fi.fileName());
    }
  }
  if (run(d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return utf8(d.selectedFiles().front());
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
