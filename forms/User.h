#pragma once

// The person in front of the screen, as the dialogs see them: message boxes, file and
// folder choosers, and nested modal dialogs all go through User::Current(). Production
// installs QtUser (real Qt boxes and choosers); tests install a scripted user that
// answers and records, so no test waits on a real modal window.

#include <QString>
#include <QStringList>
#include <functional>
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
    QString initialFolder;  ///< empty: the chooser's default
    QString defaultExtension = QStringLiteral("*.txt");
    QString filter = QStringLiteral("文本文档(*.txt)|*.txt");
};

/// The choosers of a window that remembers its tool's folder (RememberChooserFolder) open
/// in the folder last chosen in that tool, and every answer becomes that tool's folder.
class User {
public:
    virtual ~User() = default;

    /// A modal message box; `caption` is the title bar text.
    virtual MsgResult MessageBox(QWidget* parent, const QString& caption, const QString& text,
                                 MsgIcon icon, MsgButtons buttons) = 0;
    /// Existing files chosen (full paths, in the chooser's order), or nothing if cancelled.
    std::optional<QStringList> ChooseOpenFiles(QWidget* parent, const OpenFileChooser& chooser);
    /// The file to save to, or nothing if cancelled.
    std::optional<QString> ChooseSaveFile(QWidget* parent, const SaveFileChooser& chooser);
    /// A folder of the file system, or nothing if cancelled.
    std::optional<QString> ChooseFolder(QWidget* parent, const QString& title);
    /// Runs `dialog` modally until it closes.
    virtual void ShowModal(QDialog& dialog) = 0;

    /// The installed user (QtUser unless a test installed another).
    static User& Current();

protected:
    /// The choosers themselves, with the folder each opens in already settled.
    virtual std::optional<QStringList> AskOpenFiles(QWidget* parent,
                                                    const OpenFileChooser& chooser) = 0;
    virtual std::optional<QString> AskSaveFile(QWidget* parent, const SaveFileChooser& chooser) = 0;
    /// `initialFolder` empty: the chooser's default.
    virtual std::optional<QString> AskFolder(QWidget* parent, const QString& title,
                                             const QString& initialFolder) = 0;
};

/// The choosers over `window` (a dialog) open in the folder last chosen in `tool`, kept in
/// the user's configuration folder from one run to the next.
void RememberChooserFolder(QWidget& window, const QString& tool);

/// Answers the next open-file chooser in place of the user, within the life of the guard:
/// files dropped onto a dialog reach the code a chooser's answer reaches. The answer is
/// given the settings of the chooser it stands for.
class ScopedOpenAnswer {
public:
    using Answer = std::function<std::optional<QStringList>(const OpenFileChooser&)>;
    explicit ScopedOpenAnswer(Answer answer);
    ~ScopedOpenAnswer();
    ScopedOpenAnswer(const ScopedOpenAnswer&) = delete;
    ScopedOpenAnswer& operator=(const ScopedOpenAnswer&) = delete;

private:
    Answer answer_;
    bool answered_ = false;
    ScopedOpenAnswer* previous_;
    friend class User;
};

/// Asks User::Current() for a folder over `owner`: true and `folder` set when the user
/// confirmed one, false and `folder` empty when they cancelled. The chooser starts at the
/// folder last chosen in the owner's tool, or at its own default place.
bool BrowseForFolder(QWidget* owner, const QString& title, QString& folder);

/// Makes `dialog` (which has no parent widget) transient for the window of `owner`, so
/// that a window manager keeps it with that window.
void KeepWithOwner(QDialog& dialog, QWidget* owner);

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
    void ShowModal(QDialog& dialog) override;

protected:
    std::optional<QStringList> AskOpenFiles(QWidget* parent,
                                            const OpenFileChooser& chooser) override;
    std::optional<QString> AskSaveFile(QWidget* parent, const SaveFileChooser& chooser) override;
    std::optional<QString> AskFolder(QWidget* parent, const QString& title,
                                     const QString& initialFolder) override;
};

}  // namespace txt::forms
