// The Split, Join and Checksum pages: choosing files and directories, feeding the engines,
// running them from Start and Abort, and showing their progress and results.
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Convert.h"
#include "DirBox.h"
#include "FMain.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

namespace fendro {

namespace {

// Runs its action when the scope ends, also when an exception leaves it.
template <typename Action>
class TFinally {
 public:
  explicit TFinally(Action action) : action_(std::move(action)) {}
  ~TFinally() { action_(); }
  TFinally(const TFinally&) = delete;
  TFinally& operator=(const TFinally&) = delete;

 private:
  Action action_;
};

void SetStatus(QLabel* panel, const char* word) {
  panel->setText(QString::fromLatin1(word));
}

QString KilobytesText(std::int64_t bytes) {
  return QString::number(bytes / 1024);
}

// The dialog objects belong to the window; each page sets its own fields before every run.
std::optional<std::string> ChooseFile(TOpenDialog* dialog, QWidget* parent, const char* filter,
                                      const char* defaultExt, const std::string& initialDir) {
  dialog->Filter = QString::fromLatin1(filter);
  dialog->DefaultExt = QString::fromLatin1(defaultExt);
  dialog->InitialDir = ToQt(initialDir);
  dialog->Title.clear();
  dialog->HideReadOnly = true;
  dialog->PathMustExist = true;
  dialog->FileMustExist = true;
  if (!dialog->Execute(parent))
    return std::nullopt;
  return FromQt(dialog->FileName);
}

// Every block reports its file; converting and repainting happen only when the path changes.
void ShowProgressPath(QLineEdit* box, std::string& shown, const std::string& path) {
  if (path == shown)
    return;
  shown = path;
  box->setText(ToQt(path));
}

void ShowBoxText(QLineEdit* box, std::string& shown, const std::string& text) {
  shown.clear();
  box->setText(ToQt(text));
}

// Analyses a choice under the hourglass with "Analysing" shown; "OK" and the normal cursor
// follow whatever happens, also when the analysis raises.
template <typename Analysis>
void Analyse(QLabel* status, Analysis&& analysis) {
  SetHourglassCursor();
  TApplication::Instance().ProcessMessages();
  const TFinally done([status] {
    SetStatus(status, "OK");
    RestoreDefaultCursor();
  });
  SetStatus(status, "Analysing");
  TApplication::Instance().ProcessMessages();
  analysis();
}

// One engine runs at a time: a second run would go on inside the first one's message
// processing and share its task state (and, for the same engine, its buffer and files).
bool RefuseWhileBusy(TTaskKind running) {
  if (running == tkNone)
    return false;
  MessageBeep(kBeepSimple);
  return true;
}

}  // namespace

// Split page.

void TFormMain::ButtonInputFileSplitClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogSplit, this, "All files|*.*", "", std::string());
  if (!path)
    return;
  EditInputFileSplit->setText(ToQt(*path));
  Splitter->SetFileName(*path);
  ShowBoxText(EditOutputFileSplit, Pages.SplitPathShown, Splitter->FirstPartName);
  EditInputFileSplitSize->setText(KilobytesText(FileSizeByName(Splitter->FileName)));
  ButtonOutputfileSplit->setEnabled(true);
  SetStatus(StatusPanel, "OK");
}

void TFormMain::ButtonOutputfileSplitClick(QObject*) {
  std::string directory = Splitter->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Splitter->SetOutputDir(directory);
  ShowBoxText(EditOutputFileSplit, Pages.SplitPathShown, Splitter->FirstPartName);
}

void TFormMain::EditOutputFileSplitSizeKeyPress(QObject*, char& key) {
  if (key != 8 && (key < '0' || key > '9'))
    key = 0;
}

void TFormMain::SplitProgress(const std::string& path) {
  ShowProgressPath(EditOutputFileSplit, Pages.SplitPathShown, path);
  fendro::ProcessMessages();
}

void TFormMain::StartSplit() {
  if (RefuseWhileBusy(RunningTask))
    return;
  // A conversion error leaves from here, before anything has changed.
  const std::int32_t partSize = StrToInt(FromQt(EditOutputFileSplitSize->text()));
  if (partSize < 1) {
    // Refused before the splitter deletes an older set.
    MessageBeep(kBeepSimple);
    ShowMessageBox(QString::fromLatin1(kPartSizeTooSmall));
    return;
  }
  RunningTask = tkSplit;
  Splitter->SetPartSize(partSize);
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  Splitter->OnProgress = [this](const std::string& path) { SplitProgress(path); };
  Pages.SplitPathShown.clear();
  SetStatus(StatusPanel, "Splitting");
  TApplication::Instance().ProcessMessages();
  const TFinally done([this] {
    RunningTask = tkNone;
    SetStatus(StatusPanel, Splitter->Aborted ? "Aborted" : "Ready");
  });
  Splitter->Split();
}

void TFormMain::AbortSplit() {
  Splitter->Aborted = true;
}

// Join page.

void TFormMain::ButtonInputFileJoinClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogJoin, this, "split files|*.001", "*.001", Joiner->SourceDir);
  if (!path)
    return;
  if (ExtractFileExt(*path) != ".001") {
    MessageBeep(kBeepSimple);
    return;
  }
  Analyse(StatusPanel, [&] {
    ShowBoxText(EditInputFileJoin, Pages.JoinPathShown, *path);
    Joiner->SetSplitFileName(*path);
    EditOutputFileJoin->setText(ToQt(Joiner->OutputFileName));
    EditInputFileJoinSize->setText(KilobytesText(Joiner->FirstPartSize));
    EditOutputFileJoinSize->setText(KilobytesText(Joiner->TotalSize));
    EditInputFilesCount->setText(QString::number(Joiner->PartCount));
    ButtonOutputFileJoin->setEnabled(true);
    ButtonStart->setEnabled(true);
    ButtonAbort->setEnabled(true);
  });
}

void TFormMain::ButtonOutputFileJoinClick(QObject*) {
  std::string directory = Joiner->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Joiner->SetOutputDir(directory);
  EditOutputFileJoin->setText(ToQt(Joiner->OutputFileName));
}

void TFormMain::JoinProgress(const std::string& path) {
  ShowProgressPath(EditInputFileJoin, Pages.JoinPathShown, path);
  fendro::ProcessMessages();
}

void TFormMain::StartJoin() {
  if (RefuseWhileBusy(RunningTask))
    return;
  RunningTask = tkJoin;
  Joiner->OnProgress = [this](const std::string& path) { JoinProgress(path); };
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  Pages.JoinPathShown.clear();
  SetStatus(StatusPanel, "Joining");
  TApplication::Instance().ProcessMessages();
  {
    const TFinally done([this] {
      RunningTask = tkNone;
      SetStatus(StatusPanel, Joiner->Aborted ? "Aborted" : "Ready");
    });
    Joiner->Join();
  }
  // The joiner catches its failures; "Ready" is only the idle word, the box tells why.
  if (Joiner->HasError) {
    MessageBeep(kBeepSimple);
    ShowMessageBox(ToQt(Joiner->ErrorMessage));
  }
}

void TFormMain::AbortJoin() {
  Joiner->Aborted = true;
}

// Checksum page.

void TFormMain::ButtonOpenFileChecksumClick(QObject*) {
  const std::optional<std::string> path = ChooseFile(
      OpenDialogChecksum, this, "All files|*.*|Split files|*.001", "", Checksum->FileDir);
  if (!path)
    return;
  Analyse(StatusPanel, [&] {
    ShowBoxText(EditInputFileChecksum, Pages.ChecksumPathShown, *path);
    Checksum->SetFileName(*path);
    EditFileChecksumFileSize->setText(KilobytesText(Checksum->TotalSize));
    EditAmountOfChecksumFiles->setText(QString::number(Checksum->FileCount));
    EditChecksum->clear();
    ButtonStart->setEnabled(true);
    ButtonAbort->setEnabled(true);
  });
}

void TFormMain::ChecksumProgress(const std::string& path) {
  // Called before each part: the error state still tells of the part before it.
  if (Checksum->HasError && Pages.ChecksumError.empty()) {
    Pages.ChecksumError = Checksum->ErrorMessage;
  }
  ShowProgressPath(EditInputFileChecksum, Pages.ChecksumPathShown, path);
  fendro::ProcessMessages();
}

void TFormMain::StartChecksum() {
  if (RefuseWhileBusy(RunningTask))
    return;
  EditChecksum->clear();
  RunningTask = tkChecksum;
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  // The selection must hold still while the run walks it.
  ButtonOpenFileChecksum->setEnabled(false);
  Checksum->OnProgress = [this](const std::string& path) { ChecksumProgress(path); };
  Checksum->ClearError();  // what it holds now is of an earlier run
  Pages.ChecksumError.clear();
  Pages.ChecksumPathShown.clear();
  SetStatus(StatusPanel, "Calculating");
  TApplication::Instance().ProcessMessages();
  {
    const TFinally done([this] {
      RunningTask = tkNone;
      ButtonOpenFileChecksum->setEnabled(true);
      if (Checksum->HasError && Pages.ChecksumError.empty()) {
        Pages.ChecksumError = Checksum->ErrorMessage;
      }
      if (Checksum->Aborted) {
        SetStatus(StatusPanel, "Aborted");
        return;
      }
      SetStatus(StatusPanel, "Ready");
      // A value over bytes of which some could not be read is no checksum of the file.
      if (Pages.ChecksumError.empty())
        EditChecksum->setText(ToQt(ChecksumText(Checksum->Value)));
    });
    Checksum->Calculate();
  }
  if (!Pages.ChecksumError.empty()) {
    MessageBeep(kBeepSimple);
    ShowMessageBox(ToQt(Pages.ChecksumError));
  }
}

void TFormMain::AbortChecksum() {
  Checksum->Aborted = true;
}

}  // namespace fendro
