#include "ChecksumPage.h"

#include <QColor>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "Files.h"
#include "Gui.h"
#include "MChecksumFile.h"
#include "MProgressText.h"
#include "Par2Names.h"
#include "Path.h"
#include "SplitSetChecksums.h"
#include "SplitSetNames.h"
#include "Widgets.h"

namespace fendro {

namespace {

// Blanks and control characters (codes below 33) removed at both ends.
QString TrimControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first).unicode() < 33)
    ++first;
  while (last > first && text.at(last - 1).unicode() < 33)
    --last;
  return text.mid(first, last - first);
}

// A tick for a good part, a cross for a bad one.
QString BadMark(bool bad) {
  return QString::fromUtf8(bad ? "\u2717 " : "\u2713 ");
}

// One line of the list of parts; the bad ones stand out.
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

// One line of the list of parts by the spare parts' checksums; what a repair would do or
// did to a bad one.
QListWidgetItem* SparePartItem(const TPar2PartCheck& part, bool repairable, bool rebuilt) {
  const bool good = part.State == TPar2PartState::Good;
  const std::string name = ShownFileName(ExtractFileName(part.Path));
  std::string text =
      rebuilt ? name + ": rebuilt from the spare parts"
      : good  ? name + ": OK"
              : name + (part.State == TPar2PartState::Missing ? " is missing" : " is damaged");
  if (!good && !rebuilt)
    text += repairable ? "; it will be rebuilt from the spare parts"
                       : "; the spare parts cannot rebuild it";
  auto* item = new QListWidgetItem(BadMark(!good && !rebuilt) + ToQt(text));
  if (!good && !rebuilt) {
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    item->setForeground(QColor(0xB0, 0x00, 0x20));
  }
  return item;
}

// What the checksum is computed over: for a set's checksum file, the set it lists, whose
// value is that of the file the set was cut from; otherwise the file chosen.
std::string SetOf(const std::string& path) {
  const std::string base = BaseOfChecksumFile(path);
  if (base.empty())
    return path;
  const std::string first = PartFileName(base, 1);
  return FileExists(first) ? first : path;
}

}  // namespace

TChecksumPage::TChecksumPage(TPageHost& host)
    : TFunctionPage(tkChecksum, "TabChecksum", "ProgressBarChecksum", "LabelProgressChecksum", 48,
                    host) {
  CreateControls();
  OnEvent(ButtonOpenFileChecksum, &QPushButton::clicked, this,
          [this] { ButtonOpenFileChecksumClick(ButtonOpenFileChecksum); });
  OnEvent(ButtonRepairChecksum, &QPushButton::clicked, this,
          [this] { ButtonRepairChecksumClick(); });
  Panel.FollowIn(EditInputFileChecksum);
  host.FileChoosers.push_back(ButtonOpenFileChecksum);
}

void TChecksumPage::CreateControls() {
  Label24 = MakeTitle(this, "Label24", QStringLiteral("Checksum"));
  Label17 = MakeLabel(this, "Label17", QStringLiteral("File path"));
  EditInputFileChecksum = MakePathBox(this, "EditInputFileChecksum");
  ButtonOpenFileChecksum = MakeEllipsisButton(
      this, "ButtonOpenFileChecksum", true,
      QStringLiteral("Choose a file, the first part (.001) of a set, or a set's checksum file"));
  Label21 = MakeLabel(this, "Label21", QStringLiteral("File size"));
  EditFileChecksumFileSize = MakeEdit(this, "EditFileChecksumFileSize", 73, false, true);
  Label22 = MakeLabel(this, "Label22", QStringLiteral("Kilobytes"));
  Label18 = MakeLabel(this, "Label18", QStringLiteral("Amount of files"));
  EditAmountOfChecksumFiles = MakeEdit(this, "EditAmountOfChecksumFiles", 73, false);
  Label23 = MakeLabel(this, "Label23", QStringLiteral("Checksum"));
  // Read-only but enabled, so that the value can be selected and copied.
  EditChecksum = MakeEdit(this, "EditChecksum", 153, true, true);
  ListVerifyChecksum = Named(new QListWidget(this), "ListVerifyChecksum");
  ListVerifyChecksum->setMinimumHeight(48);  // and all the room the window gives it
  ListVerifyChecksum->setSelectionMode(QAbstractItemView::NoSelection);
  ListVerifyChecksum->setVisible(false);
  ButtonRepairChecksum =
      Named(new QPushButton(QStringLiteral("Repair"), this), "ButtonRepairChecksum");
  ButtonRepairChecksum->setFixedHeight(23);
  ButtonRepairChecksum->setVisible(false);

  grid_ = MakePageGrid(this, Label24);
  AddPathRow(grid_, 1, Label17, EditInputFileChecksum, ButtonOpenFileChecksum);
  AddSizeRow(grid_, 2, Label21, EditFileChecksumFileSize, Label22);
  grid_->addWidget(Label18, 2, gcMiddle, kInCell);
  grid_->addWidget(EditAmountOfChecksumFiles, 2, gcWide, kInCell);
  grid_->addWidget(Label23, 3, gcCaption, kInCell);
  grid_->addWidget(EditChecksum, 3, gcBox, 1, gcWide - gcBox, kInCell);
  grid_->addWidget(ButtonRepairChecksum, 3, gcButton - 1, 1, 2, kInCell);
  grid_->setRowMinimumHeight(3, 73);  // the progress at the height of the Join page's
  grid_->addWidget(Panel.Bar, 4, gcCaption, 1, ToRight(gcCaption));
  // The list of parts covers the foot of the progress line, which leaves two lines of text
  // above it: rows 5 and 6 hold the line, rows 6 and 7 the list.
  grid_->addWidget(TextLineFrame(Panel.Line), 5, gcCaption, 2, ToRight(gcCaption));
  grid_->addWidget(ListVerifyChecksum, 6, gcCaption, 2, ToRight(gcCaption));
  grid_->setRowMinimumHeight(5, 35);
  grid_->setRowMinimumHeight(6, 8);
  grid_->setRowMinimumHeight(7, 35);
  grid_->setRowStretch(7, 1);

  setTabOrder(EditInputFileChecksum, ButtonOpenFileChecksum);
  setTabOrder(ButtonOpenFileChecksum, EditFileChecksumFileSize);
  setTabOrder(EditFileChecksumFileSize, EditChecksum);
  setTabOrder(EditChecksum, EditAmountOfChecksumFiles);
}

QList<std::pair<QLabel*, int>> TChecksumPage::Captions() const {
  return {{Label17, 77}, {Label21, 77}, {Label22, 65}, {Label18, 73}, {Label23, 76}};
}

bool TChecksumPage::Ready() const {
  // A set with a gap has no checksum; with a checksum file or spare parts, Start still
  // names each part that is missing, and the spare parts can rebuild it.
  return !TrimControls(EditInputFileChecksum->text()).isEmpty() &&
         (Refusal().empty() || Verifier->Checksums.Found() || spares_);
}

const TProgressInfo& TChecksumPage::Progress() const {
  switch (phase_) {
    case TPhase::Checksum:
      break;
    case TPhase::Verifying:
      return Verifier->Progress;
    case TPhase::Spares:
    case TPhase::Repair:
      return Repairer->Progress;
  }
  return Checksum->Progress;
}

std::string TChecksumPage::Doing() const {
  switch (phase_) {
    case TPhase::Checksum:
      break;
    case TPhase::Verifying:
      return "Checking the parts of " + runName_;
    case TPhase::Spares:
      return "Checking the spare parts of " + runName_;
    case TPhase::Repair:
      return "Repairing " + runName_;
  }
  return "Calculating the checksum of " + runName_;
}

bool TChecksumPage::EngineAborted() const {
  return repairRun_ ? Repairer->Aborted : Checksum->Aborted;
}

const TOutcome& TChecksumPage::Outcome() const {
  return repairRun_ ? Repairer->Outcome : Checksum->Outcome;
}

void TChecksumPage::ButtonOpenFileChecksumClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogChecksum,
                 ("All files|*.*|Split files|" + std::string(kFirstPartPattern)).c_str(), "", true);
  if (!path)
    return;
  Take(*path);
}

void TChecksumPage::Take(const std::string& path) {
  // The selection must hold still while a run walks it.
  if (RefuseWhileBusy())
    return;
  NoteChosen(path);
  Analyse([&] {
    Panel.SetPathText(path);
    Checksum->SetFileName(SetOf(path));
    EditFileChecksumFileSize->setText(KilobytesText(Checksum->TotalSize));
    EditAmountOfChecksumFiles->setText(QString::number(Checksum->FileCount));
    EditChecksum->clear();
    ListVerifyChecksum->clear();
    ListVerifyChecksum->setVisible(false);
    ButtonRepairChecksum->setVisible(false);
    Verifier->SetFileName(path);
    // A set's spare parts: chosen by its first part or its checksum file, never by a file
    // that merely shares the set's name.
    const bool set = IsFirstPartName(path) || path == Verifier->Checksums.Path;
    spares_ = set && HasSpareParts(Verifier->BaseName);
    if (spares_)
      Repairer->SetFileName(PartFileName(Verifier->BaseName, 1));
    host_.ButtonStart->setEnabled(true);
    host_.ButtonAbort->setEnabled(true);
  });
  Panel.Reset();
  const std::string refusal = Checksum->HasError ? Checksum->ErrorMessage : std::string();
  if (!refusal.empty()) {
    // Counts of the parts before a gap would pass for the set's.
    EditFileChecksumFileSize->clear();
    EditAmountOfChecksumFiles->clear();
  }
  SetRefusal(refusal);
}

void TChecksumPage::ChecksumProgress(const std::string& path) {
  Panel.ShowPath(path);
  fendro::ProcessMessages();
}

void TChecksumPage::StartChecksum() {
  if (RefuseWhileBusy())
    return;
  EditChecksum->clear();
  ListVerifyChecksum->clear();
  ListVerifyChecksum->setVisible(false);
  ButtonRepairChecksum->setVisible(false);
  phase_ = TPhase::Checksum;
  repairRun_ = false;
  Checksum->OnProgress = [this](const std::string& path) { ChecksumProgress(path); };
  Checksum->ClearError();  // what it holds now is of an earlier run
  runName_ = ExtractFileName(Checksum->FileName);
  Run();
}

void TChecksumPage::RunEngine() {
  if (repairRun_) {
    Repairer->Repair();
    return;
  }
  Checksum->Calculate();
  // A broken set is where the parts' states help most: they are shown whatever the
  // checksum met, unless it could not even open a file.
  if (!Checksum->Aborted && !Checksum->Outcome.Passes)
    VerifyChecksumSet();
  if (!Checksum->Aborted && !Checksum->Outcome.Passes && spares_)
    CheckSpareParts();
}

void TChecksumPage::AbortChecksum() {
  Checksum->Aborted = true;
  Verifier->Aborted = true;
  Repairer->Aborted = true;
}

void TChecksumPage::ButtonRepairChecksumClick() {
  if (RefuseWhileBusy())
    return;
  repairRun_ = true;
  phase_ = TPhase::Repair;
  runName_ = ExtractFileName(Repairer->BaseName);
  Run();
}

void TChecksumPage::CheckSpareParts() {
  phase_ = TPhase::Spares;
  Repairer->Check();
  ListVerifyChecksum->setVisible(true);
  ShowSpareCheck();
}

void TChecksumPage::ShowSpareCheck() {
  const TSpareCheck& found = Repairer->Found;
  if (!Repairer->Outcome.Succeeded()) {
    ListVerifyChecksum->addItem(BadMark(true) + ToQt(Repairer->Outcome.Message));
    return;
  }
  const bool repairable = found.Verdict.Repairable;
  // At the top, where the short list shows it: the verdict, then the parts by the spare
  // parts' checksums; all of them where no checksum file told, or after a repair.
  int row = 0;
  if (!repairRun_)
    ListVerifyChecksum->insertItem(row++, BadMark(!found.AllGood()) + ToQt(found.VerdictText()));
  const bool all = !Verifier->Checksums.Found() || repairRun_;
  for (const bool news : {true, false}) {
    for (const TPar2PartCheck& part : found.Parts) {
      const bool rebuilt =
          std::find(found.Rebuilt.begin(), found.Rebuilt.end(), part.Path) != found.Rebuilt.end();
      // The news first: what is bad, or was rebuilt.
      if ((part.State != TPar2PartState::Good || rebuilt) == news && (news || all))
        ListVerifyChecksum->insertItem(row++, SparePartItem(part, repairable, rebuilt));
    }
  }
  ButtonRepairChecksum->setVisible(!repairRun_ && !found.AllGood() && repairable);
}

void TChecksumPage::ShowEnd() {
  if (repairRun_) {
    phase_ = TPhase::Checksum;
    ListVerifyChecksum->clear();
    ListVerifyChecksum->setVisible(true);
    ShowSpareCheck();
    Panel.ShowEnd(Repairer->Outcome, Repairer->Progress,
                  SizeText(Repairer->Progress.BytesDone) + " read; " + Repairer->Outcome.Message);
    return;
  }
  phase_ = TPhase::Checksum;
  const TProgressInfo& progress = Checksum->Progress;
  std::string summary = SizeText(progress.BytesDone) + " read from " +
                        CountText(Checksum->FileCount, "file", "files");
  if (ListVerifyChecksum->isVisible())
    summary += ". " + Verifier->Outcome.Message;  // a sentence of its own
  Panel.ShowEnd(Checksum->Outcome, progress, summary);
  // A value over bytes of which some could not be read is no checksum of the file.
  if (!Checksum->Aborted && Checksum->Outcome.Succeeded())
    EditChecksum->setText(ToQt(ChecksumText(Checksum->Value)));
}

void TChecksumPage::VerifyChecksumSet() {
  if (!Verifier->Checksums.Found())
    return;
  phase_ = TPhase::Verifying;
  Verifier->OnProgress = [this](const std::string& path) { Panel.ShowPath(path); };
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
