#pragma once

// What the dialogs expect of the application object: the title, the message box (title
// always "提示"), one pass of pending events, the busy cursor, the default error report.

#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "forms/User.h"
#include "platform/text/TextTypes.h"

class QWidget;

namespace txt::forms {

class Application {
public:
    Application() = delete;

    /// "沐篱分割器": task bar, default error report.
    static QString Title();
    /// A message box titled "提示".
    static MsgResult MessageBox(QWidget* parent, const QString& text, MsgIcon icon,
                                MsgButtons buttons = MsgButtons::Ok);
    /// Handles the pending window events once.
    static void ProcessMessages();
    /// The default error report: title "沐篱分割器", error icon, OK, ErrorReportText of the
    /// error's text.
    static void ShowException(const std::exception& error);
};

/// Sets the hourglass; the previous cursor returns on every way out.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

/// Text typed into a box, in the ANSI code page; or nothing when the code page cannot
/// hold it (the caller refuses it with a clear message).
std::optional<CodePageText> ToAnsi(const QString& typed);
/// Code-page bytes (a heading, a file's name) shown as text.
QString FromAnsi(const CodePageText& text);
/// A path from a chooser (UTF-8 on Linux) as the core takes it, and back.
FsPath ToPath(const QString& path);
QString FromPath(const FsPath& path);

}  // namespace txt::forms
