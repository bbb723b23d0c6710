/*
 * Fills an icon list from kMainIcons and keeps a panel for the running task below it. Clicks and
 * drags both end in IconOfItem, which leads from a list item back to its table entry by caption,
 * so the captions must differ from each other. During a drag, ShowDropTarget borrows the list's
 * selection as the highlight and gives it back afterwards; the two item pointers it keeps stay
 * valid because the list is filled once and never cleared here.
 */
#include "MainPage.h"

#include <QApplication>
#include <QGridLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "RunPanel.h"
#include "Widgets.h"

// Outside the namespace: the macro declares the resource's initialiser where it stands.
static void InitFendroResource() {
  Q_INIT_RESOURCE(fendro);
}

namespace fendro {

namespace {

// The PNGs rendered at build time for scales 1 to 4.
QIcon LoadIcon(const QString& name) {
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/%1.png").arg(name));
  for (const int scale : {2, 3, 4})
    icon.addFile(QStringLiteral(":/icons/%1@%2x.png").arg(name).arg(scale));
  return icon;
}

// Only A-Z change; other letters keep their case.
QString LowerAsciiLetters(QString text) {
  for (QChar& ch : text) {
    // In this range the small letter lies 32 above the capital: 'J' is 74 and 'j' is 106.
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
      ch = QChar(ch.unicode() + 32);
  }
  return text;
}

// An item stands for the icon whose caption its text is, A-Z in either case.
const TMainIcon* IconOfItem(const QListWidgetItem* item) {
  // Null is accepted so that the result of ItemAt can be passed straight in. The pointer returned
  // is into the constant table, so it stays valid.
  if (item == nullptr)
    return nullptr;
  const QString caption = LowerAsciiLetters(item->text());
  for (const TMainIcon& icon : kMainIcons) {
    if (caption == LowerAsciiLetters(QLatin1String(icon.Caption)))
      return &icon;
  }
  return nullptr;
}

}  // namespace

void InitIconResources() {
  InitFendroResource();
}

TMainPage::TMainPage() : ImageList1(32) {
  setObjectName(QStringLiteral("TabMain"));
  setFont(WindowFont());
  LoadIcons();
  CreateControls();
}

void TMainPage::LoadIcons() {
  InitIconResources();
  // The order here is the numbering that kMainIcons uses in Image: Checksum has 3, "binary", and
  // About has 2, "question". Moving a name gives icons the wrong picture.
  for (const char* file : {"scissors", "zip", "question", "binary"}) {
    ImageList1.Images.append(LoadIcon(QLatin1String(file)));
  }
}

void TMainPage::CreateControls() {
  ListViewMain = Named(new QListWidget(this), "ListViewMain");
  ListViewMain->setViewMode(QListView::IconMode);
  ListViewMain->setIconSize(QSize(ImageList1.Size, ImageList1.Size));
  ListViewMain->setMovement(QListView::Static);
  ListViewMain->setResizeMode(QListView::Adjust);
  ListViewMain->setFlow(QListView::LeftToRight);
  ListViewMain->setWrapping(true);
  ListViewMain->setGridSize(QSize(76, 64));
  ListViewMain->setSelectionMode(QAbstractItemView::SingleSelection);
  ListViewMain->setFrameShape(QFrame::NoFrame);
  // Set explicitly, because the list would otherwise inherit the page's WindowFont().
  ListViewMain->setFont(QApplication::font());
  for (const auto& [caption, image, task] : kMainIcons) {
    // value() gives an empty icon for an index outside the list, where operator[] would be
    // undefined.
    auto* item = new QListWidgetItem(ImageList1.Images.value(image), QString::fromLatin1(caption));
    item->setData(Qt::UserRole, image);  // the image index, as the image list numbers it
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ListViewMain->addItem(item);
  }
  // Files dropped here are the window's.
  ListViewMain->setAcceptDrops(false);
  // In a scrolling view the mouse is over the viewport, so it has to decline drops as well for
  // them to pass up to the window.
  ListViewMain->viewport()->setAcceptDrops(false);

  // The running task, while there is one; Abort stays reachable from here.
  PanelRunning = Named(new TPanel(this), "PanelRunning");
  LabelRunning = Named(new QLabel(PanelRunning), "LabelRunning");
  LabelRunning->setWordWrap(true);
  ProgressBarRunning = MakeProgressBar(PanelRunning, "ProgressBarRunning");
  ButtonAbortRunning =
      Named(new QPushButton(QStringLiteral("Abort"), PanelRunning), "ButtonAbortRunning");
  ButtonAbortRunning->setFixedSize(75, 25);
  LabelClosing = Named(new QLabel(PanelRunning), "LabelClosing");
  LabelClosing->setFont(UiFont(11, true));
  LabelClosing->hide();
  auto* grid = new QGridLayout(PanelRunning);
  grid->setContentsMargins(8, 6, 8, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->addWidget(LabelRunning, 0, 0, 1, 2);
  grid->addWidget(ProgressBarRunning, 1, 0);
  grid->addWidget(ButtonAbortRunning, 1, 1);
  grid->addWidget(LabelClosing, 2, 0, 1, 2);
  PanelRunning->setFrameShape(QFrame::StyledPanel);
  PanelRunning->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The stretch gives the list all the height the panel does not need; a hidden panel takes none.
  layout->addWidget(ListViewMain, 1);
  layout->addWidget(PanelRunning);
}

const TMainIcon* TMainPage::SelectedIcon() const {
  const QList<QListWidgetItem*> selected = ListViewMain->selectedItems();
  return selected.isEmpty() ? nullptr : IconOfItem(selected.first());
}

bool TMainPage::AnySelected() const {
  return !ListViewMain->selectedItems().isEmpty();
}

QListWidgetItem* TMainPage::ItemAt(QWidget* target, const QPoint& at) const {
  QWidget* icons = ListViewMain->viewport();
  // The widget under the mouse may be the viewport or something inside it. Any other is turned
  // away, even if its point would fall on an icon once converted.
  if (target == nullptr || (target != icons && !icons->isAncestorOf(target)))
    return nullptr;
  // The point is in window coordinates while itemAt wants the viewport's. With the viewport at
  // (10, 40), the point (50, 60) becomes (40, 20).
  return ListViewMain->itemAt(icons->mapFrom(window(), at));
}

const TMainIcon* TMainPage::IconAt(QWidget* target, const QPoint& at) const {
  return IconOfItem(ItemAt(target, at));
}

void TMainPage::ShowDropTarget(QWidget* target, const QPoint& at) {
  // On a hidden page nothing can be a target, so a highlight still standing is taken back.
  QListWidgetItem* item = isVisible() ? ItemAt(target, at) : nullptr;
  if (item == dropTarget_)
    return;
  // The selection is noted only when the drag comes from no icon. With Checksum selected, dragging
  // over Split and then Join keeps Checksum as the one to restore; noting it at each step would
  // remember Split instead.
  if (dropTarget_ == nullptr) {
    const QList<QListWidgetItem*> selected = ListViewMain->selectedItems();
    selectedBeforeDrag_ = selected.isEmpty() ? nullptr : selected.first();
  }
  dropTarget_ = item;
  if (item == nullptr && selectedBeforeDrag_ != nullptr) {
    ListViewMain->setCurrentItem(selectedBeforeDrag_);
  } else if (item == nullptr) {
    ListViewMain->clearSelection();
  } else {
    ListViewMain->setCurrentItem(item);
  }
}

void TMainPage::ShowRunning(const std::string& doing, const TProgressInfo& progress,
                            std::chrono::steady_clock::duration elapsed) {
  // Must run first: it writes the label's progress text, and the next line puts the task's name
  // above it.
  ShowProgressOn(ProgressBarRunning, LabelRunning, progress, elapsed);
  LabelRunning->setText(ToQt(doing) + QLatin1Char('\n') + LabelRunning->text());
}

void TMainPage::ShowClosing(const QString& notice) {
  // The panel is shown along with the label, since a child of a hidden widget stays invisible.
  LabelClosing->setText(notice);
  LabelClosing->show();
  PanelRunning->show();
}

}  // namespace fendro
