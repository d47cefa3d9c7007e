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
#include "platform/files/InterruptCleanup.h"
#include "platform/files/RewriteStore.h"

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

    txt::platform::IgnoreBrokenPipes();
    txt::TFrmMain mainWindow;
    mainWindow.show();
    // A rewrite in place that a kill or a power cut cut short is taken back first.
    for (const txt::platform::RecoveredRewrite& found : txt::platform::RecoverRewrites()) {
        const QString file = QString::fromStdString(found.target);
        txt::forms::Application::MessageBox(
            &mainWindow,
            found.restored
                ? QStringLiteral("上次运行时文件“%1”的修改被中断，已恢复为修改前的内容。").arg(file)
                : QStringLiteral(
                      "上次运行时文件“%1”的修改被中断，未能恢复（%2），修改前的内容保存在“%3”。")
                      .arg(file, QString::fromStdString(found.cause),
                           QString::fromStdString(found.keptAt)),
            found.restored ? txt::forms::MsgIcon::Information : txt::forms::MsgIcon::Warning);
    }
    return application.exec();
}
