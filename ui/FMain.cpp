#include "FMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "EventFilters.h"
#include "FileDrops.h"
#include "Gui.h"
#include "Path.h"
#include "RunPanel.h"
#include "SplitSetNames.h"
#include "Widgets.h"

namespace fendro {

namespace {

// The window's design size, also its smallest.
constexpr int kDesignWidth = 544;
constexpr int kDesignHeight = 387;

// The Main page's icons, in the order a click compares their captions (A-Z lowered): the
// page each shows, and the task of a function page, which also takes a file dropped on it.
struct TIconPage {
  const char* Caption;
  void (TFormMain::*Show)(QObject* sender);
  TTaskKind Task;
};
constexpr TIconPage kIconPages[] = {{"split", &TFormMain::MenuSplitClick, tkSplit},
                                    {"join", &TFormMain::MenuJoinClick, tkJoin},
                                    {"checksum", &TFormMain::MenuChecksumClick, tkChecksum},
                                    {"about", &TFormMain::MenuAboutClick, tkNone}};

const TIconPage* IconPage(const QString& caption) {
  for (const TIconPage& icon : kIconPages) {
    if (caption == QLatin1String(icon.Caption))
      return &icon;
  }
  return nullptr;
}

}  // namespace

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Fendro PRO   (version 0.3 BETA)"));
  setFont(WindowFont());
  CreateShell();
  ConnectEvents();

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

void TFormMain::CreateShell() {
  auto* client = Named(new QWidget(this), "ClientArea");
  setCentralWidget(client);
  auto* clientLayout = new QVBoxLayout(client);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);

  // Top level, in creation order: later ones lie above earlier ones.
  PageControl = Named(new QStackedWidget(client), "PageControl");
  PageControl->setFrameShape(QFrame::StyledPanel);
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

  Timer1 = Named(new QTimer(this), "Timer1");
  Timer1->setInterval(kRunDisplayPace);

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

  // The pages last, so that the bottom panel's buttons come first in the tab order.
  for (QWidget* page : {TabSplit, TabJoin, TabAbout, TabMain, TabChecksum})
    PageControl->addWidget(page);
  // The function pages keep their controls where they stand at the design width.
  QList<std::pair<QLabel*, int>> captions;
  for (TFunctionPage* page : functionPages_) {
    page->SetDesignWidth(kDesignWidth - 2 * PageControl->frameWidth());
    captions += page->Captions();
  }
  FitCaptions(captions);
}

void TFormMain::ConnectEvents() {
  OnEvent(MenuExit, &QAction::triggered, this, [this] { MenuExitClick(MenuExit); });
  OnEvent(MenuJoin, &QAction::triggered, this, [this] { MenuJoinClick(MenuJoin); });
  OnEvent(MenuSplit, &QAction::triggered, this, [this] { MenuSplitClick(MenuSplit); });
  OnEvent(MenuChecksum, &QAction::triggered, this, [this] { MenuChecksumClick(MenuChecksum); });
  OnEvent(MenuMain, &QAction::triggered, this, [this] { MenuMainClick(MenuMain); });
  OnEvent(MenuAbout, &QAction::triggered, this, [this] { MenuAboutClick(MenuAbout); });
  new TListViewClicks(
      ListViewMain, [this] { Guarded(ListViewMain, [this] { ListViewMainClick(ListViewMain); }); });
  OnEvent(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(ButtonClose); });
  OnEvent(ButtonStart, &QPushButton::clicked, this, [this] { ButtonStartClick(ButtonStart); });
  OnEvent(ButtonAbort, &QPushButton::clicked, this, [this] { ButtonAbortClick(ButtonAbort); });
  OnEvent(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
  PanelBottom->OnResize = [this](QObject* sender) { PanelBottomResize(sender); };
  // The Abort of the Main page ends the running task, wherever it was started.
  OnEvent(ButtonAbortRunning, &QPushButton::clicked, this, [this] {
    if (TFunctionPage* running = PageOf(RunningTask))
      running->Abort();
  });
  // Both size boxes share one key filter.
  EditOutputFileJoinSize->OnKeyPress = &TSplitPage::EditOutputFileSplitSizeKeyPress;

  host_.SavePlaces = [this] { SavePlaces(); };
  host_.RunEnded = [this] { ShowProgress(); };
  new TFileDrops(
      this, [this] { return RunningTask == tkNone; },
      [this](const std::string& path, QWidget* target, const QPoint& at) {
        DropFile(path, target, at);
      });
}

TFormMain::~TFormMain() {
  Timer1->stop();
  Guarded(this, [this] { SavePlaces(); });
  PanelBottom->OnResize = nullptr;
  Guarded(this, [this] { FormDestroy(this); });
}

void TFormMain::FormCreate(QObject*) {
  Splitter = std::make_unique<TFileSplitter>();
  Joiner = std::make_unique<TJoiner>();
  Checksum = std::make_unique<TChecksum>();
  Verifier = std::make_unique<TVerifier>();
  Repairer = std::make_unique<TRepairer>();
  PageControl->setCurrentWidget(TabMain);
  RunningTask = tkNone;
}

void TFormMain::FormDestroy(QObject*) {
  Repairer.reset();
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
  if (const TFunctionPage* running = PageOf(RunningTask)) {
    event->ignore();
    // Say so, rather than seem to ignore the request; Abort on the Main page ends it sooner.
    main_->ShowClosing(QStringLiteral("Fendro will close when the %1 has finished")
                           .arg(QLatin1String(running->TaskName())));
  } else {
    event->accept();
  }
}

void TFormMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    Guarded(this, [this] { FormActivate(this); });
  }
}

// Files handed to the window.

void TFormMain::DropFile(const std::string& path, QWidget* target, const QPoint& at) {
  if (TFunctionPage* page = ShownFunctionPage()) {
    page->Take(path);
    return;
  }
  // An icon of a function page opens it with the file; anywhere else the file finds its page.
  const TIconPage* icon =
      PageControl->currentWidget() == TabMain ? IconPage(main_->IconAt(target, at)) : nullptr;
  if (TFunctionPage* page = icon != nullptr ? PageOf(icon->Task) : nullptr) {
    (this->*icon->Show)(ListViewMain);
    page->Take(path);
    return;
  }
  OpenFile(path);
}

void TFormMain::OpenFile(const std::string& path) {
  if (IsFirstPartName(path)) {
    MenuJoinClick(this);
    join_->Take(path);
  } else {
    MenuSplitClick(this);
    split_->Take(path);
  }
}

// Remembered places: every page stores what it keeps, then all of it is written.

void TFormMain::LoadPlaces() {
  places_ = TPlaces::Load();
  for (TFunctionPage* page : functionPages_)
    page->LoadPlaces(places_);
}

void TFormMain::SavePlaces() {
  for (const TFunctionPage* page : functionPages_)
    page->StorePlaces(places_);
  places_.Save();
}

// Navigation.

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
  const std::optional<QString> caption = main_->SelectedIcon();
  if (!caption) {
    MessageBeep(kBeepSimple);
    return;
  }
  // A caption that matches none does nothing.
  if (const TIconPage* icon = IconPage(*caption))
    (this->*icon->Show)(sender);
}

// Start, Abort, Close and the timer.

TFunctionPage* TFormMain::ShownFunctionPage() const {
  for (TFunctionPage* page : functionPages_) {
    if (PageControl->currentWidget() == page)
      return page;
  }
  return nullptr;
}

TFunctionPage* TFormMain::PageOf(TTaskKind task) const {
  return task < functionPages_.size() ? functionPages_[task] : nullptr;
}

void TFormMain::ButtonStartClick(QObject*) {
  // The Start operations themselves refuse to run while another task runs.
  if (TFunctionPage* page = ShownFunctionPage())
    page->Start();
}

void TFormMain::ButtonAbortClick(QObject*) {
  if (TFunctionPage* page = ShownFunctionPage())
    page->Abort();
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
  const TFunctionPage* page = ShownFunctionPage();
  StatusPanel->setVisible(page != nullptr);
  ButtonStart->setVisible(page != nullptr);
  ButtonAbort->setVisible(page != nullptr);
  if (page == nullptr)
    return;
  ButtonStart->setEnabled(page->Ready() && RunningTask != page->Kind);
  ButtonAbort->setEnabled(RunningTask == page->Kind);
}

void TFormMain::ShowProgress() {
  TFunctionPage* running = PageOf(RunningTask);
  PanelRunning->setVisible(running != nullptr);
  if (running == nullptr)
    return;
  // What the path box's pace held back.
  running->Panel.FlushPath();
  // Only what is on screen is worded and drawn; the other side catches up when shown.
  if (PageControl->currentWidget() == TabMain) {
    main_->ShowRunning(running->Doing(), running->Progress(), running->Panel.Elapsed());
  } else {
    running->Panel.ShowProgress(running->Progress());
  }
}

void TFormMain::PanelBottomResize(QObject*) {
  ButtonClose->move(PanelBottom->width() - ButtonClose->width() - 7, ButtonClose->y());
}

}  // namespace fendro
