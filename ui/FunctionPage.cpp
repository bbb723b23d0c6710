#include "FunctionPage.h"

#include <QPushButton>

#include "Directories.h"
#include "Files.h"
#include "Gui.h"
#include "Path.h"
#include "Toolkit.h"
#include "Widgets.h"

namespace fendro {

TFunctionPage::TFunctionPage(TTaskKind kind, const char* name, const char* barName,
                             const char* lineName, int lineHeight, TPageHost& host)
    : Kind(kind), Panel(this, barName, lineName, lineHeight, host), host_(host) {
  setObjectName(QString::fromLatin1(name));
  // Made before the window gives it a parent: the window's font from the start, so that the
  // controls are sized in it.
  setFont(WindowFont());
}

TFunctionPage::~TFunctionPage() {
  // The boxes outlive this object's own part of the destruction (a focus change then still
  // validates their text): they must no longer call back into it.
  for (TEdit* edit : findChildren<TEdit*>()) {
    edit->OnKeyPress = nullptr;
    edit->OnReturn = nullptr;
  }
}

void TFunctionPage::Run() {
  host_.RunningTask = Kind;
  host_.ButtonAbort->setEnabled(true);
  host_.ButtonStart->setEnabled(false);
  // The selections hold still while a run goes on.
  for (QPushButton* chooser : host_.FileChoosers)
    chooser->setEnabled(false);
  Panel.Begin();
  Panel.SetStatus(RunningWord());
  TApplication::Instance().ProcessMessages();
  {
    const TFinally end([this] {
      host_.RunningTask = tkNone;
      for (QPushButton* chooser : host_.FileChoosers)
        chooser->setEnabled(true);
      Panel.SetStatus(EngineAborted() ? "Aborted" : "Ready");
      Panel.FlushPath();  // the last file, exactly
      ShowEnd();
      host_.RunEnded();
    });
    RunEngine();
  }
  Report(Outcome());
}

void TFunctionPage::Report(const TOutcome& outcome) {
  if (!outcome.Failed())
    return;
  // "Ready" is only the idle word: the line on the page and this report tell why.
  if (outcome.Passes) {
    // The application's error display, as for any error that reaches the window's handlers.
    Exception error(outcome.Message);
    TApplication& application = TApplication::Instance();
    if (application.OnException)
      application.OnException(this, error);
    else
      application.ShowException(error);
    return;
  }
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt(outcome.Message));
}

void TFunctionPage::SetDesignWidth(int width) {
  SetGridDesignWidth(grid_, width);
}

QString TFunctionPage::KilobytesText(std::int64_t bytes) {
  return QString::number(bytes / kKib);
}

bool TFunctionPage::RefuseWhileBusy() const {
  if (host_.RunningTask == tkNone)
    return false;
  MessageBeep(kBeepSimple);
  return true;
}

bool TFunctionPage::RefuseMissingOutputDir(const std::string& directory) const {
  if (DirectoryExists(CleanDirectory(directory)))
    return false;
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt("The output directory " + directory + " does not exist"));
  return true;
}

std::optional<std::string> TFunctionPage::ChooseFile(TOpenDialog& dialog, const char* filter,
                                                     const char* defaultExt,
                                                     const std::string& initialDir) {
  // The dialog objects are the pages' own; each sets every field before each run.
  dialog.Filter = QString::fromLatin1(filter);
  dialog.DefaultExt = QString::fromLatin1(defaultExt);
  dialog.InitialDir = ToQt(initialDir);
  dialog.Title.clear();
  dialog.HideReadOnly = true;
  dialog.PathMustExist = true;
  dialog.FileMustExist = true;
  if (!dialog.Execute(window()))
    return std::nullopt;
  // Qt's dialog names files with "/" on every system.
  return NativePath(FromQt(dialog.FileName));
}

void TFunctionPage::ReportAnalysisError(const TErrorState& engine) {
  if (!engine.HasError)
    return;
  Panel.ShowText(engine.ErrorMessage);
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt(engine.ErrorMessage));
}

void TFunctionPage::BeginAnalysis() {
  SetHourglassCursor();
  TApplication::Instance().ProcessMessages();
  Panel.SetStatus("Analysing");
  TApplication::Instance().ProcessMessages();
}

void TFunctionPage::EndAnalysis() {
  Panel.SetStatus("OK");
  RestoreDefaultCursor();
}

}  // namespace fendro
