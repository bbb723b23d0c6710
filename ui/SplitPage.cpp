/*
 * Lets the user choose a file, an output folder and a part size, tells what a split would write,
 * and runs it. Take and the output folder button hand their choices to Splitter, and the page then
 * shows the first part's name from it. The size can be typed, come from a preset or follow from a
 * number of parts; all three end as text in one box, and choosing one switches the others off. A
 * change of that text brings ShowPlan, and StartSplit reads the same text. The engine lets window
 * events in through SplitProgress while it runs, so Take, the folder choice and Start refuse while
 * busy.
 */
#include "SplitPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "Convert.h"
#include "DirBox.h"
#include "Files.h"
#include "Gui.h"
#include "MPartSize.h"
#include "MProgressText.h"
#include "MUtil.h"
#include "Path.h"
#include "Places.h"
#include "SplitSetSpares.h"
#include "Widgets.h"

namespace fendro {

namespace {

// True for an empty text too, so an empty size box passes this test and is left to the parser to
// refuse.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The part size box as the plan line and Start both read it: kilobytes in digits, the only
// keys the box takes. A unit, as fendro-cli takes one, is refused here.
TPartSizeResult BoxPartSize(std::string_view text) {
  if (!AllDigits(text))
    return {0, "invalid part size '" + std::string(text) + "': the box takes kilobytes in digits"};
  return ParsePartSizeText(text);
}

// Passes the length along, since a string_view need not end in a zero byte.
QString ViewText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The directory without its trailing separator, for the summary; a root stays as it is.
std::string Folder(std::string directory) {
  if (!directory.empty() && IsPathDelimiter(directory.back()) && directory != RootOf(directory))
    directory.pop_back();
  return directory;
}

}  // namespace

TSplitPage::TSplitPage(TPageHost& host)
    : TFunctionPage(tkSplit, "TabSplit", "ProgressBarSplit", "LabelProgressSplit", 26, host) {
  // The controls must exist before ConnectEvents and FollowIn use them. Their starting values are
  // also set before any handler is connected, so filling them in runs none of the page's code.
  CreateControls();
  ConnectEvents();
  // The output box doubles as the run's path box. The panel reads it when a run begins and
  // restores it at the end, so it has to be set before the first run.
  Panel.FollowIn(EditOutputFileSplit);
  host.FileChoosers.push_back(ButtonInputFileSplit);
}

void TSplitPage::CreateControls() {
  Label14 = MakeTitle(this, "Label14", QStringLiteral("Split"));
  Label1 = MakeLabel(this, "Label1", QStringLiteral("File to split"));
  EditInputFileSplit = MakePathBox(this, "EditInputFileSplit");
  ButtonInputFileSplit = MakeEllipsisButton(this, "ButtonInputFileSplit", true,
                                            QStringLiteral("Choose the file to split"));
  Label5 = MakeLabel(this, "Label5", QStringLiteral("Input file size"));
  EditInputFileSplitSize = MakeEdit(this, "EditInputFileSplitSize", 73, false, true);
  Label6 = MakeLabel(this, "Label6", QStringLiteral("Kilobytes"));
  Label2 = MakeLabel(this, "Label2", QStringLiteral("Output file"));
  EditOutputFileSplit = MakePathBox(this, "EditOutputFileSplit");
  ButtonOutputfileSplit =
      MakeEllipsisButton(this, "ButtonOutputfileSplit", false,
                         QStringLiteral("Choose the folder the parts are written to"));
  Label3 = MakeLabel(this, "Label3", QStringLiteral("Output file size"));
  EditOutputFileSplitSize = MakeEdit(this, "EditOutputFileSplitSize", 73, true);
  EditOutputFileSplitSize->setText(QString::number(kDefaultPartSizeKib));
  Label4 = MakeLabel(this, "Label4", QStringLiteral("Kilobytes"));
  ComboBoxPresetSplit = Named(new QComboBox(this), "ComboBoxPresetSplit");
  ComboBoxPresetSplit->addItem(QStringLiteral("Custom"));
  // Added in the order of Presets() after "Custom", so preset i sits at index i + 1. PresetChosen
  // and LoadPlaces count on that offset.
  for (const TPreset& preset : Presets())
    ComboBoxPresetSplit->addItem(ViewText(preset.Label));
  ComboBoxPresetSplit->setFixedHeight(21);
  // As wide as at the design size: its names need no more, however wide the window.
  ComboBoxPresetSplit->setMaximumWidth(DesignWidthFrom(gcMiddle));
  ComboBoxPresetSplit->setToolTip(
      QStringLiteral("Fills in the part size for a medium or an upload limit"));
  CheckBoxPartsSplit =
      Named(new QCheckBox(QStringLiteral("Split into"), this), "CheckBoxPartsSplit");
  CheckBoxPartsSplit->setFixedHeight(21);
  SpinEditPartsSplit = Named(new QSpinBox(this), "SpinEditPartsSplit");
  // The minimum of 1 keeps a count of zero from ever reaching PartSizeForCount.
  SpinEditPartsSplit->setRange(1, 999999);
  SpinEditPartsSplit->setValue(2);
  // Matches the unchecked box beside it; CheckBoxPartsSplitClick keeps the two in step from then
  // on.
  SpinEditPartsSplit->setEnabled(false);
  SpinEditPartsSplit->setFixedSize(73, 21);
  LabelPartsSplit = MakeLabel(this, "LabelPartsSplit", QStringLiteral("parts"));
  // Two lines: the set, and what of an older one Start replaces.
  LabelPlanSplit = MakeTextLine(this, "LabelPlanSplit", 30);
  LabelWarningsSplit = MakeTextLine(this, "LabelWarningsSplit", 43);
  {
    QPalette palette = LabelWarningsSplit->palette();
    palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
    LabelWarningsSplit->setPalette(palette);
  }
  CheckBoxChecksumFile =
      Named(new QCheckBox(QStringLiteral("Write a checksum file (.sha256)"), this),
            "CheckBoxChecksumFile");
  CheckBoxChecksumFile->setChecked(true);
  CheckBoxChecksumFile->setFixedHeight(21);
  LabelSpareSplit = MakeLabel(this, "LabelSpareSplit", QStringLiteral("Spare parts"));
  SpinEditSpareSplit = Named(new QSpinBox(this), "SpinEditSpareSplit");
  SpinEditSpareSplit->setRange(0, 32768);
  SpinEditSpareSplit->setValue(0);
  SpinEditSpareSplit->setFixedSize(73, 21);
  LabelSpareUnitSplit = MakeLabel(this, "LabelSpareUnitSplit", QStringLiteral("(PAR2)"));

  grid_ = MakePageGrid(this, Label14);
  AddPathRow(grid_, 1, Label1, EditInputFileSplit, ButtonInputFileSplit);
  AddSizeRow(grid_, 2, Label5, EditInputFileSplitSize, Label6);
  // The spare parts where the other pages have their count of files.
  auto* spares = new QHBoxLayout;
  spares->setSpacing(6);
  spares->addWidget(SpinEditSpareSplit);
  spares->addWidget(LabelSpareUnitSplit);
  spares->addStretch(1);
  grid_->addWidget(LabelSpareSplit, 2, gcMiddle, kInCell);
  grid_->addLayout(spares, 2, gcWide, kInCell);
  grid_->setRowMinimumHeight(2, 35);  // the output stands apart from the input
  AddPathRow(grid_, 3, Label2, EditOutputFileSplit, ButtonOutputfileSplit);
  AddSizeRow(grid_, 4, Label3, EditOutputFileSplitSize, Label4);
  grid_->addWidget(ComboBoxPresetSplit, 4, gcMiddle, 1, ToRight(gcMiddle));
  grid_->addWidget(CheckBoxPartsSplit, 5, gcCaption, kInCell);
  grid_->addWidget(SpinEditPartsSplit, 5, gcBox, kInCell);
  grid_->addWidget(LabelPartsSplit, 5, gcUnit, kInCell);
  grid_->addWidget(CheckBoxChecksumFile, 5, gcMiddle, 1, ToRight(gcMiddle), kInCell);
  grid_->setRowMinimumHeight(5, 23);
  // The set, what the output directory cannot hold, and the run, closer together.
  auto* below = new QVBoxLayout;
  below->setSpacing(2);
  below->addWidget(TextLineFrame(LabelPlanSplit));
  below->addWidget(TextLineFrame(LabelWarningsSplit));
  below->addWidget(Panel.Bar);
  below->addWidget(TextLineFrame(Panel.Line));
  grid_->addLayout(below, 6, gcCaption, 1, ToRight(gcCaption));
  // An empty last row takes up the spare height, so the rows above stay together when the window
  // grows.
  grid_->setRowStretch(7, 1);

  // Each call places its second widget right after its first, so the calls have to follow the
  // chain from front to back. A new control goes in by splitting one pair into two.
  setTabOrder(EditInputFileSplit, EditOutputFileSplit);
  setTabOrder(EditOutputFileSplit, ButtonInputFileSplit);
  setTabOrder(ButtonInputFileSplit, ButtonOutputfileSplit);
  setTabOrder(ButtonOutputfileSplit, EditOutputFileSplitSize);
  setTabOrder(EditOutputFileSplitSize, ComboBoxPresetSplit);
  setTabOrder(ComboBoxPresetSplit, CheckBoxPartsSplit);
  setTabOrder(CheckBoxPartsSplit, SpinEditPartsSplit);
  setTabOrder(SpinEditPartsSplit, SpinEditSpareSplit);
  setTabOrder(SpinEditSpareSplit, EditInputFileSplitSize);
}

void TSplitPage::ConnectEvents() {
  OnEvent(ButtonInputFileSplit, &QPushButton::clicked, this,
          [this] { ButtonInputFileSplitClick(ButtonInputFileSplit); });
  OnEvent(ButtonOutputfileSplit, &QPushButton::clicked, this,
          [this] { ButtonOutputfileSplitClick(ButtonOutputfileSplit); });
  EditOutputFileSplitSize->OnKeyPress = &TSplitPage::EditOutputFileSplitSizeKeyPress;
  EditOutputFileSplitSize->EditingShortcuts = true;
  // Return in the size box counts as a click on Start, but only while that button could be clicked
  // by hand.
  EditOutputFileSplitSize->OnReturn = [this] {
    if (host_.ButtonStart->isVisible() && host_.ButtonStart->isEnabled())
      host_.ButtonStart->click();
  };
  // The activated signal comes only from the user's choice, not from setCurrentIndex. The handlers
  // and LoadPlaces can therefore move the selection without a preset's size being written over the
  // box.
  OnEvent(ComboBoxPresetSplit, &QComboBox::activated, this,
          [this] { ComboBoxPresetSplitSelect(); });
  OnEvent(CheckBoxPartsSplit, &QCheckBox::toggled, this, [this] { CheckBoxPartsSplitClick(); });
  OnEvent(SpinEditPartsSplit, &QSpinBox::valueChanged, this, [this] { ApplyPartCount(); });
  OnEvent(SpinEditSpareSplit, &QSpinBox::valueChanged, this, [this] { ShowPlan(); });
  // Typing alone sends textEdited, while setText sends only textChanged. A size written by a
  // preset or by ApplyPartCount thus refreshes the plan without switching off the choice it came
  // from; connecting this handler to textChanged would undo each such choice at once.
  OnEvent(EditOutputFileSplitSize, &QLineEdit::textEdited, this,
          [this] { EditOutputFileSplitSizeEdited(); });
  OnEvent(EditOutputFileSplitSize, &QLineEdit::textChanged, this, [this] { ShowPlan(); });
}

QList<std::pair<QLabel*, int>> TSplitPage::Captions() const {
  return {{Label1, 77}, {Label5, 77}, {Label6, 64}, {Label2, 77}, {Label3, 77}, {Label4, 64}};
}

// Take enables the output folder button once a file is chosen, so the button's state serves as the
// mark that there is something to split.
bool TSplitPage::Ready() const {
  return ButtonOutputfileSplit->isEnabled();
}

void TSplitPage::ButtonInputFileSplitClick(QObject*) {
  const std::optional<std::string> path = ChooseFile(OpenDialogSplit, "All files|*.*", "", false);
  if (!path)
    return;
  Take(*path);
}

void TSplitPage::Take(const std::string& path) {
  if (RefuseWhileBusy())
    return;
  EditInputFileSplit->setText(ToQt(path));
  // Until the user picks one, the output directory is the chosen file's.
  if (!outputPicked_)
    Splitter->SetOutputDir(std::string());
  // The output directory is settled first, and FirstPartName is read only after both are set, so
  // that the box shows the name for the new file in the right folder.
  Splitter->SetFileName(path);
  Panel.SetPathText(Splitter->FirstPartName);
  EditInputFileSplitSize->setText(KilobytesText(FileSizeByName(Splitter->FileName)));
  ButtonOutputfileSplit->setEnabled(true);
  Panel.SetStatus("OK");
  Panel.Reset();
  NoteChosen(path);
  ApplyPartCount();
  // Called even after ApplyPartCount: the size text often stays the same for a new file, and then
  // no textChanged comes to refresh the plan.
  ShowPlan();
}

void TSplitPage::ButtonOutputfileSplitClick(QObject*) {
  if (RefuseWhileBusy())
    return;
  // The dialog works on a copy, so cancelling it leaves the splitter's directory as it was.
  std::string directory = Splitter->OutputDir;
  if (ExecuteDirBox(directory, true) != mrOk)
    return;
  Splitter->SetOutputDir(directory);
  // From here on Take no longer resets the directory when another file is chosen, and StorePlaces
  // keeps it for the next session.
  outputPicked_ = true;
  Panel.SetPathText(Splitter->FirstPartName);
  SavePlaces();
  ShowPlan();
}

const TPreset* TSplitPage::PresetChosen() const {
  const int index = ComboBoxPresetSplit->currentIndex();  // 0 is "Custom"
  // Index 1 is Presets()[0]. Both 0 and the -1 of an empty selection give nullptr.
  return index > 0 ? &Presets()[static_cast<std::size_t>(index - 1)] : nullptr;
}

void TSplitPage::ComboBoxPresetSplitSelect() {
  const TPreset* preset = PresetChosen();
  if (preset == nullptr)
    return;  // "Custom": the box keeps its size
  // Before the new text: setText runs ShowPlan, which would still plan by the number of parts
  // while this box is checked.
  CheckBoxPartsSplit->setChecked(false);
  EditOutputFileSplitSize->setText(QString::number(preset->Kib));
}

void TSplitPage::CheckBoxPartsSplitClick() {
  const bool byParts = CheckBoxPartsSplit->isChecked();
  SpinEditPartsSplit->setEnabled(byParts);
  if (byParts) {
    // Moves the list to "Custom" without running ComboBoxPresetSplitSelect, which answers only to
    // the user.
    ComboBoxPresetSplit->setCurrentIndex(0);
    ApplyPartCount();
  }
}

void TSplitPage::EditOutputFileSplitSizeEdited() {
  ComboBoxPresetSplit->setCurrentIndex(0);
  CheckBoxPartsSplit->setChecked(false);
}

void TSplitPage::ApplyPartCount() {
  // Also reached when the count changes while the check box is off, or before a file is chosen;
  // neither may touch the size in the box.
  if (!Splitter || !CheckBoxPartsSplit->isChecked() || Splitter->FileName.empty())
    return;
  const TPartSizeResult size =
      PartSizeForCount(FileSizeByName(Splitter->FileName), SpinEditPartsSplit->value());
  // The new text brings ShowPlan through textChanged.
  if (size.Ok())
    EditOutputFileSplitSize->setText(QString::number(size.Kib));
}

void TSplitPage::ShowPlan() {
  if (!Splitter)
    return;  // the window is going
  std::string plan;
  std::string warnings;
  const std::int64_t fileSize = FileSizeByName(Splitter->FileName);
  // Without a file, or with one whose size comes back negative, both texts stay empty and the
  // labels are cleared below.
  if (!Splitter->FileName.empty() && fileSize >= 0) {
    // N parts that whole kilobytes cannot give leave the box as it was: say why.
    const TPartSizeResult size = CheckBoxPartsSplit->isChecked()
                                     ? PartSizeForCount(fileSize, SpinEditPartsSplit->value())
                                     : BoxPartSize(FromQt(EditOutputFileSplitSize->text()));
    if (!size.Ok()) {
      plan = size.Error;
    } else {
      const TSplitPlan set = PlanSplit(fileSize, size.Kib);
      plan = DescribePlan(set);
      if (const std::string older = OlderSetNotice(Splitter->OutputDir + Splitter->BaseName);
          !older.empty())
        plan += "; " + older;
      const std::string& directory = Splitter->OutputDir;
      const std::string base = directory + Splitter->BaseName;
      // Stays 0 when no spare parts are asked for or PlanSpareParts throws; PlanWarnings then has
      // only the parts themselves to weigh against the free space.
      std::int64_t spareBytes = 0;
      if (const int spares = SpinEditSpareSplit->value(); spares > 0) {
        // What PAR2 cannot protect is said here, as Start would refuse it.
        try {
          const TPar2Plan spare = PlanSpareParts(set, base, spares);
          plan = DescribeSparePlan(set, spare);
          spareBytes = spare.Bytes;
        } catch (const Exception& e) {
          warnings = e.what();
        }
      }
      // Asked anew at each call, so the warnings follow the free space as it changes. VolumeQuery
      // can be replaced, which lets the page be shown a made-up volume.
      const TVolumeInfo volume = VolumeForSplit(VolumeQuery(directory), base);
      // The "Output file" box shows which directory.
      for (const std::string& warning :
           PlanWarnings(set, "the output directory", volume, spareBytes))
        warnings += (warnings.empty() ? "" : "\n") + warning;
    }
  }
  LabelPlanSplit->setText(ToQt(plan));
  LabelWarningsSplit->setText(ToQt(warnings));
}

// Lets digits and backspace (8) through and drops any other key by setting it to 0. BoxPartSize
// checks the whole text again, so Start does not depend on this filter.
void TSplitPage::EditOutputFileSplitSizeKeyPress(QObject*, char& key) {
  if (key != 8 && (key < '0' || key > '9'))
    key = 0;
}

void TSplitPage::SplitProgress(const std::string& path) {
  // Only notes the path; the box is written later, by FlushPath.
  Panel.ShowPath(path);
  // Handles waiting window events in the middle of the split. Without it neither a click on Abort
  // nor a repaint would get through before the end, and because of it other handlers can run while
  // Splitter is at work.
  fendro::ProcessMessages();
}

void TSplitPage::StartSplit() {
  if (RefuseWhileBusy())
    return;
  const std::string sizeText = FromQt(EditOutputFileSplitSize->text());
  const TPartSizeResult size = BoxPartSize(sizeText);
  if (!size.Ok()) {
    // Refused before the splitter deletes an older set. No digits or too many leave from
    // here as a conversion error, zero as too small; what the box does not take as the
    // plan line says it.
    const bool digits = AllDigits(sizeText);
    if (digits)
      StrToInt(sizeText);
    MessageBeep(kBeepSimple);
    ShowMessageBox(digits ? QString::fromLatin1(kPartSizeTooSmall) : ToQt(size.Error));
    return;
  }
  // From here the size is known to be good. The checks that can still turn Start down come before
  // the splitter is given anything, so a refused Start leaves its settings alone.
  const std::int32_t partSize = size.Kib;
  if (RefuseMissingOutputDir(Splitter->OutputDir))
    return;
  ShowPlan();    // the free space and the older set as they are now
  SavePlaces();  // the part size
  // The choices are copied into the splitter at this point, so later changes to the size box, the
  // check box or the spare count do not reach the run under way.
  Splitter->SetPartSize(partSize);
  Splitter->WriteChecksumFile = CheckBoxChecksumFile->isChecked();
  Splitter->SpareParts = SpinEditSpareSplit->value();
  runName_ = ExtractFileName(Splitter->FileName);
  runDir_ = Folder(Splitter->OutputDir);  // one picked meanwhile is not the run's
  Splitter->OnProgress = [this](const std::string& path) { SplitProgress(path); };
  // What the output directory holds now: a second Start replaces what this one writes.
  const TFinally after([this] {
    // Runs when StartSplit is left, also if Run throws, so it has to be set up before Run. The
    // early returns above never get this far and leave the plan as it stands.
    Guarded(this, [this] {
      // Only a run that went through to the end has its directory noted; the plan is refreshed
      // after any end, since an aborted or failed run may have changed the folder too.
      if (Splitter->Outcome.Result == rrDone)
        NoteRunOutput(Splitter->OutputDir);
      ShowPlan();
    });
  });
  Run();
}

void TSplitPage::AbortSplit() {
  // Raises a flag and returns at once. The click arrives from inside the run's own
  // ProcessMessages, so the split is still on the stack below and can only end after this call has
  // returned.
  Splitter->Aborted = true;
}

void TSplitPage::ShowEnd() {
  const TProgressInfo& progress = Splitter->Progress;
  // Takes the count from the splitter, not from the spin box, which may have been changed since
  // Start.
  const std::string spares =
      Splitter->SpareParts > 0 && Splitter->Outcome.Succeeded()
          ? " + " + CountText(Splitter->SpareParts, "spare part", "spare parts")
          : "";
  // With 5 parts and 2 spare parts the summary begins "5 parts + 2 spare parts, ". It is built for
  // every outcome, but the panel shows it only after rrDone.
  Panel.ShowEnd(Splitter->Outcome, progress,
                CountText(progress.Part, "part", "parts") + spares + ", " +
                    SizeText(progress.BytesDone) + " written to " + runDir_);
}

// Needs Splitter to exist already. The order counts: size text first, then the number of parts,
// then the preset, as each step may depend on or reset what another one set.
void TSplitPage::LoadPlaces(const TPlaces& places) {
  // An output directory the user picked stays picked, also in the next session.
  if (!places.SplitOutput.empty()) {
    Splitter->SetOutputDir(IncludeBackslash(places.SplitOutput));
    outputPicked_ = true;
  }
  if (!places.PartSize.isEmpty())
    EditOutputFileSplitSize->setText(places.PartSize);
  // The medium or the number of parts chosen last; a preset only while the box still holds
  // its size.
  if (places.Parts >= SpinEditPartsSplit->minimum() &&
      places.Parts <= SpinEditPartsSplit->maximum())
    SpinEditPartsSplit->setValue(places.Parts);
  // Checking the box puts the list back to "Custom", so this has to come before the loop that
  // selects the stored preset.
  CheckBoxPartsSplit->setChecked(places.ByParts);
  for (std::size_t i = 0; i < Presets().size(); ++i) {
    if (ViewText(Presets()[i].Id) == places.Preset &&
        EditOutputFileSplitSize->text() == QString::number(Presets()[i].Kib))
      ComboBoxPresetSplit->setCurrentIndex(static_cast<int>(i) + 1);
  }
  // A stored count outside its box's range is left out, here and for the parts above, where
  // setValue would force it to the nearest limit. The default Parts of 0 thus leaves the box at 2
  // instead of making it 1.
  CheckBoxChecksumFile->setChecked(places.ChecksumFile);
  if (places.SpareParts >= SpinEditSpareSplit->minimum() &&
      places.SpareParts <= SpinEditSpareSplit->maximum())
    SpinEditSpareSplit->setValue(places.SpareParts);
}

void TSplitPage::StorePlaces(TPlaces& places) const {
  // A directory that merely follows the chosen file is stored as empty; stored by name, it would
  // come back as one the user picked.
  places.SplitOutput = outputPicked_ ? Splitter->OutputDir : std::string();
  places.PartSize = EditOutputFileSplitSize->text();
  const TPreset* preset = PresetChosen();
  // Stored by id, not by its place in the list, so a reordered list still finds the same medium.
  places.Preset = preset != nullptr ? ViewText(preset->Id) : QString();
  places.ByParts = CheckBoxPartsSplit->isChecked();
  places.Parts = SpinEditPartsSplit->value();
  places.SpareParts = SpinEditSpareSplit->value();
  places.ChecksumFile = CheckBoxChecksumFile->isChecked();
}

}  // namespace fendro
