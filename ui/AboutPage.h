// The About page: the program's name and version, what it does, how to join a set without
// it, where fendro-cli is, and the licence.
#pragma once

#include <QWidget>

#include "Toolkit.h"

class QPlainTextEdit;

namespace fendro {

class TAboutPage : public QWidget {
  Q_OBJECT

 public:
  TAboutPage();

  // Controls, each named as in the form description.
  TPanel* Panel2 = nullptr;
  QLabel* Label16 = nullptr;
  QPlainTextEdit* MemoAbout = nullptr;
};

}  // namespace fendro
