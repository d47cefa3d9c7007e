// txtsplitter: the desktop program. It reads no command line and keeps no settings.

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/ProgramIcon.h"
#include "app/UFrmMain.h"
#include "forms/Application.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(txt::forms::Application::Title());
    QApplication::setWindowIcon(txt::ProgramIcon());

    // The interface is Chinese: so are Qt's own file choosers and buttons.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }

    txt::TFrmMain mainWindow;
    mainWindow.show();
    return application.exec();
}
