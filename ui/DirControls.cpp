/*
 * Supplies the directory list and the drive box, with the volume and path helpers the dialogs
 * share. A choice in the drive box goes through SetDrive to the list's SetDirectory, which reads
 * the disk, refills the list, has the box show the volume and reports a change through OnChange.
 * The list answers with ShowDrive, which moves nothing, so the two cannot call each other in a
 * circle. Volumes come from VolumesToChoose, which asks for them anew at each call, through the
 * lister set by SetVolumeLister if there is one.
 */
#include "DirControls.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <string_view>

#include "Directories.h"
#include "Exceptions.h"
#include "Files.h"
#include "MUtil.h"
#include "Path.h"
#include "Toolkit.h"

namespace fendro {

namespace {

// When empty, VolumesToChoose asks SystemVolumes instead.
TVolumeLister volumeLister;

int CompareNames(const std::string& a, const std::string& b) {
  const int folded = QString::compare(ToQt(a), ToQt(b), Qt::CaseInsensitive);
  // Names that differ only in case are ordered by their bytes, so "Docs" comes before "docs" on
  // every run, and 0 is left for identical names. That also puts equal roots side by side for
  // std::unique.
  return folded != 0 ? folded : a.compare(b);
}

// The path is kept apart from the visible text, which for a directory is just its last part; the
// level feeds the delegate's indent.
constexpr int kBytesRole = Qt::UserRole;
constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kItemHeight = 16;
constexpr int kIndent = 10;

// Indents each entry by its tree level, at the list's fixed item height.
class TDirItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.adjust(index.data(kLevelRole).toInt() * kIndent, 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    // The indent counts towards the width, so that a deep entry is not measured too narrow: level
    // 3 adds 30 pixels.
    return {base.width() + index.data(kLevelRole).toInt() * kIndent, kItemHeight};
  }
};

}  // namespace

// Hidden names after the others: listed, so that ~/.local can be chosen, but out of the way
// of the ones people mostly want.
void SortForListing(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    const bool hiddenA = a[0] == '.';
    const bool hiddenB = b[0] == '.';
    // When just one is hidden, a comes first exactly if b is the hidden one: "Apps", "bin",
    // ".local".
    if (hiddenA != hiddenB)
      return hiddenB;
    return CompareNames(a, b) < 0;
  });
}

TVolumeLister SetVolumeLister(TVolumeLister lister) {
  TVolumeLister previous = std::move(volumeLister);
  volumeLister = std::move(lister);
  // Handing back the previous lister lets a caller put it in place again later.
  return previous;
}

std::string FallbackVolume() {
  return RootOf(CleanDirectory(std::string()));
}

namespace {

// The volumes of the drive box, each with its label.
std::vector<TVolume> VolumesToChoose() {
  std::vector<TVolume> volumes;
  if (volumeLister) {
    for (std::string& root : volumeLister())
      volumes.push_back({std::move(root), {}});
  } else {
    volumes = SystemVolumes();
  }
  // Both sources are brought to one spelling first, since the duplicates below are found by
  // comparing the roots exactly. The fallback is added in each case, so the result is never empty.
  for (TVolume& volume : volumes)
    volume.Root = CleanDirectory(volume.Root);
  volumes.push_back({FallbackVolume(), {}});
  // A root is a prefix of every path on its volume, so "/" sorts first. Stable: of two
  // entries for one volume the system's, which has the label, comes first and stays.
  std::stable_sort(volumes.begin(), volumes.end(), [](const TVolume& a, const TVolume& b) {
    return CompareNames(a.Root, b.Root) < 0;
  });
  volumes.erase(std::unique(volumes.begin(), volumes.end(),
                            [](const TVolume& a, const TVolume& b) { return a.Root == b.Root; }),
                volumes.end());
  return volumes;
}

}  // namespace

std::vector<std::string> MountedVolumes() {
  std::vector<std::string> roots;
  for (const TVolume& volume : VolumesToChoose())
    roots.push_back(volume.Root);
  return roots;
}

std::string VolumeOf(const std::string& path, const std::vector<std::string>& volumes) {
  std::string best = RootOf(path);
  for (const std::string& volume : volumes) {
    // The longest volume containing the path wins: for "/mnt/usb/photos" with "/", "/mnt" and
    // "/mnt/usb" mounted, best grows from 1 to 4 to 8 characters. With no match the path's own
    // root remains.
    if (IsWithin(path, volume) && volume.size() > best.size())
      best = volume;
  }
  return best;
}

void SetUpFixedDialog(QDialog* dialog) {
  dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                         Qt::MSWindowsFixedSizeDialogHint);
  dialog->setFont(WindowFont());
}

QPushButton* MakeDialogButton(QWidget* parent, const char* caption, int left, int top) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setGeometry(left, top, 75, 25);
  // In a QDialog, auto-default buttons would respond to Enter, which the edit field and the
  // directory list handle themselves.
  button->setAutoDefault(false);
  return button;
}

std::string NearestExistingDirectory(const std::string& directory) {
  if (directory.empty())
    return directory;
  const bool trailing = IsPathDelimiter(directory.back());
  std::string path = CleanDirectory(directory);
  const std::string volume = VolumeOf(path, MountedVolumes());
  const std::string root = RootOf(path);
  // Climbs one level at a time but not past the volume, so a missing directory on one volume does
  // not lead to a directory on another. The root is a second stop that ends the loop.
  while (!DirectoryExists(path) && path != volume && path != root) {
    path = CleanDirectory(ExtractFilePath(path));
  }
  // The caller's own spelling comes back when the directory exists or when nothing was found.
  // Otherwise "/home/work/old/" becomes "/home/work/" if "old" is gone, keeping the trailing
  // separator.
  if (path == CleanDirectory(directory) || !DirectoryExists(path))
    return directory;
  return trailing ? IncludeBackslash(path) : path;  // a root ends in its separator
}

void ShowDialogException(TDriveComboBox* combo, Exception& e) {
  TApplication& application = TApplication::Instance();
  if (auto* io = dynamic_cast<EInOutError*>(&e);
      io != nullptr && io->Kind == TErrorKind::NotReady) {
    // Built before the box moves to the fallback, because Drive() still names the volume that
    // failed. Errors of another kind skip this block and keep their message.
    e.SetMessage("Drive:  " + DriveName(combo->Drive()) + ": not ready.");
    try {
      combo->SetDrive(FallbackVolume());
    } catch (const Exception&) {
      // That volume cannot be read either: the list stays where it is, and the drive
      // box shows the list's volume again; the drive message above is all that is shown.
      if (combo->DirList() != nullptr)
        combo->ShowDrive(VolumeOf(combo->DirList()->Directory(), MountedVolumes()));
    }
    // Lets the moved list and drive box repaint before the exception is shown.
    application.ProcessMessages();
  }
  application.ShowException(e);
}

void SetEntryBytes(QListWidgetItem* item, const std::string& bytes) {
  item->setData(kBytesRole, ToQt(bytes));
}

std::string EntryBytes(const QListWidgetItem* item) {
  // A null item gives an empty string, so callers can pass currentItem() unchecked.
  return item != nullptr ? FromQt(item->data(kBytesRole).toString()) : std::string();
}

QListWidgetItem* FindEntryBytes(const QListWidget* list, const std::string& bytes) {
  for (int i = 0; i < list->count(); ++i) {
    if (EntryBytes(list->item(i)) == bytes)
      return list->item(i);
  }
  return nullptr;
}

// Centres over the parent's top-level window, or without a parent on the active window's screen,
// or else on the primary one. With no screen at all the window stays where it is. Set the size
// first, as the position is worked out from the frame.
void CentreWindow(QWidget* window) {
  QRect area;
  if (QWidget* parent = window->parentWidget(); parent != nullptr) {
    area = parent->window()->frameGeometry();
  } else {
    QWidget* active = QApplication::activeWindow();
    QScreen* screen = active != nullptr ? active->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
      return;
    area = screen->availableGeometry();
  }
  QRect frame = window->frameGeometry();
  frame.moveCenter(area.center());
  window->move(frame.topLeft());
}

// TDriveComboBox

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  Rescan();
  // activated fires on a user's choice and not on setCurrentIndex, so showing a volume from code
  // does not start a move of the list.
  connect(this, &QComboBox::activated, this, [this](int index) {
    Guarded(this, [this, index] { SetDrive(FromQt(itemData(index).toString())); });
  });
}

void TDriveComboBox::Rescan() {
  // Taken before clear() empties the box. If that volume has since gone, IndexOf adds it again, so
  // the selection survives a rescan.
  const std::string current = count() > 0 ? Drive() : FallbackVolume();
  const QSignalBlocker blocker(this);
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const TVolume& volume : VolumesToChoose()) {
    const std::string caption =
        volume.Label.empty() ? volume.Root : volume.Root + "  [" + volume.Label + "]";
    addItem(icon, ToQt(caption), ToQt(volume.Root));
  }
  setCurrentIndex(IndexOf(current));
}

// Finds the volume's entry, or appends one without a label, so the result is always a valid index.
int TDriveComboBox::IndexOf(const std::string& volume) {
  int index = findData(ToQt(volume), Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), ToQt(volume), ToQt(volume));
    index = count() - 1;
  }
  return index;
}

std::string TDriveComboBox::Drive() const {
  // Read from the item's data, as the caption may carry a label after the root.
  return FromQt(currentData().toString());
}

void TDriveComboBox::ShowDrive(const std::string& volume) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(IndexOf(CleanDirectory(volume)));
}

void TDriveComboBox::SetDrive(const std::string& volume) {
  const std::string clean = CleanDirectory(volume);
  // The box changes before the list is read, so if the read throws, the box already names the
  // volume that failed.
  ShowDrive(clean);
  if (dirList_ == nullptr)
    return;
  const std::string listDirectory = dirList_->Directory();
  // A list already on this volume stays where it is. Otherwise it returns to the directory last
  // opened there, or to the volume itself on a first visit.
  if (listDirectory.empty() || VolumeOf(listDirectory, MountedVolumes()) != clean)
    dirList_->SetDirectory(dirList_->CurrentDirOf(clean));
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
  // The old list lets go of this box first, so it no longer updates a box that serves another
  // list. Null is accepted and just undoes the link.
  if (dirList_ != nullptr)
    dirList_->SetDriveCombo(nullptr);
  dirList_ = list;
  if (list != nullptr) {
    list->SetDriveCombo(this);
    if (!list->Directory().empty())
      ShowDrive(VolumeOf(list->Directory(), MountedVolumes()));
  }
}

// TDirectoryListBox

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setItemDelegate(new TDirItemDelegate(this));
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { Guarded(this, [this, item] { OpenEntry(item); }); });
}

std::string TDirectoryListBox::EntryPath(const QListWidgetItem* item) {
  return EntryBytes(item);
}

QListWidgetItem* TDirectoryListBox::FindEntry(const std::string& path) const {
  return FindEntryBytes(this, path);
}

std::string TDirectoryListBox::CurrentDirOf(const std::string& volume) const {
  const auto found = volumeDirs_.find(volume);
  return found != volumeDirs_.end() ? found->second : volume;
}

void TDirectoryListBox::SetDirectory(const std::string& directory) {
  const std::string clean = CleanDirectory(directory);
  const std::string volume = VolumeOf(clean, MountedVolumes());
  // Read before anything is changed: if this fails, the list, directory_ and the remembered
  // directories keep their old values.
  TSubdirectories read = ReadSubdirectories(clean);
  if (!read.Error.Ok()) {
    // If the volume itself cannot be read, the error is "not ready", which ShowDialogException
    // answers by changing drives. If just this directory is at fault, its own error is raised and
    // the drive box is left alone.
    if (clean == volume || !CanReadDirectory(volume)) {
      // The drive box names the volume that failed, as it does when it was chosen there.
      if (driveCombo_ != nullptr)
        driveCombo_->ShowDrive(volume);
      throw EInOutError(kErrorNotReady, IoErrorMessage(kErrorNotReady));
    }
    RaiseInOutError(read.Error);
  }
  SortForListing(read.Names);
  const bool changed = clean != directory_;
  // Fill builds the tree from directory_, so this comes before it. OnChange comes last, when list,
  // box and directory_ agree, and is skipped when the same directory was merely read again.
  directory_ = clean;
  volumeDirs_[volume] = clean;
  Fill(read.Names);
  if (driveCombo_ != nullptr)
    driveCombo_->ShowDrive(volume);
  if (changed && OnChange)
    OnChange(this);
}

void TDirectoryListBox::Fill(const std::vector<std::string>& subdirectories) {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  auto add = [this](const QIcon& icon, const std::string& text, const std::string& path,
                    int level) {
    auto* entry = new QListWidgetItem(icon, ToQt(text), this);
    SetEntryBytes(entry, path);
    entry->setData(kLevelRole, level);
    return entry;
  };
  // The root, each directory on the way, the directory itself; then its subdirectories.
  std::string path = RootOf(directory_);
  QListWidgetItem* current = add(open, path, path, 0);
  int level = 0;
  // For "/home/work" the root is level 0 and rest starts as "home/work": "home" gets level 1,
  // "work" level 2, and the subdirectories level 3. Both min calls handle the last part, where
  // find returns npos and no separator is left to remove.
  for (std::string_view rest = std::string_view(directory_).substr(path.size()); !rest.empty();) {
    const std::size_t end = std::min(rest.find(kPathDelim), rest.size());
    const std::string part(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    path = ChildPath(path, part);
    current = add(open, part, path, ++level);
  }
  for (const std::string& name : subdirectories) {
    add(closed, name, ChildPath(directory_, name), level + 1);
  }
  // The open directory is selected, not its first subdirectory, so Enter straight after a move
  // reads the same directory again.
  setCurrentItem(current);
  scrollToItem(current);
}

void TDirectoryListBox::OpenEntry(QListWidgetItem* item) {
  if (item != nullptr)
    SetDirectory(EntryPath(item));
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    QListWidgetItem* entry = currentItem();
    Guarded(this, [this, entry] { OpenEntry(entry); });
    // Accepted even when opening fails, so that Enter does not travel on to the dialog around the
    // list.
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace fendro
