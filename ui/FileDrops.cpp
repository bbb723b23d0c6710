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

TFileDrops::TFileDrops(QWidget* window, TTakes takes, TDrop onDrop, THover onHover)
    : QObject(window),
      window_(window),
      takes_(std::move(takes)),
      onDrop_(std::move(onDrop)),
      onHover_(std::move(onHover)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
}

bool TFileDrops::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Refused where the drop would do nothing (during a run, a file the page does not take),
      // so that the source does not report it taken.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const QPoint at = drag->position().toPoint();
      QWidget* target = window_->childAt(at);
      const std::optional<std::string> path = DraggedFile(drag->mimeData());
      bool takes = false;
      Guarded(window_, [&] { takes = path && takes_(*path, target, at); });
      if (takes) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      Guarded(window_, [&] { onHover_(takes ? target : nullptr, at); });
      return true;
    }
    case QEvent::DragLeave:
      Guarded(window_, [&] { onHover_(nullptr, {}); });
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QPoint at = drop->position().toPoint();
      QWidget* target = window_->childAt(at);
      Guarded(window_, [&] { onHover_(nullptr, {}); });
      const std::optional<std::string> path = DraggedFile(drop->mimeData());
      bool takes = false;
      Guarded(window_, [&] { takes = path && takes_(*path, target, at); });
      if (!takes) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      Guarded(window_, [&] { onDrop_(*path, target, at); });
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}

}  // namespace fendro
