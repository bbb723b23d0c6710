#include "FMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "DirControls.h"
#include "Files.h"
#include "Gui.h"
#include "MUtil.h"
#include "Path.h"

// Outside the namespace: the macro declares the resource's initialiser where it stands.
static void InitIconResources() {
  Q_INIT_RESOURCE(fendro);
}

namespace fendro {

namespace {

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A label at its place; it grows to fit its text (the system font is wider than the one
// the positions were laid out for) but never shrinks below its given box.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& box,
                  const QFont& font) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setFont(font);
  const QSize hint = label->sizeHint();
  label->setGeometry(box.x(), box.y(), std::max(box.width(), hint.width()),
                     std::max(box.height(), hint.height()));
  return label;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& box) {
  return MakeLabel(parent, name, caption, box, parent->font());
}

// The captions of the function pages were laid out for a narrow font; with a wider system
// font some would run under the control to their right. If any would, all page captions
// get the same narrower stretch (a condensed face where the family has one), so they still
// look alike. room: the space up to the next control.
void FitCaptions(const QList<std::pair<QLabel*, int>>& captions) {
  QFont font = captions.isEmpty() ? QFont() : captions.first().first->font();
  for (const int stretch : {100, 95, 90, 87, 85, 80, 75, 70}) {
    font.setStretch(stretch);
    const QFontMetrics metrics(font);
    const bool fits = std::all_of(captions.begin(), captions.end(), [&](const auto& caption) {
      return metrics.horizontalAdvance(caption.first->text()) <= caption.second;
    });
    if (fits)
      break;
  }
  for (const auto& [label, room] : captions) {
    label->setFont(font);
    const QSize hint = label->sizeHint();
    label->resize(std::min(std::max(label->width(), hint.width()), room), label->height());
  }
}

QLabel* MakeTitle(QWidget* parent, const char* name, const QString& caption, const QRect& box) {
  return MakeLabel(parent, name, caption, box, UiFont(19, true));
}

TEdit* MakeEdit(QWidget* parent, const char* name, const QRect& box, bool enabled,
                bool readOnly = false) {
  auto* edit = Named(new TEdit(parent), name);
  edit->setGeometry(box);
  edit->setEnabled(enabled);
  edit->setReadOnly(readOnly);
  return edit;
}

QPushButton* MakeEllipsisButton(QWidget* parent, const char* name, const QRect& box, bool enabled) {
  auto* button = Named(new QPushButton(QStringLiteral("..."), parent), name);
  button->setFont(UiFont(16, true));
  button->setGeometry(box);
  button->setEnabled(enabled);
  return button;
}

// A page's progress: the bar with its percentage, and the line beneath it that tells the
// bytes, speed, time left and part while a run goes on, and how it ended afterwards.
QProgressBar* MakeProgressBar(QWidget* parent, const char* name, const QRect& box) {
  auto* bar = Named(new QProgressBar(parent), name);
  bar->setGeometry(box);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p %"));
  return bar;
}

QLabel* MakeProgressLine(QWidget* parent, const char* name, const QRect& box) {
  auto* label = Named(new QLabel(parent), name);
  label->setGeometry(box);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QString AboutText() {
  const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/fendro-cli");
  const QString where = QFileInfo(cli).isExecutable()
                            ? QStringLiteral("fendro-cli is at %1.").arg(cli)
                            : QStringLiteral("fendro-cli is installed next to fendro.");
  return QStringLiteral(
             "Fendro %1\n\n"
             "Fendro cuts a large file into numbered parts (NAME.001, NAME.002, ...) of a size "
             "you choose, so that it fits on small media or can be sent in pieces; joins such "
             "a set back into one file; and computes a 32-bit checksum of a file or of a "
             "whole set, so that a set can be compared with the file it was cut from.\n\n"
             "A set can be joined without Fendro as well. In the set's folder, on Linux or "
             "macOS:\n\n"
             "    cat $(ls -v NAME.[0-9]*) > NAME\n\n"
             "(for a name without blanks, in a folder that holds only this set; the "
             "README shows a loop for any name).\n\n"
             "The parts are plain slices of the file, with no header, so any tool that puts "
             "them end to end in number order gives back the original.\n\n"
             "%2 It splits, joins and checksums from a terminal; see fendro-cli --help.\n\n"
             "Licence: MIT.")
      .arg(QStringLiteral(FENDRO_VERSION), where);
}

// Controls that follow the page's width: path boxes and progress widen, the "..." buttons
// at their right move along. Positions stay as laid out at the design width.
class TWidthFollower : public QObject {
 public:
  enum TMode { fmWiden, fmMove };
  TWidthFollower(QWidget* page, int designWidth) : QObject(page), designWidth_(designWidth) {
    page->installEventFilter(this);
  }
  void Add(QWidget* widget, TMode mode) { widgets_.append({widget, widget->geometry(), mode}); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const int extra = std::max(0, static_cast<QWidget*>(watched)->width() - designWidth_);
      for (const auto& [widget, design, mode] : widgets_) {
        if (mode == fmWiden) {
          widget->resize(design.width() + extra, widget->height());
        } else {
          widget->move(design.x() + extra, design.y());
        }
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  struct TFollowing {
    QWidget* widget;
    QRect design;
    TMode mode;
  };
  int designWidth_;
  QList<TFollowing> widgets_;
};

QIcon LoadIcon(const QString& path, int size) {
  QIcon icon(path);  // scalable through Qt's SVG icon engine
  if (!icon.pixmap(size, size).isNull())
    return icon;
  // Without the icon engine plugin: render the SVG ourselves at the common scales.
  QSvgRenderer renderer(path);
  QIcon rendered;
  for (const int scale : {1, 2, 3, 4}) {
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    rendered.addPixmap(pixmap);
  }
  return rendered;
}

QString ViewText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Blanks and control characters (codes below 33) removed at both ends.
QString TrimControls(const QString& text) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text.at(first).unicode() < 33)
    ++first;
  while (last > first && text.at(last - 1).unicode() < 33)
    --last;
  return text.mid(first, last - first);
}

// Only A-Z change; other letters keep their case.
QString LowerAsciiLetters(QString text) {
  for (QChar& ch : text) {
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
      ch = QChar(ch.unicode() + 32);
  }
  return text;
}

// Clicks on the list view's viewport: a press in the empty space between the icons clears
// the selection, as a desktop icon view does, and every click, on an icon or not, counts as
// a click on the list view.
class TListViewClicks : public QObject {
 public:
  TListViewClicks(QListWidget* view, std::function<void()> onClick)
      : QObject(view), view_(view), onClick_(std::move(onClick)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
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

 private:
  QListWidget* view_;
  std::function<void()> onClick_;
};

}  // namespace

// Below the pages' own controls; as wide as the path boxes and their "..." buttons.
constexpr QRect kProgressBarBox(24, 176, 480, 21);
constexpr QRect kProgressLineBox(24, 202, 480, 48);
// The Split page has the part size choices and the set line above its progress.
constexpr QRect kProgressBarBoxSplit(24, 254, 480, 21);
constexpr QRect kProgressLineBoxSplit(24, 278, 480, 26);
// Below the progress: the Join page's word on the set's checksum file, and the Checksum
// page's parts against that file. The Split page's checksum-file switch sits beside the
// number of parts.
constexpr QRect kChecksumFileBoxSplit(252, 165, 252, 19);
constexpr QRect kChecksumFileBox(24, 254, 480, 17);
constexpr QRect kVerifyListBox(24, 242, 480, 48);
// The window's design size, also its smallest.
constexpr int kDesignWidth = 544;
constexpr int kDesignHeight = 387;

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  InitIconResources();
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Fendro PRO   (version 0.3 BETA)"));
  setFont(UiFont(11));

  auto* client = Named(new QWidget(this), "ClientArea");
  setCentralWidget(client);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);

  // Top level, in creation order: later ones lie above earlier ones.
  PageControl = Named(new QStackedWidget(client), "PageControl");
  PageControl->setFrameShape(QFrame::StyledPanel);
  TabSplit = Named(new QWidget, "TabSplit");
  TabJoin = Named(new QWidget, "TabJoin");
  TabAbout = Named(new QWidget, "TabAbout");
  TabMain = Named(new QWidget, "TabMain");
  TabChecksum = Named(new QWidget, "TabChecksum");
  for (QWidget* page : {TabSplit, TabJoin, TabAbout, TabMain, TabChecksum}) {
    PageControl->addWidget(page);
  }

  PanelBottom = Named(new TPanel(client), "PanelBottom");
  PanelBottom->setFixedHeight(38);
  PanelTop = Named(new TPanel(client), "PanelTop");
  PanelTop->setFixedHeight(23);
  clientLayout->addWidget(PanelTop);
  clientLayout->addWidget(PageControl, 1);
  clientLayout->addWidget(PanelBottom);

  StatusPanel = Named(new QLabel(QStringLiteral("Ready"), client), "StatusPanel");
  StatusPanel->setGeometry(297, 8, 169, 41);
  StatusPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
  StatusPanel->setLineWidth(1);
  StatusPanel->setAlignment(Qt::AlignCenter);
  StatusPanel->setFont(UiFont(21, true));
  StatusPanel->setAutoFillBackground(true);
  {
    QPalette palette = StatusPanel->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 255));
    palette.setColor(QPalette::WindowText, Qt::black);
    StatusPanel->setPalette(palette);
  }
  StatusPanel->raise();

  // Menu. Its font stays the system's menu font, not the window's small one.
  MainMenu1 = Named(menuBar(), "MainMenu1");
  MainMenu1->setFont(QApplication::font());
  File1 = Named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
  MenuExit = Named(File1->addAction(QStringLiteral("E&xit")), "MenuExit");
  Function1 = Named(MainMenu1->addMenu(QStringLiteral("&Function")), "Function1");
  MenuJoin = Named(Function1->addAction(QStringLiteral("&Join")), "MenuJoin");
  MenuSplit = Named(Function1->addAction(QStringLiteral("&Split")), "MenuSplit");
  MenuChecksum = Named(Function1->addAction(QStringLiteral("&Checksum")), "MenuChecksum");
  MenuMain = Named(Function1->addAction(QStringLiteral("&Main")), "MenuMain");
  Help1 = Named(MainMenu1->addMenu(QStringLiteral("&Help")), "Help1");
  MenuAbout = Named(Help1->addAction(QStringLiteral("&About")), "MenuAbout");

  ImageList1 = new TImageList(32);
  for (const char* file : {"scissors", "zip", "question", "binary"}) {
    ImageList1->Images.append(
        LoadIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file)), ImageList1->Size));
  }

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(100);

  OpenDialogSplit = new TOpenDialog;
  OpenDialogSplit->Filter = QStringLiteral("All files|*.*");
  OpenDialogJoin = new TOpenDialog;
  OpenDialogJoin->Filter = QStringLiteral("split files|*.001");
  OpenDialogJoin->DefaultExt = QStringLiteral("*.001");
  OpenDialogChecksum = new TOpenDialog;
  OpenDialogChecksum->Filter = QStringLiteral("All files|*.*|Split files|*.001");

  // Bottom panel; created in tab order.
  ButtonClose = Named(new QPushButton(QStringLiteral("&Close"), PanelBottom), "ButtonClose");
  ButtonClose->setGeometry(443, 8, 75, 25);
  ButtonStart = Named(new QPushButton(QStringLiteral("&Start"), PanelBottom), "ButtonStart");
  ButtonStart->setGeometry(8, 8, 75, 25);
  ButtonStart->setEnabled(false);
  ButtonAbort = Named(new QPushButton(QStringLiteral("&Abort"), PanelBottom), "ButtonAbort");
  ButtonAbort->setGeometry(88, 8, 75, 25);
  ButtonAbort->setEnabled(false);
  setTabOrder(ButtonClose, ButtonStart);
  setTabOrder(ButtonStart, ButtonAbort);

  // Main page.
  {
    auto* layout = new QVBoxLayout(TabMain);
    layout->setContentsMargins(0, 0, 0, 0);
    ListViewMain = Named(new QListWidget(TabMain), "ListViewMain");
    ListViewMain->setViewMode(QListView::IconMode);
    ListViewMain->setIconSize(QSize(ImageList1->Size, ImageList1->Size));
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
      auto* item =
          new QListWidgetItem(ImageList1->Images.value(image), QString::fromLatin1(caption));
      item->setData(Qt::UserRole, image);  // the image index, as the image list numbers it
      item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
      ListViewMain->addItem(item);
    }
    layout->addWidget(ListViewMain, 1);

    // The running task, while there is one; Abort stays reachable from here.
    PanelRunning = Named(new TPanel(TabMain), "PanelRunning");
    auto* grid = new QGridLayout(PanelRunning);
    grid->setContentsMargins(8, 6, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    LabelRunning = Named(new QLabel(PanelRunning), "LabelRunning");
    LabelRunning->setWordWrap(true);
    ProgressBarRunning = MakeProgressBar(PanelRunning, "ProgressBarRunning", QRect());
    ButtonAbortRunning =
        Named(new QPushButton(QStringLiteral("Abort"), PanelRunning), "ButtonAbortRunning");
    ButtonAbortRunning->setFixedSize(75, 25);
    LabelClosing = Named(new QLabel(PanelRunning), "LabelClosing");
    LabelClosing->setFont(UiFont(11, true));
    LabelClosing->hide();
    grid->addWidget(LabelRunning, 0, 0, 1, 2);
    grid->addWidget(ProgressBarRunning, 1, 0);
    grid->addWidget(ButtonAbortRunning, 1, 1);
    grid->addWidget(LabelClosing, 2, 0, 1, 2);
    PanelRunning->setFrameShape(QFrame::StyledPanel);
    PanelRunning->hide();
    layout->addWidget(PanelRunning);
  }

  // About page.
  {
    auto* layout = new QVBoxLayout(TabAbout);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel2 = Named(new TPanel(TabAbout), "Panel2");
    Panel2->setFixedHeight(41);
    Label16 = MakeTitle(Panel2, "Label16", QStringLiteral("About"), QRect(8, 9, 57, 24));
    MemoAbout = Named(new QPlainTextEdit(TabAbout), "MemoAbout");
    MemoAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoAbout->setReadOnly(true);
    MemoAbout->setPlainText(AboutText());
    layout->addWidget(Panel2);
    layout->addWidget(MemoAbout, 1);
  }

  // Split page.
  {
    QWidget* p = TabSplit;
    Label14 = MakeTitle(p, "Label14", QStringLiteral("Split"), QRect(16, 12, 41, 24));
    Label1 = MakeLabel(p, "Label1", QStringLiteral("File to split"), QRect(24, 48, 49, 13));
    EditInputFileSplit = MakeEdit(p, "EditInputFileSplit", QRect(104, 46, 377, 21), false);
    ButtonInputFileSplit =
        MakeEllipsisButton(p, "ButtonInputFileSplit", QRect(480, 47, 24, 21), true);
    Label5 = MakeLabel(p, "Label5", QStringLiteral("Input file size"), QRect(24, 75, 61, 13));
    EditInputFileSplitSize =
        MakeEdit(p, "EditInputFileSplitSize", QRect(104, 72, 73, 21), false, true);
    Label6 = MakeLabel(p, "Label6", QStringLiteral("Kilobytes"), QRect(184, 76, 42, 13));
    Label2 = MakeLabel(p, "Label2", QStringLiteral("Output file"), QRect(24, 115, 48, 13));
    EditOutputFileSplit = MakeEdit(p, "EditOutputFileSplit", QRect(104, 112, 377, 21), false);
    ButtonOutputfileSplit =
        MakeEllipsisButton(p, "ButtonOutputfileSplit", QRect(480, 112, 24, 21), false);
    Label3 = MakeLabel(p, "Label3", QStringLiteral("Output file size"), QRect(24, 141, 69, 13));
    EditOutputFileSplitSize = MakeEdit(p, "EditOutputFileSplitSize", QRect(104, 138, 73, 21), true);
    EditOutputFileSplitSize->setText(QStringLiteral("1400"));
    Label4 = MakeLabel(p, "Label4", QStringLiteral("Kilobytes"), QRect(184, 142, 42, 13));
    ComboBoxPresetSplit = Named(new QComboBox(p), "ComboBoxPresetSplit");
    ComboBoxPresetSplit->addItem(QStringLiteral("Custom"));
    for (const TPreset& preset : Presets())
      ComboBoxPresetSplit->addItem(ViewText(preset.Label));
    ComboBoxPresetSplit->setGeometry(252, 138, 252, 21);
    CheckBoxPartsSplit =
        Named(new QCheckBox(QStringLiteral("Split into"), p), "CheckBoxPartsSplit");
    CheckBoxPartsSplit->setGeometry(22, 165, 80, 19);
    SpinEditPartsSplit = Named(new QSpinBox(p), "SpinEditPartsSplit");
    SpinEditPartsSplit->setRange(1, 999999);
    SpinEditPartsSplit->setValue(2);
    SpinEditPartsSplit->setEnabled(false);
    SpinEditPartsSplit->setGeometry(104, 164, 73, 21);
    LabelPartsSplit =
        MakeLabel(p, "LabelPartsSplit", QStringLiteral("parts"), QRect(184, 168, 42, 13));
    LabelPlanSplit = MakeProgressLine(p, "LabelPlanSplit", QRect(24, 192, 480, 16));
    LabelPlanSplit->setWordWrap(false);
    LabelWarningsSplit = MakeProgressLine(p, "LabelWarningsSplit", QRect(24, 209, 480, 43));
    {
      QPalette palette = LabelWarningsSplit->palette();
      palette.setColor(QPalette::WindowText, QColor(170, 0, 0));
      LabelWarningsSplit->setPalette(palette);
    }
    ProgressBarSplit = MakeProgressBar(p, "ProgressBarSplit", kProgressBarBoxSplit);
    LabelProgressSplit = MakeProgressLine(p, "LabelProgressSplit", kProgressLineBoxSplit);
    CheckBoxChecksumFile =
        Named(new QCheckBox(QStringLiteral("Write a checksum file (.sha256)"), p),
              "CheckBoxChecksumFile");
    CheckBoxChecksumFile->setChecked(true);
    // Beside the number of parts, below the preset list.
    CheckBoxChecksumFile->setGeometry(
        kChecksumFileBoxSplit.x(), kChecksumFileBoxSplit.y(),
        std::max(kChecksumFileBoxSplit.width(), CheckBoxChecksumFile->sizeHint().width()),
        std::max(kChecksumFileBoxSplit.height(), CheckBoxChecksumFile->sizeHint().height()));
    setTabOrder(EditInputFileSplit, EditOutputFileSplit);
    setTabOrder(EditOutputFileSplit, ButtonInputFileSplit);
    setTabOrder(ButtonInputFileSplit, ButtonOutputfileSplit);
    setTabOrder(ButtonOutputfileSplit, EditOutputFileSplitSize);
    setTabOrder(EditOutputFileSplitSize, ComboBoxPresetSplit);
    setTabOrder(ComboBoxPresetSplit, CheckBoxPartsSplit);
    setTabOrder(CheckBoxPartsSplit, SpinEditPartsSplit);
    setTabOrder(SpinEditPartsSplit, EditInputFileSplitSize);
  }

  // Join page.
  {
    QWidget* p = TabJoin;
    Label15 = MakeTitle(p, "Label15", QStringLiteral("Join"), QRect(16, 12, 40, 24));
    Label7 = MakeLabel(p, "Label7", QStringLiteral("File to join"), QRect(24, 48, 47, 13));
    EditInputFileJoin = MakeEdit(p, "EditInputFileJoin", QRect(104, 46, 377, 21), false);
    ButtonInputFileJoin =
        MakeEllipsisButton(p, "ButtonInputFileJoin", QRect(480, 47, 24, 21), true);
    Label11 = MakeLabel(p, "Label11", QStringLiteral("Input file size"), QRect(24, 75, 61, 13));
    EditInputFileJoinSize =
        MakeEdit(p, "EditInputFileJoinSize", QRect(104, 72, 73, 21), false, true);
    Label12 = MakeLabel(p, "Label12", QStringLiteral("Kilobytes"), QRect(184, 76, 42, 13));
    Label13 = MakeLabel(p, "Label13", QStringLiteral("Amount of files"), QRect(252, 76, 69, 13));
    EditInputFilesCount = MakeEdit(p, "EditInputFilesCount", QRect(328, 72, 73, 21), false);
    Label8 = MakeLabel(p, "Label8", QStringLiteral("Output file"), QRect(24, 115, 48, 13));
    EditOutputFileJoin = MakeEdit(p, "EditOutputFileJoin", QRect(104, 112, 377, 21), false);
    ButtonOutputFileJoin =
        MakeEllipsisButton(p, "ButtonOutputFileJoin", QRect(480, 112, 24, 21), false);
    Label9 = MakeLabel(p, "Label9", QStringLiteral("Output file size"), QRect(24, 141, 69, 13));
    EditOutputFileJoinSize = MakeEdit(p, "EditOutputFileJoinSize", QRect(104, 138, 73, 21), false);
    Label10 = MakeLabel(p, "Label10", QStringLiteral("Kilobytes"), QRect(184, 142, 42, 13));
    ProgressBarJoin = MakeProgressBar(p, "ProgressBarJoin", kProgressBarBox);
    LabelProgressJoin = MakeProgressLine(p, "LabelProgressJoin", kProgressLineBox);
    LabelChecksumFileJoin = MakeLabel(p, "LabelChecksumFileJoin", QString(), kChecksumFileBox);
    LabelChecksumFileJoin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTabOrder(EditInputFileJoin, EditOutputFileJoin);
    setTabOrder(EditOutputFileJoin, ButtonInputFileJoin);
    setTabOrder(ButtonInputFileJoin, ButtonOutputFileJoin);
    setTabOrder(ButtonOutputFileJoin, EditOutputFileJoinSize);
    setTabOrder(EditOutputFileJoinSize, EditInputFileJoinSize);
    setTabOrder(EditInputFileJoinSize, EditInputFilesCount);
  }

  // Checksum page.
  {
    QWidget* p = TabChecksum;
    Label24 = MakeTitle(p, "Label24", QStringLiteral("Checksum"), QRect(16, 12, 99, 24));
    Label17 = MakeLabel(p, "Label17", QStringLiteral("File path"), QRect(24, 48, 40, 13));
    EditInputFileChecksum = MakeEdit(p, "EditInputFileChecksum", QRect(104, 46, 377, 21), false);
    ButtonOpenFileChecksum =
        MakeEllipsisButton(p, "ButtonOpenFileChecksum", QRect(480, 47, 24, 21), true);
    Label21 = MakeLabel(p, "Label21", QStringLiteral("File size"), QRect(24, 75, 37, 13));
    EditFileChecksumFileSize =
        MakeEdit(p, "EditFileChecksumFileSize", QRect(104, 72, 73, 21), false, true);
    Label22 = MakeLabel(p, "Label22", QStringLiteral("Kilobytes"), QRect(184, 76, 42, 13));
    Label18 = MakeLabel(p, "Label18", QStringLiteral("Amount of files"), QRect(252, 76, 69, 13));
    EditAmountOfChecksumFiles =
        MakeEdit(p, "EditAmountOfChecksumFiles", QRect(328, 72, 73, 21), false);
    Label23 = MakeLabel(p, "Label23", QStringLiteral("Checksum"), QRect(25, 102, 50, 13));
    // Read-only but enabled, so that the value can be selected and copied.
    EditChecksum = MakeEdit(p, "EditChecksum", QRect(104, 98, 153, 21), true, true);
    ProgressBarChecksum = MakeProgressBar(p, "ProgressBarChecksum", kProgressBarBox);
    LabelProgressChecksum = MakeProgressLine(p, "LabelProgressChecksum", kProgressLineBox);
    ListVerifyChecksum = Named(new QListWidget(p), "ListVerifyChecksum");
    ListVerifyChecksum->setGeometry(kVerifyListBox);
    ListVerifyChecksum->setSelectionMode(QAbstractItemView::NoSelection);
    ListVerifyChecksum->setVisible(false);
    setTabOrder(EditInputFileChecksum, ButtonOpenFileChecksum);
    setTabOrder(ButtonOpenFileChecksum, EditFileChecksumFileSize);
    setTabOrder(EditFileChecksumFileSize, EditChecksum);
    setTabOrder(EditChecksum, EditAmountOfChecksumFiles);
  }

  FitCaptions({{Label1, 77},
               {Label5, 77},
               {Label6, 64},
               {Label2, 77},
               {Label3, 77},
               {Label4, 64},
               {Label7, 77},
               {Label11, 77},
               {Label12, 65},
               {Label13, 73},
               {Label8, 77},
               {Label9, 77},
               {Label10, 64},
               {Label17, 77},
               {Label21, 77},
               {Label22, 65},
               {Label18, 73},
               {Label23, 76}});

  // Events.
  OnEvent(MenuExit, &QAction::triggered, this, [this] { MenuExitClick(MenuExit); });
  OnEvent(MenuJoin, &QAction::triggered, this, [this] { MenuJoinClick(MenuJoin); });
  OnEvent(MenuSplit, &QAction::triggered, this, [this] { MenuSplitClick(MenuSplit); });
  OnEvent(MenuChecksum, &QAction::triggered, this, [this] { MenuChecksumClick(MenuChecksum); });
  OnEvent(MenuMain, &QAction::triggered, this, [this] { MenuMainClick(MenuMain); });
  OnEvent(MenuAbout, &QAction::triggered, this, [this] { MenuAboutClick(MenuAbout); });
  ListViewMain->viewport()->installEventFilter(new TListViewClicks(ListViewMain, [this] {
    Guarded(ListViewMain, [this] { ListViewMainClick(ListViewMain); });
  }));
  OnEvent(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(ButtonClose); });
  OnEvent(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(ButtonStart); });
  OnEvent(ButtonAbort, &QPushButton::clicked, this, [this] { ButtonAbortClick(ButtonAbort); });
  OnEvent(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
  PanelBottom->OnResize = [this](QObject* sender) { PanelBottomResize(sender); };

  OnEvent(ButtonInputFileSplit, &QPushButton::clicked, this,
          [this] { ButtonInputFileSplitClick(ButtonInputFileSplit); });
  OnEvent(ButtonOutputfileSplit, &QPushButton::clicked, this,
          [this] { ButtonOutputfileSplitClick(ButtonOutputfileSplit); });
  OnEvent(ButtonInputFileJoin, &QPushButton::clicked, this,
          [this] { ButtonInputFileJoinClick(ButtonInputFileJoin); });
  OnEvent(ButtonOutputFileJoin, &QPushButton::clicked, this,
          [this] { ButtonOutputFileJoinClick(ButtonOutputFileJoin); });
  OnEvent(ButtonOpenFileChecksum, &QPushButton::clicked, this,
          [this] { ButtonOpenFileChecksumClick(ButtonOpenFileChecksum); });
  // Both size boxes share one key filter.
  const auto sizeKeyPress = [this](QObject* sender, char& key) {
    EditOutputFileSplitSizeKeyPress(sender, key);
  };
  EditOutputFileSplitSize->OnKeyPress = sizeKeyPress;
  EditOutputFileJoinSize->OnKeyPress = sizeKeyPress;
  OnEvent(ComboBoxPresetSplit, &QComboBox::activated, this,
          [this] { ComboBoxPresetSplitSelect(ComboBoxPresetSplit); });
  OnEvent(CheckBoxPartsSplit, &QCheckBox::toggled, this,
          [this] { CheckBoxPartsSplitClick(CheckBoxPartsSplit); });
  OnEvent(SpinEditPartsSplit, &QSpinBox::valueChanged, this,
          [this] { SpinEditPartsSplitChange(SpinEditPartsSplit); });
  OnEvent(EditOutputFileSplitSize, &QLineEdit::textEdited, this,
          [this] { EditOutputFileSplitSizeEdited(EditOutputFileSplitSize); });
  OnEvent(EditOutputFileSplitSize, &QLineEdit::textChanged, this, [this] { ShowSplitPlan(); });

  // Path boxes and progress widen with the window; their "..." buttons move along.
  {
    const int designPageWidth = kDesignWidth - 2 * PageControl->frameWidth();
    const auto follow = [designPageWidth](QWidget* page, std::initializer_list<QWidget*> widen,
                                          std::initializer_list<QWidget*> move) {
      auto* follower = new TWidthFollower(page, designPageWidth);
      for (QWidget* widget : widen)
        follower->Add(widget, TWidthFollower::fmWiden);
      for (QWidget* widget : move)
        follower->Add(widget, TWidthFollower::fmMove);
    };
    follow(TabSplit,
           {EditInputFileSplit, EditOutputFileSplit, ProgressBarSplit, LabelProgressSplit,
            LabelPlanSplit, LabelWarningsSplit, ComboBoxPresetSplit},
           {ButtonInputFileSplit, ButtonOutputfileSplit});
    follow(TabJoin,
           {EditInputFileJoin, EditOutputFileJoin, ProgressBarJoin, LabelProgressJoin,
            LabelChecksumFileJoin},
           {ButtonInputFileJoin, ButtonOutputFileJoin});
    follow(TabChecksum,
           {EditInputFileChecksum, ProgressBarChecksum, LabelProgressChecksum, ListVerifyChecksum},
           {ButtonOpenFileChecksum});
  }
  EditOutputFileSplitSize->EditingShortcuts = true;
  EditOutputFileSplitSize->OnReturn = [this] {
    if (ButtonStart->isVisible() && ButtonStart->isEnabled())
      ButtonStart->click();
  };
  OnEvent(ButtonAbortRunning, &QPushButton::clicked, this,
          [this] { AbortRunningClick(ButtonAbortRunning); });

  // Files dropped anywhere on the window; the controls that would take a drop themselves
  // (text boxes, the icon list) leave it to the window.
  setAcceptDrops(true);
  ListViewMain->setAcceptDrops(false);
  ListViewMain->viewport()->setAcceptDrops(false);
  MemoAbout->setAcceptDrops(false);
  MemoAbout->viewport()->setAcceptDrops(false);

  // The window: 544 x 387 at least, in the middle of the screen.
  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  Guarded(this, [this] { FormCreate(this); });
  Guarded(this, [this] { LoadPlaces(); });
  Timer1->start();
}

TFormMain::~TFormMain() {
  Timer1->stop();
  Guarded(this, [this] { SavePlaces(); });
  // The boxes outlive this object's own part of the destruction (a focus change then still
  // validates their text): they must no longer call back into it.
  for (TEdit* edit : {EditOutputFileSplitSize, EditOutputFileJoinSize}) {
    edit->OnKeyPress = nullptr;
    edit->OnReturn = nullptr;
  }
  PanelBottom->OnResize = nullptr;
  Guarded(this, [this] { FormDestroy(this); });
  delete OpenDialogChecksum;
  delete OpenDialogJoin;
  delete OpenDialogSplit;
  delete ImageList1;
}

void TFormMain::FormCreate(QObject*) {
  Splitter = std::make_unique<TFileSplitter>();
  Joiner = std::make_unique<TJoiner>();
  Checksum = std::make_unique<TChecksum>();
  Verifier = std::make_unique<TVerifier>();
  PageControl->setCurrentWidget(TabMain);
  RunningTask = tkNone;
}

void TFormMain::FormDestroy(QObject*) {
  Verifier.reset();
  Checksum.reset();
  Joiner.reset();
  Splitter.reset();
}

void TFormMain::FormActivate(QObject*) {
  // The window keeps the size it was created with or the user gave it. Sizing it from the
  // Close button's place on every activation would shrink it by the frame's width each
  // time; the layout already keeps Close 7 px from the right edge at any width.
}

void TFormMain::FormClose(QObject*, TCloseAction& action) {
  if (PageControl->currentWidget() == TabMain) {
    action = TCloseAction::caFree;
  } else {
    PageControl->setCurrentWidget(TabMain);
    action = TCloseAction::caNone;
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  TCloseAction action = TCloseAction::caHide;
  bool decided = false;
  Guarded(this, [&] {
    FormClose(this, action);
    decided = true;
  });
  if (!decided || action == TCloseAction::caNone) {
    event->ignore();
    return;
  }
  // The main window: any other action ends the program. A task running inside the message
  // loop goes on to its end with the window still on screen; the loop ends after it.
  TApplication::Instance().Terminate();
  if (RunningTask == tkNone) {
    event->accept();
  } else {
    event->ignore();
    // Say so, rather than seem to ignore the request; Abort on the Main page ends it sooner.
    static const char* const kWhat[] = {"split", "join", "checksum"};
    Pages.CloseWhenDone = true;
    LabelClosing->setText(QStringLiteral("Fendro will close when the %1 has finished")
                              .arg(QLatin1String(kWhat[RunningTask])));
    LabelClosing->show();
    PanelRunning->show();
  }
}

// Drag and drop.

std::optional<std::string> TFormMain::DraggedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1)
    return std::nullopt;
  const QUrl url = mime->urls().first();
  if (!url.isLocalFile())
    return std::nullopt;
  // The bytes of the name from the URL's own percent-encoding: toLocalFile() would lose
  // those that are not UTF-8.
  const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (!FileExists(path))  // directories, and what is gone meanwhile
    return std::nullopt;
  return path;
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  // Nothing is taken during a run: the run keeps what it started with, and the page's
  // boxes keep telling of it.
  if (RunningTask == tkNone && DraggedFile(event->mimeData()))
    event->acceptProposedAction();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
  if (RunningTask == tkNone && DraggedFile(event->mimeData()))
    event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const std::optional<std::string> path = DraggedFile(event->mimeData());
  if (!path || RunningTask != tkNone)
    return;
  event->acceptProposedAction();
  const QPoint at = event->position().toPoint();
  Guarded(this, [&] { DropFile(*path, childAt(at), at); });
}

void TFormMain::DropFile(const std::string& path, QWidget* target, const QPoint& at) {
  QWidget* page = PageControl->currentWidget();
  if (page == TabSplit) {
    TakeSplitFile(path);
  } else if (page == TabJoin) {
    TakeJoinFile(path);
  } else if (page == TabChecksum) {
    TakeChecksumFile(path);
  } else {
    const bool onIcons = target != nullptr && (target == ListViewMain->viewport() ||
                                               ListViewMain->viewport()->isAncestorOf(target));
    const QListWidgetItem* item =
        onIcons ? ListViewMain->itemAt(ListViewMain->viewport()->mapFrom(this, at)) : nullptr;
    const QString caption = item != nullptr ? LowerAsciiLetters(item->text()) : QString();
    if (caption == QLatin1String("split")) {
      MenuSplitClick(ListViewMain);
      TakeSplitFile(path);
    } else if (caption == QLatin1String("join")) {
      MenuJoinClick(ListViewMain);
      TakeJoinFile(path);
    } else if (caption == QLatin1String("checksum")) {
      MenuChecksumClick(ListViewMain);
      TakeChecksumFile(path);
    } else {
      OpenFile(path);
    }
  }
}

void TFormMain::OpenFile(const std::string& path) {
  if (ExtractFileExt(path) == ".001") {
    MenuJoinClick(this);
    TakeJoinFile(path);
  } else {
    MenuSplitClick(this);
    TakeSplitFile(path);
  }
}

// Remembered places. Paths are stored as their bytes, so that any name survives.

namespace {

QSettings Settings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("fendro"),
                   QStringLiteral("fendro"));
}

std::string StoredPath(const QSettings& settings, const char* key) {
  const QByteArray bytes = settings.value(QLatin1String(key)).toByteArray();
  const std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return NearestExistingDirectory(path);
}

void StorePath(QSettings& settings, const char* key, const std::string& path) {
  if (path.empty()) {
    settings.remove(QLatin1String(key));
  } else {
    settings.setValue(QLatin1String(key),
                      QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  }
}

}  // namespace

void TFormMain::LoadPlaces() {
  const QSettings settings = Settings();
  Pages.SplitDialogDir = StoredPath(settings, "places/splitDialog");
  Pages.JoinDialogDir = StoredPath(settings, "places/joinDialog");
  Pages.ChecksumDialogDir = StoredPath(settings, "places/checksumDialog");
  // An output directory the user picked stays picked, also in the next session.
  if (const std::string dir = StoredPath(settings, "places/splitOutput"); !dir.empty()) {
    Splitter->SetOutputDir(IncludeBackslash(dir));
    Pages.SplitOutputPicked = true;
  }
  if (const std::string dir = StoredPath(settings, "places/joinOutput"); !dir.empty()) {
    Joiner->SetOutputDir(dir);
    Pages.JoinOutputPicked = true;
  }
  const QString size = settings.value(QStringLiteral("split/partSize")).toString();
  const bool digits = !size.isEmpty() && size.size() <= 10 &&
                      std::all_of(size.begin(), size.end(), [](QChar c) { return c.isDigit(); });
  if (digits)
    EditOutputFileSplitSize->setText(size);
  // The medium or the number of parts chosen last; a preset only while the box still holds
  // its size.
  const int parts = settings.value(QStringLiteral("split/parts")).toInt();
  if (parts >= SpinEditPartsSplit->minimum() && parts <= SpinEditPartsSplit->maximum())
    SpinEditPartsSplit->setValue(parts);
  CheckBoxPartsSplit->setChecked(settings.value(QStringLiteral("split/byParts")).toBool());
  const QString preset = settings.value(QStringLiteral("split/preset")).toString();
  for (std::size_t i = 0; i < Presets().size(); ++i) {
    if (ViewText(Presets()[i].Id) == preset &&
        EditOutputFileSplitSize->text() == QString::number(Presets()[i].Kib))
      ComboBoxPresetSplit->setCurrentIndex(static_cast<int>(i) + 1);
  }
  CheckBoxChecksumFile->setChecked(
      settings.value(QStringLiteral("split/checksumFile"), true).toBool());
}

void TFormMain::SavePlaces() const {
  QSettings settings = Settings();
  StorePath(settings, "places/splitDialog", Pages.SplitDialogDir);
  StorePath(settings, "places/joinDialog", Pages.JoinDialogDir);
  StorePath(settings, "places/checksumDialog", Pages.ChecksumDialogDir);
  StorePath(settings, "places/splitOutput",
            Pages.SplitOutputPicked ? Splitter->OutputDir : std::string());
  StorePath(settings, "places/joinOutput",
            Pages.JoinOutputPicked ? Joiner->OutputDir : std::string());
  settings.setValue(QStringLiteral("split/partSize"), EditOutputFileSplitSize->text());
  const TPreset* preset = PresetChosenSplit();
  settings.setValue(QStringLiteral("split/preset"),
                    preset != nullptr ? ViewText(preset->Id) : QString());
  settings.setValue(QStringLiteral("split/byParts"), CheckBoxPartsSplit->isChecked());
  settings.setValue(QStringLiteral("split/parts"), SpinEditPartsSplit->value());
  settings.setValue(QStringLiteral("split/checksumFile"), CheckBoxChecksumFile->isChecked());
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Guarded(this, [this] { FormActivate(this); });
  }
}

void TFormMain::MenuSplitClick(QObject*) {
  PageControl->setCurrentWidget(TabSplit);
  StatusPanel->setText(QStringLiteral("Ready"));
}

void TFormMain::MenuJoinClick(QObject*) {
  PageControl->setCurrentWidget(TabJoin);
  StatusPanel->setText(QStringLiteral("Ready"));
}

void TFormMain::MenuChecksumClick(QObject*) {
  PageControl->setCurrentWidget(TabChecksum);
  StatusPanel->setText(QStringLiteral("Ready"));
}

void TFormMain::MenuAboutClick(QObject*) {
  PageControl->setCurrentWidget(TabAbout);
}

void TFormMain::MenuMainClick(QObject*) {
  PageControl->setCurrentWidget(TabMain);
}

void TFormMain::ListViewMainClick(QObject* sender) {
  const QList<QListWidgetItem*> selected = ListViewMain->selectedItems();
  if (selected.isEmpty()) {
    MessageBeep(kBeepSimple);
    return;
  }
  const QString caption = LowerAsciiLetters(selected.first()->text());
  if (caption == QLatin1String("split")) {
    MenuSplitClick(sender);
  } else if (caption == QLatin1String("join")) {
    MenuJoinClick(sender);
  } else if (caption == QLatin1String("checksum")) {
    MenuChecksumClick(sender);
  } else if (caption == QLatin1String("about")) {
    MenuAboutClick(sender);
  }
}

void TFormMain::ButtonStartClick(QObject*) {
  // The Start operations themselves refuse to run while another task runs.
  QWidget* page = PageControl->currentWidget();
  if (page == TabSplit) {
    StartSplit();
  } else if (page == TabJoin) {
    StartJoin();
  } else if (page == TabChecksum) {
    StartChecksum();
  }
}

void TFormMain::ButtonAbortClick(QObject*) {
  QWidget* page = PageControl->currentWidget();
  if (page == TabSplit) {
    AbortSplit();
  } else if (page == TabJoin) {
    AbortJoin();
  } else if (page == TabChecksum) {
    AbortChecksum();
  }
}

void TFormMain::MenuExitClick(QObject*) {
  close();
}

void TFormMain::ButtonCloseClick(QObject*) {
  close();
}

void TFormMain::Timer1Timer(QObject*) {
  // The engines count per block; the window reads the counts only here, every 100 ms.
  if (RunningTask != tkNone)
    ShowProgress();
  QWidget* page = PageControl->currentWidget();
  const bool functionPage = page == TabSplit || page == TabJoin || page == TabChecksum;
  StatusPanel->setVisible(functionPage);
  ButtonStart->setVisible(functionPage);
  ButtonAbort->setVisible(functionPage);
  if (!functionPage)
    return;

  TTaskKind ownKind = tkNone;
  bool ready = false;
  if (page == TabSplit) {
    ownKind = tkSplit;
    ready = ButtonOutputfileSplit->isEnabled();
  } else if (page == TabJoin) {
    ownKind = tkJoin;
    ready = ButtonOutputFileJoin->isEnabled();
  } else {
    ownKind = tkChecksum;
    ready = !TrimControls(EditInputFileChecksum->text()).isEmpty();
  }
  ButtonStart->setEnabled(ready && RunningTask != ownKind);
  ButtonAbort->setEnabled(RunningTask == ownKind);
}

void TFormMain::PanelBottomResize(QObject*) {
  ButtonClose->move(PanelBottom->width() - ButtonClose->width() - 7, ButtonClose->y());
}

}  // namespace fendro
