#include "DirControls.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <set>
#include <sstream>

#include "Exceptions.h"
#include "Files.h"
#include "Path.h"
#include "Toolkit.h"

namespace fendro {

namespace {

TVolumeLister volumeLister;

// Mount point fields escape blanks and a few others as \ooo.
std::string DecodeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

bool IsPseudoFileSystem(const std::string& type) {
  static const std::set<std::string> kPseudo = {
      "proc",       "sysfs",       "cgroup",     "cgroup2",    "devpts",
      "mqueue",     "devtmpfs",    "securityfs", "debugfs",    "tracefs",
      "pstore",     "bpf",         "configfs",   "fusectl",    "hugetlbfs",
      "autofs",     "binfmt_misc", "efivarfs",   "rpc_pipefs", "nsfs",
      "selinuxfs",  "nfsd",        "ramfs",      "squashfs",   "fuse.gvfsd-fuse",
      "fuse.portal"};
  return kPseudo.count(type) > 0;
}

bool StartsWithDir(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// System areas that hold no user data; removable media under /run/media stay.
bool IsSystemArea(const std::string& mountPoint) {
  for (const char* area : {"/proc", "/sys", "/dev", "/snap"}) {
    if (StartsWithDir(mountPoint, area))
      return true;
  }
  return StartsWithDir(mountPoint, "/run") && !StartsWithDir(mountPoint, "/run/media");
}

std::vector<std::string> ReadMounts() {
  std::vector<std::string> volumes;
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    if (!(fields >> device >> mountPoint >> type))
      continue;
    mountPoint = DecodeMountField(mountPoint);
    if (IsPseudoFileSystem(type) || IsSystemArea(mountPoint))
      continue;
    // Files bind-mounted into containers (/etc/hosts ...) are no volumes; a mount point that
    // cannot even be examined stays, as a volume that is not ready.
    struct stat info {};
    if (::stat(mountPoint.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
      continue;
    volumes.push_back(mountPoint);
  }
  return volumes;
}

int CompareNames(const std::string& a, const std::string& b) {
  const int folded = QString::compare(ToQt(a), ToQt(b), Qt::CaseInsensitive);
  return folded != 0 ? folded : a.compare(b);
}

struct TReadResult {
  int error = 0;
  std::vector<std::string> subdirectories;
};

TReadResult ReadSubdirectories(const std::string& directory) {
  TReadResult result;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    result.error = errno != 0 ? errno : EIO;
    return result;
  }
  const std::string prefix = directory == "/" ? directory : directory + "/";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.empty() || name == "." || name == "..")
      continue;
    bool isDir = entry->d_type == DT_DIR;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isDir = ::stat((prefix + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    if (isDir)
      result.subdirectories.push_back(name);
  }
  ::closedir(dir);
  // Hidden directories after the others: listed, so that ~/.local can be chosen, but out
  // of the way of the ones people mostly want.
  std::sort(result.subdirectories.begin(), result.subdirectories.end(),
            [](const std::string& a, const std::string& b) {
              const bool hiddenA = a[0] == '.';
              const bool hiddenB = b[0] == '.';
              if (hiddenA != hiddenB)
                return hiddenB;
              return CompareNames(a, b) < 0;
            });
  return result;
}

bool CanReadRoot(const std::string& volume) {
  DIR* dir = ::opendir(volume.c_str());
  if (dir == nullptr)
    return false;
  ::closedir(dir);
  return true;
}

constexpr int kPathRole = Qt::UserRole;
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
    return {base.width() + index.data(kLevelRole).toInt() * kIndent, kItemHeight};
  }
};

}  // namespace

TVolumeLister SetVolumeLister(TVolumeLister lister) {
  TVolumeLister previous = std::move(volumeLister);
  volumeLister = std::move(lister);
  return previous;
}

std::vector<std::string> MountedVolumes() {
  std::vector<std::string> volumes = volumeLister ? volumeLister() : ReadMounts();
  for (std::string& volume : volumes) {
    volume = CleanDirectory(volume);
  }
  volumes.push_back("/");
  std::sort(volumes.begin(), volumes.end(), [](const std::string& a, const std::string& b) {
    if (a == "/" || b == "/")
      return a == "/" && b != "/";
    return CompareNames(a, b) < 0;
  });
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  return volumes;
}

std::string VolumeOf(const std::string& path, const std::vector<std::string>& volumes) {
  std::string best = "/";
  for (const std::string& volume : volumes) {
    if (volume != "/" && StartsWithDir(path, volume) && volume.size() > best.size())
      best = volume;
  }
  return best;
}

std::string CleanDirectory(const std::string& path) {
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char buffer[PATH_MAX];
    const std::string cwd = ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "/";
    absolute = cwd + "/" + absolute;
  }
  std::vector<std::string> parts;
  std::istringstream components(absolute);
  std::string part;
  while (std::getline(components, part, '/')) {
    if (part.empty() || part == ".")
      continue;
    if (part == "..") {
      if (!parts.empty())
        parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string clean;
  for (const std::string& p : parts) {
    clean += "/" + p;
  }
  return clean.empty() ? "/" : clean;
}

void SetUpFixedDialog(QDialog* dialog) {
  dialog->setWindowFlags((dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint) |
                         Qt::MSWindowsFixedSizeDialogHint);
  dialog->setFont(UiFont(11));
}

QPushButton* MakeDialogButton(QWidget* parent, const char* caption, int left, int top) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setGeometry(left, top, 75, 25);
  button->setAutoDefault(false);
  return button;
}

std::string NearestExistingDirectory(const std::string& directory) {
  if (directory.empty())
    return directory;
  const bool trailing = directory.back() == '/';
  std::string path = CleanDirectory(directory);
  const std::string volume = VolumeOf(path, MountedVolumes());
  while (!DirectoryExists(path) && path != volume && path != "/") {
    path = CleanDirectory(ExtractFilePath(path));
  }
  if (path == CleanDirectory(directory) || !DirectoryExists(path))
    return directory;
  return trailing && path != "/" ? path + "/" : path;
}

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
  connect(this, &QComboBox::activated, this, [this](int index) {
    Guarded(this, [this, index] { SetDrive(FromQt(itemText(index))); });
  });
}

void TDriveComboBox::Rescan() {
  const std::string current = count() > 0 ? Drive() : std::string("/");
  const QSignalBlocker blocker(this);
  clear();
  const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
  for (const std::string& volume : MountedVolumes()) {
    addItem(icon, ToQt(volume));
  }
  setCurrentIndex(IndexOf(current));
}

int TDriveComboBox::IndexOf(const std::string& volume) {
  int index = findText(ToQt(volume), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) {
    addItem(style()->standardIcon(QStyle::SP_DriveHDIcon), ToQt(volume));
    index = count() - 1;
  }
  return index;
}

std::string TDriveComboBox::Drive() const {
  return FromQt(currentText());
}

void TDriveComboBox::ShowDrive(const std::string& volume) {
  const QSignalBlocker blocker(this);
  setCurrentIndex(IndexOf(CleanDirectory(volume)));
}

void TDriveComboBox::SetDrive(const std::string& volume) {
  const std::string clean = CleanDirectory(volume);
  ShowDrive(clean);
  if (dirList_ == nullptr)
    return;
  const std::string listDirectory = dirList_->Directory();
  if (listDirectory.empty() || VolumeOf(listDirectory, MountedVolumes()) != clean)
    dirList_->SetDirectory(dirList_->CurrentDirOf(clean));
}

void TDriveComboBox::SetDirList(TDirectoryListBox* list) {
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
  return item != nullptr ? FromQt(item->data(kPathRole).toString()) : std::string();
}

QListWidgetItem* TDirectoryListBox::FindEntry(const std::string& path) const {
  for (int i = 0; i < count(); ++i) {
    if (EntryPath(item(i)) == path)
      return item(i);
  }
  return nullptr;
}

std::string TDirectoryListBox::CurrentDirOf(const std::string& volume) const {
  const auto found = volumeDirs_.find(volume);
  return found != volumeDirs_.end() ? found->second : volume;
}

void TDirectoryListBox::SetDirectory(const std::string& directory) {
  const std::string clean = CleanDirectory(directory);
  const std::string volume = VolumeOf(clean, MountedVolumes());
  TReadResult read = ReadSubdirectories(clean);
  if (read.error != 0) {
    if (clean == volume || !CanReadRoot(volume)) {
      // The drive box names the volume that failed, as it does when it was chosen there.
      if (driveCombo_ != nullptr)
        driveCombo_->ShowDrive(volume);
      throw EInOutError(kErrorNotReady, IoErrorMessage(kErrorNotReady));
    }
    RaiseInOutError(read.error);
  }
  const bool changed = clean != directory_;
  directory_ = clean;
  volumeDirs_[volume] = clean;
  Fill(read.subdirectories);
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
    entry->setData(kPathRole, ToQt(path));
    entry->setData(kLevelRole, level);
    return entry;
  };
  QListWidgetItem* current = add(open, "/", "/", 0);
  int level = 0;
  std::string path;
  std::istringstream components(directory_);
  std::string part;
  while (std::getline(components, part, '/')) {
    if (part.empty())
      continue;
    path += "/" + part;
    current = add(open, part, path, ++level);
  }
  const std::string prefix = directory_ == "/" ? directory_ : directory_ + "/";
  for (const std::string& name : subdirectories) {
    add(closed, name, prefix + name, level + 1);
  }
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
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

}  // namespace fendro
