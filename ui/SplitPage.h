// The Split page: the file to split, its size, the output directory and the first part's
// name, the part size (typed, for a medium, or for a number of parts), the set that Start
// will write and what the output directory cannot hold, the switch for the checksum file
// and the number of spare parts. It drives the window's one splitter.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "FileSystem.h"
#include "FunctionPage.h"
#include "MSplit.h"
#include "Toolkit.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;

namespace fendro {

struct TPreset;

class TSplitPage : public TFunctionPage {
  Q_OBJECT

 public:
  explicit TSplitPage(TPageHost& host);

  // Controls, each named as in the form description.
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
  // Spare parts written beside the set (PAR2 files): any this many parts can be rebuilt.
  QLabel* LabelSpareSplit = nullptr;
  QSpinBox* SpinEditSpareSplit = nullptr;
  QLabel* LabelSpareUnitSplit = nullptr;
  TOpenDialog OpenDialogSplit;

  // The engine, created and destroyed by the window (FormCreate, FormDestroy).
  std::unique_ptr<TFileSplitter> Splitter;
  // What the page learns of its output directory's file system.
  std::function<TVolumeInfo(const std::string& directory)> VolumeQuery = QueryVolume;

  void ButtonInputFileSplitClick(QObject* sender);
  void ButtonOutputfileSplitClick(QObject* sender);
  // The key filter of the part size box, and of the Join page's size box too.
  static void EditOutputFileSplitSizeKeyPress(QObject* sender, char& key);
  void SplitProgress(const std::string& path);
  void StartSplit();
  void AbortSplit();

  const char* TaskName() const override { return "split"; }
  bool Ready() const override;
  void Start() override { StartSplit(); }
  void Abort() override { AbortSplit(); }
  void Take(const std::string& path) override;
  const TProgressInfo& Progress() const override { return Splitter->Progress; }
  std::string Doing() const override { return "Splitting " + runName_; }
  void LoadPlaces(const TPlaces& places) override;
  void StorePlaces(TPlaces& places) const override;
  QList<std::pair<QLabel*, int>> Captions() const override;

 protected:
  const char* RunningWord() const override { return "Splitting"; }
  void RunEngine() override { Splitter->Split(); }
  bool EngineAborted() const override { return Splitter->Aborted; }
  void ShowEnd() override;
  const TOutcome& Outcome() const override { return Splitter->Outcome; }

 private:
  void CreateControls();
  void ConnectEvents();
  const TPreset* PresetChosen() const;  // nullptr for "Custom"
  void ComboBoxPresetSplitSelect();
  void CheckBoxPartsSplitClick();
  // A size of the user's own: neither a medium's nor the one for N parts.
  void EditOutputFileSplitSizeEdited();
  // The part size for the chosen number of parts, into the box, while that choice is on.
  void ApplyPartCount();
  // The set that Start would write, and what the output directory cannot hold.
  void ShowPlan();

  bool outputPicked_ = false;  // until the user picks one, the output follows the chosen file
  std::string dialogDir_;      // the folder the dialog last took a file from
  std::string runName_;        // the file the last run splits
  std::string runDir_;         // where it writes
};

}  // namespace fendro
