#include "platform/graphics/qt/filedialog.hpp"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <pwd.h>
#include <unistd.h>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

namespace {

// `name` with a leading "~" or "~user" made that user's home folder, as Qt's own reading did.
QString home_expanded(const QString& name) {
  if (!name.startsWith('~')) return name;
  const qsizetype slash = name.indexOf('/');
  const QString user = name.mid(1, slash < 0 ? -1 : slash - 1);
  QString home;
  if (user.isEmpty()) {
    home = QDir::homePath();
  } else {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (getpwnam_r(QFile::encodeName(user).constData(), &entry, buffer, sizeof buffer, &found) ==
            0 &&
        found)
      home = QFile::decodeName(found->pw_dir);
  }
  if (home.isEmpty()) return name;
  return slash < 0 ? home : home + name.mid(slash);
}

// The names of a text in the form Qt writes for several files picked together: each name
// between double quotes, blanks between them ("a" "b"); none for any other text.
QStringList quoted_names(const QString& text) {
  static const QRegularExpression form(R"re(^\s*("[^"]+"\s*)+$)re");
  static const QRegularExpression quoted(R"re("([^"]+)")re");
  QStringList names;
  if (!form.match(text).hasMatch()) return names;
  for (auto m = quoted.globalMatch(text); m.hasNext();) names << m.next().captured(1);
  return names;
}

}  // namespace

FileDialog::FileDialog(const QString& title, FileMode mode, hg::StdDialogs::SaveName name_of)
    : QFileDialog(QApplication::activeWindow(), title), name_of_(std::move(name_of)) {
  // The widgets exist from here on, and Qt's own handlers of the field and the list are
  // connected: the handlers below run after them.
  setOption(DontUseNativeDialog);
  setAcceptMode(mode == AnyFile ? AcceptSave : AcceptOpen);
  setFileMode(mode);
  if (mode == Directory) setOption(ShowDirsOnly);
  const QItemSelectionModel* selection = list()->selectionModel();
  connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
    picked_ = in_list();
    follow();
  });
  connect(selection, &QItemSelectionModel::currentChanged, this, [this] { follow(); });
  connect(field(), &QLineEdit::textChanged, this, [this] { follow(); });
  connect(field(), &QLineEdit::textEdited, this, [this] {
    picked_ = false;  // the user's text names the files now
    follow();
  });
}

void FileDialog::accept() {
  if (field()->text() == "..") {
    QFileDialog::accept();  // Qt's own: up one folder
    return;
  }
  const QStringList files = chosen();
  if (files.isEmpty()) return;
  switch (fileMode()) {
    case Directory:
      choose_folder(files.front());
      break;
    case AnyFile:
      save(files.front());
      break;
    default:
      open(files);
  }
}

// The files the user means: those picked in the list, as the name field shows them (Qt's
// reading of that text may select other files as well), or a folder picked there; else those
// the field names. The field's text is one file name, double quotes and all. A window that
// takes what exists reads a text that names nothing there in the form Qt writes for files
// picked together ("a" "b"): as the files quoted, one only where one is taken. An empty field
// in the folder chooser chooses the folder shown, as Qt does.
QStringList FileDialog::chosen() const {
  if (const QStringList shown = shown_picks(); !shown.isEmpty()) return shown;
  if (const QString folder = picked_folder(); !folder.isEmpty()) return {folder};
  const QString text = field()->text();
  if (text.isEmpty())
    return fileMode() == Directory ? QStringList{directory().absolutePath()} : QStringList{};
  return typed(text);
}

QStringList FileDialog::typed(const QString& text) const {
  const QString whole = path_of(text);
  if (fileMode() == AnyFile || QFileInfo::exists(whole)) return {whole};
  const QStringList names = quoted_names(text);
  if (names.isEmpty() || (names.size() > 1 && fileMode() != ExistingFiles)) return {whole};
  QStringList files;
  for (const QString& name : names) files << path_of(name);
  return files;
}

// The selected files that the field shows as Qt writes them for files picked in the list:
// one name, or several quoted, in the order picked (the files Qt's reading of that text then
// selects come after them). Folders are left out of that text, except in the folder chooser.
QStringList FileDialog::shown_picks() const {
  const QString text = field()->text();
  QStringList names, files;
  for (const QModelIndex& row : list()->selectionModel()->selectedRows()) {
    const QString file = row.data(QFileSystemModel::FilePathRole).toString();
    if (fileMode() != Directory && QFileInfo(file).isDir()) continue;
    if (row.data().toString() == text) return {file};
    names << '"' + row.data().toString() + '"';
    files << file;
  }
  if (fileMode() == ExistingFiles)
    for (qsizetype n = files.size(); n > 1; --n)
      if (names.first(n).join(' ') == text) return files.first(n);
  return {};
}

// The first folder selected in the list, when the user picked it there.
QString FileDialog::picked_folder() const {
  if (picked_)
    for (const QModelIndex& row : list()->selectionModel()->selectedRows())
      if (const QString path = row.data(QFileSystemModel::FilePathRole).toString();
          QFileInfo(path).isDir())
        return path;
  return {};
}

// A name typed, as Qt placed it: in the folder shown unless it is a full path or, when the
// folder holds no such name, starts with "~" or "~user".
QString FileDialog::path_of(const QString& name) const {
  QString folder = directory().absolutePath();
  if (!folder.endsWith('/')) folder += '/';
  if (QDir::isAbsolutePath(name)) return name;
  if (QFileInfo::exists(folder + name)) return folder + name;
  const QString home = home_expanded(name);
  return QDir::isAbsolutePath(home) ? home : folder + name;
}

// Whether the keyboard's focus is in the list of files (either of its two views).
bool FileDialog::in_list() const {
  const QWidget* focus = QApplication::focusWidget();
  for (const char* name : {"listView", "treeView"}) {
    const auto* view = findChild<QAbstractItemView*>(name);
    if (focus && view && (view == focus || view->isAncestorOf(focus))) return true;
  }
  return false;
}

// Qt enables and labels the accept button for the files its own reading of the field gives;
// where that reading differs, the button follows the files this dialog takes. It stays
// enabled while something is named: accepting says why a name cannot be taken.
void FileDialog::follow() {
  auto* box = findChild<QDialogButtonBox*>("buttonBox");
  QPushButton* button = box ? box->button(acceptMode() == AcceptOpen ? QDialogButtonBox::Open
                                                                     : QDialogButtonBox::Save)
                            : nullptr;
  const QStringList files = chosen();
  if (!button || files == selectedFiles()) return;
  button->setEnabled(!files.isEmpty());
  if (fileMode() == AnyFile)
    button->setText(QFileInfo(files.value(0)).isDir() ? tr("&Open") : tr("&Save"));
}

void FileDialog::choose_folder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists())
    QMessageBox::warning(this, windowTitle(),
                         tr("%1\nDirectory not found.\nPlease verify the correct directory name "
                            "was given.")
                             .arg(info.fileName()));
  else if (info.isDir())
    take({folder});
}

void FileDialog::open(const QStringList& files) {
  for (const QString& f : files) {
    const QFileInfo info(f);
    if (!info.exists()) {
      QMessageBox::warning(this, windowTitle(),
                           tr("%1\nFile not found.\nPlease verify the correct file name was given.")
                               .arg(info.fileName()));
      return;
    }
    if (info.isDir()) {
      setDirectory(info.absoluteFilePath());
      field()->clear();
      return;
    }
  }
  take(files);
}

void FileDialog::save(const QString& confirmed) {
  const QString file = QFileInfo(confirmed).isDir() ? confirmed : named(confirmed);
  const QFileInfo info(file);
  if (info.isDir()) {
    setDirectory(info.absoluteFilePath());
    return;
  }
  // What the question is about is looked at before it is asked: what another program saves
  // there while it is up was not agreed to.
  standing_ = info.exists() ? rt::sys::file_identity(utf8(file)) : std::nullopt;
  if (info.exists() ? replace_agreed(info) : name_fits(info)) take({file});
}

bool FileDialog::replace_agreed(const QFileInfo& file) {
  const QString question =
      tr("%1 already exists.\nDo you want to replace it?").arg(file.fileName());
  return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) == QMessageBox::Yes;
}

// The file written for the name confirmed, put in the name field so that the question before
// replacing it, and "No" to it, show that file: the field as typed with what the caller's rule
// appended, else the file's full path.
QString FileDialog::named(const QString& confirmed) {
  const QString file = name_of_ ? qstr(name_of_(utf8(confirmed), row())) : confirmed;
  if (file == confirmed) return file;
  const QString typed = field()->text() + file.mid(confirmed.size());
  list()->selectionModel()->clear();
  field()->setText(file.startsWith(confirmed) && path_of(typed) == file ? typed : file);
  picked_ = false;  // the field alone names the file now
  return file;
}

// Whether the file system of the file's folder takes a name that long; if not, says so.
bool FileDialog::name_fits(const QFileInfo& file) {
  const long most = pathconf(QFile::encodeName(file.path()).constData(), _PC_NAME_MAX);
  const qsizetype bytes = QFile::encodeName(file.fileName()).size();
  if (most < 0 || bytes <= most) return true;
  QMessageBox::warning(this, windowTitle(),
                       QString("The file name is too long for this folder: %1 bytes, where at "
                               "most %2 are allowed.")
                           .arg(bytes)
                           .arg(most));
  return false;
}

void FileDialog::take(const QStringList& files) {
  taken_ = files;
  QDialog::accept();
}

// The filter row picked; the dialog's "All files" line, last, is no row of the caller's.
std::size_t FileDialog::row() const {
  const qsizetype i = nameFilters().indexOf(selectedNameFilter());
  return i < 0 ? std::size_t(-1) : static_cast<std::size_t>(i);
}

QLineEdit* FileDialog::field() const {
  return findChild<QLineEdit*>("fileNameEdit");
}

QAbstractItemView* FileDialog::list() const {
  return findChild<QAbstractItemView*>("listView");
}

}  // namespace hgqt
