// The Checksum page: a file, or the first part of a set, its size and its number of files,
// and the 32-bit checksum Start computes; for a set with a checksum file, every part against
// it afterwards. It drives the window's one checksum engine and the verifier.
#pragma once

#include <memory>
#include <string>

#include "FunctionPage.h"
#include "MChecksum.h"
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
  QListWidget* ListVerifyChecksum = nullptr;  // each part against the set's checksum file
  TOpenDialog OpenDialogChecksum;

  // The engines, created and destroyed by the window (FormCreate, FormDestroy).
  std::unique_ptr<TChecksum> Checksum;
  std::unique_ptr<TVerifier> Verifier;  // the check of a set's parts after the checksum

  void ButtonOpenFileChecksumClick(QObject* sender);
  void ChecksumProgress(const std::string& path);
  void StartChecksum();
  void AbortChecksum();

  const char* TaskName() const override { return "checksum"; }
  // A path not blank (codes below 33 trimmed at both ends).
  bool Ready() const override;
  void Start() override { StartChecksum(); }
  void Abort() override { AbortChecksum(); }
  void Take(const std::string& path) override;
  const TProgressInfo& Progress() const override;
  std::string Doing() const override;
  QList<std::pair<QLabel*, int>> Captions() const override;

 protected:
  const char* RunningWord() const override { return "Calculating"; }
  void RunEngine() override;
  bool EngineAborted() const override { return Checksum->Aborted; }
  void ShowEnd() override;
  // The checksum's: it records the run's first failed read, and then has no value.
  const TOutcome& Outcome() const override { return Checksum->Outcome; }

 private:
  void CreateControls();
  // After a checksum run of a set or of a checksum file: every part against the file.
  void VerifyChecksumSet();

  std::string runName_;     // the file the last run reads
  bool verifying_ = false;  // the run has gone on to check the parts
};

}  // namespace fendro
