#include "FunctionPage.h"

#include <QPushButton>

#include "Directories.h"
#include "Files.h"
#include "Gui.h"
#include "Path.h"
#include "SplitSetSizes.h"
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
      Panel.SetStatus(EndWord(Outcome(), EngineAborted()));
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
  // "Failed" on red says that it failed; the line on the page and this report tell why.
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

void TFunctionPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Guarded(this, [this] { ShowDiskState(); });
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
                                                     const char* defaultExt, bool runFirst) {
  // The dialog objects are the pages' own; each sets every field before each run.
  dialog.Filter = QString::fromLatin1(filter);
  dialog.DefaultExt = QString::fromLatin1(defaultExt);
  dialog.InitialDir =
      ToQt(runFirst && !host_.RunFolder.empty() ? host_.RunFolder : host_.DialogFolder);
  dialog.Title.clear();
  dialog.HideReadOnly = true;
  dialog.PathMustExist = true;
  dialog.FileMustExist = true;
  if (!dialog.Execute(window()))
    return std::nullopt;
  return dialog.FileName;
}

void TFunctionPage::NoteChosen(const std::string& path) {
  host_.DialogFolder = ExtractFilePath(path);
  host_.RunFolder.clear();
  SavePlaces();
}

void TFunctionPage::NoteRunOutput(const std::string& folder) {
  host_.RunFolder = folder;
  SavePlaces();
}

void TFunctionPage::SetRefusal(const std::string& why) {
  refusal_ = why;
  if (why.empty())
    return;
  Panel.SetStatus(IdleWord());
  Panel.ShowText(why);
  MessageBeep(kBeepSimple);
  ShowMessageBox(ToQt(why));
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
