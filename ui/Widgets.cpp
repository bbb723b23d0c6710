#include "Widgets.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <numeric>

#include "Toolkit.h"

namespace fendro {

namespace {

// The pages' controls have the height of an edit box; labels stand centred beside them.
constexpr int kBoxHeight = 21;

// Widths of the grid's columns at the design width, after a left margin of 16 px; the
// title stands in gcIndent, everything else from gcCaption on, 24 px from the page's edge.
constexpr int kLeftMargin = 16;
constexpr int kTopMargin = 12;
constexpr std::array<int, kGridColumns> kColumnWidths = {8, 80, 80, 68, 76, 152, 1, 23};
constexpr int kColumnsRight =
    kLeftMargin + std::accumulate(kColumnWidths.begin(), kColumnWidths.end(), 0);
// The first row below the title: 34 px below the page's top.
constexpr int kTitleRowHeight = 29;

}  // namespace

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* label = Named(new QLabel(caption, parent), name);
  label->setFixedHeight(kBoxHeight);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return label;
}

QLabel* MakeTitle(QWidget* parent, const char* name, const QString& caption) {
  auto* title = Named(new QLabel(caption, parent), name);
  title->setFont(UiFont(19, true));
  title->setMinimumHeight(24);
  return title;
}

TEdit* MakeEdit(QWidget* parent, const char* name, int width, bool enabled, bool readOnly) {
  auto* edit = Named(new TEdit(parent), name);
  edit->setFixedHeight(kBoxHeight);
  if (width > 0)
    edit->setFixedWidth(width);
  edit->setEnabled(enabled);
  edit->setReadOnly(readOnly);
  return edit;
}

TEdit* MakePathBox(QWidget* parent, const char* name) {
  return MakeEdit(parent, name, 0, true, true);
}

QPushButton* MakeEllipsisButton(QWidget* parent, const char* name, bool enabled,
                                const QString& tip) {
  auto* button = Named(new QPushButton(QStringLiteral("..."), parent), name);
  button->setToolTip(tip);
  button->setFont(UiFont(16, true));
  button->setFixedSize(24, kBoxHeight);
  button->setEnabled(enabled);
  return button;
}

QLabel* MakeStatusPanel(QWidget* parent) {
  auto* panel = Named(new QLabel(parent), "StatusPanel");
  panel->setFrameStyle(QFrame::Box | QFrame::Plain);
  panel->setLineWidth(1);
  panel->setAlignment(Qt::AlignCenter);
  panel->setFont(UiFont(21, true));
  panel->setAutoFillBackground(true);
  ShowStatusWord(panel, QStringLiteral("Ready"));
  return panel;
}

void ShowStatusWord(QLabel* panel, const QString& word) {
  // The words of something gone wrong, which must not look like the others.
  static const QStringList kAlarms = {QStringLiteral("Incomplete"), QStringLiteral("Failed")};
  const bool alarm = kAlarms.contains(word);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, alarm ? QColor(210, 0, 0) : QColor(0, 255, 255));
  palette.setColor(QPalette::WindowText, alarm ? Qt::white : Qt::black);
  panel->setPalette(palette);
  panel->setText(word);
}

QProgressBar* MakeProgressBar(QWidget* parent, const char* name) {
  auto* bar = Named(new QProgressBar(parent), name);
  bar->setFixedHeight(kBoxHeight);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(true);
  bar->setFormat(QStringLiteral("%p %"));
  return bar;
}

namespace {

// Holds a text line, which fills it; no layout manages the line, so that a new text asks
// for none to run (the frame's own size does not depend on the text).
class TLineFrame final : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QWidget* line : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      line->setGeometry(rect());
  }
};

}  // namespace

QLabel* MakeTextLine(QWidget* parent, const char* name, int height, bool wrap) {
  auto* frame = new TLineFrame(parent);
  frame->setObjectName(QString::fromLatin1(name) + QStringLiteral("Frame"));
  auto* label = Named(new QLabel(frame), name);
  // The layout gives it the page's width, whatever the text.
  for (QWidget* widget : {static_cast<QWidget*>(frame), static_cast<QWidget*>(label)}) {
    widget->setFixedHeight(height);
    widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  }
  label->setWordWrap(wrap);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QWidget* TextLineFrame(QLabel* line) {
  return line->parentWidget();
}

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
  // What does not fit even so is cut off rather than widen its column.
  for (const auto& [label, room] : captions) {
    label->setFont(font);
    label->setMaximumWidth(room);
  }
}

QGridLayout* MakePageGrid(QWidget* page, QLabel* title) {
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(kLeftMargin, kTopMargin, 0, 0);
  grid->setHorizontalSpacing(0);
  grid->setVerticalSpacing(5);
  for (int column = 0; column < kGridColumns; ++column)
    grid->setColumnMinimumWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
  grid->setColumnStretch(gcWide, 1);
  grid->setRowMinimumHeight(0, kTitleRowHeight);
  grid->addWidget(title, 0, gcIndent, 1, ToRight(gcIndent), Qt::AlignLeft | Qt::AlignTop);
  return grid;
}

int DesignWidthFrom(TGridColumn from) {
  return std::accumulate(kColumnWidths.begin() + from, kColumnWidths.end(), 0);
}

void AddPathRow(QGridLayout* grid, int row, QLabel* caption, QWidget* box, QWidget* button) {
  grid->addWidget(caption, row, gcCaption, kInCell);
  grid->addWidget(box, row, gcBox, 1, gcButton - gcBox);
  grid->addWidget(button, row, gcOverlap, 1, ToRight(gcOverlap));
}

void AddSizeRow(QGridLayout* grid, int row, QLabel* caption, QWidget* box, QLabel* unit) {
  grid->addWidget(caption, row, gcCaption, kInCell);
  grid->addWidget(box, row, gcBox, kInCell);
  grid->addWidget(unit, row, gcUnit, kInCell);
}

void SetGridDesignWidth(QGridLayout* grid, int pageWidth) {
  const QMargins margins = grid->contentsMargins();
  grid->setContentsMargins(margins.left(), margins.top(), std::max(0, pageWidth - kColumnsRight),
                           margins.bottom());
}

}  // namespace fendro
