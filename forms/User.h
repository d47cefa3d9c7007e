#pragma once

// The person in front of the screen, as the dialogs see them: message boxes, file and
// folder choosers, and nested modal dialogs all go through User::Current(). Production
// installs QtUser (real Qt boxes and choosers); tests install a scripted user that
// answers and records, so no test waits on a real modal window.

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

namespace txt::forms {

enum class MsgIcon { None, Information, Warning, Error };
enum class MsgButtons { Ok, YesNo };
enum class MsgResult { Ok, Yes, No };

/// Settings of an open-file chooser (made anew on each use).
struct OpenFileChooser {
    QString title;
    QString initialFolder = QStringLiteral(",");  ///< names no folder: the default applies
    QString defaultExtension = QStringLiteral("*.txt");
    QString filter = QStringLiteral("文本文档(*.txt)|*.txt");
    bool multiSelect = false;
};

/// Settings of a save-file chooser; an existing file is replaced without a question.
struct SaveFileChooser {
    QString title;
    QString initialFolder = QStringLiteral(",");  ///< names no folder: the default applies
    QString defaultExtension = QStringLiteral("*.txt");
    QString filter = QStringLiteral("文本文档(*.txt)|*.txt");
    QString proposedName;  ///< the file name the chooser starts with ("": none)
};

class User {
public:
    virtual ~User() = default;

    /// A modal message box; `caption` is the title bar text.
    virtual MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text,
                                 MsgIcon icon, MsgButtons buttons) = 0;
    /// Existing files chosen (full paths, in the chooser's order), or nothing if cancelled.
    virtual std::optional<QStringList> ChooseOpenFiles(QWidget* parent,
                                                       const OpenFileChooser& chooser) = 0;
    /// The file to save to, or nothing if cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* parent,
                                                  const SaveFileChooser& chooser) = 0;
    /// A folder of the file system, or nothing if cancelled; the chooser opens in
    /// `initialFolder` ("" for its own default).
    virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                                const QString& initialFolder) = 0;
    /// Runs `dialog` modally until it closes.
    virtual void ShowModal(QDialog& dialog) = 0;

    /// The installed user (QtUser unless a test installed another).
    static User& Current();
};

/// Asks User::Current() for a folder over `owner`: true and `folder` set when the user
/// confirmed one, false and `folder` empty when they cancelled. The chooser opens in the
/// folder last chosen in the tool of `owner` and remembers the one chosen (Choosers.h).
bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder);

/// Makes `dialog` (which has no parent widget) transient for the window of `owner`, so
/// that a window manager keeps it with that window.
void KeepWithOwner(QDialog& dialog, QWidget* owner);

/// The name filters a chooser offers for `filter` ("文本文档(*.txt)|*.txt"): its entries,
/// then "所有文件 (*)" for any other file.
QStringList ChooserNameFilters(const QString& filter);

/// Installs `user` as User::Current() for the life of the guard.
class ScopedUser {
public:
    explicit ScopedUser(User& user);
    ~ScopedUser();
    ScopedUser(const ScopedUser&) = delete;
    ScopedUser& operator=(const ScopedUser&) = delete;

private:
    User* previous_;
};

/// The real thing: QMessageBox, QFileDialog, QDialog::exec.
class QtUser : public User {
public:
    MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<QStringList> ChooseOpenFiles(QWidget* parent,
                                               const OpenFileChooser& chooser) override;
    std::optional<QString> ChooseSaveFile(QWidget* parent, const SaveFileChooser& chooser) override;
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title,
                                        const QString& initialFolder) override;
    void ShowModal(QDialog& dialog) override;
};

}  // namespace txt::forms
