#include "EventFilters.h"

#include <QListWidget>
#include <QMouseEvent>

namespace fendro {

TListViewClicks::TListViewClicks(QListWidget* view, std::function<void()> onClick)
    : QObject(view), view_(view), onClick_(std::move(onClick)) {
  view->viewport()->installEventFilter(this);
}

bool TListViewClicks::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      if (event->type() == QEvent::MouseButtonRelease) {
        onClick_();
      } else if (view_->itemAt(mouse->position().toPoint()) == nullptr) {
        view_->clearSelection();
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace fendro
