#include "FileDrops.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "Files.h"
#include "Path.h"
#include "Toolkit.h"

namespace fendro {

std::optional<std::string> DraggedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1)
    return std::nullopt;
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile())
    return std::nullopt;
  // The URL's own name (a drive, a share), in the system's syntax; but a POSIX name may hold
  // bytes that are not UTF-8, which toLocalFile() would lose: those are taken from the URL's
  // percent-encoding as they are.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  const bool utf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
  const std::string path =
      utf8 ? NativePath(FromQt(url.toLocalFile()))
           : std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!FileExists(path))  // directories, and what is gone meanwhile
    return std::nullopt;
  return path;
}

TFileDrops::TFileDrops(QWidget* window, std::function<bool()> mayTake, TDrop onDrop)
    : QObject(window), window_(window), mayTake_(std::move(mayTake)), onDrop_(std::move(onDrop)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool TFileDrops::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Nothing is taken during a run: the run keeps what it started with, and the page's
      // boxes keep telling of it.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (mayTake_() && DraggedFile(drag->mimeData()))
        drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const std::optional<std::string> path = DraggedFile(drop->mimeData());
      if (!path || !mayTake_())
        return true;
      drop->acceptProposedAction();
      const QPoint at = drop->position().toPoint();
      Guarded(window_, [&] { onDrop_(*path, window_->childAt(at), at); });
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace fendro
