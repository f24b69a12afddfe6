// Qt's own file dialog (not the desktop's), reading its name field as a file name. Qt reads
// the field as a list of names as soon as it holds a double quote ("a" "b"), so a name with
// quotes in it, which Linux allows, was taken as the text between them. This dialog reads the
// field itself and accepts what it read, acting as Qt does on it: a folder named is entered,
// ".." goes up, a file that would be replaced is asked about, a name that is not there or too
// long is refused with the reason.
#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QFileDialog>

#include "platform/graphics/stddialogs.hpp"

class QAbstractItemView;
class QLineEdit;

namespace hgqt {

class FileDialog : public QFileDialog {
 public:
  // A window of `mode`: AnyFile saves (with `name_of` giving the file to write for each name
  // confirmed), ExistingFile and ExistingFiles open, Directory chooses a folder.
  FileDialog(const QString& title, FileMode mode, hg::StdDialogs::SaveName name_of = {});

  // The full paths the dialog was accepted with.
  const QStringList& taken() const { return taken_; }
  // Saving: the file that stood at the name accepted, as it stood when the question before
  // replacing it was asked; none when no file stood there (hg::SaveChoice).
  const std::optional<rt::sys::FileIdentity>& standing() const { return standing_; }

  void accept() override;

 private:
  QStringList chosen() const;
  QStringList typed(const QString& text) const;
  QStringList shown_picks() const;
  QString picked_folder() const;
  QString path_of(const QString& name) const;
  bool in_list() const;
  void follow();
  void choose_folder(const QString& folder);
  void open(const QStringList& files);
  void save(const QString& confirmed);
  QString named(const QString& confirmed);
  bool replace_agreed(const QFileInfo& file);
  bool name_fits(const QFileInfo& file);
  void take(const QStringList& files);
  std::size_t row() const;
  QLineEdit* field() const;
  QAbstractItemView* list() const;

  hg::StdDialogs::SaveName name_of_;
  QStringList taken_;
  std::optional<rt::sys::FileIdentity> standing_;
  // Whether the list's selection was last changed by the user there (mouse or keys), rather
  // than by Qt after its own reading of the name field.
  bool picked_ = false;
};

}  // namespace hgqt
