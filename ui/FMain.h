// TFormMain: the program's one window. The shell lives here: the menu, the page control and
// its table of pages, Start/Abort/Close, the status panel, the 100 ms timer that keeps them
// in step with the task state, close requests and files handed to the window. Each page is
// an object of its own (MainPage, SplitPage, JoinPage, ChecksumPage, AboutPage); the fields
// and handlers below keep the names the pages' controls and operations have always had, as
// references into the pages.
#pragma once

#include <QMainWindow>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "AboutPage.h"
#include "ChecksumPage.h"
#include "JoinPage.h"
#include "MainPage.h"
#include "PageHost.h"
#include "Places.h"
#include "SplitPage.h"
#include "Toolkit.h"

class QAction;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTimer;

namespace fendro {

struct TMainIcon;

// The program as the desktop knows it: its icon on every window, and the name of its menu
// entry, which the window's class carries so that docks group the window with the entry.
void SetUpDesktopIdentity();

class TFormMain : public QMainWindow {
  Q_OBJECT

  // First, so that the references below can be bound to the pages.
  TPageHost host_;
  TPlaces places_;
  TPlaces saved_;  // as last written
  std::unique_ptr<TMainPage> main_ = std::make_unique<TMainPage>();
  std::unique_ptr<TSplitPage> split_ = std::make_unique<TSplitPage>(host_);
  std::unique_ptr<TJoinPage> join_ = std::make_unique<TJoinPage>(host_);
  std::unique_ptr<TAboutPage> about_ = std::make_unique<TAboutPage>();
  std::unique_ptr<TChecksumPage> checksum_ = std::make_unique<TChecksumPage>(host_);
  // The table of function pages, in the order of the task kinds.
  const std::array<TFunctionPage*, 3> functionPages_{split_.get(), join_.get(), checksum_.get()};

 public:
  explicit TFormMain(QWidget* parent = nullptr);
  ~TFormMain() override;

  // The shell's components.
  QStackedWidget* PageControl = nullptr;
  QWidget* const TabSplit = split_.get();
  QWidget* const TabJoin = join_.get();
  QWidget* const TabAbout = about_.get();
  QWidget* const TabMain = main_.get();
  QWidget* const TabChecksum = checksum_.get();
  TPanel* PanelBottom = nullptr;
  TPanel* PanelTop = nullptr;
  QLabel*& StatusPanel = host_.StatusPanel;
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
  QTimer* Timer1 = nullptr;
  QPushButton* ButtonClose = nullptr;
  QPushButton*& ButtonStart = host_.ButtonStart;
  QPushButton*& ButtonAbort = host_.ButtonAbort;

  // Main page (MainPage.h).
  TImageList* const ImageList1 = &main_->ImageList1;
  QListWidget*& ListViewMain = main_->ListViewMain;
  TPanel*& PanelRunning = main_->PanelRunning;
  QLabel*& LabelRunning = main_->LabelRunning;
  QProgressBar*& ProgressBarRunning = main_->ProgressBarRunning;
  QPushButton*& ButtonAbortRunning = main_->ButtonAbortRunning;
  QLabel*& LabelClosing = main_->LabelClosing;

  // About page (AboutPage.h).
  TPanel*& Panel2 = about_->Panel2;
  QLabel*& Label16 = about_->Label16;
  QPlainTextEdit*& MemoAbout = about_->MemoAbout;

  // Split page (SplitPage.h).
  QLabel*& Label14 = split_->Label14;
  QLabel*& Label1 = split_->Label1;
  TEdit*& EditInputFileSplit = split_->EditInputFileSplit;
  QPushButton*& ButtonInputFileSplit = split_->ButtonInputFileSplit;
  QLabel*& Label5 = split_->Label5;
  TEdit*& EditInputFileSplitSize = split_->EditInputFileSplitSize;
  QLabel*& Label6 = split_->Label6;
  QLabel*& Label2 = split_->Label2;
  TEdit*& EditOutputFileSplit = split_->EditOutputFileSplit;
  QPushButton*& ButtonOutputfileSplit = split_->ButtonOutputfileSplit;
  QLabel*& Label3 = split_->Label3;
  TEdit*& EditOutputFileSplitSize = split_->EditOutputFileSplitSize;
  QLabel*& Label4 = split_->Label4;
  QComboBox*& ComboBoxPresetSplit = split_->ComboBoxPresetSplit;
  QCheckBox*& CheckBoxPartsSplit = split_->CheckBoxPartsSplit;
  QSpinBox*& SpinEditPartsSplit = split_->SpinEditPartsSplit;
  QLabel*& LabelPartsSplit = split_->LabelPartsSplit;
  QLabel*& LabelPlanSplit = split_->LabelPlanSplit;
  QLabel*& LabelWarningsSplit = split_->LabelWarningsSplit;
  QCheckBox*& CheckBoxChecksumFile = split_->CheckBoxChecksumFile;
  QLabel*& LabelSpareSplit = split_->LabelSpareSplit;
  QSpinBox*& SpinEditSpareSplit = split_->SpinEditSpareSplit;
  QLabel*& LabelSpareUnitSplit = split_->LabelSpareUnitSplit;
  QProgressBar* const ProgressBarSplit = split_->Panel.Bar;
  QLabel* const LabelProgressSplit = split_->Panel.Line;
  TOpenDialog* const OpenDialogSplit = &split_->OpenDialogSplit;

  // Join page (JoinPage.h).
  QLabel*& Label15 = join_->Label15;
  QLabel*& Label7 = join_->Label7;
  TEdit*& EditInputFileJoin = join_->EditInputFileJoin;
  QPushButton*& ButtonInputFileJoin = join_->ButtonInputFileJoin;
  QLabel*& Label11 = join_->Label11;
  TEdit*& EditInputFileJoinSize = join_->EditInputFileJoinSize;
  QLabel*& Label12 = join_->Label12;
  QLabel*& Label13 = join_->Label13;
  TEdit*& EditInputFilesCount = join_->EditInputFilesCount;
  QLabel*& Label8 = join_->Label8;
  TEdit*& EditOutputFileJoin = join_->EditOutputFileJoin;
  QPushButton*& ButtonOutputFileJoin = join_->ButtonOutputFileJoin;
  QLabel*& Label9 = join_->Label9;
  TEdit*& EditOutputFileJoinSize = join_->EditOutputFileJoinSize;
  QLabel*& Label10 = join_->Label10;
  QLabel*& LabelChecksumFileJoin = join_->LabelChecksumFileJoin;
  QLabel*& LabelSpareJoin = join_->LabelSpareJoin;
  QLabel*& LabelReplacesJoin = join_->LabelReplacesJoin;
  QCheckBox*& CheckBoxInPlaceJoin = join_->CheckBoxInPlaceJoin;
  QProgressBar* const ProgressBarJoin = join_->Panel.Bar;
  QLabel* const LabelProgressJoin = join_->Panel.Line;
  TOpenDialog* const OpenDialogJoin = &join_->OpenDialogJoin;

  // Checksum page (ChecksumPage.h).
  QLabel*& Label24 = checksum_->Label24;
  QLabel*& Label17 = checksum_->Label17;
  TEdit*& EditInputFileChecksum = checksum_->EditInputFileChecksum;
  QPushButton*& ButtonOpenFileChecksum = checksum_->ButtonOpenFileChecksum;
  QLabel*& Label21 = checksum_->Label21;
  TEdit*& EditFileChecksumFileSize = checksum_->EditFileChecksumFileSize;
  QLabel*& Label22 = checksum_->Label22;
  QLabel*& Label18 = checksum_->Label18;
  TEdit*& EditAmountOfChecksumFiles = checksum_->EditAmountOfChecksumFiles;
  QLabel*& Label23 = checksum_->Label23;
  TEdit*& EditChecksum = checksum_->EditChecksum;
  QListWidget*& ListVerifyChecksum = checksum_->ListVerifyChecksum;
  QPushButton*& ButtonRepairChecksum = checksum_->ButtonRepairChecksum;
  QProgressBar* const ProgressBarChecksum = checksum_->Panel.Bar;
  QLabel* const LabelProgressChecksum = checksum_->Panel.Line;
  TOpenDialog* const OpenDialogChecksum = &checksum_->OpenDialogChecksum;

  // The window's own fields: the engines, which the pages drive, and the task state.
  std::unique_ptr<TFileSplitter>& Splitter = split_->Splitter;
  std::unique_ptr<TJoiner>& Joiner = join_->Joiner;
  std::unique_ptr<TChecksum>& Checksum = checksum_->Checksum;
  std::unique_ptr<TVerifier>& Verifier = checksum_->Verifier;
  std::unique_ptr<TRepairer>& Repairer = checksum_->Repairer;
  TTaskKind& RunningTask = host_.RunningTask;
  // What the Split page learns of its output directory's file system.
  std::function<TVolumeInfo(const std::string& directory)>& VolumeQuery = split_->VolumeQuery;

  // Shell handlers.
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

  // The pages' operations.
  void ButtonInputFileSplitClick(QObject* sender) { split_->ButtonInputFileSplitClick(sender); }
  void ButtonOutputfileSplitClick(QObject* sender) { split_->ButtonOutputfileSplitClick(sender); }
  void EditOutputFileSplitSizeKeyPress(QObject* sender, char& key) {
    TSplitPage::EditOutputFileSplitSizeKeyPress(sender, key);
  }
  void SplitProgress(const std::string& path) { split_->SplitProgress(path); }
  void StartSplit() { split_->StartSplit(); }
  void AbortSplit() { split_->AbortSplit(); }
  void ButtonInputFileJoinClick(QObject* sender) { join_->ButtonInputFileJoinClick(sender); }
  void ButtonOutputFileJoinClick(QObject* sender) { join_->ButtonOutputFileJoinClick(sender); }
  void JoinProgress(const std::string& path) { join_->JoinProgress(path); }
  void StartJoin() { join_->StartJoin(); }
  void AbortJoin() { join_->AbortJoin(); }
  void ButtonOpenFileChecksumClick(QObject* sender) {
    checksum_->ButtonOpenFileChecksumClick(sender);
  }
  void ChecksumProgress(const std::string& path) { checksum_->ChecksumProgress(path); }
  void StartChecksum() { checksum_->StartChecksum(); }
  void AbortChecksum() { checksum_->AbortChecksum(); }

  // A file given on the command line or dropped on the Main page away from its icons: the
  // Join page for a ".001" file, the Split page for any other.
  void OpenFile(const std::string& path);
  // Whether a file dropped on the window at a point would be taken there; target is the
  // widget under the point, in the window's coordinates.
  bool TakesDrop(const std::string& path, QWidget* target, const QPoint& at) const;
  // A file dropped on the window, at a place that takes it.
  void DropFile(const std::string& path, QWidget* target, const QPoint& at);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The Main page's icon at a point, while the Main page is shown; nullptr for none.
  const TMainIcon* IconUnder(QWidget* target, const QPoint& at) const;
  void CreateShell();
  void ConnectEvents();
  // A function page chosen through the menu or an icon, with its status word.
  void ShowFunctionPage(TFunctionPage& page);
  // The function page shown, or of a task; nullptr for none.
  TFunctionPage* ShownFunctionPage() const;
  TFunctionPage* PageOf(TTaskKind task) const;
  // The running task's progress, on its page or on the Main page, every tick of Timer1.
  void ShowProgress();
  void LoadPlaces();
  void SavePlaces();
};

}  // namespace fendro
