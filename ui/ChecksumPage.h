// The Checksum page: a file, or the first part of a set, its size and its number of files,
// and the 32-bit checksum Start computes; for a set with a checksum file, every part against
// it afterwards, and for a set with spare parts, whether they can rebuild its bad parts,
// with Repair to do so. It drives the window's one checksum engine, the verifier and the
// repairer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FunctionPage.h"
#include "MChecksum.h"
#include "MRepair.h"
#include "MVerify.h"
#include "Toolkit.h"

class QListWidget;
class QPushButton;

namespace fendro {

class TChecksumPage : public TFunctionPage {
  Q_OBJECT

 public:
  explicit TChecksumPage(TPageHost& host);

  // Controls, each named as in the form description.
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
  QListWidget* ListVerifyChecksum = nullptr;    // each part against the set's checksum file
  QPushButton* ButtonRepairChecksum = nullptr;  // rebuilds the bad parts from the spare parts
  TOpenDialog OpenDialogChecksum;

  // The engines, created and destroyed by the window (FormCreate, FormDestroy).
  std::unique_ptr<TChecksum> Checksum;
  std::unique_ptr<TVerifier> Verifier;  // the check of a set's parts after the checksum
  std::unique_ptr<TRepairer> Repairer;  // the check with the spare parts, and Repair

  void ButtonOpenFileChecksumClick(QObject* sender);
  void ChecksumProgress(const std::string& path);
  void StartChecksum();
  void AbortChecksum();
  // Repair: a run of the page that rebuilds the set's bad parts from its spare parts.
  void ButtonRepairChecksumClick();

  const char* TaskName() const override { return "checksum"; }
  // A path not blank (codes below 33 trimmed at both ends).
  bool Ready() const override;
  void Start() override { StartChecksum(); }
  void Abort() override { AbortChecksum(); }
  void Take(const std::string& path) override;
  const TProgressInfo& Progress() const override;
  std::string Doing() const override;
  void LoadPlaces(const TPlaces& places) override;
  void StorePlaces(TPlaces& places) const override;
  QList<std::pair<QLabel*, int>> Captions() const override;

 protected:
  const char* RunningWord() const override { return repairRun_ ? "Repairing" : "Calculating"; }
  void RunEngine() override;
  bool EngineAborted() const override;
  void ShowEnd() override;
  // The checksum's: it records the run's first failed read, and then has no value. The
  // repairer's for a repair.
  const TOutcome& Outcome() const override;

 private:
  void CreateControls();
  // After a checksum run of a set or of a checksum file: every part against the file.
  void VerifyChecksumSet();
  // Then, for a set with spare parts: each part's state by them, where no checksum file gave
  // one, and whether they can rebuild the bad parts.
  void CheckSpareParts();
  void ShowSpareCheck();

  enum class TPhase : std::uint8_t { Checksum, Verifying, Spares, Repair };
  std::string dialogDir_;            // the folder the dialog last took a file from
  std::string runName_;              // the file the last run reads
  TPhase phase_ = TPhase::Checksum;  // what the run does now, or did last
  bool repairRun_ = false;           // the last run was a repair
  bool spares_ = false;              // the chosen set has PAR2 files
};

}  // namespace fendro
