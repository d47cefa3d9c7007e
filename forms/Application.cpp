/*
 * Connects the dialogs to Qt and the core: message boxes go to User::Current(), while pending
 * events and the cursor go to QApplication. The free functions convert at the border between
 * QString and the core's byte strings, ToAnsi and FromAnsi for code-page text, ToPath and FromPath
 * for paths.
 */
#include "forms/Application.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

#include "core/common/Errors.h"
#include "forms/ShownPaths.h"
#include "platform/text/CodePage.h"

namespace txt::forms {

QString Application::Title() {
    return QStringLiteral("沐篱分割器");
}

MsgResult Application::MessageBox(QWidget* parent, const QString& text, MsgIcon icon,
                                  MsgButtons buttons) {
    return User::Current().MessageBox(parent, QStringLiteral("提示"), text, icon, buttons);
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents();
}

void Application::ShowException(const std::exception& error) {
    // Error texts name paths of the file system (UTF-8) and the system's own texts.
    const QString text = QString::fromStdString(ErrorReportText(error.what()));
    // activeWindow() is null while no window of the application has the focus; the box then has no
    // parent.
    User::Current().MessageBox(QApplication::activeWindow(), Title(), text, MsgIcon::Error,
                               MsgButtons::Ok);
}

BusyCursor::BusyCursor() {
    // Qt stacks override cursors, so nested BusyCursors work as long as each push here meets its
    // one pop in the destructor.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor() {
    QApplication::restoreOverrideCursor();
}

std::optional<CodePageText> ToAnsi(const QString& typed) {
    // The view borrows the buffer of `typed` for this call; the explicit size keeps embedded null
    // characters.
    std::optional<std::string> bytes = platform::CodePage::Ansi().FromUtf16Exact(
        std::u16string_view(reinterpret_cast<const char16_t*>(typed.utf16()),
                            static_cast<std::size_t>(typed.size())));
    if (!bytes) {
        return std::nullopt;
    }
    return CodePageText(std::move(*bytes));
}

QString FromAnsi(const CodePageText& text) {
    return QString::fromStdU16String(platform::CodePage::Ansi().ToUtf16(text.View()));
}

FsPath ToPath(const QString& path) {
    // A path shown for a name that is not UTF-8 stands for its bytes.
    if (std::optional<FsPath> bytes = PathOfShown(path)) {
        return *bytes;
    }
    return FsPathFromUtf8(Utf8Text(path.toUtf8().toStdString()));
}

QString FromPath(const FsPath& path) {
    return ShownPathOf(FsPath(ToUtf8(path).Bytes()));
}

}  // namespace txt::forms
