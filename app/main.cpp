// txtsplitter: the desktop program. It reads no command line and keeps no settings.

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "app/ProgramIcon.h"
#include "app/UFrmMain.h"
#include "forms/Application.h"
#include "forms/FormsDesktop.h"
#include "platform/Desktop.h"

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

    // Folders and addresses open through the system; the folder chooser is the user's.
    txt::forms::FormsDesktop desktop;
    txt::platform::ScopedDesktop desktopGuard(desktop);

    txt::TFrmMain mainWindow;
    mainWindow.show();
    return application.exec();
}
