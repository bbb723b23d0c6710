/*
 * Asks for a file by one of three routes: a chooser set through SetChooser, Qt's dialog on
 * Windows, or the program's own file box elsewhere. Whichever runs, FileName is written only just
 * before returning true, so a cancelled dialog keeps the earlier name.
 */
#include "OpenDialog.h"

#include <QStringList>

#include "FileTypes.h"
#include "Path.h"
#include "QtText.h"

#ifdef _WIN32
#include <QFileDialog>
#else
#include "FileBox.h"
#endif

namespace fendro {

namespace {

// One chooser shared by every TOpenDialog, not one for each object.
TOpenDialog::TChooser openChooser;

}  // namespace

std::string TOpenDialog::DefaultSuffix() const {
  QString suffix = DefaultExt;
  // Only leading characters go: "*.001" becomes "001", "*.tar.gz" becomes "tar.gz", and "*.*"
  // leaves nothing.
  while (suffix.startsWith(QLatin1Char('*')) || suffix.startsWith(QLatin1Char('.')))
    suffix.remove(0, 1);
  return FromQt(suffix);
}

bool TOpenDialog::Execute(QWidget* parent) {
  if (openChooser) {
    const std::optional<QString> chosen = openChooser(*this);
    if (!chosen)
      return false;
    FileName = NativePath(FromQt(*chosen));
    return true;
  }
#ifdef _WIN32
  // Windows' own dialog: names there are UTF-16, and Qt takes every one of them.
  QFileDialog dialog(parent, Title, InitialDir);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QStringList filters;
  for (const TFileType& type : ParseFileTypes(Filter))
    filters.append(type.Caption());
  if (!filters.isEmpty())
    dialog.setNameFilters(filters);
  if (const std::string suffix = DefaultSuffix(); !suffix.empty())
    dialog.setDefaultSuffix(ToQt(suffix));
  if (dialog.exec() != QDialog::Accepted)
    return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty())
    return false;
  // Qt names files with "/" on every system.
  FileName = NativePath(FromQt(files.first()));
  return true;
#else
  TFormFileBox form(parent);
  if (!Title.isEmpty())
    form.setWindowTitle(Title);
  form.SetFileTypes(ParseFileTypes(Filter));
  form.DefaultSuffix = DefaultSuffix();
  form.PathMustExist = PathMustExist;
  form.FileMustExist = FileMustExist;
  form.SetDirectory(FromQt(InitialDir));
  if (form.exec() != mrOk)
    return false;
  FileName = form.FileName;
  return true;
#endif
}

TOpenDialog::TChooser TOpenDialog::SetChooser(TChooser chooser) {
  // The old chooser is moved out before it is overwritten, so the caller can put it back later.
  // Setting an empty one brings the real dialogs back.
  TChooser previous = std::move(openChooser);
  openChooser = std::move(chooser);
  return previous;
}

}  // namespace fendro
