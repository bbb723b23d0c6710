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
static void InitIconResources() {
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
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
      ch = QChar(ch.unicode() + 32);
  }
  return text;
}

}  // namespace

TMainPage::TMainPage() : ImageList1(32) {
  setObjectName(QStringLiteral("TabMain"));
  setFont(WindowFont());
  LoadIcons();
  CreateControls();
}

void TMainPage::LoadIcons() {
  InitIconResources();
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
  ListViewMain->setFont(QApplication::font());
  const std::pair<const char*, int> items[] = {
      {"Split", 0}, {"Join", 1}, {"Checksum", 3}, {"About", 2}};
  for (const auto& [caption, image] : items) {
    auto* item = new QListWidgetItem(ImageList1.Images.value(image), QString::fromLatin1(caption));
    item->setData(Qt::UserRole, image);  // the image index, as the image list numbers it
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    ListViewMain->addItem(item);
  }
  // Files dropped here are the window's.
  ListViewMain->setAcceptDrops(false);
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
  layout->addWidget(ListViewMain, 1);
  layout->addWidget(PanelRunning);
}

std::optional<QString> TMainPage::SelectedIcon() const {
  const QList<QListWidgetItem*> selected = ListViewMain->selectedItems();
  if (selected.isEmpty())
    return std::nullopt;
  return LowerAsciiLetters(selected.first()->text());
}

QString TMainPage::IconAt(QWidget* target, const QPoint& at) const {
  QWidget* icons = ListViewMain->viewport();
  if (target == nullptr || (target != icons && !icons->isAncestorOf(target)))
    return {};
  const QListWidgetItem* item = ListViewMain->itemAt(icons->mapFrom(window(), at));
  return item != nullptr ? LowerAsciiLetters(item->text()) : QString();
}

void TMainPage::ShowRunning(const std::string& doing, const TProgressInfo& progress,
                            std::chrono::steady_clock::duration elapsed) {
  ShowProgressOn(ProgressBarRunning, LabelRunning, progress, elapsed);
  LabelRunning->setText(ToQt(doing) + QLatin1Char('\n') + LabelRunning->text());
}

void TMainPage::ShowClosing(const QString& notice) {
  LabelClosing->setText(notice);
  LabelClosing->show();
  PanelRunning->show();
}

}  // namespace fendro
