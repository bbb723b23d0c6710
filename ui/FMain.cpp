#include "FMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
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

// What clicking an icon shows: its task's page, or About.
void (TFormMain::*ShowOf(const TMainIcon& icon))(QObject*) {
  switch (icon.Task) {
    case tkSplit:
      return &TFormMain::MenuSplitClick;
    case tkJoin:
      return &TFormMain::MenuJoinClick;
    case tkChecksum:
      return &TFormMain::MenuChecksumClick;
    case tkNone:
      break;
  }
  return &TFormMain::MenuAboutClick;
}

}  // namespace

void SetUpDesktopIdentity() {
  InitIconResources();
  QGuiApplication::setDesktopFileName(QStringLiteral(FENDRO_APP_ID));
  QIcon icon;
  for (const char* name : {"app.png", "app@2x.png", "app@4x.png", "app@8x.png"})
    icon.addFile(QStringLiteral(":/icons/%1").arg(QLatin1String(name)));
  QGuiApplication::setWindowIcon(icon);
}

TFormMain::TFormMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Fendro PRO   (version 0.3 BETA)"));
  setFont(WindowFont());
  CreateShell();
  ConnectEvents();

  // The window: its design size at least, in the middle of the screen.
  setMinimumSize(kDesignWidth, kDesignHeight);
  resize(kDesignWidth, kDesignHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  TApplication::Instance().MainForm = this;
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

  StatusPanel = MakeStatusPanel(client);
  StatusPanel->setGeometry(297, 8, 169, 41);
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

  // Bottom panel. Tab reaches Start, Abort, then Close: the page's own work before leaving.
  ButtonClose = Named(new QPushButton(QStringLiteral("&Close"), PanelBottom), "ButtonClose");
  ButtonClose->setGeometry(443, 8, 75, 25);
  ButtonStart = Named(new QPushButton(QStringLiteral("&Start"), PanelBottom), "ButtonStart");
  ButtonStart->setGeometry(8, 8, 75, 25);
  ButtonStart->setEnabled(false);
  ButtonAbort = Named(new QPushButton(QStringLiteral("&Abort"), PanelBottom), "ButtonAbort");
  ButtonAbort->setGeometry(88, 8, 75, 25);
  ButtonAbort->setEnabled(false);

  for (QWidget* page : {TabSplit, TabJoin, TabAbout, TabMain, TabChecksum})
    PageControl->addWidget(page);
  // After the pages, whose adding reorders the chain: their controls follow Close and lead
  // on to Start.
  setTabOrder(ButtonStart, ButtonAbort);
  setTabOrder(ButtonAbort, ButtonClose);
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
      this,
      [this](const std::string& path, QWidget* target, const QPoint& at) {
        return TakesDrop(path, target, at);
      },
      [this](const std::string& path, QWidget* target, const QPoint& at) {
        DropFile(path, target, at);
      },
      [this](QWidget* target, const QPoint& at) { main_->ShowDropTarget(target, at); });
}

TFormMain::~TFormMain() {
  if (TApplication::Instance().MainForm == this)
    TApplication::Instance().MainForm = nullptr;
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
  // loop goes on to its end with the window still on screen; the loop ends after it. What is
  // remembered is written now, while the window is still there: once it is gone, the process
  // ends at once.
  Guarded(this, [this] { SavePlaces(); });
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

const TMainIcon* TFormMain::IconUnder(QWidget* target, const QPoint& at) const {
  return PageControl->currentWidget() == TabMain ? main_->IconAt(target, at) : nullptr;
}

bool TFormMain::TakesDrop(const std::string& path, QWidget* target, const QPoint& at) const {
  // Nothing is taken during a run: the run keeps what it started with, and the pages' boxes
  // keep telling of it.
  if (RunningTask != tkNone)
    return false;
  if (const TFunctionPage* page = ShownFunctionPage())
    return page->Takes(path);
  const TMainIcon* icon = IconUnder(target, at);
  if (const TFunctionPage* page = icon != nullptr ? PageOf(icon->Task) : nullptr)
    return page->Takes(path);
  return true;  // the file finds its page
}

void TFormMain::DropFile(const std::string& path, QWidget* target, const QPoint& at) {
  if (TFunctionPage* page = ShownFunctionPage()) {
    page->Take(path);
    return;
  }
  // An icon of a function page opens it with the file; anywhere else the file finds its page.
  const TMainIcon* icon = IconUnder(target, at);
  if (TFunctionPage* page = icon != nullptr ? PageOf(icon->Task) : nullptr) {
    (this->*ShowOf(*icon))(ListViewMain);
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
  saved_ = places_;
  host_.DialogFolder = places_.DialogFolder;
  host_.RunFolder = places_.RunFolder;
  for (TFunctionPage* page : functionPages_)
    page->LoadPlaces(places_);
  if (!places_.Geometry.isEmpty())
    restoreGeometry(places_.Geometry);  // kept on a screen that is there
}

void TFormMain::SavePlaces() {
  places_.DialogFolder = host_.DialogFolder;
  places_.RunFolder = host_.RunFolder;
  for (const TFunctionPage* page : functionPages_)
    page->StorePlaces(places_);
  if (isVisible())  // a window closed has no place to remember
    places_.Geometry = saveGeometry();
  // Each write waits for the disk; what has not changed is not written again.
  if (places_ == saved_)
    return;
  places_.Save();
  saved_ = places_;
}

// Navigation.

void TFormMain::MenuSplitClick(QObject*) {
  ShowFunctionPage(*split_);
}

void TFormMain::MenuJoinClick(QObject*) {
  ShowFunctionPage(*join_);
}

void TFormMain::MenuChecksumClick(QObject*) {
  ShowFunctionPage(*checksum_);
}

void TFormMain::ShowFunctionPage(TFunctionPage& page) {
  PageControl->setCurrentWidget(&page);
  // "Ready", or "Incomplete" still for a choice the page refuses.
  ShowStatusWord(StatusPanel, QString::fromLatin1(page.IdleWord()));
}

void TFormMain::MenuAboutClick(QObject*) {
  PageControl->setCurrentWidget(TabAbout);
}

void TFormMain::MenuMainClick(QObject*) {
  PageControl->setCurrentWidget(TabMain);
}

void TFormMain::ListViewMainClick(QObject* sender) {
  if (!main_->AnySelected()) {
    MessageBeep(kBeepSimple);
    return;
  }
  // A caption that matches none does nothing.
  if (const TMainIcon* icon = main_->SelectedIcon())
    (this->*ShowOf(*icon))(sender);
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
  // One task at a time: during a run every page's Start waits, and says for what.
  ButtonStart->setEnabled(page->Ready() && RunningTask == tkNone);
  ButtonAbort->setEnabled(RunningTask == page->Kind);
  QString tip;
  if (const TFunctionPage* running = PageOf(RunningTask); running != nullptr && running != page) {
    tip = QStringLiteral("Wait until the %1 has finished").arg(QLatin1String(running->TaskName()));
  } else if (RunningTask == tkNone) {
    tip = ToQt(page->Refusal());
  }
  if (ButtonStart->toolTip() != tip)
    ButtonStart->setToolTip(tip);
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
