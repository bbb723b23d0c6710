// The Split, Join and Checksum pages: choosing files and directories, feeding the engines,
// running them from Start and Abort, and showing their progress and results.
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "Convert.h"
#include "DirBox.h"
#include "DirControls.h"
#include "Directories.h"
#include "FMain.h"
#include "Files.h"
#include "Gui.h"
#include "MChecksumFile.h"
#include "MUtil.h"
#include "Path.h"
#include "ProgressText.h"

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

void WriteProgressPath(QLineEdit* box, TPathShown& shown,
                       std::chrono::steady_clock::time_point now) {
  box->setText(ToQt(shown.Path));
  shown.Pending = false;
  shown.Written = now;
}

void ShowProgressPath(QLineEdit* box, TPathShown& shown, const std::string& path) {
  if (path == shown.Path)
    return;
  shown.Path = path;
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (now - shown.Written < TPathShown::kInterval) {
    shown.Pending = true;
    return;
  }
  WriteProgressPath(box, shown, now);
}

// The path a throttled write left pending goes into the box.
void FlushProgressPath(QLineEdit* box, TPathShown& shown) {
  if (shown.Pending)
    WriteProgressPath(box, shown, std::chrono::steady_clock::now());
}

void ShowBoxText(QLineEdit* box, TPathShown& shown, const std::string& text) {
  shown = TPathShown{};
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

// A directory deleted since it was chosen would only fail deep in the run, after an older
// set had been deleted: refuse at once and name it.
bool RefuseMissingOutputDir(const std::string& directory) {
  if (DirectoryExists(CleanDirectory(directory)))
    return false;
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt("The output directory " + directory + " does not exist"));
  return true;
}

// The directory part of a path without its trailing separator, for the summaries.
std::string Folder(const std::string& directory) {
  return directory.size() > 1 && directory.back() == '/' ? directory.substr(0, directory.size() - 1)
                                                         : directory;
}

void ResetProgress(QProgressBar* bar, QLabel* line) {
  bar->setRange(0, 100);
  bar->setValue(0);
  line->clear();
}

void ShowProgressOn(QProgressBar* bar, QLabel* line, const TProgressInfo& progress,
                    std::chrono::steady_clock::duration elapsed) {
  const int percent = PercentDone(progress);
  if (percent < 0) {
    bar->setRange(0, 0);  // the total is not known yet
  } else {
    bar->setRange(0, 100);
    bar->setValue(percent);
  }
  line->setText(ToQt(ProgressText(progress, elapsed)));
}

// The end of a run on its page: full with a summary, or where it stopped and why.
void ShowEndState(QProgressBar* bar, QLabel* line, const TOutcome& outcome,
                  const TProgressInfo& progress, const std::string& summary) {
  bar->setRange(0, 100);
  switch (outcome.Result) {
    case rrDone:
      bar->setValue(100);
      line->setText(ToQt(summary));
      break;
    case rrAborted:
      line->setText(ToQt(
          "Aborted after " + SizeText(progress.BytesDone) +
          (progress.BytesTotal >= 0 ? " of " + SizeText(progress.BytesTotal) : std::string())));
      break;
    case rrFailed:
    case rrDiskFull:
      line->setText(ToQt("Failed: " + outcome.Message));
      break;
    case rrNone:
      line->clear();
      break;
  }
}

// What the Join page says of the set's checksum file at analysis.
std::string ChecksumFileText(const TJoiner& joiner) {
  if (!joiner.Checksums.Found())
    return "No checksum file: the parts are joined unchecked";
  const std::string name = ExtractFileName(joiner.Checksums.Path);
  if (const std::string problem = joiner.ChecksumProblem(); !problem.empty())
    return "Checksum file " + name + ": " + problem;
  return "Checksum file " + name + " found: every part is checked while joining";
}

// A tick for a good part, a cross for a bad one.
QString BadMark(bool bad) {
  return QString::fromUtf8(bad ? "\u2717 " : "\u2713 ");
}

// One line of the Checksum page's list of parts; the bad ones stand out.
QListWidgetItem* PartItem(const TPartCheck& part) {
  const bool good = part.State == psGood;
  std::string text = ShownFileName(part.Name) + ": " + std::string(PartStateText(part.State));
  if (!part.Detail.empty())
    text += " (" + part.Detail + ")";
  auto* item = new QListWidgetItem(BadMark(!good) + ToQt(text));
  if (!good) {
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setForeground(QColor(0xB0, 0x00, 0x20));
  }
  return item;
}

// An analysis that found the selection unusable (a set with a gap) says so at once, before
// Start, and the page's line keeps saying it.
void ReportAnalysisError(const TErrorState& engine, QLabel* line) {
  if (!engine.HasError)
    return;
  line->setText(ToQt(engine.ErrorMessage));
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt(engine.ErrorMessage));
}

}  // namespace

// Progress of the running task, on its page and on the Main page.

void TFormMain::ShowProgress() {
  // What the path boxes' throttle held back; at the end of a run, its last file.
  FlushProgressPath(EditOutputFileSplit, Pages.SplitPathShown);
  FlushProgressPath(EditInputFileJoin, Pages.JoinPathShown);
  FlushProgressPath(EditInputFileChecksum, Pages.ChecksumPathShown);
  const std::chrono::steady_clock::duration elapsed =
      std::chrono::steady_clock::now() - Pages.RunStart;
  const TProgressInfo* progress = nullptr;
  QProgressBar* bar = nullptr;
  QLabel* line = nullptr;
  std::string doing;
  if (RunningTask == tkSplit) {
    progress = &Splitter->Progress;
    bar = ProgressBarSplit;
    line = LabelProgressSplit;
    doing = "Splitting " + Pages.SplitRunName;
  } else if (RunningTask == tkJoin) {
    progress = &Joiner->Progress;
    bar = ProgressBarJoin;
    line = LabelProgressJoin;
    doing = "Joining " + Pages.JoinRunName;
  } else if (RunningTask == tkChecksum) {
    progress = Pages.Verifying ? &Verifier->Progress : &Checksum->Progress;
    bar = ProgressBarChecksum;
    line = LabelProgressChecksum;
    doing = (Pages.Verifying ? "Checking the parts of " : "Calculating the checksum of ") +
            Pages.ChecksumRunName;
  }
  PanelRunning->setVisible(progress != nullptr);
  if (progress == nullptr)
    return;
  // Only what is on screen is worded and drawn; the other side catches up when shown.
  if (PageControl->currentWidget() == TabMain) {
    ShowProgressOn(ProgressBarRunning, LabelRunning, *progress, elapsed);
    LabelRunning->setText(ToQt(doing) + QLatin1Char('\n') + LabelRunning->text());
  } else {
    ShowProgressOn(bar, line, *progress, elapsed);
  }
}

void TFormMain::AbortRunningClick(QObject*) {
  if (RunningTask == tkSplit) {
    AbortSplit();
  } else if (RunningTask == tkJoin) {
    AbortJoin();
  } else if (RunningTask == tkChecksum) {
    AbortChecksum();
  }
}

// Split page.

void TFormMain::ButtonInputFileSplitClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogSplit, this, "All files|*.*", "", Pages.SplitDialogDir);
  if (!path)
    return;
  TakeSplitFile(*path);
}

void TFormMain::TakeSplitFile(const std::string& path) {
  EditInputFileSplit->setText(ToQt(path));
  // Until the user picks one, the output directory is the chosen file's.
  if (!Pages.SplitOutputPicked)
    Splitter->SetOutputDir(std::string());
  Splitter->SetFileName(path);
  ShowBoxText(EditOutputFileSplit, Pages.SplitPathShown, Splitter->FirstPartName);
  EditInputFileSplitSize->setText(KilobytesText(FileSizeByName(Splitter->FileName)));
  ButtonOutputfileSplit->setEnabled(true);
  SetStatus(StatusPanel, "OK");
  if (RunningTask != tkSplit)
    ResetProgress(ProgressBarSplit, LabelProgressSplit);
  Pages.SplitDialogDir = ExtractFilePath(path);
  SavePlaces();
  ApplyPartCountSplit();
  ShowSplitPlan();
}

void TFormMain::ButtonOutputfileSplitClick(QObject*) {
  std::string directory = Splitter->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Splitter->SetOutputDir(directory);
  Pages.SplitOutputPicked = true;
  ShowBoxText(EditOutputFileSplit, Pages.SplitPathShown, Splitter->FirstPartName);
  SavePlaces();
  ShowSplitPlan();
}

const TPreset* TFormMain::PresetChosenSplit() const {
  const int index = ComboBoxPresetSplit->currentIndex();  // 0 is "Custom"
  return index > 0 ? &Presets()[static_cast<std::size_t>(index - 1)] : nullptr;
}

void TFormMain::ComboBoxPresetSplitSelect(QObject*) {
  const TPreset* preset = PresetChosenSplit();
  if (preset == nullptr)
    return;  // "Custom": the box keeps its size
  CheckBoxPartsSplit->setChecked(false);
  EditOutputFileSplitSize->setText(QString::number(preset->Kib));
}

void TFormMain::CheckBoxPartsSplitClick(QObject*) {
  const bool byParts = CheckBoxPartsSplit->isChecked();
  SpinEditPartsSplit->setEnabled(byParts);
  if (byParts) {
    ComboBoxPresetSplit->setCurrentIndex(0);
    ApplyPartCountSplit();
  }
}

void TFormMain::SpinEditPartsSplitChange(QObject*) {
  ApplyPartCountSplit();
}

void TFormMain::EditOutputFileSplitSizeEdited(QObject*) {
  // A size of the user's own: neither a medium's nor the one for N parts.
  ComboBoxPresetSplit->setCurrentIndex(0);
  CheckBoxPartsSplit->setChecked(false);
}

void TFormMain::ApplyPartCountSplit() {
  if (!Splitter || !CheckBoxPartsSplit->isChecked() || Splitter->FileName.empty())
    return;
  const TPartSizeResult size =
      PartSizeForCount(FileSizeByName(Splitter->FileName), SpinEditPartsSplit->value());
  if (size.Ok())
    EditOutputFileSplitSize->setText(QString::number(size.Kib));
}

void TFormMain::ShowSplitPlan() {
  if (!Splitter)
    return;  // the window is going
  std::string plan;
  std::string warnings;
  const std::int64_t fileSize = FileSizeByName(Splitter->FileName);
  if (!Splitter->FileName.empty() && fileSize >= 0) {
    // N parts that whole kilobytes cannot give leave the box as it was: say why.
    const TPartSizeResult size = CheckBoxPartsSplit->isChecked()
                                     ? PartSizeForCount(fileSize, SpinEditPartsSplit->value())
                                     : ParsePartSizeText(FromQt(EditOutputFileSplitSize->text()));
    if (!size.Ok()) {
      plan = size.Error;
    } else {
      const TSplitPlan set = PlanSplit(fileSize, size.Kib);
      plan = DescribePlan(set);
      const std::string& directory = Splitter->OutputDir;
      const TVolumeInfo volume =
          VolumeForSplit(VolumeQuery(directory), set, directory + Splitter->BaseName);
      // The "Output file" box shows which directory.
      for (const std::string& warning : PlanWarnings(set, "the output directory", volume))
        warnings += (warnings.empty() ? "" : "\n") + warning;
    }
  }
  LabelPlanSplit->setText(ToQt(plan));
  LabelWarningsSplit->setText(ToQt(warnings));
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
  if (RefuseMissingOutputDir(Splitter->OutputDir))
    return;
  SavePlaces();  // the part size
  RunningTask = tkSplit;
  Splitter->SetPartSize(partSize);
  Splitter->WriteChecksumFile = CheckBoxChecksumFile->isChecked();
  ResetProgress(ProgressBarSplit, LabelProgressSplit);
  Pages.SplitRunName = ExtractFileName(Splitter->FileName);
  Pages.SplitRunDir = Folder(Splitter->OutputDir);  // one picked meanwhile is not the run's
  Pages.RunStart = std::chrono::steady_clock::now();
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  Splitter->OnProgress = [this](const std::string& path) { SplitProgress(path); };
  Pages.SplitPathShown = TPathShown{};
  SetStatus(StatusPanel, "Splitting");
  TApplication::Instance().ProcessMessages();
  const TFinally done([this] {
    RunningTask = tkNone;
    SetStatus(StatusPanel, Splitter->Aborted ? "Aborted" : "Ready");
    const TProgressInfo& progress = Splitter->Progress;
    ShowEndState(ProgressBarSplit, LabelProgressSplit, Splitter->Outcome, progress,
                 CountText(progress.Part, "part", "parts") + ", " + SizeText(progress.BytesDone) +
                     " written to " + Pages.SplitRunDir);
    ShowProgress();
  });
  Splitter->Split();
}

void TFormMain::AbortSplit() {
  Splitter->Aborted = true;
}

// Join page.

void TFormMain::ButtonInputFileJoinClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogJoin, this, "split files|*.001", "*.001",
                 Joiner->SourceDir.empty() ? Pages.JoinDialogDir : Joiner->SourceDir);
  if (!path)
    return;
  TakeJoinFile(*path);
}

void TFormMain::TakeJoinFile(const std::string& path) {
  if (ExtractFileExt(path) != ".001") {
    MessageBeep(kBeepSimple);
    return;
  }
  Pages.JoinDialogDir = ExtractFilePath(path);
  SavePlaces();
  Analyse(StatusPanel, [&] {
    ShowBoxText(EditInputFileJoin, Pages.JoinPathShown, path);
    if (!Pages.JoinOutputPicked)
      Joiner->SetOutputDir(std::string());
    Joiner->SetSplitFileName(path);
    EditOutputFileJoin->setText(ToQt(Joiner->OutputFileName));
    EditInputFileJoinSize->setText(KilobytesText(Joiner->FirstPartSize));
    EditOutputFileJoinSize->setText(KilobytesText(Joiner->TotalSize));
    EditInputFilesCount->setText(QString::number(Joiner->PartCount));
    LabelChecksumFileJoin->setText(ToQt(ChecksumFileText(*Joiner)));
    ButtonOutputFileJoin->setEnabled(true);
    ButtonStart->setEnabled(true);
    ButtonAbort->setEnabled(true);
  });
  if (RunningTask != tkJoin)
    ResetProgress(ProgressBarJoin, LabelProgressJoin);
  ReportAnalysisError(*Joiner, LabelProgressJoin);
}

void TFormMain::ButtonOutputFileJoinClick(QObject*) {
  std::string directory = Joiner->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Joiner->SetOutputDir(directory);
  Pages.JoinOutputPicked = true;
  EditOutputFileJoin->setText(ToQt(Joiner->OutputFileName));
  SavePlaces();
}

void TFormMain::JoinProgress(const std::string& path) {
  ShowProgressPath(EditInputFileJoin, Pages.JoinPathShown, path);
  fendro::ProcessMessages();
}

void TFormMain::StartJoin() {
  if (RefuseWhileBusy(RunningTask))
    return;
  if (RefuseMissingOutputDir(Joiner->OutputDir))
    return;
  RunningTask = tkJoin;
  ResetProgress(ProgressBarJoin, LabelProgressJoin);
  Pages.JoinRunName = Joiner->BaseName;
  Pages.RunStart = std::chrono::steady_clock::now();
  Joiner->OnProgress = [this](const std::string& path) { JoinProgress(path); };
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  Pages.JoinPathShown = TPathShown{};
  SetStatus(StatusPanel, "Joining");
  TApplication::Instance().ProcessMessages();
  {
    const TFinally done([this] {
      RunningTask = tkNone;
      SetStatus(StatusPanel, Joiner->Aborted ? "Aborted" : "Ready");
      const TProgressInfo& progress = Joiner->Progress;
      ShowEndState(ProgressBarJoin, LabelProgressJoin, Joiner->Outcome, progress,
                   CountText(progress.Part, "part", "parts") + ", " + SizeText(progress.BytesDone) +
                       " joined into " + Joiner->Outcome.Path +
                       (Joiner->Verified ? ", each part checked against " +
                                               ExtractFileName(Joiner->Checksums.Path)
                                         : std::string()));
      ShowProgress();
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
  const std::optional<std::string> path =
      ChooseFile(OpenDialogChecksum, this, "All files|*.*|Split files|*.001", "",
                 Checksum->FileDir.empty() ? Pages.ChecksumDialogDir : Checksum->FileDir);
  if (!path)
    return;
  TakeChecksumFile(*path);
}

void TFormMain::TakeChecksumFile(const std::string& path) {
  // The selection must hold still while a run walks it (the "..." is disabled then too).
  if (RunningTask == tkChecksum) {
    MessageBeep(kBeepSimple);
    return;
  }
  Pages.ChecksumDialogDir = ExtractFilePath(path);
  SavePlaces();
  Analyse(StatusPanel, [&] {
    ShowBoxText(EditInputFileChecksum, Pages.ChecksumPathShown, path);
    Checksum->SetFileName(path);
    EditFileChecksumFileSize->setText(KilobytesText(Checksum->TotalSize));
    EditAmountOfChecksumFiles->setText(QString::number(Checksum->FileCount));
    EditChecksum->clear();
    ListVerifyChecksum->clear();
    ListVerifyChecksum->setVisible(false);
    Verifier->SetFileName(path);
    ButtonStart->setEnabled(true);
    ButtonAbort->setEnabled(true);
  });
  ResetProgress(ProgressBarChecksum, LabelProgressChecksum);
  ReportAnalysisError(*Checksum, LabelProgressChecksum);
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
  ListVerifyChecksum->clear();
  ListVerifyChecksum->setVisible(false);
  Pages.Verifying = false;
  RunningTask = tkChecksum;
  ButtonAbort->setEnabled(true);
  ButtonStart->setEnabled(false);
  // The selection must hold still while the run walks it.
  ButtonOpenFileChecksum->setEnabled(false);
  Checksum->OnProgress = [this](const std::string& path) { ChecksumProgress(path); };
  Checksum->ClearError();  // what it holds now is of an earlier run
  Pages.ChecksumError.clear();
  Pages.ChecksumPathShown = TPathShown{};
  ResetProgress(ProgressBarChecksum, LabelProgressChecksum);
  Pages.ChecksumRunName = ExtractFileName(Checksum->FileName);
  Pages.RunStart = std::chrono::steady_clock::now();
  SetStatus(StatusPanel, "Calculating");
  TApplication::Instance().ProcessMessages();
  {
    const TFinally done([this] {
      RunningTask = tkNone;
      Pages.Verifying = false;
      ButtonOpenFileChecksum->setEnabled(true);
      if (Checksum->HasError && Pages.ChecksumError.empty()) {
        Pages.ChecksumError = Checksum->ErrorMessage;
      }
      const TProgressInfo& progress = Checksum->Progress;
      std::string summary = SizeText(progress.BytesDone) + " read from " +
                            CountText(Checksum->FileCount, "file", "files");
      if (ListVerifyChecksum->isVisible())
        summary += ". " + Verifier->Outcome.Message;  // a sentence of its own
      ShowEndState(ProgressBarChecksum, LabelProgressChecksum, Checksum->Outcome, progress,
                   summary);
      ShowProgress();
      if (Checksum->Aborted) {
        SetStatus(StatusPanel, "Aborted");
        return;
      }
      SetStatus(StatusPanel, "Ready");
      // A value over bytes of which some could not be read is no checksum of the file.
      if (Checksum->Outcome.Succeeded() && Pages.ChecksumError.empty())
        EditChecksum->setText(ToQt(ChecksumText(Checksum->Value)));
    });
    Checksum->Calculate();
    // A broken set is where the parts' states help most: they are shown whatever the
    // checksum met.
    if (!Checksum->Aborted)
      VerifyChecksumSet();
  }
  if (!Pages.ChecksumError.empty()) {
    MessageBeep(kBeepSimple);
    ShowMessageBox(ToQt(Pages.ChecksumError));
  }
}

void TFormMain::AbortChecksum() {
  Checksum->Aborted = true;
  Verifier->Aborted = true;
}

void TFormMain::VerifyChecksumSet() {
  if (!Verifier->Checksums.Found())
    return;
  Pages.Verifying = true;
  Verifier->OnProgress = [this](const std::string& path) {
    ShowProgressPath(EditInputFileChecksum, Pages.ChecksumPathShown, path);
  };
  Verifier->Verify();
  ListVerifyChecksum->setVisible(true);
  if (Verifier->Outcome.Result == rrDone) {
    for (const TPartCheck& part : Verifier->Parts)
      ListVerifyChecksum->addItem(PartItem(part));
    for (const TChecksumLineError& error : Verifier->Checksums.Errors) {
      ListVerifyChecksum->addItem(BadMark(true) +
                                  ToQt(ExtractFileName(Verifier->Checksums.Path) + ", line " +
                                       std::to_string(error.Line) + ": " + error.Reason));
    }
  } else {
    ListVerifyChecksum->addItem(BadMark(true) + ToQt(Verifier->Outcome.Message));
  }
}

}  // namespace fendro
