// TFormMain: the program's one window. Main page of icons, one page per function, the
// About page, the menu, Start/Abort/Close, the status panel and the 100 ms timer that
// keeps them in step with the task state. The shell lives in FMain.cpp; the Split, Join
// and Checksum pages' handlers in FMainPages.cpp.
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "FMainPages.h"
#include "MChecksum.h"
#include "MJoin.h"
#include "MPartSize.h"
#include "MSplit.h"
#include "MVerify.h"
#include "Toolkit.h"

class QAction;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QListWidget;
class QMenu;
class QMenuBar;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace fendro {

enum TTaskKind : std::uint8_t { tkSplit = 0, tkJoin = 1, tkChecksum = 2, tkNone = 3 };

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // Components, each named as in the form description.
  QStackedWidget* PageControl = nullptr;
  QWidget* TabSplit = nullptr;
  QWidget* TabJoin = nullptr;
  QWidget* TabAbout = nullptr;
  QWidget* TabMain = nullptr;
  QWidget* TabChecksum = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelTop = nullptr;
  QLabel* StatusPanel = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QMenu* Function1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* MenuExit = nullptr;
  QAction* MenuJoin = nullptr;
  QAction* MenuSplit = nullptr;
  QAction* MenuChecksum = nullptr;
  QAction* MenuMain = nullptr;
  QAction* MenuAbout = nullptr;
  TImageList* ImageList1 = nullptr;
  QTimer* Timer1 = nullptr;
  TOpenDialog* OpenDialogSplit = nullptr;
  TOpenDialog* OpenDialogJoin = nullptr;
  TOpenDialog* OpenDialogChecksum = nullptr;
  QPushButton* ButtonClose = nullptr;
  QPushButton* ButtonStart = nullptr;
  QPushButton* ButtonAbort = nullptr;
  QListWidget* ListViewMain = nullptr;
  TPanel* Panel2 = nullptr;
  QLabel* Label16 = nullptr;
  QPlainTextEdit* MemoAbout = nullptr;

  // Split page.
  QLabel* Label14 = nullptr;
  QLabel* Label1 = nullptr;
  TEdit* EditInputFileSplit = nullptr;
  QPushButton* ButtonInputFileSplit = nullptr;
  QLabel* Label5 = nullptr;
  TEdit* EditInputFileSplitSize = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label2 = nullptr;
  TEdit* EditOutputFileSplit = nullptr;
  QPushButton* ButtonOutputfileSplit = nullptr;
  QLabel* Label3 = nullptr;
  TEdit* EditOutputFileSplitSize = nullptr;
  QLabel* Label4 = nullptr;
  // The part size for a medium or a number of parts, and the set that Start will write.
  QComboBox* ComboBoxPresetSplit = nullptr;  // "Custom", then the presets
  QCheckBox* CheckBoxPartsSplit = nullptr;
  QSpinBox* SpinEditPartsSplit = nullptr;
  QLabel* LabelPartsSplit = nullptr;
  QLabel* LabelPlanSplit = nullptr;
  QLabel* LabelWarningsSplit = nullptr;
  QCheckBox* CheckBoxChecksumFile = nullptr;  // write BASE.sha256 beside the parts

  // Join page.
  QLabel* Label15 = nullptr;
  QLabel* Label7 = nullptr;
  TEdit* EditInputFileJoin = nullptr;
  QPushButton* ButtonInputFileJoin = nullptr;
  QLabel* Label11 = nullptr;
  TEdit* EditInputFileJoinSize = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  TEdit* EditInputFilesCount = nullptr;
  QLabel* Label8 = nullptr;
  TEdit* EditOutputFileJoin = nullptr;
  QPushButton* ButtonOutputFileJoin = nullptr;
  QLabel* Label9 = nullptr;
  TEdit* EditOutputFileJoinSize = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* LabelChecksumFileJoin = nullptr;  // the set's checksum file, as analysis found it

  // Checksum page.
  QLabel* Label24 = nullptr;
  QLabel* Label17 = nullptr;
  TEdit* EditInputFileChecksum = nullptr;
  QPushButton* ButtonOpenFileChecksum = nullptr;
  QLabel* Label21 = nullptr;
  TEdit* EditFileChecksumFileSize = nullptr;
  QLabel* Label22 = nullptr;
  QLabel* Label18 = nullptr;
  TEdit* EditAmountOfChecksumFiles = nullptr;
  QLabel* Label23 = nullptr;
  TEdit* EditChecksum = nullptr;
  QListWidget* ListVerifyChecksum = nullptr;  // each part against the set's checksum file

  // Progress of a run on each function page, and the running task on the Main page.
  QProgressBar* ProgressBarSplit = nullptr;
  QLabel* LabelProgressSplit = nullptr;
  QProgressBar* ProgressBarJoin = nullptr;
  QLabel* LabelProgressJoin = nullptr;
  QProgressBar* ProgressBarChecksum = nullptr;
  QLabel* LabelProgressChecksum = nullptr;
  TPanel* PanelRunning = nullptr;
  QLabel* LabelRunning = nullptr;
  QProgressBar* ProgressBarRunning = nullptr;
  QPushButton* ButtonAbortRunning = nullptr;
  QLabel* LabelClosing = nullptr;

  // The window's own fields.
  std::unique_ptr<TFileSplitter> Splitter;
  std::unique_ptr<TJoiner> Joiner;
  std::unique_ptr<TChecksum> Checksum;
  std::unique_ptr<TVerifier> Verifier;  // the Checksum page's check of a set's parts
  TTaskKind RunningTask = tkNone;
  // What the Split page learns of its output directory's file system.
  std::function<TVolumeInfo(const std::string& directory)> VolumeQuery = QueryVolume;

  // Shell handlers (FMain.cpp).
  void FormCreate(QObject* sender);
  void FormDestroy(QObject* sender);
  void FormActivate(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  void MenuSplitClick(QObject* sender);
  void MenuJoinClick(QObject* sender);
  void MenuChecksumClick(QObject* sender);
  void MenuAboutClick(QObject* sender);
  void MenuMainClick(QObject* sender);
  void ListViewMainClick(QObject* sender);
  void ButtonStartClick(QObject* sender);
  void ButtonAbortClick(QObject* sender);
  void MenuExitClick(QObject* sender);
  void ButtonCloseClick(QObject* sender);
  void Timer1Timer(QObject* sender);
  void PanelBottomResize(QObject* sender);

  // Page operations and handlers (FMainPages.cpp).
  void ButtonInputFileSplitClick(QObject* sender);
  void ButtonOutputfileSplitClick(QObject* sender);
  void EditOutputFileSplitSizeKeyPress(QObject* sender, char& key);
  void ComboBoxPresetSplitSelect(QObject* sender);
  const TPreset* PresetChosenSplit() const;  // nullptr for "Custom"
  void CheckBoxPartsSplitClick(QObject* sender);
  void SpinEditPartsSplitChange(QObject* sender);
  void EditOutputFileSplitSizeEdited(QObject* sender);
  // The part size for the chosen number of parts, into the box, while that choice is on.
  void ApplyPartCountSplit();
  // The set that Start would write, and what the output directory cannot hold.
  void ShowSplitPlan();
  void SplitProgress(const std::string& path);
  void StartSplit();
  void AbortSplit();
  void ButtonInputFileJoinClick(QObject* sender);
  void ButtonOutputFileJoinClick(QObject* sender);
  void JoinProgress(const std::string& path);
  void StartJoin();
  void AbortJoin();
  void ButtonOpenFileChecksumClick(QObject* sender);
  void ChecksumProgress(const std::string& path);
  void StartChecksum();
  void AbortChecksum();
  // After a checksum run of a set or of a checksum file: every part against the file.
  void VerifyChecksumSet();

  // A file handed to a page as if chosen with its "..." button, with that page's checks.
  void TakeSplitFile(const std::string& path);
  void TakeJoinFile(const std::string& path);
  void TakeChecksumFile(const std::string& path);
  // A file given on the command line or dropped on the Main page away from its icons: the
  // Join page for a ".001" file, the Split page for any other.
  void OpenFile(const std::string& path);
  // A file dropped on the window; target is the widget under the drop.
  void DropFile(const std::string& path, QWidget* target, const QPoint& at);
  // The one local file that a drag carries, as the file system names it.
  static std::optional<std::string> DraggedFile(const QMimeData* mime);

  // Progress of the running task and the end state of the last run (FMainPages.cpp).
  void ShowProgress();
  void AbortRunningClick(QObject* sender);

  // Remembered places, in Qt's settings store.
  void LoadPlaces();
  void SavePlaces() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  TPageState Pages;  // what the function pages keep between calls (FMainPages.h)
};

}  // namespace fendro
