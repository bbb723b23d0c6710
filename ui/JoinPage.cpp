/*
 * Turns what the user does on the page into calls on Joiner and shows the answers. A chosen or
 * dropped first part goes through Take, which has the joiner look at the set, fills the boxes and
 * decides whether Start is allowed; StartJoin then copies the page's choices to the joiner and
 * hands over to Run, and ShowEnd words the result. Joiner is not created here, so the constructor
 * must not touch it. outputPicked_ ties the parts together: it says whether the output folder is
 * the user's own, to be kept from set to set and stored, or follows each new set.
 */
#include "JoinPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <optional>

#include "DirBox.h"
#include "Gui.h"
#include "MProgressText.h"
#include "Path.h"
#include "Places.h"
#include "SplitSetNames.h"
#include "Widgets.h"

namespace fendro {

namespace {

// What the page says of the set's checksum file at analysis.
std::string ChecksumFileText(const TJoiner& joiner) {
  if (!joiner.Checksums.Found())
    return "No checksum file: the parts are joined unchecked";
  const std::string name = ExtractFileName(joiner.Checksums.Path);
  // The problem outranks the plain "found" text, because that text promises that every part is
  // checked.
  if (const std::string problem = joiner.ChecksumProblem(); !problem.empty())
    return "Checksum file " + name + ": " + problem;
  return "Checksum file " + name + " found: every part is checked while joining";
}

// What the page says of the set's spare parts at analysis; empty when it has none.
std::string SpareText(const TJoiner& joiner) {
  // The joiner's own note is more exact than the general sentence, so it wins whenever there is
  // one.
  if (!joiner.SpareNote.empty())
    return joiner.SpareNote;
  return joiner.HasSpares ? "Spare parts found: a bad part is rebuilt before the join" : "";
}

// What joining in place saves, or why the set cannot be joined so.
// A join in place checks every part against the checksum file first, after the spare parts
// have rebuilt what they can.
bool InPlaceOffered(const TJoiner& joiner) {
  // The checksum file is required in every case. One with a problem still qualifies when repair is
  // switched on and the set has spare parts, since the rebuild comes before the check; spare parts
  // without a checksum file are not enough.
  return joiner.Checksums.Found() &&
         (joiner.ChecksumProblem().empty() || (joiner.RepairParts && joiner.HasSpares));
}

std::string InPlaceText(const TJoiner& joiner) {
  // This branch shows up only in the check box's tooltip: ShowOutput asks for the text only when
  // the box is enabled, and Take enables it by the same test.
  if (!InPlaceOffered(joiner))
    return "Needs a checksum file that matches the set";
  return "deletes each part once joined: saves " + SizeText(joiner.TotalSize) + " of free space";
}

}  // namespace

TJoinPage::TJoinPage(TPageHost& host)
    : TFunctionPage(tkJoin, "TabJoin", "ProgressBarJoin", "LabelProgressJoin", 48, host) {
  CreateControls();
  OnEvent(ButtonInputFileJoin, &QPushButton::clicked, this,
          [this] { ButtonInputFileJoinClick(ButtonInputFileJoin); });
  OnEvent(ButtonOutputFileJoin, &QPushButton::clicked, this,
          [this] { ButtonOutputFileJoinClick(ButtonOutputFileJoin); });
  // Only a change of the tick arrives here. Enabling or disabling the box emits no toggled signal,
  // which is why Take calls ShowOutput itself.
  OnEvent(CheckBoxInPlaceJoin, &QCheckBox::toggled, this, [this] { ShowOutput(); });
  Panel.FollowIn(EditInputFileJoin);
  // The host disables the listed buttons during any page's run, so this one has to be registered
  // to be covered.
  host.FileChoosers.push_back(ButtonInputFileJoin);
}

void TJoinPage::CreateControls() {
  Label15 = MakeTitle(this, "Label15", QStringLiteral("Join"));
  Label7 = MakeLabel(this, "Label7", QStringLiteral("File to join"));
  EditInputFileJoin = MakePathBox(this, "EditInputFileJoin");
  ButtonInputFileJoin = MakeEllipsisButton(this, "ButtonInputFileJoin", true,
                                           QStringLiteral("Choose the first part (.001) of a set"));
  Label11 = MakeLabel(this, "Label11", QStringLiteral("Input file size"));
  EditInputFileJoinSize = MakeEdit(this, "EditInputFileJoinSize", 73, false, true);
  Label12 = MakeLabel(this, "Label12", QStringLiteral("Kilobytes"));
  Label13 = MakeLabel(this, "Label13", QStringLiteral("Amount of files"));
  EditInputFilesCount = MakeEdit(this, "EditInputFilesCount", 73, false);
  Label8 = MakeLabel(this, "Label8", QStringLiteral("Output file"));
  EditOutputFileJoin = MakePathBox(this, "EditOutputFileJoin");
  ButtonOutputFileJoin =
      MakeEllipsisButton(this, "ButtonOutputFileJoin", false,
                         QStringLiteral("Choose the folder the joined file is written to"));
  Label9 = MakeLabel(this, "Label9", QStringLiteral("Output file size"));
  EditOutputFileJoinSize = MakeEdit(this, "EditOutputFileJoinSize", 73, false);
  Label10 = MakeLabel(this, "Label10", QStringLiteral("Kilobytes"));
  LabelChecksumFileJoin = MakeTextLine(this, "LabelChecksumFileJoin", 30);
  LabelSpareJoin = MakeTextLine(this, "LabelSpareJoin", 17, false);
  LabelReplacesJoin = MakeTextLine(this, "LabelReplacesJoin", 17);
  CheckBoxInPlaceJoin =
      Named(new QCheckBox(QStringLiteral("Join in place (deletes the parts)"), this),
            "CheckBoxInPlaceJoin");
  CheckBoxInPlaceJoin->setFixedHeight(21);
  // Stays off until Take has seen a set that can be joined in place.
  CheckBoxInPlaceJoin->setEnabled(false);

  grid_ = MakePageGrid(this, Label15);
  AddPathRow(grid_, 1, Label7, EditInputFileJoin, ButtonInputFileJoin);
  AddSizeRow(grid_, 2, Label11, EditInputFileJoinSize, Label12);
  grid_->addWidget(Label13, 2, gcMiddle, kInCell);
  grid_->addWidget(EditInputFilesCount, 2, gcWide, kInCell);
  grid_->setRowMinimumHeight(2, 35);  // the output stands apart from the input
  AddPathRow(grid_, 3, Label8, EditOutputFileJoin, ButtonOutputFileJoin);
  AddSizeRow(grid_, 4, Label9, EditOutputFileJoinSize, Label10);
  grid_->setRowMinimumHeight(4, 33);  // the progress at the height of the Checksum page's
  // Beside the output it changes.
  grid_->addWidget(CheckBoxInPlaceJoin, 4, gcMiddle, 1, ToRight(gcMiddle), kInCell);
  grid_->addWidget(Panel.Bar, 5, gcCaption, 1, ToRight(gcCaption));
  grid_->addWidget(TextLineFrame(Panel.Line), 6, gcCaption, 1, ToRight(gcCaption));
  grid_->addWidget(TextLineFrame(LabelChecksumFileJoin), 7, gcCaption, 1, ToRight(gcCaption));
  grid_->addWidget(TextLineFrame(LabelSpareJoin), 8, gcCaption, 1, ToRight(gcCaption));
  grid_->addWidget(TextLineFrame(LabelReplacesJoin), 9, gcCaption, 1, ToRight(gcCaption));
  // The empty last row takes all the spare height, which keeps the rows above it together at the
  // top.
  grid_->setRowStretch(10, 1);

  // Each call puts its second widget right after its first, so the calls form a chain and must
  // stay in this order. The two path boxes come first, then their buttons, then the read-outs and
  // the check box.
  setTabOrder(EditInputFileJoin, EditOutputFileJoin);
  setTabOrder(EditOutputFileJoin, ButtonInputFileJoin);
  setTabOrder(ButtonInputFileJoin, ButtonOutputFileJoin);
  setTabOrder(ButtonOutputFileJoin, EditOutputFileJoinSize);
  setTabOrder(EditOutputFileJoinSize, EditInputFileJoinSize);
  setTabOrder(EditInputFileJoinSize, EditInputFilesCount);
  setTabOrder(EditInputFilesCount, CheckBoxInPlaceJoin);
}

QList<std::pair<QLabel*, int>> TJoinPage::Captions() const {
  return {{Label7, 77}, {Label11, 77}, {Label12, 65}, {Label13, 73},
          {Label8, 77}, {Label9, 77},  {Label10, 64}};
}

bool TJoinPage::Ready() const {
  // Take enables the output button once a set has been analysed, so its state stands here for "a
  // set is loaded". The refusal test then rules out a loaded set that cannot be joined.
  return ButtonOutputFileJoin->isEnabled() && Refusal().empty();
}

void TJoinPage::ButtonInputFileJoinClick(QObject*) {
  const std::optional<std::string> path =
      ChooseFile(OpenDialogJoin, ("split files|" + std::string(kFirstPartPattern)).c_str(),
                 std::string(kFirstPartPattern).c_str(), true);
  if (!path)
    return;
  Take(*path);
}

bool TJoinPage::Takes(const std::string& path) const {
  return IsFirstPartName(path);
}

void TJoinPage::Take(const std::string& path) {
  // Tested before the name, so that during a run even a wrong file gets the busy answer and the
  // joiner's current set is left alone.
  if (RefuseWhileBusy())
    return;
  if (!Takes(path)) {
    MessageBeep(kBeepSimple);
    return;
  }
  NoteChosen(path);
  Analyse([&] {
    Panel.SetPathText(path);
    // Without a folder of the user's own, the one left from the previous set is cleared, so that
    // the output follows the new set. A picked folder is kept.
    if (!outputPicked_)
      Joiner->SetOutputDir(std::string());
    Joiner->SetSplitFileName(path);
    const std::string inPlace = InPlaceText(*Joiner);
    // Must come before ShowOutput, which reads the enabled state to choose between the in-place
    // name and the ordinary one.
    CheckBoxInPlaceJoin->setEnabled(InPlaceOffered(*Joiner));
    CheckBoxInPlaceJoin->setToolTip(ToQt(inPlace));
    ShowOutput();
    EditInputFileJoinSize->setText(KilobytesText(Joiner->FirstPartSize));
    EditOutputFileJoinSize->setText(KilobytesText(Joiner->TotalSize));
    EditInputFilesCount->setText(QString::number(Joiner->PartCount));
    LabelChecksumFileJoin->setText(ToQt(ChecksumFileText(*Joiner)));
    LabelSpareJoin->setText(ToQt(SpareText(*Joiner)));
    ButtonOutputFileJoin->setEnabled(true);
    host_.ButtonStart->setEnabled(true);
    host_.ButtonAbort->setEnabled(true);
  });
  Panel.Reset();
  // The analysis step above enables Start whatever it finds, so the refusal has to be read
  // afterwards to take that back.
  const std::string refusal = Joiner->Refusal();
  if (!refusal.empty()) {
    // Counts of the parts before a gap would pass for the set's.
    EditInputFilesCount->clear();
    EditOutputFileJoinSize->clear();
    host_.ButtonStart->setEnabled(false);
  }
  // Passed on even when empty, so that the refusal of an earlier set does not stick to this one.
  SetRefusal(refusal);
}

void TJoinPage::ButtonOutputFileJoinClick(QObject*) {
  if (RefuseWhileBusy())
    return;
  // The dialog works on a copy, so cancelling leaves the joiner's folder as it was.
  std::string directory = Joiner->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Joiner->SetOutputDir(directory);
  // Has to be set before SavePlaces: StorePlaces writes an empty folder for as long as this is
  // false.
  outputPicked_ = true;
  ShowOutput();
  SavePlaces();
}

void TJoinPage::ShowOutput() {
  if (!Joiner)
    return;  // the window is going
  // In place, the set gets a name of its own that is free: it replaces nothing.
  const bool inPlace = CheckBoxInPlaceJoin->isEnabled() && CheckBoxInPlaceJoin->isChecked();
  EditOutputFileJoin->setText(ToQt(inPlace ? Joiner->InPlaceOutputName() : Joiner->OutputFileName));
  // What Start does to files already there: the parts it deletes, or the file it replaces.
  LabelReplacesJoin->setText(inPlace ? ToQt(InPlaceText(*Joiner))
                                     : ToQt(Joiner->ReplacedOutputNotice()));
}

void TJoinPage::JoinProgress(const std::string& path) {
  Panel.ShowPath(path);
  // Lets the window handle events while Join is still on the stack, which is how a click on Abort
  // gets through. Other handlers can run here too, hence the RefuseWhileBusy tests at the start of
  // Take, StartJoin and the folder button.
  fendro::ProcessMessages();
}

void TJoinPage::StartJoin() {
  if (RefuseWhileBusy())
    return;
  if (RefuseMissingOutputDir(Joiner->OutputDir))
    return;
  runName_ = Joiner->BaseName;
  // The same test as in ShowOutput, so that the run does what the page announced. It is read once,
  // before Run.
  Joiner->InPlace = CheckBoxInPlaceJoin->isEnabled() && CheckBoxInPlaceJoin->isChecked();
  Joiner->OnProgress = [this](const std::string& path) { JoinProgress(path); };
  // A second Start replaces what this one writes.
  const TFinally after([this] {
    Guarded(this, [this] {
      // Only a completed join reports its folder as the place of the last output. The boxes are
      // refreshed after any result, because even a run that stopped early may have changed what
      // lies on the disk.
      if (Joiner->Outcome.Result == rrDone)
        NoteRunOutput(ExtractFilePath(Joiner->Outcome.Path));
      ShowOutput();
    });
  });
  Run();
}

void TJoinPage::AbortJoin() {
  // Raises a flag and returns at once; the run then ends by its usual path, through the closing
  // step in StartJoin.
  Joiner->Aborted = true;
}

void TJoinPage::ShowEnd() {
  const TProgressInfo& progress = Joiner->Progress;
  // Count and size come from the progress record, so they tell what was really joined. The check
  // is mentioned only if Verified is set, not merely because a checksum file was found.
  Panel.ShowEnd(Joiner->Outcome, progress,
                CountText(progress.Part, "part", "parts") + ", " + SizeText(progress.BytesDone) +
                    " joined into " + Joiner->Outcome.Path +
                    (Joiner->Verified
                         ? ", each part checked against " + ExtractFileName(Joiner->Checksums.Path)
                         : std::string()) +
                    // A part the join left out is never passed over in silence.
                    (Joiner->Unjoined.empty() ? std::string() : "; " + Joiner->Unjoined));
}

void TJoinPage::LoadPlaces(const TPlaces& places) {
  // An empty entry means that no folder was picked last time, so outputPicked_ stays false and the
  // output follows the set.
  if (!places.JoinOutput.empty()) {
    Joiner->SetOutputDir(places.JoinOutput);
    outputPicked_ = true;
  }
}

void TJoinPage::StorePlaces(TPlaces& places) const {
  // A folder that merely followed the set is stored as empty; otherwise the next session would
  // take it for the user's choice.
  places.JoinOutput = outputPicked_ ? Joiner->OutputDir : std::string();
}

}  // namespace fendro
