// The factories of the window's controls, each made as the pages show it, and the grid the
// function pages lay their controls out on.
#pragma once

#include <QList>
#include <QString>

#include <utility>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace fendro {

class TEdit;

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// A caption beside an edit box, or a page's title in a large bold font.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption);
QLabel* MakeTitle(QWidget* parent, const char* name, const QString& caption);

// An edit box of the pages' height; width 0 leaves the width to the layout.
TEdit* MakeEdit(QWidget* parent, const char* name, int width, bool enabled, bool readOnly = false);

// A box that shows a path: read-only, but the path can be selected and copied.
TEdit* MakePathBox(QWidget* parent, const char* name);

// The "..." button beside a path box; tip says what it chooses.
QPushButton* MakeEllipsisButton(QWidget* parent, const char* name, bool enabled,
                                const QString& tip);

// The status panel: one word in large bold letters on a coloured ground.
QLabel* MakeStatusPanel(QWidget* parent);
// Shows a word in the status panel: on red when it tells that something is wrong
// ("Incomplete", "Failed"), on aqua otherwise.
void ShowStatusWord(QLabel* panel, const QString& word);

// A bar with its percentage, 0 % until a run moves it.
QProgressBar* MakeProgressBar(QWidget* parent, const char* name);

// A line of text as wide as the page, of a fixed height, that can be selected with the mouse:
// a long text wraps within it and never widens the page. The label fills a frame of its own,
// and the frame is what a layout takes (TextLineFrame): a label in a layout has every level
// of the window lay itself out again at each new text, one level per pass of the event loop,
// which made each update of a run's progress line four layouts and three paints.
QLabel* MakeTextLine(QWidget* parent, const char* name, int height, bool wrap = true);
// What a layout takes for a line made by MakeTextLine.
QWidget* TextLineFrame(QLabel* line);

// The captions of the function pages were laid out for a narrow font; with a wider system
// font some would run under the control to their right. If any would, all page captions
// get the same narrower stretch (a condensed face where the family has one), so they still
// look alike. room: the space up to the next control.
void FitCaptions(const QList<std::pair<QLabel*, int>>& captions);

// The columns of a function page, left to right as they stand at the design width. The path
// boxes span from gcBox to gcOverlap and their "..." buttons from gcOverlap on: a button
// covers its box's last pixel. gcWide takes whatever the page grows by, so that the path
// boxes widen and the buttons move along.
enum TGridColumn { gcIndent, gcCaption, gcBox, gcUnit, gcMiddle, gcWide, gcOverlap, gcButton };
inline constexpr int kGridColumns = gcButton + 1;
// How the controls sit in their cells: at the top left. Captions are as high as an edit box,
// with their text centred on it, so that a row may be higher than its controls.
inline constexpr Qt::Alignment kInCell = Qt::AlignLeft | Qt::AlignTop;
// Spans from a column to the right edge.
inline constexpr int ToRight(TGridColumn from) {
  return kGridColumns - from;
}

// The width from a column to the right edge of the columns, at the design width.
int DesignWidthFrom(TGridColumn from);

// A row of a path: its caption, the box, and the "..." button at the box's end.
void AddPathRow(QGridLayout* grid, int row, QLabel* caption, QWidget* box, QWidget* button);
// A row of a size: its caption, the box, and the unit after it.
void AddSizeRow(QGridLayout* grid, int row, QLabel* caption, QWidget* box, QLabel* unit);

// A function page's grid: its columns, the page's title in row 0, and the rows 5 px apart.
QGridLayout* MakePageGrid(QWidget* page, QLabel* title);
// Fits the grid to the page's width at the window's design size: what the columns leave is
// the right margin, which stays as the page grows.
void SetGridDesignWidth(QGridLayout* grid, int pageWidth);

}  // namespace fendro
