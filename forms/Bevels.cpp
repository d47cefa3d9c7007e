#include "forms/Bevels.h"

#include <qdrawutil.h>
#include <QPainter>

namespace txt::forms {

namespace {

constexpr int CaptionLeft = 8;     // the caption starts this far from the frame's left edge
constexpr int CaptionPadding = 2;  // the frame line stops this far either side of the caption

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {}

void Panel::paintEvent(QPaintEvent*) {
    if (frameShadow() == QFrame::Plain) {
        return;
    }
    QPainter painter(this);
    qDrawShadePanel(&painter, rect(), palette(), frameShadow() == QFrame::Sunken, 1);
}

GroupBox::GroupBox(QWidget* parent) : QGroupBox(parent) {}

QRect GroupBox::CaptionRect() const {
    const QFontMetrics metrics = fontMetrics();
    return {CaptionLeft + CaptionPadding, 0, metrics.horizontalAdvance(title()), metrics.height()};
}

QRect GroupBox::FrameRect() const {
    const int top = fontMetrics().height() / 2;
    return rect().adjusted(0, top, 0, 0);
}

void GroupBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = FrameRect();
    // An etched line: shadow, with the light one pixel below and right of it.
    qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
    if (title().isEmpty()) {
        return;
    }
    const QRect caption = CaptionRect();
    painter.fillRect(caption.adjusted(-CaptionPadding, 0, CaptionPadding, 0),
                     palette().color(backgroundRole()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

}  // namespace txt::forms
