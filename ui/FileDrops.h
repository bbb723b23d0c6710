// Files dropped on a window: one local file at a time, taken only while the window says it
// may take one.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QMimeData;
class QPoint;
class QWidget;

namespace fendro {

// The one local file that a drag carries, as the file system names it; nothing for several
// files, a folder, a remote URL or what is gone meanwhile.
std::optional<std::string> DraggedFile(const QMimeData* mime);

// Accepts drags of one file onto the window while mayTake() holds, and hands each file
// dropped to onDrop with the widget under it and the point, in the window's coordinates.
class TFileDrops : public QObject {
 public:
  using TDrop = std::function<void(const std::string& path, QWidget* target, const QPoint& at)>;
  TFileDrops(QWidget* window, std::function<bool()> mayTake, TDrop onDrop);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<bool()> mayTake_;
  TDrop onDrop_;
};

}  // namespace fendro
