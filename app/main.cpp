// txtsplitter: the desktop program. It reads no command line of its own (Qt takes its
// standard options, -platform and the like). The one thing it keeps between runs is the
// folder each tool's file chooser last chose a file in, in
// $XDG_CONFIG_HOME/txtsplitter/folders.ini (forms/Choosers.h).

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
