// TFormFileBox: the open-file dialog on POSIX, over the platform's directory listing, which
// keeps every name's bytes (Qt's dialogs leave out a name that is not UTF-8). It has the
// directory dialog's drive box and directory list, a list of the files, a name box and the
// type box; the file comes back as the native path, byte for byte. TOpenDialog runs it.
#pragma once

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

#include "FileTypes.h"
#include "Toolkit.h"

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace fendro {

class TDirectoryListBox;
class TDriveComboBox;

// The files of a directory that a pattern of the type box takes: regular files and links to
// them, sorted as the directory list sorts; hidden ones (a leading ".") only when shown. Each
// entry holds its name's bytes (ToQt: a byte that is not UTF-8 is drawn as the replacement
// character). Enter or a double-click chooses the current entry.
class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  // Reads the directory's files (nothing when it cannot be read).
  void SetDirectory(const std::string& directory);
  void SetPatterns(std::vector<std::string> patterns);
  void SetShowHidden(bool show);

  // The file name an entry stands for, its bytes.
  static std::string EntryName(const QListWidgetItem* item);
  QListWidgetItem* FindEntry(const std::string& name) const;

  std::function<void(QListWidgetItem* item)> OnChoose;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Fill();

  std::string directory_;
  std::vector<std::string> patterns_{"*"};
  bool showHidden_ = false;
};

class TFormFileBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFileBox(QWidget* parent = nullptr);
  ~TFormFileBox() override;

  QLabel* LabelFileName;
  QLineEdit* EditFileName;
  TFileListBox* FileList;
  QLabel* LabelDirectories;
  QLabel* LabelDirectory;
  TDirectoryListBox* DirList;
  QLabel* LabelFileType;
  QComboBox* ComboFileType;
  QLabel* LabelDrive;
  TDriveComboBox* DriveCombo;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QAction* ActionShowHidden;
  QAction* ActionParent;

  // The chosen file after OK: a clean, absolute native path.
  std::string FileName;
  std::string DefaultSuffix;  // added to a typed name without an extension ("001")
  bool PathMustExist = true;
  bool FileMustExist = true;
  TApplication::TExceptionEvent SavedOnException;

  // Opens on a directory: the working directory when empty, the nearest existing parent of
  // one that is gone, the fallback volume when it cannot be read.
  void SetDirectory(const std::string& dir);
  void SetFileTypes(std::vector<TFileType> types);

  void ButtonOKClick(QObject* sender);
  void ButtonCancelClick(QObject* sender);
  void DirListChange(QObject* sender);
  void FileListChoose(QListWidgetItem* item);
  void FileListCurrentChange(QListWidgetItem* item);
  void ComboFileTypeChange(int index);
  void ActionParentExecute(QObject* sender);

  // Esc and the close box end the dialog with mrCancel, as Cancel does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The current directory above the list, cut at its start to the label's width.
  void ShowDirectory();
  // The clean path the name box names, taken from the current directory.
  std::string TypedPath() const;

  std::vector<TFileType> types_;
  QString listText_;  // what the file list last put into the name box
};

}  // namespace fendro
