#pragma once

// The program's icon: two pages of a text cut apart along a dashed line.

#include <QIcon>

class QPainter;

namespace txt {

/// Drawn at the usual icon sizes.
QIcon ProgramIcon();

/// Paints the icon into the square (0, 0, size, size) of `painter`, at any size or on any
/// device (the installed icon files are drawn this way).
void PaintProgramIcon(QPainter& painter, qreal size);

}  // namespace txt
