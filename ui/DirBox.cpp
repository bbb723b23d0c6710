/*
 * Lets the user pick a directory with a list and a drive box that follow each other, and hands the
 * choice back in Directory. SetDirectory positions both controls, DirListChange copies the list's
 * later moves into Directory, and OK reads the list once more and adds the separator. From
 * FormShow to FormHide the dialog holds the application's exception hook, so that an unreadable
 * drive met while browsing goes to ShowDialogException. ExecuteDirBox creates the dialog,
 * positions it, runs it and reads the result.
 */
#include "DirBox.h"

#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <memory>

#include "DialogCreateDir.h"
#include "DirControls.h"
#include "Directories.h"
#include "Files.h"
#include "MUtil.h"
#include "Path.h"

namespace fendro {

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& caption, int left, int top, int width) {
  auto* label = new QLabel(caption, parent);
  // Labels size themselves to their text: the system font may be wider than the layout's.
  label->setGeometry(left, top, std::max(width, label->sizeHint().width()), 13);
  return label;
}

}  // namespace

TFormDirBox::TFormDirBox(QWidget* parent) : QDialog(parent) {
  SetUpFixedDialog(this);
  setWindowTitle(QStringLiteral("Directory selection"));
  setFixedSize(391, 220);

  Label1 = MakeLabel(this, QStringLiteral("Drive:"), 8, 192, 28);
  LabelTitle3 =
      MakeLabel(this, QStringLiteral("Double-click a directory to select it"), 8, 16, 162);
  LabelTitle2 = MakeLabel(this, QString(), 9, 1, 3);
  DirList = new TDirectoryListBox(this);
  DirList->setGeometry(7, 32, 288, 145);
  DriveCombo = new TDriveComboBox(this);
  DriveCombo->setGeometry(50, 191, 191, 19);
  DriveCombo->SetDirList(DirList);
  ButtonCancel = MakeDialogButton(this, "&Cancel", 305, 151);
  ButtonOK = MakeDialogButton(this, "&OK", 304, 183);
  ButtonCreateDir = MakeDialogButton(this, "Create &Dir", 304, 32);
  setTabOrder(DirList, DriveCombo);
  setTabOrder(DriveCombo, ButtonCancel);
  setTabOrder(ButtonCancel, ButtonOK);
  setTabOrder(ButtonOK, ButtonCreateDir);

  DirList->OnChange = [this](QObject* sender) { DirListChange(sender); };
  OnEvent(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(ButtonCancel); });
  OnEvent(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(ButtonOK); });
  OnEvent(ButtonCreateDir, &QPushButton::clicked, this,
          [this] { ButtonCreateDirClick(ButtonCreateDir); });

  // Comes last because its SetDirectory call uses both controls, already linked by SetDirList and
  // with OnChange in place.
  FormCreate(this);
}

TFormDirBox::~TFormDirBox() {
  // Never leave the application with a hook bound to a dialog that is gone.
  if (isVisible())
    FormHide(this);
}

void TFormDirBox::SetDirectory(std::string dir) {
  if (dir.empty())
    dir = IncludeBackslash(ExtractFilePath(ProgramFileName()));
  Directory = dir;
  // The drive goes first and may move the list to the directory last used on that volume; the next
  // call then moves it to the one asked for. Each real move runs DirListChange, so Directory ends
  // as the list's cleaned path.
  DriveCombo->SetDrive(VolumeOf(CleanDirectory(dir), MountedVolumes()));
  DirList->SetDirectory(dir);
}

void TFormDirBox::FormCreate(QObject*) {
  SetDirectory(std::string());
  DialogCaption = "Directory selection";
  Title2.clear();
  Title3 = "Double-click a directory to select it";
  AllowCreateDir = false;
}

void TFormDirBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous())
    Guarded(this, [this] { FormShow(this); });
}

void TFormDirBox::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // A spontaneous event comes from the window system, such as minimising. Were it not filtered out
  // here and in showEvent, a restore could save this dialog's own hook as the one to put back.
  if (!event->spontaneous())
    Guarded(this, [this] { FormHide(this); });
}

void TFormDirBox::FormShow(QObject*) {
  setWindowTitle(ToQt(DialogCaption));
  LabelTitle2->setText(ToQt(Title2));
  LabelTitle2->adjustSize();
  LabelTitle3->setText(ToQt(Title3));
  LabelTitle3->adjustSize();
  TApplication& application = TApplication::Instance();
  SavedOnException = application.OnException;
  application.OnException = [this](QObject* sender, Exception& e) { AppException(sender, e); };
  ButtonCreateDir->setEnabled(AllowCreateDir);
  // 304 + 75 + 10 gives a width of 389, and 183 + 25 + 7 a height of 215.
  setFixedSize(ButtonOK->x() + ButtonOK->width() + 10, ButtonOK->y() + ButtonOK->height() + 7);
  CentreWindow(this);
}

void TFormDirBox::FormHide(QObject*) {
  TApplication::Instance().OnException = SavedOnException;
}

void TFormDirBox::AppException(QObject*, Exception& e) {
  ShowDialogException(DriveCombo, e);
}

void TFormDirBox::ButtonOKClick(QObject*) {
  // After OK the path ends in the separator, as in "/home/work/"; after Cancel it is whatever the
  // last move left, as in "/home/work".
  Directory = IncludeBackslash(DirList->Directory());
  done(mrOk);
}

void TFormDirBox::ButtonCancelClick(QObject*) {
  done(mrCancel);
}

void TFormDirBox::reject() {
  ButtonCancelClick(this);
}

void TFormDirBox::DirListChange(QObject*) {
  Directory = DirList->Directory();
}

void TFormDirBox::ButtonCreateDirClick(QObject*) {
  TFormCreateDirectory form(this);
  form.Directory = Directory;
  if (form.exec() == mrOk) {
    // Reads the disk again, so the new directory appears in the list as the open one. After
    // mrCancel the list stays as it was.
    SetDirectory(form.Directory);
    DirList->viewport()->update();
  }
}

int ExecuteDirBox(std::string& directory, bool allowCreateDir) {
  const auto form = std::make_unique<TFormDirBox>();
  // A directory deleted since it was chosen: open where it was, not on an error.
  form->SetDirectory(NearestExistingDirectory(directory));
  form->AllowCreateDir = allowCreateDir;
  const int result = form->exec();
  // Written on Cancel too, so a caller that wants to keep its old value must look at the result
  // first.
  directory = form->Directory;
  return result;
}

}  // namespace fendro
