/*
 * Builds a static page: a title strip above a read-only text box that fills the rest. The text is
 * put together once, while the constructor runs, from the version, the joining instructions for
 * the user's shell and the place of the command-line program. Nothing refreshes it later, so it
 * keeps what was found on disk at that moment. The widgets belong to their Qt parents, so the page
 * needs no cleanup of its own.
 */
#include "AboutPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "Desktop.h"
#include "Files.h"
#include "Path.h"
#include "Widgets.h"

namespace fendro {

namespace {

// How to join a set by hand, in the shell the system's users have.
QString JoinByHand() {
  // Decided at compile time, but this is no template, so both branches must still compile on each
  // platform.
  if constexpr (kUserShell == TUserShell::CommandPrompt) {
    return QStringLiteral(
        "A set can be joined without Fendro as well. In the set's folder, in a Command "
        "Prompt (cmd, not PowerShell):\n\n"
        "    copy /b NAME.001 + NAME.002 + NAME.003 NAME\n\n"
        "(every part named, in number order; a name with blanks in double quotes).\n\n");
  }
  return QStringLiteral(
      "A set can be joined without Fendro as well. In the set's folder, on Linux or "
      "macOS:\n\n"
      "    cat $(ls -v NAME.[0-9]*) > NAME\n\n"
      "(for a name without blanks, in a folder that holds only this set; the "
      "README shows a loop for any name).\n\n");
}

QString AboutText() {
  // The name is appended with no separator, so the path has to end in one.
  const std::string cli =
      ExtractFilePath(ProgramFileName()) + "fendro-cli" + std::string(kProgramSuffix);
  const QString where = FileExists(cli) ? QStringLiteral("fendro-cli is at %1.").arg(ToQt(cli))
                                        : QStringLiteral("fendro-cli is installed next to fendro.");
  // One call fills all three markers in a single pass, so a folder named "a%2b" inside the third
  // text stays as it is; chained calls would substitute into it. The second text ends in its own
  // blank line, hence none after its marker.
  return QStringLiteral(
             "Fendro %1\n\n"
             "Fendro cuts a large file into numbered parts (NAME.001, NAME.002, ...) of a size "
             "you choose, so that it fits on small media or can be sent in pieces; joins such "
             "a set back into one file; and computes a 32-bit checksum of a file or of a "
             "whole set, so that a set can be compared with the file it was cut from.\n\n"
             "%2"
             "The parts are plain slices of the file, with no header, so any tool that puts "
             "them end to end in number order gives back the original.\n\n"
             "%3 It splits, joins and checksums from a terminal; see fendro-cli --help.\n\n"
             "Licence: MIT.")
      .arg(QStringLiteral(FENDRO_VERSION), JoinByHand(), where);
}

}  // namespace

TAboutPage::TAboutPage() {
  setObjectName(QStringLiteral("TabAbout"));
  setFont(WindowFont());
  Panel2 = Named(new TPanel(this), "Panel2");
  Panel2->setFixedHeight(41);
  Label16 = MakeTitle(Panel2, "Label16", QStringLiteral("About"));
  MemoAbout = Named(new QPlainTextEdit(this), "MemoAbout");
  MemoAbout->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoAbout->setReadOnly(true);
  MemoAbout->setPlainText(AboutText());
  // Files dropped here are the window's.
  MemoAbout->setAcceptDrops(false);
  // The viewport covers the text area and has its own drop flag; left on, it would take the drop
  // before any parent could.
  MemoAbout->viewport()->setAcceptDrops(false);

  auto* title = new QVBoxLayout(Panel2);
  title->setContentsMargins(8, 9, 0, 0);
  title->addWidget(Label16, 0, Qt::AlignLeft | Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Panel2);
  // The stretch of 1 gives the text all height beyond the strip's fixed 41 pixels.
  layout->addWidget(MemoAbout, 1);
}

}  // namespace fendro
