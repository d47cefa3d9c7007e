// Writes the program's icon as the files of an icon theme, drawn by the program's own
// drawing code:
//   txt-icons FOLDER NAME SIZE...
// gives FOLDER/<SIZE>x<SIZE>/apps/NAME.png for each SIZE and FOLDER/scalable/apps/NAME.svg.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

#include "app/ProgramIcon.h"

namespace {

bool WritePng(const QString& folder, const QString& name, int size) {
    // One arg call fills both %2 places, so size 48 gives 48x48.
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(dir)) {
        return false;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, whatever the drawing leaves bare
    // would be garbage.
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends the painting before the image is saved.
        QPainter painter(&image);
        txt::PaintProgramIcon(painter, size);
    }
    return image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"), "PNG");
}

bool WriteSvg(const QString& folder, const QString& name) {
    const QString dir = folder + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir)) {
        return false;
    }
    // The drawing's own 64 x 64 grid is the picture's view box.
    const int grid = 64;
    QSvgGenerator svg;
    svg.setFileName(dir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    svg.setSize(QSize(grid, grid));
    svg.setViewBox(QRect(0, 0, grid, grid));
    svg.setTitle(name);
    // Declared after the generator, so it is destroyed first and never outlives the device it
    // paints on.
    QPainter painter;
    if (!painter.begin(&svg)) {
        return false;
    }
    txt::PaintProgramIcon(painter, grid);
    // The generator writes its document out when painting ends, so success is known only from this
    // call.
    return painter.end();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    // The program's own name counts as the first argument, so four means at least one size.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: txt-icons FOLDER NAME SIZE...\n");
        return 64;
    }
    const QString folder = args[1];
    const QString name = args[2];
    for (qsizetype i = 3; i < args.size(); ++i) {
        bool number = false;
        const int size = args[i].toInt(&number);
        // The tests run left to right, so text such as "48px", zero or a negative size never
        // reaches the drawing. Sizes written before a failing one stay on disk.
        if (!number || size <= 0 || !WritePng(folder, name, size)) {
            std::fprintf(stderr, "txt-icons: cannot write the %s pixel icon\n",
                         qPrintable(args[i]));
            return 1;
        }
    }
    if (!WriteSvg(folder, name)) {
        std::fprintf(stderr, "txt-icons: cannot write the scalable icon\n");
        return 1;
    }
    return 0;
}
