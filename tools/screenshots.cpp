// Draws the main window and the dialogs of the program into PNG files, for the README:
//   txt-screenshots FOLDER
// Run it on an X server (scripts/screenshots.sh starts Xvfb) or offscreen.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>
#include <cstdio>

#include "app/ProgramIcon.h"
#include "app/UFrmMain.h"
#include "dialogs/UFrmCut.h"
#include "dialogs/UFrmDevelop.h"
#include "dialogs/UFrmFeedBack.h"
#include "forms/Application.h"

namespace {

bool Save(QWidget& window, const QString& path) {
    window.show();
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 300) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const bool saved = window.grab().save(path, "PNG");
    window.hide();
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(txt::forms::Application::Title());
    QApplication::setWindowIcon(txt::ProgramIcon());
    if (argc != 2) {
        std::fprintf(stderr, "usage: txt-screenshots FOLDER\n");
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
    bool ok = true;
    {
        txt::TFrmMain main;
        ok &= Save(main, folder + "main-window.png");
    }
    {
        txt::TFrmCut cut;
        ok &= Save(cut, folder + "split-dialog.png");
    }
    {
        txt::TFrmDevelop notice;
        ok &= Save(notice, folder + "notice-dialog.png");
    }
    {
        txt::TFrmFeedBack contact;
        ok &= Save(contact, folder + "contact-dialog.png");
    }
    if (!ok) {
        return 1;
    }
    const QPixmap icon = txt::ProgramIcon().pixmap(64, 64);
    return icon.save(folder + "icon.png", "PNG") ? 0 : 1;
}
