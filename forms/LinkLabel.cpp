/*
 * Shows a label as blue link text that signals clicks, and closes the gaps between labels that
 * form one sentence.
 */
#include "forms/LinkLabel.h"

#include <QMouseEvent>
#include <QPalette>

namespace txt::forms {

namespace {

void MakeLink(QLabel& label) {
    label.setTextFormat(Qt::PlainText);
    label.setCursor(Qt::PointingHandCursor);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label.setPalette(palette);
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    MakeLink(*this);
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    MakeLink(*this);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // A click: the left button released over the text.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

// Expects the pieces from left to right, with fonts and texts already set, since widths are
// measured here. Each piece is measured from its already moved predecessor: at x 0, 50 and 90 with
// texts 40 and 30 wide, the second moves to 40 and the third to 70. Pieces move left, never right.
void JoinSentence(std::initializer_list<QLabel*> pieces) {
    const QLabel* previous = nullptr;
    for (QLabel* piece : pieces) {
        if (previous != nullptr) {
            const int end =
                previous->x() + previous->fontMetrics().horizontalAdvance(previous->text());
            if (end < piece->x()) {
                piece->move(end, piece->y());
            }
        }
        previous = piece;
    }
}

}  // namespace txt::forms
