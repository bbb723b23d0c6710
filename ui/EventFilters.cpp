/*
 * Turns left-button releases on a list view's viewport and unmodified Enter or Space on the view
 * into one callback, through a single filter on both widgets.
 */
#include "EventFilters.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>

namespace fendro {

TListViewClicks::TListViewClicks(QListWidget* view, std::function<void()> onClick)
    : QObject(view), view_(view), onClick_(std::move(onClick)) {
  // Mouse events arrive at the viewport but key events at the view, so both are watched.
  view->viewport()->installEventFilter(this);
  view->installEventFilter(this);
}

bool TListViewClicks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still fails the
    // test.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                  key->key() == Qt::Key_Space)) {
      onClick_();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }
  // The type first: the viewport's own destruction sends events here once the view is no
  // longer one to ask for its viewport.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
      watched == view_->viewport()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      if (event->type() == QEvent::MouseButtonRelease) {
        onClick_();
      } else if (view_->itemAt(mouse->position().toPoint()) == nullptr) {
        // Cleared at the press, so the callback at the release finds nothing selected.
        view_->clearSelection();
      }
    }
  }
  // The base filter returns false, so the view still handles the click.
  return QObject::eventFilter(watched, event);
}

}  // namespace fendro
