// Files dropped on a window: one local file at a time, taken only where the window says it
// would take it, so that a drag shows at once whether a drop there does anything.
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

// Accepts a drag of one file onto the window only over a place that takes it, tells where a
// drag that would be taken is, and hands each file dropped to onDrop. Places are the widget
// under the point and the point, in the window's coordinates.
class TFileDrops : public QObject {
 public:
  using TTakes = std::function<bool(const std::string& path, QWidget* target, const QPoint& at)>;
  using TDrop = std::function<void(const std::string& path, QWidget* target, const QPoint& at)>;
  // Where a drag that would be taken is now; target nullptr once it has left or dropped.
  using THover = std::function<void(QWidget* target, const QPoint& at)>;
  TFileDrops(QWidget* window, TTakes takes, TDrop onDrop, THover onHover);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  TTakes takes_;
  TDrop onDrop_;
  THover onHover_;
};

}  // namespace fendro
