// The Join page: the first part of a set, its size and its number of parts, the joined
// file's path and size, and what the set's checksum file and spare parts promise. It drives the
// window's one joiner.
#pragma once

#include <memory>
#include <string>

#include "FunctionPage.h"
#include "MJoin.h"
#include "Toolkit.h"

class QCheckBox;
class QPushButton;

namespace fendro {

class TJoinPage : public TFunctionPage {
  Q_OBJECT

 public:
  explicit TJoinPage(TPageHost& host);

  // Controls, each named as in the form description.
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
  QLabel* LabelSpareJoin = nullptr;         // its spare parts, and a part they will rebuild
  // What Start does to files there: the file it would replace, or the parts a join in place
  // deletes and the room that saves.
  QLabel* LabelReplacesJoin = nullptr;
  // Join into the first part: offered only for a set whose checksum file can check it; off
  // by default. Its tooltip says what it saves, or why it is not offered.
  QCheckBox* CheckBoxInPlaceJoin = nullptr;
  TOpenDialog OpenDialogJoin;

  // The engine, created and destroyed by the window (FormCreate, FormDestroy).
  std::unique_ptr<TJoiner> Joiner;

  void ButtonInputFileJoinClick(QObject* sender);
  void ButtonOutputFileJoinClick(QObject* sender);
  void JoinProgress(const std::string& path);
  void StartJoin();
  void AbortJoin();

  const char* TaskName() const override { return "join"; }
  bool Ready() const override;
  void Start() override { StartJoin(); }
  void Abort() override { AbortJoin(); }
  // Only a set's ".001" file: any other beeps and changes nothing.
  void Take(const std::string& path) override;
  bool Takes(const std::string& path) const override;
  const TProgressInfo& Progress() const override { return Joiner->Progress; }
  std::string Doing() const override { return "Joining " + runName_; }
  void LoadPlaces(const TPlaces& places) override;
  void StorePlaces(TPlaces& places) const override;
  QList<std::pair<QLabel*, int>> Captions() const override;

 protected:
  const char* RunningWord() const override { return "Joining"; }
  void RunEngine() override { Joiner->Join(); }
  bool EngineAborted() const override { return Joiner->Aborted; }
  void ShowEnd() override;
  const TOutcome& Outcome() const override { return Joiner->Outcome; }
  void ShowDiskState() override { ShowOutput(); }

 private:
  void CreateControls();
  // The output box: the name the join will write, in place or in the output directory; and
  // what it would replace: the page's own earlier output.
  void ShowOutput();

  bool outputPicked_ = false;  // until the user picks one, the output follows the set
  std::string runName_;        // the set the last run joins
};

}  // namespace fendro
