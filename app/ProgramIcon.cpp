/*
 * Draws the icon with vector calls in a 64 x 64 design grid that is scaled to the size asked for.
 * ProgramIcon collects one pixmap per size; Draw makes each of them and hands a painter on it to
 * PaintProgramIcon. That function paints the back page, the front page and the cut in this order,
 * each over the one before. It puts the painter's state back at the end, so a caller can go on
 * with its own painter.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace txt {

namespace {

// One page with a folded corner and lines of text, in a 64 x 64 design grid.
void DrawPage(QPainter& painter, QRectF page, const QColor& border) {
    const qreal fold = 12;
    QPainterPath outline;
    outline.moveTo(page.left(), page.top());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.right(), page.bottom());
    outline.lineTo(page.left(), page.bottom());
    outline.closeSubpath();
    painter.setPen(QPen(border, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 255, 250));
    painter.drawPath(outline);

    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    painter.setBrush(QColor(214, 232, 205));
    painter.drawPath(corner);

    painter.setPen(QPen(QColor(96, 125, 139), 3, Qt::SolidLine, Qt::RoundCap));
    // The front page runs from y = 4 to 52, so its lines fall at 24, 32 and 40. The first one is
    // cut short, ending at x = 30 instead of 39.
    for (qreal y = page.top() + 20; y < page.bottom() - 6; y += 8) {
        const qreal right = y < page.top() + 24 ? page.right() - fold - 4 : page.right() - 7;
        painter.drawLine(QPointF(page.left() + 7, y), QPointF(right, y));
    }
}

QPixmap Draw(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintProgramIcon(painter, size);
    return pixmap;
}

}  // namespace

void PaintProgramIcon(QPainter& painter, qreal size) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    DrawPage(painter, QRectF(18, 8, 38, 48), QColor(46, 125, 50));
    DrawPage(painter, QRectF(8, 4, 38, 48), QColor(27, 94, 32));

    // The cut: a red dashed line through both pages.
    QPen cut(QColor(211, 47, 47), 3.5, Qt::CustomDashLine, Qt::FlatCap);
    // Dash lengths count in pen widths: 2.0 x 3.5 gives dashes of 7 grid units and 1.2 x 3.5 gives
    // gaps of 4.2. The flat caps keep the dashes from growing into the gaps.
    cut.setDashPattern({2.0, 1.2});
    painter.setPen(cut);
    painter.drawLine(QPointF(3, 40), QPointF(61, 28));
    painter.restore();
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(Draw(size));
    }
    return icon;
}

}  // namespace txt
