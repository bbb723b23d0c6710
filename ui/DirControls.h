// The drive box and the directory list of our toolkit layer. A "drive" is a volume of the
// platform's (Directories.h): on POSIX a mounted file system named by its mount point, on
// Windows a drive. The drive of a path is the volume that holds it (the longest mount point
// that prefixes it), and the fallback volume, "/" on POSIX, is always there.
#pragma once

#include <QComboBox>
#include <QListWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QKeyEvent;
class QDialog;
class QPushButton;

namespace fendro {

class Exception;
class TDirectoryListBox;
class TDriveComboBox;

// The volume that is always there: the root of the working directory ("/" on POSIX).
std::string FallbackVolume();

// The roots of the volumes worth choosing from (SystemVolumes), clean, sorted ("/" first),
// with the fallback volume among them.
std::vector<std::string> MountedVolumes();

// Test seam: while set, MountedVolumes returns what the lister gives (the fallback volume
// added when missing) instead of the system's volumes. Returns the previous lister.
using TVolumeLister = std::function<std::vector<std::string>()>;
TVolumeLister SetVolumeLister(TVolumeLister lister);

// The volume among `volumes` that holds the absolute, clean path; its root when none does.
std::string VolumeOf(const std::string& path, const std::vector<std::string>& volumes);

// The directory itself when it exists, else its nearest existing parent (with the trailing
// separator when `directory` had one). The walk stops at the root of the path's volume, so
// a volume that cannot be read still reports itself rather than another volume's place.
std::string NearestExistingDirectory(const std::string& directory);

// Sorts the names of a listing: case folded, the hidden ones (a leading ".") after the others.
void SortForListing(std::vector<std::string>& names);

// The directory and file dialogs' hook for a volume that cannot be read (an EInOutError of
// kind NotReady): the message names the drive box's volume ("Drive:  /MEDIA/USB: not
// ready."), and the box goes back to the fallback volume. Then shows e, as every other
// exception, through the application's display.
void ShowDialogException(TDriveComboBox* combo, Exception& e);

// The bytes an entry of the dialogs' lists stands for (a path, a name), kept losslessly in
// its user role; the first entry of a list that stands for given bytes, or nullptr.
void SetEntryBytes(QListWidgetItem* item, const std::string& bytes);
std::string EntryBytes(const QListWidgetItem* item);
QListWidgetItem* FindEntryBytes(const QListWidget* list, const std::string& bytes);

// Moves a top-level window to the centre of its parent, or of its screen without one.
void CentreWindow(QWidget* window);

// What the two directory dialogs share: a fixed border and the window's small font, and
// 75 x 25 buttons none of which is the default (Enter belongs to the list or to the edit
// box's key filter).
void SetUpFixedDialog(QDialog* dialog);
QPushButton* MakeDialogButton(QWidget* parent, const char* caption, int left, int top);

// The drop-down list of the mounted volumes. Choosing or setting a volume points the linked
// list at that volume's current directory; a volume whose root cannot be read makes the
// list raise EInOutError(kErrorNotReady), and the box then still holds that volume.
class TDriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // The current volume's mount point.
  std::string Drive() const;
  // Selects a volume (added to the list when unknown) and moves the linked list to it
  // when the list is on another volume.
  void SetDrive(const std::string& volume);
  // Selects a volume for display only; the list stays where it is.
  void ShowDrive(const std::string& volume);

  // Links a list both ways; nullptr unlinks.
  void SetDirList(TDirectoryListBox* list);
  TDirectoryListBox* DirList() const { return dirList_; }

  // Reads the volumes again.
  void Rescan();

 private:
  int IndexOf(const std::string& volume);
  TDirectoryListBox* dirList_ = nullptr;
};

// The tree path of the current directory (the root, each enclosing directory, the
// directory itself) followed by its subdirectories, sorted. A double-click or Enter on an
// entry opens it; a single click only selects it.
class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // The current directory: a root with its separator ("/"), any other without one.
  std::string Directory() const { return directory_; }
  // Reads the directory and makes it current; raises EInOutError and stays unchanged when
  // it cannot be read (kErrorNotReady when its volume's root cannot be read either).
  // Raises OnChange when the directory changed.
  void SetDirectory(const std::string& directory);
  // The directory the list last showed on a volume; its root when it never went there.
  std::string CurrentDirOf(const std::string& volume) const;

  // Raised after the current directory changed; runs inside SetDirectory, so what it
  // throws passes to SetDirectory's caller.
  std::function<void(QObject* sender)> OnChange;

  void SetDriveCombo(TDriveComboBox* combo) { driveCombo_ = combo; }
  TDriveComboBox* DriveCombo() const { return driveCombo_; }

  // The full path an entry stands for.
  static std::string EntryPath(const QListWidgetItem* item);
  // The entry of a path, or nullptr.
  QListWidgetItem* FindEntry(const std::string& path) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OpenEntry(QListWidgetItem* item);
  void Fill(const std::vector<std::string>& subdirectories);

  std::string directory_;
  std::map<std::string, std::string> volumeDirs_;  // volume -> last directory shown there
  TDriveComboBox* driveCombo_ = nullptr;
};

}  // namespace fendro
