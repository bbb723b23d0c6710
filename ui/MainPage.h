// The Main page: four large icons (Split, Join, Checksum, About) that open their pages, and,
// while a task runs, its progress with an Abort of its own and, after a close request, the
// notice that the program ends with the run.
#pragma once

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

#include "MCommon.h"
#include "Toolkit.h"

class QListWidget;
class QProgressBar;
class QPushButton;

namespace fendro {

class TMainPage : public QWidget {
  Q_OBJECT

 public:
  TMainPage();

  // Controls, each named as in the form description.
  TImageList ImageList1;
  QListWidget* ListViewMain = nullptr;
  // The running task, while there is one.
  TPanel* PanelRunning = nullptr;
  QLabel* LabelRunning = nullptr;
  QProgressBar* ProgressBarRunning = nullptr;
  QPushButton* ButtonAbortRunning = nullptr;
  QLabel* LabelClosing = nullptr;

  // The caption of the selected icon, A-Z lowered; nothing when none is selected.
  std::optional<QString> SelectedIcon() const;
  // The same of the icon under a point of the window, target being the widget there.
  QString IconAt(QWidget* target, const QPoint& at) const;

  // The running task's progress in PanelRunning. doing: what the run does ("Splitting
  // movie.avi"); elapsed: since it started.
  void ShowRunning(const std::string& doing, const TProgressInfo& progress,
                   std::chrono::steady_clock::duration elapsed);
  // The notice that the program ends with the run.
  void ShowClosing(const QString& notice);

 private:
  void LoadIcons();
  void CreateControls();
};

}  // namespace fendro
