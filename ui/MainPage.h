// The Main page: four large icons (Split, Join, Checksum, About) that open their pages, and,
// while a task runs, its progress with an Abort of its own and, after a close request, the
// notice that the program ends with the run.
#pragma once

#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

#include "MCommon.h"
#include "PageHost.h"
#include "Toolkit.h"

class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace fendro {

// The Main page's icons, in their order: the caption, the image (as the image list numbers
// it) and the function page's task, which also takes a file dropped on it (tkNone: About).
struct TMainIcon {
  const char* Caption;
  int Image;
  TTaskKind Task;
};
inline constexpr TMainIcon kMainIcons[] = {
    {"Split", 0, tkSplit}, {"Join", 1, tkJoin}, {"Checksum", 3, tkChecksum}, {"About", 2, tkNone}};

// Registers the window's images (the fendro resource); called by whoever needs them first.
void InitIconResources();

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

  // Whether an icon is selected, and which of kMainIcons its caption names (nullptr: none).
  bool AnySelected() const;
  const TMainIcon* SelectedIcon() const;
  // The icon under a point of the window, target being the widget there; nullptr if none.
  const TMainIcon* IconAt(QWidget* target, const QPoint& at) const;
  // A file dragged over the window that a drop would take there: the icon under it is
  // highlighted, as the one the drop opens. target nullptr: the drag has gone; the icons are
  // as they were before it.
  void ShowDropTarget(QWidget* target, const QPoint& at);

  // The running task's progress in PanelRunning. doing: what the run does ("Splitting
  // movie.avi"); elapsed: since it started.
  void ShowRunning(const std::string& doing, const TProgressInfo& progress,
                   std::chrono::steady_clock::duration elapsed);
  // The notice that the program ends with the run.
  void ShowClosing(const QString& notice);

 private:
  void LoadIcons();
  void CreateControls();
  QListWidgetItem* ItemAt(QWidget* target, const QPoint& at) const;

  QListWidgetItem* dropTarget_ = nullptr;          // highlighted under a drag
  QListWidgetItem* selectedBeforeDrag_ = nullptr;  // what the drag's highlight took the place of
};

}  // namespace fendro
