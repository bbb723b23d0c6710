// TFormDirBox: the modal directory selection dialog, and ExecuteDirBox that runs it.
#pragma once

#include <QDialog>

#include <string>

#include "Toolkit.h"

class QLabel;
class QPushButton;

namespace fendro {

class TDirectoryListBox;
class TDriveComboBox;

class TFormDirBox : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDirBox(QWidget* parent = nullptr);  // runs FormCreate
  ~TFormDirBox() override;

  QLabel* Label1;
  QLabel* LabelTitle3;
  QLabel* LabelTitle2;
  TDirectoryListBox* DirList;
  TDriveComboBox* DriveCombo;
  QPushButton* ButtonCancel;
  QPushButton* ButtonOK;
  QPushButton* ButtonCreateDir;

  std::string Directory;
  TApplication::TExceptionEvent SavedOnException;
  std::string DialogCaption;
  std::string Title2;
  std::string Title3;
  bool AllowCreateDir = false;

  // Raises EInOutError when the directory or its volume cannot be read.
  void SetDirectory(std::string dir);
  void AppException(QObject* sender, Exception& e);
  void FormCreate(QObject* sender);
  void FormShow(QObject* sender);
  void FormHide(QObject* sender);
  void ButtonOKClick(QObject* sender);
  void ButtonCancelClick(QObject* sender);
  void DirListChange(QObject* sender);
  void ButtonCreateDirClick(QObject* sender);

  // Esc and the close box end the dialog with mrCancel, as Cancel does.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

// Runs the dialog modally. directory: in, where to start (empty: the program's own
// directory); out, the dialog's directory (ending in the separator after OK).
// Returns mrOk (1) or mrCancel (2).
int ExecuteDirBox(std::string& directory, bool allowCreateDir);

}  // namespace fendro
