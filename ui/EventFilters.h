// Event filters that give a Qt widget the behaviour the window expects of it.
#pragma once

#include <QObject>

#include <functional>

class QListWidget;

namespace fendro {

// Clicks on a list view's viewport: a press in the empty space between the icons clears the
// selection, as a desktop icon view does, and every click, on an icon or not, counts as a
// click on the list view. Enter and Space on the list view count as a click on the
// selected icon.
class TListViewClicks : public QObject {
 public:
  TListViewClicks(QListWidget* view, std::function<void()> onClick);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidget* view_;
  std::function<void()> onClick_;
};

}  // namespace fendro
