// TOpenDialog: the open-file dialog the pages hold. On Windows it runs Windows' own dialog;
// elsewhere our file box (FileBox.h), since Qt's dialogs do not list a name whose bytes are
// not UTF-8. Either way the chosen file comes back as a native path, byte for byte.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace fendro {

class TOpenDialog {
 public:
  QString Filter;  // "All files|*.*|Split files|*.001" (FileTypes.h)
  QString InitialDir;
  QString DefaultExt;  // "*.001": added to a typed name that has no extension
  QString Title;
  bool HideReadOnly = true;
  bool PathMustExist = true;
  bool FileMustExist = true;
  std::string FileName;  // the chosen file, a native path, after Execute returned true

  // Runs the dialog modally; false when the user cancelled.
  bool Execute(QWidget* parent);

  // DefaultExt without its "*." ("001"); empty when there is none.
  std::string DefaultSuffix() const;

  // Test seam: while set, Execute asks the chooser instead of showing a dialog; nothing
  // means cancel. The path is taken as typed (NativePath).
  using TChooser = std::function<std::optional<QString>(const TOpenDialog& dialog)>;
  static TChooser SetChooser(TChooser chooser);
};

}  // namespace fendro
