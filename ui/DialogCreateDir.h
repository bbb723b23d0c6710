// TFormCreateDirectory: asks for one name and creates that directory below a parent.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;

namespace fendro {

class TEdit;

class TFormCreateDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCreateDirectory(QWidget* parent = nullptr);  // runs FormCreate

  QLabel* Label1;
  QPushButton* ButtonOK;
  TEdit* EditDirectory;
  QPushButton* ButtonCancel;

  // The parent directory until an OK created the new one; then the new one's full path.
  std::string Directory;

  void FormCreate(QObject* sender);
  void FormShow(QObject* sender);
  void EditDirectoryKeyPress(QObject* sender, char& key);
  void ButtonOKClick(QObject* sender);
  void ButtonCancelClick(QObject* sender);

  // Esc and the close box end the dialog with mrCancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace fendro
