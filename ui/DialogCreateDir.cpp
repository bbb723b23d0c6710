/*
 * Asks for a name and creates it as a directory below the one held in Directory. The caller sets
 * Directory between construction and exec, because FormShow puts it in the title and ButtonOKClick
 * builds the new path from it. Keys typed in the edit field pass through EditDirectoryKeyPress,
 * where Enter and Esc act as the two buttons. The dialog ends with mrOk when the directory was
 * created, and with mrCancel otherwise.
 */
#include "DialogCreateDir.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

#include "DirControls.h"
#include "Files.h"
#include "Gui.h"
#include "Path.h"
#include "Toolkit.h"

namespace fendro {

namespace {

// Everything a directory name may hold here: no separator, no drive colon, plain ASCII.
bool IsAcceptedNameKey(int code) {
  // Besides letters and digits this takes backspace (8), space, '-', '.', '@' (64), '_' and '~'.
  // '/' is 47 and ':' is 58, right beside the digits' 48 to 57, so that range must not grow at
  // either end.
  return code == 8 || code == 32 || code == 45 || code == 46 || (code >= 48 && code <= 57) ||
         (code >= 64 && code <= 90) || code == 95 || (code >= 97 && code <= 122) || code == 126;
}

}  // namespace

TFormCreateDirectory::TFormCreateDirectory(QWidget* parent) : QDialog(parent) {
  SetUpFixedDialog(this);
  setFixedSize(386, 40);  // hides the buttons until FormShow sizes the dialog

  Label1 = new QLabel(QStringLiteral("Create new directory"), this);
  Label1->setFont(UiFont(13, true));
  // Sized to its text: the system font may be wider than the layout's.
  Label1->setGeometry(8, 7, std::max(143, Label1->sizeHint().width()), 16);
  QPalette black = Label1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(black);

  ButtonOK = MakeDialogButton(this, "&OK", 302, 56);
  EditDirectory = new TEdit(this);
  EditDirectory->setGeometry(8, 25, 369, 21);
  ButtonCancel = MakeDialogButton(this, "&Cancel", 216, 56);
  setTabOrder(ButtonOK, EditDirectory);
  setTabOrder(EditDirectory, ButtonCancel);

  OnEvent(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(ButtonOK); });
  OnEvent(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(ButtonCancel); });
  EditDirectory->OnKeyPress = [this](QObject* sender, char& key) {
    EditDirectoryKeyPress(sender, key);
  };

  FormCreate(this);
}

void TFormCreateDirectory::FormCreate(QObject*) {
  Directory.assign(1, kPathDelim);  // the root; a literal trips a false -Wrestrict of GCC 12
}

void TFormCreateDirectory::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    Guarded(this, [this] { FormShow(this); });
}

void TFormCreateDirectory::FormShow(QObject*) {
  EditDirectory->setFocus();
  setWindowTitle(ToQt(Directory));
  // 302 + 75 + 10 gives a width of 387, and 56 + 25 + 7 a height of 88. CentreWindow works from
  // the window's size, so it has to come after this.
  setFixedSize(ButtonOK->x() + ButtonOK->width() + 10, ButtonOK->y() + ButtonOK->height() + 7);
  CentreWindow(this);
}

void TFormCreateDirectory::EditDirectoryKeyPress(QObject*, char& key) {
  const int code = static_cast<unsigned char>(key);
  if (code == 13) {
    key = 0;
    ButtonOKClick(this);
  } else if (code == 27) {
    key = 0;
    ButtonCancelClick(this);
  } else if (!IsAcceptedNameKey(code)) {
    key = 0;
    MessageBeep(kBeepAsterisk);
  }
}

void TFormCreateDirectory::ButtonOKClick(QObject*) {
  std::string path = ChildPath(Directory, FromQt(EditDirectory->text()));
  if (CreateDir(path)) {
    // Replaced once the creation has succeeded, so after a failure or Cancel it still holds the
    // parent.
    Directory = path;
    done(mrOk);
    return;
  }
  MessageBeep(kBeepAsterisk);
  ShowMessageBox(ToQt("Unable to create \r" + path));
  done(mrCancel);
}

void TFormCreateDirectory::ButtonCancelClick(QObject*) {
  done(mrCancel);
}

void TFormCreateDirectory::reject() {
  ButtonCancelClick(this);
}

}  // namespace fendro
