#include "ui/status_bar_view.hpp"

#include <QPainter>
#include <QStatusBar>

namespace ui {

namespace {

constexpr int kSideMargin = 4;
// A section squeezed by a narrow window still shows this much of its line: three fit 737 px.
constexpr int kLeastWidth = 220;

}  // namespace

StatusSectionLabel::StatusSectionLabel(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusSectionLabel::Show(const core::StatusSection& section, const QColor& text_colour) {
  const QString text = QString::fromStdString(section.text);
  // The whole line first: the label may show only its start.
  const QString tooltip = section.tooltip.empty() ? text
                                                  : text + QStringLiteral("\n\n") +
                                                        QString::fromStdString(section.tooltip);
  if (toolTip() != tooltip) setToolTip(tooltip);
  QPalette colours = palette();
  if (text == text_ && colours.color(QPalette::WindowText) == text_colour) return;
  colours.setColor(QPalette::WindowText, text_colour);
  setPalette(colours);
  text_ = text;
  setVisible(!text_.isEmpty());
  updateGeometry();
  update();
}

QSize StatusSectionLabel::sizeHint() const {
  // A pixel more than the text: the ellipsis is for a line that does not fit, not for rounding.
  return {fontMetrics().horizontalAdvance(text_) + 2 * kSideMargin + 1, fontMetrics().height() + 2};
}

QSize StatusSectionLabel::minimumSizeHint() const {
  return {std::min(kLeastWidth, sizeHint().width()), sizeHint().height()};
}

void StatusSectionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRect room = rect().adjusted(kSideMargin, 0, -kSideMargin, 0);
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text_, Qt::ElideRight, room.width()));
}

StatusBarView::StatusBarView(QStatusBar* bar, QColor problem) : problem_(problem) {
  const char* names[] = {"StatusSources", "StatusOutputs", "StatusLimits"};
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    sections_[i] = new StatusSectionLabel(bar);
    sections_[i]->setObjectName(QString::fromLatin1(names[i]));
    sections_[i]->hide();
    // Each grows with its line; the last takes what is left.
    bar->addWidget(sections_[i], i + 1 == sections_.size() ? 1 : 0);
  }
}

void StatusBarView::Render(const core::StationStatus& status) {
  const std::array<core::StatusSection, 3> sections = {
      core::SourcesSection(status), core::OutputsSection(status), core::LimitsSection(status)};
  for (std::size_t i = 0; i < sections_.size(); ++i) {
    const QColor text = sections[i].problem
                            ? problem_
                            : sections_[i]->parentWidget()->palette().color(QPalette::WindowText);
    sections_[i]->Show(sections[i], text);
  }
}

}  // namespace ui
