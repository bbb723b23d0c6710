#include "FileBox.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyle>

#include <algorithm>
#include <utility>

#include "DirControls.h"
#include "Directories.h"
#include "Files.h"
#include "Gui.h"
#include "Path.h"
#include "QtText.h"

namespace fendro {

namespace {

bool IsHidden(const std::string& name) {
  return !name.empty() && name[0] == '.';
}

QLabel* MakeBuddyLabel(QWidget* parent, const char* caption, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// TFileListBox

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  setUniformItemSizes(true);
  setIconSize(QSize(16, 16));  // the directory list's size
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    Guarded(this, [this, item] {
      if (OnChoose)
        OnChoose(item);
    });
  });
}

std::string TFileListBox::EntryName(const QListWidgetItem* item) {
  return EntryBytes(item);
}

QListWidgetItem* TFileListBox::FindEntry(const std::string& name) const {
  return FindEntryBytes(this, name);
}

void TFileListBox::SetDirectory(const std::string& directory) {
  directory_ = directory;
  Fill();
}

void TFileListBox::SetPatterns(std::vector<std::string> patterns) {
  patterns_ = std::move(patterns);
  Fill();
}

void TFileListBox::SetShowHidden(bool show) {
  showHidden_ = show;
  Fill();
}

void TFileListBox::Fill() {
  std::vector<std::string> names;
  for (TDirectoryEntry& entry : DirectoryEntries(directory_)) {
    if (IsHidden(entry.Name) && !showHidden_)
      continue;
    // A link counts as the file it leads to; a broken one, like a FIFO or a device, is no
    // file to open.
    if (entry.Kind != TEntryKind::File &&
        !(entry.Kind == TEntryKind::Link && FileExists(ChildPath(directory_, entry.Name))))
      continue;
    if (std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& pattern) {
          return MatchesPattern(entry.Name, pattern);
        }))
      names.push_back(std::move(entry.Name));
  }
  SortForListing(names);
  const std::string current = EntryName(currentItem());
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const std::string& name : names) {
    auto* entry = new QListWidgetItem(icon, ToQt(name), this);
    SetEntryBytes(entry, name);
    entry->setToolTip(entry->text());
  }
  // A type or the hidden files shown keep the entry the user was on, when it is still there.
  if (QListWidgetItem* again = current.empty() ? nullptr : FindEntry(current))
    setCurrentItem(again);
}

void TFileListBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    QListWidgetItem* entry = currentItem();
    Guarded(this, [this, entry] {
      if (entry != nullptr && OnChoose)
        OnChoose(entry);
    });
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

// TFormFileBox

TFormFileBox::TFormFileBox(QWidget* parent) : QDialog(parent) {
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFont(WindowFont());
  setWindowTitle(QStringLiteral("Open"));

  EditFileName = new QLineEdit(this);
  LabelFileName = MakeBuddyLabel(this, "File &name:", EditFileName);
  FileList = new TFileListBox(this);
  DirList = new TDirectoryListBox(this);
  LabelDirectories = MakeBuddyLabel(this, "&Folders:", DirList);
  LabelDirectory = new QLabel(this);
  // However long the path, the label keeps to its column (ShowDirectory cuts it).
  LabelDirectory->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ComboFileType = new QComboBox(this);
  LabelFileType = MakeBuddyLabel(this, "Files of &type:", ComboFileType);
  DriveCombo = new TDriveComboBox(this);
  DriveCombo->SetDirList(DirList);
  LabelDrive = MakeBuddyLabel(this, "&Drive:", DriveCombo);
  ButtonOK = MakeDialogButton(this, "&OK", 0, 0);
  ButtonCancel = MakeDialogButton(this, "&Cancel", 0, 0);
  // Enter in the name box or a type or drive box is OK; on a button, that button. The lists
  // take their own Enter.
  ButtonOK->setAutoDefault(true);
  ButtonOK->setDefault(true);
  ButtonCancel->setAutoDefault(true);

  // Files on the left, folders on the right, as the name box and its list belong together.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 8, 8, 8);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(3);
  grid->addWidget(LabelFileName, 0, 0);
  grid->addWidget(EditFileName, 1, 0);
  grid->addWidget(FileList, 2, 0);
  grid->addWidget(LabelFileType, 3, 0);
  grid->addWidget(ComboFileType, 4, 0);
  grid->addWidget(LabelDirectories, 0, 1);
  grid->addWidget(LabelDirectory, 1, 1);
  grid->addWidget(DirList, 2, 1);
  grid->addWidget(LabelDrive, 3, 1);
  grid->addWidget(DriveCombo, 4, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addStretch();
  grid->addLayout(buttons, 1, 2, 4, 1);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowMinimumHeight(3, 16);
  resize(600, 360);

  setTabOrder(EditFileName, FileList);
  setTabOrder(FileList, DirList);
  setTabOrder(DirList, ComboFileType);
  setTabOrder(ComboFileType, DriveCombo);
  setTabOrder(DriveCombo, ButtonOK);
  setTabOrder(ButtonOK, ButtonCancel);

  // As in Qt's dialog: hidden files are left out until asked for (the file list's context
  // menu, or Ctrl+H); a typed hidden name opens all the same.
  ActionShowHidden = new QAction(QStringLiteral("Show &hidden files"), this);
  ActionShowHidden->setCheckable(true);
  ActionShowHidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  ActionShowHidden->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(ActionShowHidden);
  FileList->addAction(ActionShowHidden);
  FileList->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Backspace (outside the name box, which keeps its own) and Alt+Up: the enclosing folder.
  ActionParent = new QAction(QStringLiteral("&Up one folder"), this);
  ActionParent->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::ALT | Qt::Key_Up)});
  ActionParent->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(ActionParent);

  DirList->OnChange = [this](QObject* sender) { DirListChange(sender); };
  FileList->OnChoose = [this](QListWidgetItem* item) { FileListChoose(item); };
  OnEvent(FileList, &QListWidget::currentItemChanged, this,
          [this] { FileListCurrentChange(FileList->currentItem()); });
  OnEvent(EditFileName, &QLineEdit::textChanged, this,
          [this] { ButtonOK->setEnabled(!EditFileName->text().isEmpty()); });
  OnEvent(ComboFileType, &QComboBox::currentIndexChanged, this,
          [this] { ComboFileTypeChange(ComboFileType->currentIndex()); });
  OnEvent(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(ButtonOK); });
  OnEvent(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(ButtonCancel); });
  OnEvent(ActionShowHidden, &QAction::toggled, this,
          [this] { FileList->SetShowHidden(ActionShowHidden->isChecked()); });
  OnEvent(ActionParent, &QAction::triggered, this, [this] { ActionParentExecute(ActionParent); });

  ButtonOK->setEnabled(false);
  SetFileTypes({});
  EditFileName->setFocus();
}

TFormFileBox::~TFormFileBox() {
  // Never leave the application with a hook bound to a dialog that is gone.
  if (isVisible())
    TApplication::Instance().OnException = SavedOnException;
}

void TFormFileBox::SetDirectory(const std::string& dir) {
  const std::string start = NearestExistingDirectory(dir.empty() ? CurrentDirectory() : dir);
  try {
    DriveCombo->SetDrive(VolumeOf(CleanDirectory(start), MountedVolumes()));
    DirList->SetDirectory(start);
  } catch (const Exception&) {
    // A folder that cannot be read is no reason not to open: start where there always is one.
    DriveCombo->SetDrive(FallbackVolume());
    DirList->SetDirectory(FallbackVolume());
  }
  DirListChange(DirList);
}

void TFormFileBox::SetFileTypes(std::vector<TFileType> types) {
  if (types.empty())
    types.push_back({QStringLiteral("All files"), {"*"}});
  types_ = std::move(types);
  const QSignalBlocker blocker(ComboFileType);
  ComboFileType->clear();
  for (const TFileType& type : types_)
    ComboFileType->addItem(type.Caption());
  ComboFileType->setCurrentIndex(0);
  ComboFileType->setEnabled(types_.size() > 1);
  ComboFileTypeChange(0);
}

void TFormFileBox::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous())
    return;
  // The directory dialog's hook: a volume that cannot be read is named, and left.
  TApplication& application = TApplication::Instance();
  SavedOnException = application.OnException;
  application.OnException = [this](QObject*, Exception& e) { ShowDialogException(DriveCombo, e); };
  CentreWindow(this);
}

void TFormFileBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowDirectory();
}

void TFormFileBox::ShowDirectory() {
  // The end of a long path says most: its start gives way.
  const QString path = ToQt(DirList->Directory());
  LabelDirectory->setText(
      LabelDirectory->fontMetrics().elidedText(path, Qt::ElideLeft, LabelDirectory->width()));
  LabelDirectory->setToolTip(path);
}

void TFormFileBox::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (!event->spontaneous())
    TApplication::Instance().OnException = SavedOnException;
}

std::string TFormFileBox::TypedPath() const {
  // ToQt's text of a name, listed or typed, is its bytes again.
  const std::string name = NativePath(FromQt(EditFileName->text()));
  const bool absolute = !name.empty() && IsPathDelimiter(name[0]);
  return CleanDirectory(absolute ? name : ChildPath(DirList->Directory(), name));
}

void TFormFileBox::ButtonOKClick(QObject*) {
  if (EditFileName->text().isEmpty())
    return;
  std::string path = TypedPath();
  // A folder typed in is opened, as in any file dialog.
  if (DirectoryExists(path)) {
    DirList->SetDirectory(path);
    EditFileName->clear();
    return;
  }
  const std::string name = ExtractFileName(path);
  if (!DefaultSuffix.empty() && name.find('.') == std::string::npos)
    path += "." + DefaultSuffix;
  if (PathMustExist && !DirectoryExists(CleanDirectory(ExtractFilePath(path)))) {
    MessageBeep(kBeepSimple);
    ShowMessageBox(ToQt("Folder not found: " + ExtractFilePath(path)));
    return;
  }
  if (FileMustExist && !FileExists(path)) {
    MessageBeep(kBeepSimple);
    ShowMessageBox(
        ToQt((EntryKindOf(path) == TEntryKind::None ? "File not found: " : "Not a regular file: ") +
             path));
    return;
  }
  FileName = path;
  done(mrOk);
}

void TFormFileBox::ButtonCancelClick(QObject*) {
  done(mrCancel);
}

void TFormFileBox::reject() {
  ButtonCancelClick(this);
}

void TFormFileBox::DirListChange(QObject*) {
  const std::string directory = DirList->Directory();
  FileList->SetDirectory(directory);
  ShowDirectory();
  // A name taken from the list belonged to the folder left; a typed one stays.
  if (!listText_.isEmpty() && EditFileName->text() == listText_)
    EditFileName->clear();
  listText_.clear();
}

void TFormFileBox::FileListChoose(QListWidgetItem* item) {
  FileListCurrentChange(item);
  ButtonOKClick(FileList);
}

void TFormFileBox::FileListCurrentChange(QListWidgetItem* item) {
  if (item == nullptr)
    return;
  listText_ = ToQt(TFileListBox::EntryName(item));
  EditFileName->setText(listText_);
}

void TFormFileBox::ComboFileTypeChange(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < types_.size())
    FileList->SetPatterns(types_[static_cast<std::size_t>(index)].Patterns);
}

void TFormFileBox::ActionParentExecute(QObject*) {
  const std::string directory = DirList->Directory();
  if (directory != RootOf(directory))
    DirList->SetDirectory(ExtractFilePath(directory));
}

}  // namespace fendro
