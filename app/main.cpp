// txtsplitter: the desktop program. It reads no command line and keeps no settings.

#include <QApplication>

#include "app/ProgramIcon.h"
#include "app/UFrmMain.h"
#include "forms/Application.h"
#include "forms/FormsDesktop.h"
#include "platform/Desktop.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(txt::forms::Application::Title());
    QApplication::setWindowIcon(txt::ProgramIcon());

    // Folders and addresses open through the system; the folder chooser is the user's.
    txt::forms::FormsDesktop desktop;
    txt::platform::ScopedDesktop desktopGuard(desktop);

    txt::TFrmMain mainWindow;
    mainWindow.show();
    return application.exec();
}
