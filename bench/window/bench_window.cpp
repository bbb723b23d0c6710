// Drives the real main window on the offscreen platform and times its split, join and
// checksum of one file from the Start click to the end of the run, side by side with
// fendro-cli doing the same work. Also saves screenshots of the three pages. With --once, one
// run by one side in a process of its own, for a timer of whole processes that alternates
// the two sides itself: both start the application and the window alike, so that the
// difference is the run (a join needs the parts of a split before it).
//
//   fendro_bench_window --cli PATH --file FILE [--rounds N]
//   fendro_bench_window --cli PATH --file FILE --once split|join|checksum --side window|cli
//   fendro_bench_window --screenshots DIR
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "FMain.h"
#include "Toolkit.h"

using namespace fendro;

namespace {

// Wall time of a run, and the CPU time (user and system) it cost: the machine may be shared,
// and the CPU time shows the programs' own cost when the wall time is noisy.
struct TTime {
  double wall = 0;
  double cpu = 0;
};

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ChildrenCpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Choose(QPushButton* button, const QString& path) {
  TOpenDialog::SetChooser([path](const TOpenDialog&) -> std::optional<QString> { return path; });
  button->click();
  TOpenDialog::SetChooser({});
}

// The Start click and the run inside it; the window settles its timer first.
TTime TimedStart(TFormMain& window) {
  while (!window.ButtonStart->isEnabled())
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const double cpu = ProcessCpu();
  QElapsedTimer timer;
  timer.start();
  window.ButtonStart->click();
  return {static_cast<double>(timer.nsecsElapsed()) / 1e9, ProcessCpu() - cpu};
}

TTime TimedCli(const QString& cli, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  if (output == nullptr)
    process.setStandardOutputFile(QProcess::nullDevice());
  const double cpu = ChildrenCpu();
  QElapsedTimer timer;
  timer.start();
  process.start(cli, arguments);
  process.waitForFinished(-1);
  const TTime seconds{static_cast<double>(timer.nsecsElapsed()) / 1e9, ChildrenCpu() - cpu};
  if (output != nullptr)
    *output = process.readAllStandardOutput().trimmed();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    std::fprintf(stderr, "fendro-cli %s failed\n", qPrintable(arguments.join(' ')));
    std::exit(1);
  }
  return seconds;
}

void RemoveParts(const QString& base) {
  for (int n = 1; QFile::remove(base + QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')));
       ++n) {
  }
}

double Median(const std::vector<TTime>& times, double TTime::*field) {
  std::vector<double> values;
  for (const TTime& t : times)
    values.push_back(t.*field);
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Best(const std::vector<TTime>& times) {
  double best = times.front().wall;
  for (const TTime& t : times)
    best = std::min(best, t.wall);
  return best;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "bench: %s\n", what);
  return false;
}

enum class TOp { Split, Join, Checksum };

QString JoinedName(const QString& file) {
  return file + ".joined";  // the plain name is the source itself
}

// One run of op in the window, from a clean start: no parts before a split, no joined file
// before a join (which needs the parts).
TTime WindowRun(TFormMain& window, TOp op, const QString& file) {
  switch (op) {
    case TOp::Split:
      RemoveParts(file);
      window.MenuSplit->trigger();
      Choose(window.ButtonInputFileSplit, file);
      break;
    case TOp::Join:
      QFile::remove(JoinedName(file));
      window.MenuJoin->trigger();
      Choose(window.ButtonInputFileJoin, file + ".001");
      break;
    case TOp::Checksum:
      window.MenuChecksum->trigger();
      Choose(window.ButtonOpenFileChecksum, file);
      break;
  }
  const TTime time = TimedStart(window);
  if (op == TOp::Join && QFileInfo(JoinedName(file)).size() != QFileInfo(file).size()) {
    std::fprintf(stderr, "bench: the window's join is incomplete\n");
    std::exit(1);
  }
  return time;
}

// The same run by fendro-cli; output: its standard output, when wanted.
TTime CliRun(const QString& cli, TOp op, const QString& file, QByteArray* output = nullptr) {
  const QString dir = QFileInfo(file).absolutePath();
  switch (op) {
    case TOp::Split:
      RemoveParts(file);
      return TimedCli(cli, {"split", file, "-s", "1400", "-o", dir});
    case TOp::Join:
      QFile::remove(JoinedName(file));
      return TimedCli(cli, {"join", file + ".001", "-o", dir});
    case TOp::Checksum:
      break;
  }
  return TimedCli(cli, {"checksum", file}, output);
}

bool RunBench(TFormMain& window, const TUiObserver& observer, const QString& cli,
              const QString& file, int rounds) {
  std::vector<TTime> ws, cs, wj, cj, wc, cc;
  // Round 0 is a warm-up, not counted: the first writes of a fresh tmpfs or page cache
  // cost the kernel far more than later ones.
  for (int round = 0; round <= rounds; ++round) {
    // Alternating which goes first evens out what the other leaves in the caches.
    const bool windowFirst = round % 2 == 0;
    QByteArray cliValue;
    const auto both = [&](TOp op, std::vector<TTime>& w, std::vector<TTime>& c) {
      const auto windowSide = [&] { w.push_back(WindowRun(window, op, file)); };
      const auto cliSide = [&] { c.push_back(CliRun(cli, op, file, &cliValue)); };
      if (windowFirst) {
        windowSide();
        cliSide();
      } else {
        cliSide();
        windowSide();
      }
    };
    both(TOp::Split, ws, cs);
    both(TOp::Join, wj, cj);
    both(TOp::Checksum, wc, cc);
    const QByteArray windowValue = window.EditChecksum->text().toLatin1();
    if (!cliValue.contains(windowValue) || windowValue.size() != 8) {
      return Fail("the window's checksum differs from fendro-cli's");
    }
    if (round == 0) {
      for (std::vector<TTime>* times : {&ws, &cs, &wj, &cj, &wc, &cc})
        times->clear();
      continue;
    }
    std::printf("round %d: split %.3f / %.3f  join %.3f / %.3f  checksum %.3f / %.3f  (%s)\n",
                round, ws.back().wall, cs.back().wall, wj.back().wall, cj.back().wall,
                wc.back().wall, cc.back().wall, windowValue.constData());
    std::fflush(stdout);
  }
  RemoveParts(file);
  QFile::remove(JoinedName(file));
  if (!observer.Errors.isEmpty() || !observer.Messages.isEmpty()) {
    return Fail("the window showed a message or an error");
  }
  // The best round is the one least disturbed by the rest of a shared machine; the median
  // shows what a user may expect.
  std::printf("seconds, window / fendro-cli = ratio: wall median of %d, wall best, cpu median\n",
              rounds);
  const auto line = [](const char* name, const std::vector<TTime>& w, const std::vector<TTime>& c) {
    const double ww = Median(w, &TTime::wall), cw = Median(c, &TTime::wall);
    const double wb = Best(w), cb = Best(c);
    const double wu = Median(w, &TTime::cpu), cu = Median(c, &TTime::cpu);
    std::printf("  %-8s %.3f / %.3f = %.3f;  %.3f / %.3f = %.3f;  %.3f / %.3f = %.3f\n", name, ww,
                cw, ww / cw, wb, cb, wb / cb, wu, cu, wu / cu);
  };
  line("split", ws, cs);
  line("join", wj, cj);
  line("checksum", wc, cc);
  return true;
}

bool Save(TFormMain& window, const QString& dir, const char* name) {
  // After the timer's next tick, which sets Start and Abort from the task state.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 250)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  const QString path = QDir(dir).filePath(QString::fromLatin1(name) + ".png");
  if (!window.grab().save(path))
    return Fail("cannot save a screenshot");
  std::printf("%s\n", qPrintable(path));
  return true;
}

void WriteBytes(const QString& path, qint64 size) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly))
    return;
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919) >> 3);
  out.write(bytes);
}

bool Screenshots(TFormMain& window, const QString& dir) {
  QDir().mkpath(dir);
  const QString file = QDir(dir).filePath("holiday video 2024.avi");
  WriteBytes(file, 3000000);
  window.MenuSplit->trigger();
  Choose(window.ButtonInputFileSplit, file);
  if (!Save(window, dir, "split-chosen"))
    return false;
  TimedStart(window);
  if (!Save(window, dir, "split-done"))
    return false;
  window.MenuJoin->trigger();
  Choose(window.ButtonInputFileJoin, file + ".001");
  if (!Save(window, dir, "join-chosen"))
    return false;
  TimedStart(window);
  if (!Save(window, dir, "join-done"))
    return false;
  window.MenuChecksum->trigger();
  Choose(window.ButtonOpenFileChecksum, file + ".001");
  if (!Save(window, dir, "checksum-chosen"))
    return false;
  TimedStart(window);
  return Save(window, dir, "checksum-done");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  TApplication::Instance().InstallPlatformHooks();
  TUiObserver observer;  // nothing may block on a box
  SetUiObserver(&observer);
  QTemporaryDir settings;  // the user's remembered places stay as they are
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

  QString cli, file, screenshots, once, side;
  int rounds = 3;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--cli")
      cli = args[i + 1];
    else if (args[i] == "--file")
      file = args[i + 1];
    else if (args[i] == "--rounds")
      rounds = args[i + 1].toInt();
    else if (args[i] == "--screenshots")
      screenshots = args[i + 1];
    else if (args[i] == "--once")
      once = args[i + 1];
    else if (args[i] == "--side")
      side = args[i + 1];
  }

  TFormMain window;
  window.show();
  QApplication::processEvents();
  if (!screenshots.isEmpty())
    return Screenshots(window, screenshots) ? 0 : 1;
  const QStringList ops = {"split", "join", "checksum"};
  if (cli.isEmpty() || file.isEmpty() || rounds < 1 ||
      (!once.isEmpty() && (!ops.contains(once) || (side != "window" && side != "cli")))) {
    std::fprintf(stderr,
                 "usage: fendro_bench_window --cli FENDRO_CLI --file FILE [--rounds N]\n"
                 "       fendro_bench_window --cli FENDRO_CLI --file FILE --once "
                 "split|join|checksum --side window|cli\n"
                 "       fendro_bench_window --screenshots DIR\n");
    return 2;
  }
  if (!once.isEmpty()) {
    const auto op = static_cast<TOp>(ops.indexOf(once));
    const QString path = QFileInfo(file).absoluteFilePath();
    const TTime time = side == "window" ? WindowRun(window, op, path) : CliRun(cli, op, path);
    std::printf("%s %s wall %.4f cpu %.4f\n", qPrintable(side), qPrintable(once), time.wall,
                time.cpu);
    return observer.Errors.isEmpty() && observer.Messages.isEmpty() ? 0 : 1;
  }
  return RunBench(window, observer, cli, QFileInfo(file).absoluteFilePath(), rounds) ? 0 : 1;
}
